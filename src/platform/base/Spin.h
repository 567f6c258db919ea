#pragma once

#include <functional>

// A wait that keeps the interface turning: the event loop runs until done()
// holds, asked every 2 ms and once more at the end; false on timeout. Events
// already posted are taken too, also when the wait begins inside the handler
// of one. For a wait on work off the interface thread (the input-method
// menu's sources) and for tests.
class Spin {
public:
    // What a wait is given when its caller names no time: no measure of how
    // long the work may take (a caller that measures passes its own), only a
    // guard against a wait that never ends, far beyond what a busy machine
    // takes and within Qt Test's watchdog of a test function.
    static constexpr int kGuardMs = 120000;

    static bool until(const std::function<bool()>& done, int timeoutMs = kGuardMs);
};
