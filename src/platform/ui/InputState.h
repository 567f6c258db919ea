#pragma once

#include <QEvent>
#include <QList>
#include <QPoint>
#include <functional>

class QObject;
class QWidget;

// The cursor, the state of Ctrl, Shift, Alt and the mouse buttons as the last
// input event left them, and the keys held down: a press adds its key, a
// release that is not an auto-repeat removes it, and losing the application
// focus lets go of them all. What was pressed in a window counts as let go
// once that window is hidden, gone or blocked by a modal box, since its
// release may then never reach the program (a message box that Enter closed
// is gone before the key comes up). Only the keys the window system delivers
// count, never copies of them that widgets send on. The layer's application
// event filter records every input event here before any widget sees it
// (WindowLayer::Install), so the callbacks of the question scripts read what
// the learner is doing.
class InputState {
public:
    // Cursor position in screen coordinates.
    static QPoint CursorPos();
    // Cursor position in the client coordinates of a widget.
    static QPoint CursorPos(const QWidget* client);
    // Whether a key or button is held, by its VirtualKey number: Control,
    // Shift, Alt, LButton, RButton, MButton, or any other key pressed and not
    // yet released.
    static bool IsKeyDown(int vk);
    // Type of the last mouse event recorded (a move, a press, a release...).
    static QEvent::Type LastMouseEvent();
    // Counts the moves of the mouse recorded: equal counts mean the pointer
    // did not move in between, whatever windows came and went under it.
    static quint64 MouseMoves();
    // Runs `f` with these keys (VirtualKey numbers) held besides, as they
    // were when a key the program learns of only later was pressed (a window
    // manager's Alt+F4 that comes as a close request after Alt is let go).
    static void WithKeysHeld(const QList<int>& vks, const std::function<void()>& f);

    // An event as `receiver` (a window or a widget) gets it.
    static void Record(const QObject* receiver, const QEvent* e);
    static void Reset();
};
