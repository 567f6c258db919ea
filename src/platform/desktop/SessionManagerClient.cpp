#include "SessionManagerClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Last: their macros (Bool, Status) would break Qt's headers.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

// The connection's process and the program speak in lines over a socket pair.
// From the process: "R" registered, "T" no answer by the deadline, "F text"
// refused (the library's words), "U uid" the manager is another account's
// ("U ?": its account cannot be known), "S 0" or "S 1" a save of the
// program's data (1: a logout's), "K" die, "L" the connection lost. From the
// program: "D 1" or "D 0", the answer to the save.

namespace {

int g_deadlineMs = SessionManagerClient::kDeadlineMs;
// What PrepareProcess started, until a client takes it.
int g_fd = -1;
pid_t g_pid = -1;
QByteArray g_address;

// Longest line either side sends; the library's error text is cut to it.
constexpr int kMaxLine = 256;

// --- In the connection's process: plain C library calls only, as in any
// child of a fork. ---

int g_parent = -1;
bool g_registered = false;
// The program is writing its data for a save. Requests that come meanwhile
// are that save's: by the protocol one answer ends the save in progress,
// however often it was asked for, so they are not one checkpoint each.
bool g_saving = false;
// The program's answer has gone to the manager, which has not yet ended that
// save (SaveComplete, ShutdownCancelled, Die). By the protocol it asks for no
// save before it has: one that comes meanwhile was sent before the manager
// read the answer, and is that save's too.
bool g_answered = false;
// Messages read from the manager before the program's answer is, at most.
constexpr int kMaxTurn = 4096;

void say(const char* text)
{
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(g_parent, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

// The end of the process: what the program is to know, then out, without the
// exit handlers and buffers it shares with the program.
[[noreturn]] void sayAndEnd(const char* text)
{
    say(text);
    _exit(0);
}

void onAlarm(int)
{
    sayAndEnd("T\n");
}

void onIoError(IceConn)
{
    sayAndEnd(g_registered ? "L\n" : "F connection broken\n");
}

void onIceError(IceConn, Bool, int, unsigned long, int, int severity, IcePointer)
{
    if (severity != IceCanContinue) sayAndEnd(g_registered ? "L\n" : "F protocol error\n");
}

void onSmcError(SmcConn, Bool, int, unsigned long, int, int severity, SmPointer)
{
    if (severity != IceCanContinue) sayAndEnd(g_registered ? "L\n" : "F protocol error\n");
}

void onSaveYourself(SmcConn conn, SmPointer, int saveType, Bool shutdown, int, Bool)
{
    // The session's own state: the program is never restarted, and keeps
    // nothing of a session.
    if (saveType == SmSaveLocal) {
        SmcSaveYourselfDone(conn, True);
        return;
    }
    if (g_saving || g_answered) return;
    g_saving = true;
    say(shutdown ? "S 1\n" : "S 0\n");
}

void onDie(SmcConn, SmPointer)
{
    g_answered = false;
    say("K\n");
}

// The manager has ended the save the program answered.
void onSaveEnded(SmcConn, SmPointer)
{
    g_answered = false;
}

void setProperty(SmcConn conn, const char* name, const char* type, int count, SmPropValue* values)
{
    SmProp property{const_cast<char*>(name), const_cast<char*>(type), count, values};
    SmProp* list[] = {&property};
    SmcSetProperties(conn, 1, list);
}

// What the protocol asks of every client: never to be restarted. The
// process the manager is told of is the program, which it may signal or wait
// for, not this one.
void setProperties(SmcConn conn, pid_t program)
{
    char file[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", file, sizeof file - 1);
    if (n <= 0) strcpy(file, "quillon");
    SmPropValue path{int(strlen(file)), file};
    setProperty(conn, SmProgram, SmARRAY8, 1, &path);
    setProperty(conn, SmRestartCommand, SmLISTofARRAY8, 1, &path);
    setProperty(conn, SmCloneCommand, SmLISTofARRAY8, 1, &path);
    char never = SmRestartNever;
    SmPropValue hint{1, &never};
    setProperty(conn, SmRestartStyleHint, SmCARD8, 1, &hint);
    char pid[32];
    snprintf(pid, sizeof pid, "%d", int(program));
    SmPropValue process{int(strlen(pid)), pid};
    setProperty(conn, SmProcessID, SmARRAY8, 1, &process);
    if (const passwd* user = getpwuid(getuid())) {
        SmPropValue name{int(strlen(user->pw_name)), user->pw_name};
        setProperty(conn, SmUserID, SmARRAY8, 1, &name);
    }
}

// One end of a TCP connection as this machine's socket tables show it: the
// address in IPv6's form (an IPv4 one mapped), the port.
struct Endpoint {
    unsigned char address[16];
    unsigned port;
};

bool endpointOf(const sockaddr_storage& socket, Endpoint& out)
{
    memset(&out, 0, sizeof out);
    if (socket.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(socket);
        out.address[10] = out.address[11] = 0xff;
        memcpy(out.address + 12, &in.sin_addr, 4);
        out.port = ntohs(in.sin_port);
        return true;
    }
    if (socket.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(socket);
        memcpy(out.address, &in.sin6_addr, 16);
        out.port = ntohs(in.sin6_port);
        return true;
    }
    return false;
}

// An address and port of /proc/net/tcp or tcp6: the address's 32-bit words
// in hexadecimal, each as the machine holds it.
bool parseEndpoint(const char* text, Endpoint& out)
{
    memset(&out, 0, sizeof out);
    const char* colon = strchr(text, ':');
    if (!colon) return false;
    const size_t digits = size_t(colon - text);
    if (digits != 8 && digits != 32) return false;
    unsigned char* to = digits == 8 ? out.address + 12 : out.address;
    if (digits == 8) out.address[10] = out.address[11] = 0xff;
    for (size_t word = 0; word < digits / 8; ++word) {
        char part[9] = {};
        memcpy(part, text + word * 8, 8);
        char* end = nullptr;
        const uint32_t value = uint32_t(strtoul(part, &end, 16));
        if (end != part + 8) return false;
        memcpy(to + word * 4, &value, 4);
    }
    char* end = nullptr;
    out.port = unsigned(strtoul(colon + 1, &end, 16));
    return end != colon + 1;
}

// The owner of the socket at `local` connected to `remote` in one of this
// machine's TCP tables; -1 when none is there.
long ownerInTable(const char* table, const Endpoint& local, const Endpoint& remote)
{
    FILE* file = fopen(table, "re");
    if (!file) return -1;
    long owner = -1;
    char line[512];
    for (int count = 0; owner < 0 && count < (1 << 20) && fgets(line, sizeof line, file); ++count) {
        char first[64] = {}, second[64] = {};
        unsigned long uid = 0;
        Endpoint a, b;
        if (sscanf(line, " %*[^:]: %63s %63s %*s %*s %*s %*s %lu", first, second, &uid) == 3 &&
            parseEndpoint(first, a) && parseEndpoint(second, b) && a.port == local.port &&
            b.port == remote.port && !memcmp(a.address, local.address, 16) &&
            !memcmp(b.address, remote.address, 16))
            owner = long(uid);
    }
    fclose(file);
    return owner;
}

// The account whose process holds the manager's end of the connection; -1
// when it cannot be known. A local socket's peer is the kernel's word; a TCP
// peer on this machine is in its socket tables with its owner, one on another
// machine is not.
long peerOwner(int fd)
{
    sockaddr_storage self = {}, peer = {};
    socklen_t size = sizeof self;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &size) != 0) return -1;
    if (self.ss_family == AF_UNIX) {
        ucred credentials = {};
        socklen_t length = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
            length != sizeof credentials)
            return -1;
        return long(credentials.uid);
    }
    size = sizeof peer;
    Endpoint mine, theirs;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        !endpointOf(self, mine) || !endpointOf(peer, theirs))
        return -1;
    // An IPv4 connection may end at a socket listening for both (tcp6).
    for (const char* table : {"/proc/net/tcp6", "/proc/net/tcp"})
        if (const long owner = ownerInTable(table, theirs, mine); owner >= 0) return owner;
    return -1;
}

