/*
 * Forks a child that takes the lock, sends one int over a pipe and sleeps. The constructor blocks
 * on that int, so when it returns the lock is held or error() says why not. Killing the child
 * closes its descriptors, which is what drops the lock; release() and the destructor share that
 * path.
 */
#include "LockHolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

#include "FaultFs.h"

LockHolder::LockHolder(const QString& path, off_t byte, Kind kind, User user)
{
    const QByteArray name = QFile::encodeName(path);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(report[0]);
        int error = 0;
        if (user == AnotherUser && (::geteuid() != 0 || !FaultFs::BecomeUnprivileged()))
            error = EPERM;
        // Gone with the test, whatever ends it (taking the user cleared it).
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
        if (!error && kind == Connection) {
            sqlite3* db = nullptr;
            // Opening alone does not read the file yet; the query makes SQLite do so.
            if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
                    SQLITE_OK ||
                sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
                    SQLITE_OK)
                error = EIO;
        } else if (!error) {
            const int fd = ::open(name.constData(), kind == Write ? O_RDWR : O_RDONLY);
            struct flock lock {};
            lock.l_type = kind == Read ? F_RDLCK : F_WRLCK;
            lock.l_whence = SEEK_SET;
            lock.l_start = byte;
            lock.l_len = 1;
            // Neither call waits: a conflicting lock fails at once, and its errno goes to the
            // parent.
            if (fd < 0 ||
                (kind == Whole ? ::flock(fd, LOCK_EX | LOCK_NB) : ::fcntl(fd, F_SETLK, &lock)) != 0)
                error = errno;
        }
        while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        if (error) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(report[1]);
    if (m_pid < 0) {
        m_error = errno;
        ::close(report[0]);
        return;
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A child that died before reporting gives end of file, n = 0, and so ECHILD.
    m_error = n == sizeof error ? error : ECHILD;
    if (m_error != 0) release();
}

LockHolder::~LockHolder()
{
    release();
}

void LockHolder::release()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    // Reaping waits for the child's end, so the lock is gone on return.
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    if (m_error == 0) m_error = ECHILD;
}
