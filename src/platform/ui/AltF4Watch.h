#pragma once

#include <chrono>
#include <functional>

class QWidget;

// Tells apart, on X, the window manager's close requests made of an Alt+F4
// the learner pressed from every other close request.
//
// A window manager that binds Alt+F4 grabs the key, so the program never sees
// it: it gets a close request instead (WM_DELETE_WINDOW), at once or, from a
// busy or stopped window manager, after Alt is let go. The X server's raw key
// events on the root window reach the program despite that grab, in order
// with everything else on the program's connection: so each press of F4 with
// an Alt key down, while one of the program's windows has the focus, is
// known before its close request arrives. A close request pairs with such a
// press when the window manager stamped it with a moment F4 was held (each
// repeat of a held F4 brings one more), however late it comes; one stamped
// otherwise, or not at all, pairs with the oldest press that no close has
// answered yet, that no other key or mouse button has been pressed after and
// whose F4 is still held or was let go at most kClaim before (by the stamp,
// else when the program heard of it): a window manager that acts on the key
// sends its request within that even when late, and one that binds the key
// to nothing (a kiosk's) sends none, so a later close with no key behind it
// (a pager's, an administrator's tool) is no Alt+F4. A press that reached the
// program as a key pairs with nothing. Any other close request (the caption's
// cross, a taskbar's close, a session's end) is left to the window.
//
// A paired close request of a guarded window never reaches it: its callback
// runs instead, once, after the events before it. The guard is lifted when
// the window goes.
class AltF4Watch {
public:
    static constexpr std::chrono::milliseconds kClaim{2000};

    // Starts on the X connection of the program's windows; false on another
    // platform. Once is enough: again, it only answers.
    static bool Install();
    // The X server sends the raw key events: they are selected, and the
    // program's XInput version (2.1 or later) has them come despite a grab.
    static bool Active();
    // An Alt key is down on the X server, whichever window has the keyboard
    // (false while not Active).
    static bool AltHeld();
    static void Guard(QWidget* window, std::function<void()> onAltF4);
    // How long a press let go keeps its claim on a close request not stamped
    // with a moment F4 was held; kClaim unless set.
    static void SetClaim(std::chrono::milliseconds claim);
};
