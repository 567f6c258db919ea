#include "SessionManagerClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <utility>

#include "SessionManagerRelay.h"

// What the connection's process says, and the answers it takes, are lines of
// SessionManagerRelay's.

namespace {

int g_deadlineMs = SessionManagerClient::kDeadlineMs;
// What PrepareProcess started, until a client takes it.
int g_fd = -1;
pid_t g_pid = -1;
QByteArray g_address;

constexpr int kMaxLine = SessionManagerRelay::kMaxLine;

// The address as the trace can show it: printable ASCII, bounded.
QString shown(const QByteArray& text)
{
    QByteArray out = text.left(kMaxLine);
    for (char& c : out)
        if (c < 0x20 || c > 0x7e) c = '?';
    return QString::fromLatin1(out);
}

}  // namespace

void SessionManagerClient::SetDeadline(int msecs)
{
    g_deadlineMs = qMax(1, msecs);
}

void SessionManagerClient::PrepareProcess()
{
    // Qt's own would register on the interface thread, with no deadline.
    QCoreApplication::setAttribute(Qt::AA_DisableSessionManager);
    if (g_fd >= 0) return;
    const QByteArray address = qgetenv("SESSION_MANAGER");
    if (address.isEmpty()) return;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
    const pid_t program = getpid();
    const pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        SessionManagerRelay::Run(program, pair[1], g_deadlineMs, address);
    }
    close(pair[1]);
    if (child < 0) {
        close(pair[0]);
        return;
    }
    fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
    g_fd = pair[0];
    g_pid = child;
    g_address = address;
}

SessionManagerClient::SessionManagerClient(QObject* parent) : QObject(parent)
{
    if (g_fd < 0) return;
    m_fd = std::exchange(g_fd, -1);
    m_pid = std::exchange(g_pid, -1);
    m_address = std::exchange(g_address, {});
    m_state = Registering;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionManagerClient::readMessages);
}

SessionManagerClient::~SessionManagerClient()
{
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    reap(false);
}

void SessionManagerClient::saveDone(bool success)
{
    if (m_fd < 0) return;
    // Never waits: a process that reads no more (its manager hangs) loses it.
    [[maybe_unused]] const ssize_t n = send(m_fd, success ? "D 1\n" : "D 0\n", 4, MSG_NOSIGNAL);
}

void SessionManagerClient::readMessages()
{
    char data[1024];
    for (;;) {
        const ssize_t n = read(m_fd, data, sizeof data);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) break;
        m_buffer.append(data, n);
        for (qsizetype end; (end = m_buffer.indexOf('\n')) >= 0;) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            handle(line);
        }
        if (m_buffer.size() > kMaxLine) m_buffer.clear();
    }
    // The process has ended: a verdict it did not give is a refusal.
    delete m_notifier;
    m_notifier = nullptr;
    close(m_fd);
    m_fd = -1;
    if (m_state == Registering) handle("F ended");
    if (m_state == Registered) handle("L");
    reap(true);
}

void SessionManagerClient::handle(const QByteArray& line)
{
    const QString address = shown(m_address);
    if (line == "R" && m_state == Registering) {
        emit note(QStringLiteral("已在会话管理器 %1 登记").arg(address));
        setState(Registered);
    } else if (line == "T" && m_state == Registering) {
        emit note(QStringLiteral("会话管理器 %1 在%2秒内没有应答，本次运行不用会话管理")
                      .arg(address)
                      .arg(g_deadlineMs / 1000.0));
        setState(NotUsed);
    } else if (line.startsWith("F") && m_state == Registering) {
        emit note(QStringLiteral("会话管理器 %1 无法连接（%2），本次运行不用会话管理")
                      .arg(address, shown(line.mid(2))));
        setState(NotUsed);
    } else if (line.startsWith("U ") && m_state == Registering) {
        const QByteArray owner = line.mid(2);
        emit note(
            owner == "?"
                ? QStringLiteral(
                      "会话管理器 %1 的用户无法确认（例如在另一台机器上），本次运行不用会话管理")
                      .arg(address)
                : QStringLiteral("会话管理器 %1 属于另一个用户（%2），本次运行不用会话管理")
                      .arg(address, shown(owner)));
        setState(NotUsed);
    } else if (line == "L" && m_state == Registered) {
        emit note(QStringLiteral("与会话管理器 %1 的连接已断开").arg(address));
        setState(Lost);
    } else if ((line == "S 0" || line == "S 1") && m_state == Registered) {
        // Answered at once when nothing here writes the data.
        if (isSignalConnected(QMetaMethod::fromSignal(&SessionManagerClient::saveYourself)))
            emit saveYourself(line == "S 1");
        else
            saveDone(true);
    } else if (line == "K" && m_state == Registered) {
        emit die();
    }
}

void SessionManagerClient::setState(State state)
{
    if (m_state == state) return;
    m_state = state;
    emit stateChanged(state);
}

void SessionManagerClient::reap(bool later)
{
    if (m_pid <= 0) return;
    // The process ends as soon as its side of the pair closes; one that has
    // not quite yet is asked again a moment later while the client lives, or
    // left to end with the program.
    int status = 0;
    pid_t done;
    while ((done = waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done != 0) {
        m_pid = -1;
        return;
    }
    if (later) QTimer::singleShot(100, this, [this] { reap(true); });
}
