#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <cerrno>
#include <thread>

#include "TestGuard.h"
#include "TestMain.h"

namespace {

// What a worker thread writes to: a descriptor whose reader has gone.
enum class Gone {
    PipeReader,      // a helper process's pipe, the helper ended
    SocketPeer,      // one end of a connected pair closed
    AcceptedAtOnce,  // a server that took the connection and closed it
};

// The open end to write to, the other gone; -1 when it cannot be made.
int endWithNoReader(Gone gone)
{
    int pair[2] = {-1, -1};
    switch (gone) {
    case Gone::PipeReader:
        if (pipe2(pair, O_CLOEXEC) != 0) return -1;
        close(pair[0]);
        return pair[1];
    case Gone::SocketPeer:
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
        close(pair[1]);
        return pair[0];
    case Gone::AcceptedAtOnce: {
        // In the abstract socket space, named for this process: nothing to
        // clean up, nothing another test could hold.
        const QByteArray name = "quillon-brokenpipes-" + QByteArray::number(getpid());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int accepted = -1;
        if (server >= 0 && client >= 0 &&
            bind(server, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            listen(server, 1) == 0 &&
            connect(client, reinterpret_cast<sockaddr*>(&address), length) == 0)
            accepted = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        for (const int fd : {accepted, server})
            if (fd >= 0) close(fd);
        if (accepted >= 0) return client;
        if (client >= 0) close(client);
        return -1;
    }
    }
    return -1;
}

// SIGPIPE's bit in a SigIgn line of /proc/<pid>/status.
bool pipeSignalIgnored(const QByteArray& status)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("SigIgn:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGPIPE - 1)) & 1;
    return false;
}

}  // namespace

// A write to a peer that has gone (an X server, a bus peer or a sound server
// that closed, a helper that ended) fails where it is made; the process, and
// the progress it has yet to write, go on.
class TestBrokenPipes : public QObject {
    Q_OBJECT
private slots:
    void writeWithNoReader_data();
    void writeWithNoReader();
    void programsStartedGetTheDefault();
};

void TestBrokenPipes::writeWithNoReader_data()
{
    QTest::addColumn<Gone>("gone");
    QTest::newRow("a pipe whose reader ended") << Gone::PipeReader;
    QTest::newRow("a socket whose peer closed") << Gone::SocketPeer;
    QTest::newRow("a server that closed what it accepted") << Gone::AcceptedAtOnce;
}

void TestBrokenPipes::writeWithNoReader()
{
    QFETCH(Gone, gone);
    const int fd = endWithNoReader(gone);
    QVERIFY2(fd >= 0, strerror(errno));
    // From a thread of its own, as the job threads that ask a server write.
    ssize_t written = 0;
    int error = 0;
    std::thread writer([&] {
        written = write(fd, "hello", 5);
        error = errno;
    });
    writer.join();
    close(fd);
    QCOMPARE(written, ssize_t(-1));
    QCOMPARE(error, EPIPE);
}

void TestBrokenPipes::programsStartedGetTheDefault()
{
    // A program started from here (the learner's browser, a daemon) finds
    // SIGPIPE as it would anywhere else: its pipelines end as they should.
    QFile own(QStringLiteral("/proc/self/status"));
    QVERIFY(own.open(QIODevice::ReadOnly));
    QVERIFY(pipeSignalIgnored(own.readAll()));
    QProcess child;
    child.start(QStringLiteral("/bin/cat"), {QStringLiteral("/proc/self/status")});
    QVERIFY(child.waitForFinished(TestGuard::StepLeft()));
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(!pipeSignalIgnored(child.readAllStandardOutput()));
}

QUILLON_TEST_GUILESS_MAIN(TestBrokenPipes)
#include "tst_brokenpipes.moc"
