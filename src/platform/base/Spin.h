#pragma once

#include <functional>

// A wait that keeps the interface turning: the event loop runs until done()
// holds, asked every 2 ms and once more at the end; false on timeout. For a
// wait on work off the interface thread (the input-method menu's sources)
// and for tests.
class Spin {
public:
    static bool until(const std::function<bool()>& done, int timeoutMs = 10000);
};
