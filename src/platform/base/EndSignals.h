#pragma once

#include <functional>

class QObject;

// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, a closed terminal,
// Ctrl+C) end the program in order rather than cutting it off. The handlers
// only write the signal's number to a socket pair; the event loop reads it
// and calls the function being watched with, so the end runs as any other
// event does. Once the end is under way with no loop left to read them, a
// first signal changes nothing: the end goes on and the program exits as it
// would have. A signal before anything watches, or a second one while the
// first one's end runs, does what the signal does by default: the program
// ends at once, and only what that end had not yet written is lost.
class EndSignals {
public:
    // Sets the handlers, once, before any thread runs: they are the process's.
    static void Install();
    // The function the next signal calls, from the event loop of this (the
    // interface) thread; `context` going unwatches.
    static void Watch(QObject* context, std::function<void(int signal)> onSignal);
    // The end is under way and no event loop will read a signal again: from
    // now until the process exits a first signal is only noted.
    static void EndUnderWay();
};
