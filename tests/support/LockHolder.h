#pragma once

#include <sys/types.h>
#include <QString>
#include <cerrno>

// Another program holding an fcntl lock on one byte of a file, as a program
// holds a lock of SQLite's, a flock on the whole file, or an SQLite database
// open (with the lock its connection keeps on the shared memory of the log):
// a forked process of its own, as the user "nobody" when asked for another
// user and the tests run as root, from the constructor until release() or the
// end of the object (or of the test).
class LockHolder {
public:
    enum Kind {
        Read,       // shared, through a descriptor open for reading only
        Write,      // exclusive, through one open for writing
        Whole,      // flock, exclusive, through one open for reading only (byte unused)
        Connection  // the database opened and read once (byte unused)
    };
    enum User { ThisUser, AnotherUser };
    LockHolder(const QString& path, off_t byte, Kind kind, User user);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // 0 while the lock is held, else why not as an errno value (EACCES: the
    // user may not open the file; EPERM: the user could not be taken).
    int error() const { return m_error; }
    // Ends the process, and with it the lock.
    void release();

private:
    pid_t m_pid = -1;
    int m_error = ECHILD;
};
