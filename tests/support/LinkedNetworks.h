#pragma once

#include <QByteArray>
#include <QString>

// Two network namespaces of the test's own, each a host with an address of
// its own on a link between them (a veth pair; iproute2's ip and nsenter):
// a program in one reaches a server in the other over TCP, and neither sees
// the other's sockets in its own tables. Each is held by a small process that
// ends with the test; a child enters one before it starts (Enter). Needs the
// right to make namespaces (root).
class LinkedNetworks {
public:
    LinkedNetworks();
    ~LinkedNetworks();
    LinkedNetworks(const LinkedNetworks&) = delete;
    LinkedNetworks& operator=(const LinkedNetworks&) = delete;

    // Both hosts are up and linked; else why not (Why).
    bool Ok() const { return m_why.isEmpty(); }
    QString Why() const { return m_why; }
    // Host 0 or 1: its address on the link, and a descriptor of its namespace
    // for setns (Enter, in a child between fork and exec).
    QByteArray Address(int host) const { return host == 0 ? "169.254.75.1" : "169.254.75.2"; }
    int Namespace(int host) const { return m_fd[host]; }
    // In a child: joins the host's namespace; false when it could not.
    static bool Enter(int fd);

private:
    bool run(const QStringList& command);

    int m_pid[2] = {-1, -1};
    int m_fd[2] = {-1, -1};
    QString m_why;
};
