#pragma once

#include <QString>
#include <QTemporaryDir>

// A real disk for the tests of reading: an ext4 file system on a loop device
// (its image a file of the test's), mounted over a folder for the life of the
// object, whose reads the test slows down (a block-I/O cgroup's read limit on
// the device, for this process) or makes fail from a place of a file on (the
// image cut short there: the device, reading its image directly, fails the
// reads past its end with an I/O error).
//
// Needs root, FaultFs::Prepare (the mount stays the test's own), losetup and
// mkfs.ext4, and a cgroup block-I/O controller for the limit; where one is
// missing, ok() is false and error() says why (a skip).
class SlowDisk {
public:
    // What the folder holds is copied onto the new file system.
    explicit SlowDisk(const QString& dir);
    ~SlowDisk();
    SlowDisk(const SlowDisk&) = delete;
    SlowDisk& operator=(const SlowDisk&) = delete;

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // The file's pages are dropped from memory: it is read from the device
    // again.
    bool Forget(const QString& path);
    // Reads of the device by this process go at most that fast.
    bool LimitReads(qint64 bytesPerSecond);
    // Reads of the file from that offset on fail (and of whatever lies on
    // the device after it).
    bool FailFrom(const QString& path, qint64 offset);

private:
    QString m_dir;
    QString m_error;
    QTemporaryDir m_image;
    QString m_device;  // /dev/loopN
    QString m_cgroup;  // the limit's cgroup folder, once made
    bool m_mounted = false;
};
