#include "IdleClock.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The state letter of a thread of this process ('R' runnable, 'D' waiting for
// the disk, 'S' asleep...), or 0 once it has gone.
char threadState(int dir, const char* tid)
{
    char path[64];
    if (snprintf(path, sizeof path, "%s/stat", tid) >= int(sizeof path)) return 0;
    const int fd = openat(dir, path, O_RDONLY | O_CLOEXEC);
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

}  // namespace

void IdleClock::Restart()
{
    m_llIdleMs = 0;
    m_sinceLook.start();
}

void IdleClock::Look()
{
    if (!m_sinceLook.isValid()) m_sinceLook.start();
    const qint64 step = std::min(m_sinceLook.restart(), kStepMs);
    if (!OthersBusy()) m_llIdleMs += step;
}

bool IdleClock::OthersBusy()
{
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return false;
    DIR* list = fdopendir(tasks);
    if (!list) {
        close(tasks);
        return false;
    }
    const long self = long(gettid());
    bool busy = false;
    while (!busy) {
        const dirent* entry = readdir(list);
        if (!entry) break;
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || atol(entry->d_name) == self)
            continue;
        const char state = threadState(dirfd(list), entry->d_name);
        busy = state == 'R' || state == 'D';
    }
    closedir(list);
    return busy;
}
