#include "IdleClock.h"

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The state letter of a thread of this process ('R' runnable, 'D' waiting for
// the disk, 'S' asleep...), or 0 once it has gone.
char threadState(qint64 tid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%lld/stat", static_cast<long long>(tid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    // "tid (name) S ...": the name holds at most 15 bytes, but any of them.
    char text[128];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';
    const char* end = strrchr(text, ')');
    return end && end[1] == ' ' ? end[2] : 0;
}

bool busy(qint64 tid)
{
    const char state = threadState(tid);
    return state == 'R' || state == 'D';
}

}  // namespace

void IdleClock::Restart()
{
    m_llIdleMs = 0;
    m_sinceLook.start();
}

void IdleClock::Look(bool bBusy)
{
    if (!m_sinceLook.isValid()) m_sinceLook.start();
    const qint64 step = std::min(m_sinceLook.restart(), kStepMs);
    if (!bBusy) m_llIdleMs += step;
}

bool IdleClock::Busy(const QList<qint64>& threads)
{
    return std::any_of(threads.begin(), threads.end(), busy);
}

qint64 IdleClock::ThisThread()
{
    return qint64(gettid());
}
