/*
 * Drives the pointer and reads the shown cursor over one X connection, held from constructor to
 * destructor. MoveTo and Button return once the server has handled their event. SyncApplication
 * waits on Qt's connection instead, since a sync on one connection says nothing about requests
 * sent on another.
 */
#include "XMouse.h"

#include <QGuiApplication>

// Xlib after Qt: its macros would break Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace {

Display* display(void* d)
{
    return static_cast<Display*>(d);
}

}  // namespace

XMouse::XMouse(const QByteArray& name)
{
    Display* d = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    int event = 0, error = 0;
    if (d && (!XFixesQueryExtension(d, &event, &error) ||
              !XTestQueryExtension(d, &event, &error, &event, &error))) {
        XCloseDisplay(d);
        d = nullptr;
    }
    m_display = d;
}

XMouse::~XMouse()
{
    if (m_display) XCloseDisplay(display(m_display));
}

bool XMouse::MoveTo(QPoint at)
{
    if (!m_display) return false;
    const bool sent = XTestFakeMotionEvent(display(m_display), -1, at.x(), at.y(), CurrentTime);
    XSync(display(m_display), False);
    return sent;
}

bool XMouse::Button(int button, bool down)
{
    if (!m_display) return false;
    const bool sent = XTestFakeButtonEvent(display(m_display), unsigned(button),
                                           down ? True : False, CurrentTime);
    XSync(display(m_display), False);
    return sent;
}

QByteArray XMouse::Cursor()
{
    if (!m_display) return {};
    XFixesCursorImage* image = XFixesGetCursorImage(display(m_display));
    if (!image) return {};
    // A 24 by 24 cursor named left_ptr with its hot spot at 4,3 gives "left_ptr 24x24 hot 4,3";
    // without a name the text begins with the space.
    const QByteArray text = QByteArray(image->name ? image->name : "") + ' ' +
                            QByteArray::number(image->width) + 'x' +
                            QByteArray::number(image->height) + " hot " +
                            QByteArray::number(image->xhot) + ',' + QByteArray::number(image->yhot);
    XFree(image);
    return text;
}

void XMouse::SyncApplication()
{
    // Null without a QGuiApplication or when Qt does not run on X11; there is nothing to wait for
    // then.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display()) XSync(x11->display(), False);
}
