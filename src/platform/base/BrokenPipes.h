#pragma once

// A write to a pipe or socket whose reader has gone (an X server, a bus peer
// or a sound server that closed, a helper process that ended) fails with
// EPIPE where it is made, and is handled there, rather than SIGPIPE ending the
// whole process, with whatever progress it had not yet written.
class BrokenPipes {
public:
    // Once, first of all, before any thread runs: the setting is the
    // process's and every thread shares it. Programs started through QProcess
    // get SIGPIPE's default back in the child; a process forked without exec
    // keeps it ignored.
    static void Ignore();
};
