#include "SessionManagerRelay.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PeerAccount.h"

// Last: their macros (Bool, Status) would break Qt's headers.
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

constexpr int kMaxLine = SessionManagerRelay::kMaxLine;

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

// Each connection the library opens: one whose other end is not of this
// account ends the process, before a word of the session protocol.
void onConnection(IceConn ice, IcePointer, Bool opening, IcePointer*)
{
    if (!opening) return;
    const long owner = PeerAccount::of(IceConnectionNumber(ice));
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

}  // namespace

void SessionManagerRelay::Run(pid_t program, int fd, int deadlineMs, QByteArray address)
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
