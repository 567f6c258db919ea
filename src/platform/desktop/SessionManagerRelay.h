#pragma once

#include <sys/types.h>
#include <QByteArray>

// The connection to the session manager, in the small process of its own that
// SessionManagerClient forks before any thread runs: it registers under a
// deadline (an alarm), checks that the manager is of the program's own
// account (PeerAccount), sets the properties every client sets, and relays
// what the manager asks to the program and the program's answers back. Plain
// C library calls only, as in any child of a fork.
//
// The process and the program speak in lines over a socket pair. From the
// process: "R" registered, "T" no answer by the deadline, "F text" refused
// (the library's words), "U uid" the manager is another account's ("U ?": its
// account cannot be known), "S 0" or "S 1" a save of the program's data (1: a
// logout's), "K" die, "L" the connection lost. From the program: "D 1" or
// "D 0", the answer to the save.
class SessionManagerRelay {
public:
    SessionManagerRelay() = delete;

    // Longest line either side sends; the library's error text is cut to it.
    static constexpr int kMaxLine = 256;

    // In the forked child: connects to the manager at address for program,
    // whose end of the pair is fd, and relays until either side goes; never
    // returns.
    [[noreturn]] static void Run(pid_t program, int fd, int deadlineMs, QByteArray address);
};
