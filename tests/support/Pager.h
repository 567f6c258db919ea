#pragma once

#include <QByteArray>

// What a pager or an administrator's tool (wmctrl -c) does on an X server
// whose window manager is a real one: it asks the window manager to close a
// window (_NET_CLOSE_WINDOW on the root window), and the window manager sends
// the window its close request, with no key or click behind it.
class Pager {
public:
    explicit Pager(const QByteArray& display);
    ~Pager();
    Pager(const Pager&) = delete;
    Pager& operator=(const Pager&) = delete;

    bool Ok() const { return m_display != nullptr; }
    // Waits until a window manager has taken the screen (it owns WM_S0);
    // false when the test's guard ends the wait.
    bool WaitForWindowManager();
    // Asks the window manager to close the window; false when the request
    // could not be sent.
    bool Close(unsigned long window);

private:
    struct _XDisplay* m_display = nullptr;
};
