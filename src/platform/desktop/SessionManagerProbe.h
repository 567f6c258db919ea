#pragma once

#include <QByteArray>
#include <QStringList>

// The X session manager that SESSION_MANAGER names is asked before the
// application object registers with it. That registration reads the session
// manager's answers on the interface thread with no deadline: a socket that
// takes the connection and never answers (a manager that hangs, one that has
// gone and whose address another account now holds, a full queue) would
// keep the program from ever starting. Asked first, under a deadline, a
// session manager that does not answer costs the start that long, and the
// program then runs without session management.
class SessionManagerProbe {
public:
    static constexpr int kDeadlineMs = 3000;

    enum Answer { Answered, Refused, Silent };

    // Before any thread runs: asks the session manager SESSION_MANAGER names
    // and, unless it answered, takes SESSION_MANAGER out of the environment,
    // so that no registration is tried. The line to trace when it did not.
    static QStringList PrepareProcess();

    // Whether the ICE connection setup with the session manager at `address`
    // (SESSION_MANAGER's list of network ids) is answered within `msecs`:
    // tried in a child process, ended at the deadline, so that nothing of the
    // attempt stays behind. Only while the process has one thread.
    static Answer Ask(const QByteArray& address, int msecs);
};