// Each connection the library opens: one whose other end is not of this
// account ends the process, before a word of the session protocol.
void onConnection(IceConn ice, IcePointer, Bool opening, IcePointer*)
{
    if (!opening) return;
    const long owner = peerOwner(IceConnectionNumber(ice));
    if (owner == long(geteuid())) return;
    char line[kMaxLine];
    if (owner < 0)
        snprintf(line, sizeof line, "U ?\n");
    else
        snprintf(line, sizeof line, "U %ld\n", owner);
    sayAndEnd(line);
}

// The program's answers, a line at a time.
void readProgram(SmcConn conn)
{
    static char buffer[kMaxLine];
    static size_t held = 0;
    const ssize_t n = read(g_parent, buffer + held, sizeof buffer - held);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        // The program has ended its side (or itself): the connection goes too.
        SmcCloseConnection(conn, 0, nullptr);
        _exit(0);
    }
    held += size_t(n);
    for (;;) {
        char* end = static_cast<char*>(memchr(buffer, '\n', held));
        if (!end) break;
        if (end - buffer == 3 && buffer[0] == 'D' && g_saving) {
            g_saving = false;
            g_answered = true;
            SmcSaveYourselfDone(conn, buffer[2] == '1' ? True : False);
        }
        held -= size_t(end + 1 - buffer);
        memmove(buffer, end + 1, held);
    }
    if (held == sizeof buffer) held = 0;
}

