#include "SessionManagerProbe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <cerrno>

// Last: its macros (Bool, Status) would break Qt's headers.
#include <X11/ICE/ICElib.h>

namespace {

// In the child: a broken or refused connection ends it, without the exit
// handlers and buffers it shares with the program.
void endOnIoError(IceConn)
{
    _exit(1);
}
void endOnError(IceConn, Bool, int, unsigned long, int, int, IcePointer)
{
    _exit(1);
}

// The address as the trace can show it: printable ASCII, bounded.
QString shown(const QByteArray& address)
{
    QByteArray out = address.left(256);
    for (char& c : out)
        if (c < 0x20 || c > 0x7e) c = '?';
    return QString::fromLatin1(out);
}

}  // namespace

SessionManagerProbe::Answer SessionManagerProbe::Ask(const QByteArray& address, int msecs)
{
    int result[2];
    if (pipe2(result, O_CLOEXEC) != 0) return Refused;
    const pid_t child = fork();
    if (child < 0) {
        close(result[0]);
        close(result[1]);
        return Refused;
    }
    if (child == 0) {
        close(result[0]);
        IceSetIOErrorHandler(endOnIoError);
        IceSetErrorHandler(endOnError);
        QByteArray ids = address;
        char error[256] = {};
        const IceConn connection =
            IceOpenConnection(ids.data(), nullptr, False, 0, sizeof error, error);
        const char answered =
            connection && IceConnectionStatus(connection) == IceConnectAccepted ? 1 : 0;
        [[maybe_unused]] const ssize_t n = write(result[1], &answered, 1);
        _exit(0);
    }
    close(result[1]);
    const QDeadlineTimer deadline(msecs);
    char answered = 0;
    Answer answer = Silent;
    for (;;) {
        pollfd fd = {result[0], POLLIN, 0};
        const int ready = poll(&fd, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR) continue;
        // A child that ended without a word (a crash) was refused.
        if (ready > 0) answer = read(result[0], &answered, 1) == 1 && answered ? Answered : Refused;
        break;
    }
    close(result[0]);
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return answer;
}

QStringList SessionManagerProbe::PrepareProcess()
{
    const QByteArray address = qgetenv("SESSION_MANAGER");
    if (address.isEmpty()) return {};
    const Answer answer = Ask(address, kDeadlineMs);
    if (answer == Answered) return {};
    qunsetenv("SESSION_MANAGER");
    if (answer == Silent)
        return {QStringLiteral("会话管理器 %1 在%2秒内没有应答，本次运行不用会话管理")
                    .arg(shown(address))
                    .arg(kDeadlineMs / 1000)};
    return {QStringLiteral("会话管理器 %1 无法连接，本次运行不用会话管理").arg(shown(address))};
}
