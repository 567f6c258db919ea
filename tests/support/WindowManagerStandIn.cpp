/*
 * Acts as a window manager over an X connection of its own; if that cannot be opened, m_display
 * stays null and the methods send nothing. Keys taken by the grab wait in Xlib's queue until
 * AnswerPresses reads them, which also keeps the latest key time in m_lastKey. Close uses that
 * time to stamp its request later. Both go through send, which asks whatever window has the focus
 * at that moment, so FocusElsewhere changes who is asked.
 */
#include "WindowManagerStandIn.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// A broken connection (the server gone) must not end the test's process.
void keepRunning(Display*, void*) {}

}  // namespace

WindowManagerStandIn::WindowManagerStandIn(const QByteArray& display, bool grabAltF4)
{
    Display* d = XOpenDisplay(display.constData());
    if (!d) return;
    XSetIOErrorExitHandler(d, keepRunning, nullptr);
    m_display = d;
    m_root = DefaultRootWindow(d);
    m_clock = XCreateSimpleWindow(d, m_root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, m_clock, PropertyChangeMask);
    m_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    m_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
    m_f4 = XKeysymToKeycode(d, XK_F4);
    if (grabAltF4) XGrabKey(d, m_f4, Mod1Mask, m_root, False, GrabModeAsync, GrabModeAsync);
    XSync(d, False);
}

WindowManagerStandIn::~WindowManagerStandIn()
{
    if (m_display) XCloseDisplay(m_display);
}

int WindowManagerStandIn::AnswerPresses(bool stamped, bool repeated)
{
    if (!m_display) return 0;
    // Every key the grab took is queued here once the server is through.
    XSync(m_display, False);
    int sent = 0;
    while (XPending(m_display) > 0) {
        XEvent e;
        XNextEvent(m_display, &e);
        // The grab takes F4's release too.
        if (e.type == KeyPress || e.type == KeyRelease) m_lastKey = e.xkey.time;
        const bool answer = e.type == KeyPress || (repeated && e.type == KeyRelease);
        // While the grab is active other keys come here too, such as Alt's release, hence the
        // keycode test. A press at 1000 let go at 1080 gives, stamped and repeated, requests with
        // the times 1000 and 1080 and a count of 2.
        if (answer && int(e.xkey.keycode) == m_f4 && send(stamped ? e.xkey.time : 0)) ++sent;
    }
    return sent;
}

bool WindowManagerStandIn::Close(bool stamped)
{
    if (!m_display) return false;
    Time now = CurrentTime;
    // The server's clock counts milliseconds: a close in the millisecond of a
    // key's release would be a moment the key was held.
    const auto byKeyTime = [this](Time t) { return qint32(quint32(t) - quint32(m_lastKey)) <= 0; };
    // The empty property change makes the server report its time, and is repeated until that is
    // past m_lastKey. The signed 32-bit difference holds when the clock wraps: key time 4294967295
    // and now 2 differ by 3, so now is later.
    while (stamped && (now == CurrentTime || (m_lastKey != 0 && byKeyTime(now)))) {
        XChangeProperty(m_display, m_clock, m_protocols, XA_ATOM, 32, PropModeReplace, nullptr, 0);
        XEvent e;
        XWindowEvent(m_display, m_clock, PropertyChangeMask, &e);
        now = e.xproperty.time;
    }
    return send(now);
}

bool WindowManagerStandIn::FocusElsewhere(bool elsewhere)
{
    if (!m_display) return false;
    if (elsewhere) {
        if (!m_own) {
            m_own = XCreateSimpleWindow(m_display, m_root, 0, 0, 100, 100, 0, 0, 0);
            XSelectInput(m_display, m_own, StructureNotifyMask);
            XMapWindow(m_display, m_own);
            XEvent e;
            // The server refuses the focus to a window that is not viewable, so the first use
            // waits until the mapping is reported.
            XWindowEvent(m_display, m_own, StructureNotifyMask, &e);
        }
        int revert = 0;
        Window before = 0;
        XGetInputFocus(m_display, &before, &revert);
        m_focusBefore = before;
    }
    const Window to = elsewhere ? m_own : m_focusBefore;
    if (to == None) return false;
    XSetInputFocus(m_display, to, RevertToParent, CurrentTime);
    XSync(m_display, False);
    return true;
}

bool WindowManagerStandIn::send(unsigned long time)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    // None and PointerRoot are states of the focus, not windows that a request could go to.
    if (focus == None || focus == PointerRoot) return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = focus;
    e.xclient.message_type = m_protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(m_delete);
    e.xclient.data.l[1] = long(time);
    const bool sent = XSendEvent(m_display, focus, False, NoEventMask, &e);
    XSync(m_display, False);
    return sent;
}
