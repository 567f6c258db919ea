#pragma once

#include <functional>

class QObject;

// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, a closed terminal,
// Ctrl+C) end the program in order rather than cutting it off. The handlers
// only write the signal's number to a socket pair; the event loop reads it
// and calls the function being watched with, so the end runs as any other
// event does. A signal that comes before anything watches (while the program
// starts) waits for the first watch. Once the end is under way with no loop
// left to read them, a first signal changes nothing: the end goes on and the
// program exits as it would have. A second one while the first one's end
// runs, or one after the watch has gone without an end, does what the signal
// does by default: the program ends at once, and only what that end had not
// yet written is lost.
class EndSignals {
public:
    // Sets the handlers, once, first of all (before any thread runs or
    // anything can wait): they are the process's.
    static void Install();
    // The function the next signal calls, from the event loop of this (the
    // interface) thread; `context` going unwatches.
    static void Watch(QObject* context, std::function<void(int signal)> onSignal);
    // The end is under way and no event loop will read a signal again: from
    // now until the process exits a first signal is only noted.
    static void EndUnderWay();
};
