#pragma once

#include <QByteArray>

// A window manager's part in closing windows, played on an X server by a
// client of its own: it grabs Alt+F4 as window managers do, so the key never
// reaches a program, and sends the focused window its close request
// (WM_DELETE_WINDOW) only when told, as a busy or stopped window manager
// sends it late, after Alt is let go. Without the grab it takes no key and
// only sends close requests, as for a taskbar's close.
class WindowManagerStandIn {
public:
    WindowManagerStandIn(const QByteArray& display, bool grabAltF4);
    ~WindowManagerStandIn();
    WindowManagerStandIn(const WindowManagerStandIn&) = delete;
    WindowManagerStandIn& operator=(const WindowManagerStandIn&) = delete;

    bool Ok() const { return m_display != nullptr; }
    // A close request for each press of Alt+F4 taken since, stamped with the
    // press's time as window managers stamp it (none: with no time at all);
    // `repeated`: one more for each, stamped with the moment F4 was let go,
    // as a held F4's auto-repeat brings one. How many were sent.
    int AnswerPresses(bool stamped = true, bool repeated = false);
    // A close request with no key behind it, stamped with the moment it is
    // sent (a taskbar's close), later than any key the stand-in took, or with
    // no time; false when none could be sent.
    bool Close(bool stamped);
    // Gives the keyboard's focus to a window of its own, another program's,
    // or back to the window that had it before.
    bool FocusElsewhere(bool elsewhere);

private:
    bool send(unsigned long time);

    struct _XDisplay* m_display = nullptr;
    unsigned long m_root = 0;
    unsigned long m_clock = 0;  // a window of its own, whose changes tell the server's time
    unsigned long m_own = 0;    // a shown window of its own, to have the focus
    unsigned long m_focusBefore = 0;
    unsigned long m_protocols = 0, m_delete = 0;
    int m_f4 = 0;
    unsigned long m_lastKey = 0;  // the time of the last key the grab took
};
