#include "XKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool XKeyboard::Type(const QByteArray& display, unsigned long keysym)
{
    Display* server = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!server) return false;
    const KeyCode key = XKeysymToKeycode(server, keysym);
    const bool typed = key != 0 && XTestFakeKeyEvent(server, key, True, 0) &&
                       XTestFakeKeyEvent(server, key, False, 0);
    XSync(server, False);
    XCloseDisplay(server);
    return typed;
}
