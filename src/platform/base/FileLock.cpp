#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QThread>
#include <cerrno>

#include "WriteTarget.h"

namespace {

// The longest pause between two tries.
constexpr int kPauseMs = 50;

// The lock's file at the walk's folder and name, opened for reading, made
// when missing; -1 with errno set when there is none that may be used.
int openLockFile(const WriteTarget& target)
{
    // Not waiting on a FIFO, nor opening a device, put in its place.
    const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    struct stat st;
    int fd = -1;
    if (::fstatat(target.folder(), target.name().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return -1;
        fd = ::openat(target.folder(), target.name().constData(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) target.shareNewFile(fd);
    } else if (S_ISREG(st.st_mode)) {
        fd = ::openat(target.folder(), target.name().constData(), flags);
    } else {
        errno = EACCES;
    }
    if (fd < 0) return -1;
    // A hard link says nothing of who made it: one to another's file would
    // lock that file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

}  // namespace

FileLock::FileLock(const QString& path, int waitMs, const std::function<void()>& onWait)
{
    const WriteTarget target(path);
    if ((m_error = target.error()) != 0) return;
    const int fd = openLockFile(target);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    const QDeadlineTimer deadline(waitMs);
    bool waited = false;
    for (int pause = 1;; pause = qMin(2 * pause, kPauseMs)) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        const int errnum = errno;
        if (errnum == EINTR) continue;
        if (errnum != EWOULDBLOCK || deadline.hasExpired()) {
            m_error = errnum;
            break;
        }
        if (!waited && onWait) onWait();
        waited = true;
        QThread::msleep(qMin<qint64>(pause, deadline.remainingTime()));
    }
    ::close(fd);
}

FileLock::~FileLock()
{
    if (m_fd >= 0) ::close(m_fd);  // and the lock with it
}
