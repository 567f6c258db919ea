#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <functional>

// For QProcess::setChildProcessModifier: the child (a daemon of the test's
// desktop) ends with the test however the test ends, a guard's
// abort too, which runs no destructor: the kernel sends it `signal` when the
// thread that started it goes. A test gone before the child asked is gone
// for the child too.
inline std::function<void()> EndsWithTest(int signal = SIGTERM)
{
    return [parent = ::getpid(), signal] {
        ::prctl(PR_SET_PDEATHSIG, signal);
        if (::getppid() != parent) ::_exit(1);
    };
}
