#include "IdleClock.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

bool IdleClock::OthersBusy()
{
    DIR* list = opendir("/proc/self/task");
    if (!list) return false;
    const qint64 self = ThisThread();
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(list);
        if (!entry) break;
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const qint64 tid = atoll(entry->d_name);
        found = tid != self && busy(tid);
    }
    closedir(list);
    return found;
}

qint64 IdleClock::ThisThread()
{
    return qint64(gettid());
}
