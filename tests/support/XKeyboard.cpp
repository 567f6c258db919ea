/*
 * Sends key events and layout changes to an X server, each call over a connection of its own that
 * is closed before it returns. Type and Press differ only in the events they hand to fake.
 */
#include "XKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>

namespace {

// The key events of `keysym` on the server, in order; every one is through
// the server when this returns.
bool fake(const QByteArray& display, unsigned long keysym, std::initializer_list<bool> downs)
{
    Display* server = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!server) return false;
    const KeyCode key = XKeysymToKeycode(server, keysym);
    // Key code 0 means that no key has the keysym; done is then false and the loop sends nothing.
    // After a failed event the rest are skipped too.
    bool done = key != 0;
    for (const bool down : downs) done = done && XTestFakeKeyEvent(server, key, down, 0);
    XSync(server, False);
    XCloseDisplay(server);
    return done;
}

}  // namespace

bool XKeyboard::Type(const QByteArray& display, unsigned long keysym)
{
    return fake(display, keysym, {true, false});
}

bool XKeyboard::Press(const QByteArray& display, unsigned long keysym, bool down)
{
    return fake(display, keysym, {down});
}

bool XKeyboard::LockGroup(const QByteArray& display, int group)
{
    Display* server = XOpenDisplay(display.isEmpty() ? nullptr : display.constData());
    if (!server) return false;
    const bool done = XkbLockGroup(server, XkbUseCoreKbd, unsigned(group));
    XSync(server, False);
    XCloseDisplay(server);
    return done;
}