// The manager's messages that have come, a bounded number of them.
void readManager(IceConn ice)
{
    for (int turn = 0; turn < kMaxTurn; ++turn) {
        pollfd manager = {IceConnectionNumber(ice), POLLIN, 0};
        if (poll(&manager, 1, 0) <= 0 || !manager.revents) return;
        if (IceProcessMessages(ice, nullptr, nullptr) != IceProcessMessagesSuccess)
            sayAndEnd("L\n");
    }
}

[[noreturn]] void runConnection(pid_t program, int fd, int deadlineMs, QByteArray address)
{
    // Never longer than the program: the kernel ends it when its parent goes.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != program) _exit(0);
    prctl(PR_SET_NAME, "quillon-sm");
    // Nothing of the program's: its output, its files, its end signals.
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    g_parent = dup2(fd, 3);
    if (g_parent < 0) _exit(0);
    close_range(4, ~0U, 0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGUSR1, SIGUSR2})
        ::signal(signal, SIG_IGN);
    struct sigaction alarm = {};
    alarm.sa_handler = onAlarm;
    sigaction(SIGALRM, &alarm, nullptr);
    sigset_t all;
    sigemptyset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);

    // The registration under the deadline: what the manager does not answer
    // by then ends the process.
    itimerval deadline = {};
    deadline.it_value.tv_sec = deadlineMs / 1000;
    deadline.it_value.tv_usec = (deadlineMs % 1000) * 1000;
    setitimer(ITIMER_REAL, &deadline, nullptr);
    IceSetIOErrorHandler(onIoError);
    IceSetErrorHandler(onIceError);
    SmcSetErrorHandler(onSmcError);
    SmcCallbacks callbacks = {};
    callbacks.save_yourself = {onSaveYourself, nullptr};
    callbacks.die = {onDie, nullptr};
    callbacks.save_complete = {onSaveEnded, nullptr};
    callbacks.shutdown_cancelled = {onSaveEnded, nullptr};
    char* id = nullptr;
    char error[kMaxLine - 8] = {};
    // Whose the connection is, as soon as it is made and before the session
    // protocol begins on it: only a manager of this account is told of the
    // program or obeyed (another account may hold the address of one that
    // has gone).
    IceAddConnectionWatch(onConnection, nullptr);
    const SmcConn conn =
        SmcOpenConnection(address.data(), nullptr, SmProtoMajor, SmProtoMinor,
                          SmcSaveYourselfProcMask | SmcDieProcMask | SmcSaveCompleteProcMask |
                              SmcShutdownCancelledProcMask,
                          &callbacks, nullptr, &id, sizeof error - 1, error);
    const itimerval off = {};
    setitimer(ITIMER_REAL, &off, nullptr);
    if (!conn) {
        char line[kMaxLine];
        snprintf(line, sizeof line, "F %s\n", error[0] ? error : "refused");
        // One line: the library's text may hold line ends.
        for (char* c = line + 2; c < line + strlen(line) - 1; ++c)
            if (*c == '\n' || *c == '\r') *c = ' ';
        sayAndEnd(line);
    }
    free(id);
    g_registered = true;
    setProperties(conn, program);
    const IceConn ice = SmcGetIceConnection(conn);
    IceFlush(ice);
    say("R\n");

    for (;;) {
        pollfd fds[2] = {{IceConnectionNumber(ice), POLLIN, 0}, {g_parent, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            _exit(0);
        }
        // What the manager has sent is read before the program's answer, so
        // that the saves asked for while the program wrote are that one.
        if (fds[0].revents || fds[1].revents) readManager(ice);
        if (fds[1].revents) readProgram(conn);
    }
}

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
        runConnection(program, pair[1], g_deadlineMs, address);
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
