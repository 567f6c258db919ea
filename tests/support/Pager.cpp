/*
 * Acts as an X client of its own, apart from the program under test. The constructor opens the
 * connection, WaitForWindowManager polls until the screen has an owner, and Close then sends its
 * request through the root window. Without a connection both answer false.
 */
#include "Pager.h"

#include <QThread>

#include "TestGuard.h"

// Xlib after Qt's headers, which must not see its macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// A broken connection (the server gone) must not end the test's process.
void keepRunning(Display*, void*) {}

}  // namespace

Pager::Pager(const QByteArray& display)
{
    Display* d = XOpenDisplay(display.constData());
    if (!d) return;
    XSetIOErrorExitHandler(d, keepRunning, nullptr);
    m_display = d;
}

Pager::~Pager()
{
    if (m_display) XCloseDisplay(m_display);
}

bool Pager::WaitForWindowManager()
{
    if (!m_display) return false;
    // False creates the atom if nobody has named it yet, so the wait may begin before the window
    // manager starts.
    const Atom screen = XInternAtom(m_display, "WM_S0", False);
    TestGuard::Waiting waiting("a window manager on the screen");
    const QDeadlineTimer deadline = TestGuard::Deadline();
    while (XGetSelectionOwner(m_display, screen) == None) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

bool Pager::Close(unsigned long window)
{
    if (!m_display || window == None) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(m_display, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2;  // a pager's request
    const bool sent = XSendEvent(m_display, DefaultRootWindow(m_display), False,
                                 SubstructureRedirectMask | SubstructureNotifyMask, &e);
    // Xlib buffers requests; this pushes the event out and waits until the server has handled it,
    // not until the window is gone.
    XSync(m_display, False);
    return sent;
}
