#pragma once

#include <QByteArray>

// A keyboard on an X server, through its XTest extension: a key pressed here
// reaches the focused window as one on a real keyboard, through whatever input
// method a program has loaded, and a window manager's grab of it.
class XKeyboard {
public:
    // Presses and lets go the key that types `keysym` in the server's layout
    // ("y" is 0x79); false when the server or the key cannot be had.
    static bool Type(const QByteArray& display, unsigned long keysym);
    // Presses the key of `keysym` (Alt_L is 0xffe9, F4 0xffc1), or lets it go.
    static bool Press(const QByteArray& display, unsigned long keysym, bool down = true);
    // Locks the keyboard's group (layout) `group`, as the desktop's layout
    // switcher does; false when the server cannot be had.
    static bool LockGroup(const QByteArray& display, int group);
};
