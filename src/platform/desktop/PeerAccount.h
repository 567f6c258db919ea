#pragma once

// The account at the other end of a connected socket, as this machine knows
// it: a local socket's peer is the kernel's word (SO_PEERCRED); a TCP peer on
// this machine is in its socket tables (/proc/net/tcp, tcp6) with its owner;
// one on another machine is not, and its account cannot be known. Plain C
// library calls only, bounded reads: it runs in a forked child too.
class PeerAccount {
public:
    PeerAccount() = delete;

    // The account whose process holds the other end of fd; -1 when it cannot
    // be known.
    static long of(int fd);
};
