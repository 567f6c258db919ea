/*
 * Builds a two-host network out of two forked holder processes and a veth pair. For each host the
 * constructor forks a child that moves into a fresh network namespace, reports over a pipe and
 * sleeps, while the parent opens the namespace through /proc. Once both are in place it runs ip to
 * create the link, then nsenter to configure each end. The first failure leaves its text in m_why
 * and ends the construction; the destructor copes with whatever was set up by then.
 */
#include "LinkedNetworks.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QProcess>

#include "TestGuard.h"

namespace {

// The names of the link's ends, each in its own namespace.
const char* const kEnd[2] = {"qlink0", "qlink1"};

}  // namespace

LinkedNetworks::LinkedNetworks()
{
    for (int host = 0; host < 2; ++host) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            m_why = QStringLiteral("no pipe");
            return;
        }
        const pid_t parent = ::getpid();
        m_pid[host] = ::fork();
        if (m_pid[host] == 0) {
            ::close(ready[0]);
            // Gone with the test, whatever ends it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The death signal covers only a parent that dies after prctl; one already gone shows
            // as a changed parent id.
            if (::getppid() != parent) ::_exit(1);
            const char made = ::unshare(CLONE_NEWNET) == 0 ? 1 : 0;
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &made, 1);
            if (!made) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char made = 0;
        // Blocks until the child has tried unshare, so /proc is not opened while it is still in
        // the test's own namespace. A child that dies first closes the pipe, and read gives 0.
        const bool told = m_pid[host] > 0 && ::read(ready[0], &made, 1) == 1;
        ::close(ready[0]);
        if (!told || !made) {
            m_why = QStringLiteral("no network namespace can be made here (root only)");
            return;
        }
        m_fd[host] = ::open(QByteArray("/proc/" + QByteArray::number(m_pid[host]) + "/ns/net"),
                            O_RDONLY | O_CLOEXEC);
        if (m_fd[host] < 0) {
            m_why = QStringLiteral("the namespace cannot be opened");
            return;
        }
    }
    const QString a = QString::number(m_pid[0]), b = QString::number(m_pid[1]);
    // Each end is created directly in its holder's namespace, given by process id.
    if (!run({QStringLiteral("ip"), QStringLiteral("link"), QStringLiteral("add"),
              QString::fromLatin1(kEnd[0]), QStringLiteral("netns"), a, QStringLiteral("type"),
              QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
              QString::fromLatin1(kEnd[1]), QStringLiteral("netns"), b}))
        return;
    for (int host = 0; host < 2; ++host) {
        const QStringList enter{QStringLiteral("nsenter"), QStringLiteral("-t"),
                                QString::number(m_pid[host]), QStringLiteral("-n"),
                                QStringLiteral("ip")};
        const QString end = QString::fromLatin1(kEnd[host]);
        // A /30 has two usable host addresses, .1 and .2 here, so each end reaches the other
        // without a route being added.
        if (!run(enter + QStringList{QStringLiteral("address"), QStringLiteral("add"),
                                     QString::fromLatin1(Address(host)) + QStringLiteral("/30"),
                                     QStringLiteral("dev"), end}) ||
            !run(enter + QStringList{QStringLiteral("link"), QStringLiteral("set"), end,
                                     QStringLiteral("up")}) ||
            !run(enter + QStringList{QStringLiteral("link"), QStringLiteral("set"),
                                     QStringLiteral("lo"), QStringLiteral("up")}))
            return;
    }
}

LinkedNetworks::~LinkedNetworks()
{
    for (int host = 0; host < 2; ++host) {
        if (m_fd[host] >= 0) ::close(m_fd[host]);
        // A pid still at -1 must not reach kill, which would signal every process it may.
        if (m_pid[host] > 0) {
            ::kill(m_pid[host], SIGKILL);
            ::waitpid(m_pid[host], nullptr, 0);
        }
    }
}

bool LinkedNetworks::Enter(int fd)
{
    return fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
}

bool LinkedNetworks::run(const QStringList& command)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    if (p.waitForFinished(TestGuard::Left()) && p.exitStatus() == QProcess::NormalExit &&
        p.exitCode() == 0)
        return true;
    m_why = command.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()) +
            p.errorString();
    return false;
}
