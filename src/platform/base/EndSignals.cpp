#include "EndSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written by the handlers, read by the interface thread.
int g_pair[2] = {-1, -1};
volatile sig_atomic_t g_watching = 0;
volatile sig_atomic_t g_watched = 0;  // a loop has watched (and may have stopped)
volatile sig_atomic_t g_ending = 0;
volatile sig_atomic_t g_caught = 0;

QPointer<QSocketNotifier> g_notifier;
std::function<void(int)> g_onSignal;

void onSignal(int signal)
{
    if (g_caught || (g_watched && !g_watching && !g_ending)) {
        // Blocked while this handler runs, the signal ends the program as soon
        // as it returns.
        ::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    g_caught = 1;
    // The end already runs and exits as it would have.
    if (g_ending) return;
    // Read by the loop that watches, now or once one does: a signal while
    // the program starts ends it as soon as its main window runs.
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t n = write(g_pair[1], &number, 1);
    errno = saved;
}

}  // namespace

void EndSignals::Install()
{
    if (g_pair[0] >= 0) return;
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pair) != 0) {
        g_pair[0] = g_pair[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // A system call the signal interrupts goes on; the loop learns of the
    // signal from the socket.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        struct sigaction previous = {};
        // A signal ignored by whoever started the program stays ignored
        // (nohup, a background job).
        if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

void EndSignals::Watch(QObject* context, std::function<void(int)> onSignal)
{
    if (g_pair[0] < 0) return;
    delete g_notifier;
    g_onSignal = std::move(onSignal);
    g_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, context);
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] {
        char number = 0;
        if (read(g_pair[0], &number, 1) != 1) return;
        if (g_onSignal) g_onSignal(number);
    });
    QObject::connect(g_notifier, &QObject::destroyed, [] { g_watching = 0; });
    // A signal caught before (while the program started) waits in the pair
    // for this loop, and still counts as the first; without one, the next is
    // the first.
    char number = 0;
    if (recv(g_pair[0], &number, 1, MSG_PEEK | MSG_DONTWAIT) != 1) g_caught = 0;
    g_watching = 1;
    g_watched = 1;
    g_ending = 0;
}

void EndSignals::EndUnderWay()
{
    g_ending = 1;
    g_watching = 0;
    delete g_notifier;
    g_onSignal = nullptr;
    // A signal caught in between is read and dropped.
    char number = 0;
    while (g_pair[0] >= 0 && read(g_pair[0], &number, 1) == 1) {
    }
}
