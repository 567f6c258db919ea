#pragma once

#include <Qt>

class QEvent;
class QObject;
class QWidget;

// Routes key presses to the running question script's key callback.
//
// System keys (pressed with Alt, Alt itself, F10) are forwarded and consumed
// before any widget sees them. Any other key press travels from the widget
// that receives it up to its top-level window; each widget that joined the
// routing (SetRoute) acts on it in turn:
//   Forward: forwards the key; Enter and Escape travel on, every other key ends
//     here and reaches the focused widget as usual (skinned panels, the main
//     window);
//   ForwardConsumeEnterEscape: forwards the key; Enter and Escape are consumed,
//     every other key ends here and reaches the focused widget (frames, the
//     hint window, the exercise player, the test host page, the test toolbar);
//   BrowserHook: F1 to F12 and keys pressed with Ctrl end here and are left to
//     the web view's own key hook, which forwards and consumes them
//     (HtmlView::setKeyHook sets this route on its view); other keys travel on.
// So a key reaches the callback once per window that forwards it. A key that a
// routed widget will see is never taken by Qt's shortcuts. Popup menus, and
// dialog windows (QDialog) that did not join the routing themselves, such as
// message boxes, keep their keys.
//
// The focus stays where keys are routed: when a widget that holds its
// window's focus is hidden, the nearest shown ancestor routed
// ForwardConsumeEnterEscape takes the focus before Qt passes it along the tab
// chain, which could lead into a page of the main window. Tab and Shift+Tab do
// not lead out of a widget that keeps them (SetTabScope: a page that covers
// the others of its window, such as the players): they move the focus among
// its shown widgets only, and past the last one back to the first.
class KeyRouter {
public:
    enum Route { None, Forward, ForwardConsumeEnterEscape, BrowserHook };
    using Forwarder = void (*)(int vk);

    static void SetRoute(QWidget* w, Route route);
    static Route GetRoute(const QWidget* w);
    // The keys a web view's hook takes (Qt key numbers): F1 to F12, Ctrl
    // itself and any key pressed with Ctrl.
    static bool IsBrowserHookKey(int key, Qt::KeyboardModifiers modifiers);

    // The function that hands a key number to the running script (the engine
    // installs it); none: keys are routed and consumed without a call.
    static void SetForwarder(Forwarder forwarder);
    static Forwarder GetForwarder();

    static void SetTabScope(QWidget* w);
    // Moves the focus on from `from` as Tab (next) or Shift+Tab does, within
    // the tab scope that holds `from`; false when none does. Window's
    // focusNextPrevChild asks here first, as do the widgets inside it through
    // their parents, a web view among them when Tab leaves its last element.
    static bool FocusNextInScope(QWidget* from, bool next);

    // Called by the layer's application event filter with every event (key
    // presses and hidden widgets matter); true when the event is consumed.
    static bool Filter(QObject* receiver, QEvent* e);
};
