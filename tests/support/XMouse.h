#pragma once

#include <QByteArray>
#include <QPoint>

// The mouse of an X server, through its XTest extension, and the cursor the
// server shows, through XFixes: what the learner does with the mouse and sees
// of it, whichever window set the cursor.
class XMouse {
public:
    // A connection of its own to the server (DISPLAY's when none is named).
    explicit XMouse(const QByteArray& display = {});
    ~XMouse();
    XMouse(const XMouse&) = delete;
    XMouse& operator=(const XMouse&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    // Moves the pointer to a point of the screen.
    bool MoveTo(QPoint at);
    // Presses (down) or lets go a button: 1 is the left one.
    bool Button(int button, bool down);
    // The cursor shown now: "name WxH hot x,y" (no name for a cursor without
    // one). Equal texts are the same cursor.
    QByteArray Cursor();

    // Waits until the server has carried out every request this program's own
    // windows sent it (a cursor changed by a widget, among them).
    static void SyncApplication();

private:
    void* m_display = nullptr;  // Display*: Xlib's names stay out of the header
};
