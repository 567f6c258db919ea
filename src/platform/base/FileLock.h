#pragma once

#include <QString>
#include <functional>

// An advisory lock (flock) on a file that stands for others, held from the
// constructor to the destructor, in a folder that may be shared with
// learners who can write it: the file is reached as a write is (WriteTarget:
// through no link another user owns), made when missing (in a folder a group
// shares, with the group's read and write, as any new file there), opened
// for reading only, never written, and used only when it is a regular file
// with no second hard link.
//
// Another program holding the lock is waited for at most waitMs, tried again
// at growing intervals (nothing sleeps while the lock is free), so that a
// caller on the interface thread never waits longer. A lock not had by then,
// or a file that cannot be used, is no lock: held() is false and error()
// says why (EWOULDBLOCK: held by another past the wait), for the caller to go
// on without it.
class FileLock {
public:
    // onWait is called once, when the first try finds the lock held.
    FileLock(const QString& path, int waitMs, const std::function<void()>& onWait = {});
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_fd >= 0; }
    // 0 while held, else an errno value.
    int error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};
