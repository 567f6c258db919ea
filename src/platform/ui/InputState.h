#pragma once

#include <QEvent>
#include <QPoint>

class QWidget;

// The cursor and the state of Ctrl, Shift, Alt and the mouse buttons as the
// last input event left them. The layer's application event filter records
// every input event here before any widget sees it (WindowLayer::Install), so
// the callbacks of the question scripts read what the learner just did.
class InputState {
public:
    // Cursor position in screen coordinates.
    static QPoint CursorPos();
    // Cursor position in the client coordinates of a widget.
    static QPoint CursorPos(const QWidget* client);
    // Whether a key or button is held: VirtualKey::Control, Shift, Alt,
    // LButton, RButton or MButton; false for any other number.
    static bool IsKeyDown(int vk);
    // Type of the last mouse event recorded (a move, a press, a release...).
    static QEvent::Type LastMouseEvent();

    static void Record(const QEvent* e);
    static void Reset();
};
