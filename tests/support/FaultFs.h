#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

// Real write faults for the tests of saving: a small tmpfs that is filled up or
// made read-only, a read-only bind of one file over itself, and forked child
// processes whose file writes fail (a file-size limit) or that run as an
// unprivileged user, for whom file permissions hold (they do not for root).
//
// Mounting needs root and a mount namespace of the test's own, which Prepare
// makes, so that nothing mounted is seen outside the test process and its
// children, and everything goes when it ends. Where mounting is not
// permitted, the tests use the file-size limit instead.
class FaultFs {
public:
    // Call first in main, while the process still has one thread.
    static void Prepare();
    // Whether a tmpfs can be mounted here; else why not, for a skip message.
    static bool CanMount(QString* pWhy = nullptr);

    // A tmpfs mounted over a folder for the life of the object. What the
    // folder held is copied onto it, and `room` bytes are left free.
    class SmallFs {
    public:
        SmallFs(const QString& dir, qint64 room);
        ~SmallFs();
        SmallFs(const SmallFs&) = delete;
        SmallFs& operator=(const SmallFs&) = delete;

        bool ok() const { return m_error.isEmpty(); }
        const QString& error() const { return m_error; }
        // Writes a filler file until the file system is full; drain removes it.
        void fill();
        void drain();
        bool setReadOnly(bool bReadOnly);

    private:
        QString m_dir;
        QString m_error;
        bool m_mounted = false;
    };

    // A file made read-only by binding it read-only over itself, as a file on
    // a read-only medium is, for the life of the object.
    class ReadOnlyFile {
    public:
        explicit ReadOnlyFile(const QString& path);
        ~ReadOnlyFile();
        ReadOnlyFile(const ReadOnlyFile&) = delete;
        ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
        bool ok() const { return m_error.isEmpty(); }
        const QString& error() const { return m_error; }

    private:
        QString m_path;
        QString m_error;
        bool m_mounted = false;
    };

    struct Child {
        int exitCode = -1;  // -1 when it did not exit by itself
        int signal = 0;     // the signal that ended it
        QByteArray report;  // what the child put into its report
    };
    // Runs fn in a forked child (a process with one thread only); the child
    // exits with fn's answer, and what fn puts into its report reaches the
    // parent.
    static Child RunInChild(const std::function<int(QByteArray& report)>& fn);
    // Runs fn in a forked child whose files cannot grow beyond `limit` bytes
    // (RLIMIT_FSIZE with SIGXFSZ ignored, so a write past it fails with
    // EFBIG); the child exits with fn's answer. Only for a process with one
    // thread.
    static Child RunWithFileSizeLimit(qint64 limit,
                                      const std::function<int(QByteArray& report)>& fn);
    // Runs fn in a forked child as the user "nobody" when this process is
    // root, else as this user. Exit code 77: the user could not be taken.
    static Child RunUnprivileged(const std::function<int(QByteArray& report)>& fn);
    // Makes this process the user "nobody" when it is root (for a child just
    // forked); false when that failed.
    static bool BecomeUnprivileged();
    // Runs fn in a forked child and ends it by SIGKILL `usecs` microseconds
    // after fn called started(), as a crash or a power cut would end the
    // program wherever it is; fn is meant to keep working until then. Only
    // for a process with one thread.
    static Child KillInChild(qint64 usecs,
                             const std::function<int(const std::function<void()>& started)>& fn);
    // Limits the file size of this process (for a child started to be limited).
    static bool LimitFileSize(qint64 limit);
    // Makes a folder tree writable for every user, for an unprivileged child.
    static void OpenToAll(const QString& dir);
    // A symbolic link to target, owned by another user (by default "nobody"),
    // as a user who can write a shared folder plants one; only root can give
    // a link away, so else false and why (a skip).
    static bool PlantLink(const QString& target, const QString& link, QString* pWhy,
                          unsigned owner = 65534);

    // Writes into a folder that fail for real, one way of three: the disk is
    // full (a small tmpfs over the folder, filled up), the process may not
    // grow files (a file-size limit of 0), or the disk is read-only (the tmpfs
    // remounted read-only). The tmpfs is mounted for the life of the object;
    // the fault itself starts with Apply or Run.
    enum Kind { FullDisk, FileSizeLimit, ReadOnlyDisk };
    class FailingWrites {
    public:
        FailingWrites(Kind kind, const QString& dir, qint64 room = 256 * 1024);
        // False when the fault cannot be made here; pWhy says why (a skip).
        bool ready(QString* pWhy) const;
        // Makes writes into the folder fail from now on, in this process (a
        // child started for it).
        static bool Apply(Kind kind, const QString& dir);
        // Runs fn under the fault: in this process for the tmpfs kinds, then
        // clearing the fault again, in a forked child for the limit (a
        // process with one thread only). With room left, a write of more
        // fails part-way: a file may still grow to `left` bytes (the limit),
        // or that much is free again on the full disk (in whole pages).
        Child Run(const std::function<int(QByteArray& report)>& fn, qint64 left = 0);
        // Takes the fault away (the tmpfs stays).
        void Clear();
        // The reason the program gives for the fault.
        static QString Reason(Kind kind);

    private:
        Kind m_kind;
        QString m_dir;
        std::unique_ptr<SmallFs> m_fs;
    };
};
