/*
 * Makes file writes fail for real by changing what the kernel allows: mounts over a folder or a
 * file, a file-size limit, or another user id. Prepare records once whether mounting works, and
 * SmallFs and ReadOnlyFile consult that record through CanMount before they mount. The size limit
 * and the change of user would stay with the process, so the Run functions apply them in forked
 * children, which return an exit code and send their report through a pipe. FailingWrites joins
 * these ways: it holds a SmallFs for the tmpfs kinds, and its Run hands the limit to a child.
 */
#include "FaultFs.h"

#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Doubles as the flag for mounting: empty means it works, so before Prepare has succeeded CanMount
// answers false with this text.
QString g_whyNoMount = QStringLiteral("FaultFs::Prepare was not called");
bool g_prepared = false;

// Reads errno, so call it right after the failed call, before anything else can change it.
QString systemError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// The iterator names a folder before what is in it, so the target folder exists when its files are
// copied. QFile::copy does not overwrite: a file already at the target makes the whole copy fail.
bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else if (!QFile::copy(it.filePath(), target)) {
            return false;
        }
    }
    return true;
}

// Rounds each file up by itself: 1 byte counts as 4096, 4097 bytes as 8192, an empty file as 0.
// Folders are not counted.
qint64 treeSize(const QString& dir)
{
    qint64 total = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += (it.fileInfo().size() + 4095) / 4096 * 4096;  // whole pages on a tmpfs
    }
    return total;
}

// A child with a pipe to its parent: the child keeps the write end fds[1],
// the parent the read end fds[0]. Returns fork's pid, or -1 with no pipe left.
pid_t forkWithPipe(int fds[2])
{
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    // The parent must drop its copy of the write end, or its read would never see end of file once
    // the child is gone.
    close(pid == 0 ? fds[0] : fds[1]);
    return pid;
}

// Sets one field only: a child ended by a signal keeps exitCode at -1, one that exited keeps
// signal at 0.
void reap(pid_t pid, FaultFs::Child& result)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

// The parent reads to end of file before it waits for the child. The other order could hang: a
// report larger than the pipe's buffer blocks the child in write while the parent sits in waitpid.
// When setUp fails, fn is not run and failedSetUp becomes the exit code.
FaultFs::Child runChild(const std::function<bool()>& setUp,
                        const std::function<int(QByteArray&)>& fn, int failedSetUp)
{
    FaultFs::Child result;
    int fds[2];
    const pid_t pid = forkWithPipe(fds);
    if (pid < 0) return result;
    if (pid == 0) {
        QByteArray report;
        const int rc = setUp() ? fn(report) : failedSetUp;
        for (qsizetype done = 0; done < report.size();) {
            const ssize_t n = write(fds[1], report.constData() + done, report.size() - done);
            if (n <= 0) break;
            done += n;
        }
        close(fds[1]);
        // Not exit(): the child holds a copy of the parent's state, whose exit handlers and static
        // destructors must not run here too.
        _exit(rc);
    }
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.report.append(buffer, n);
    }
    close(fds[0]);
    reap(pid, result);
    return result;
}

}  // namespace

void FaultFs::Prepare()
{
    // Later calls keep the first outcome, a failure as well.
    if (g_prepared) return;
    g_prepared = true;
    if (geteuid() != 0) {
        g_whyNoMount = QStringLiteral("not running as root");
        return;
    }
    // A mount namespace of our own, with no mount events passed back to the
    // machine's, so that our mounts stay private and go with the process.
    if (unshare(CLONE_NEWNS) != 0) {
        g_whyNoMount = systemError("unshare(CLONE_NEWNS)");
        return;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_whyNoMount = systemError("making the mounts private");
        return;
    }
    // Try one, so that a refusal shows here and not in the middle of a test.
    QTemporaryDir probe;
    const QByteArray target = QFile::encodeName(probe.path());
    if (mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0) {
        g_whyNoMount = systemError("mounting a tmpfs");
        return;
    }
    umount2(target.constData(), MNT_DETACH);
    g_whyNoMount.clear();
}

bool FaultFs::CanMount(QString* pWhy)
{
    if (pWhy) *pWhy = g_whyNoMount;
    return g_whyNoMount.isEmpty();
}

// The mount hides what the folder held, so that is copied aside first and then onto the tmpfs. On
// unmounting the original contents show again, and whatever was written meanwhile is gone. For the
// size, one file of 5000 bytes and a room of 10000 give 8192 + 10000, rounded up to 20480.
FaultFs::SmallFs::SmallFs(const QString& dir, qint64 room) : m_dir(dir)
{
    if (!CanMount(&m_error)) return;
    QTemporaryDir saved;
    if (!copyTree(dir, saved.path())) {
        m_error = QStringLiteral("cannot copy %1 aside").arg(dir);
        return;
    }
    // At least a page: a size of 0 would mean no limit at all.
    const qint64 size = qMax<qint64>((treeSize(dir) + room + 4095) / 4096 * 4096, 4096);
    const QByteArray target = QFile::encodeName(dir);
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0777";
    if (mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) != 0) {
        m_error = systemError("mounting a tmpfs");
        return;
    }
    // Set before copying back, so that the destructor unmounts even when that copy fails.
    m_mounted = true;
    if (!copyTree(saved.path(), dir)) m_error = QStringLiteral("cannot copy %1 back").arg(dir);
}

FaultFs::SmallFs::~SmallFs()
{
    if (m_mounted) umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
}

void FaultFs::SmallFs::fill()
{
    FailingWrites::Apply(FullDisk, m_dir);
}

void FaultFs::SmallFs::drain()
{
    QFile::remove(m_dir + QStringLiteral("/.filler"));
}

bool FaultFs::SmallFs::setReadOnly(bool bReadOnly)
{
    const QByteArray target = QFile::encodeName(m_dir);
    // A remount replaces the flags, so leaving out MS_RDONLY makes the file system writable again.
    return m_mounted && mount(nullptr, target.constData(), nullptr,
                              MS_REMOUNT | (bReadOnly ? MS_RDONLY : 0), nullptr) == 0;
}

FaultFs::ReadOnlyFile::ReadOnlyFile(const QString& path) : m_path(path)
{
    if (!CanMount(&m_error)) return;
    const QByteArray target = QFile::encodeName(path);
    if (mount(target.constData(), target.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_error = systemError("binding the file");
        return;
    }
    m_mounted = true;
    // A second step because the kernel ignores MS_RDONLY while making a bind. MS_BIND here
    // confines the change to this binding; without it the whole file system underneath would be
    // remounted.
    if (mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        m_error = systemError("making the binding read-only");
}

FaultFs::ReadOnlyFile::~ReadOnlyFile()
{
    if (m_mounted) umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool FaultFs::LimitFileSize(qint64 limit)
{
    // Past the limit a write fails with EFBIG instead of killing the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit rl;
    if (getrlimit(RLIMIT_FSIZE, &rl) != 0) return false;
    // Only the soft limit moves. A value above the hard limit makes setrlimit fail for an
    // unprivileged process.
    rl.rlim_cur = rlim_t(limit);
    return setrlimit(RLIMIT_FSIZE, &rl) == 0;
}

FaultFs::Child FaultFs::RunInChild(const std::function<int(QByteArray&)>& fn)
{
    return runChild([] { return true; }, fn, 0);
}

FaultFs::Child FaultFs::RunWithFileSizeLimit(qint64 limit,
                                             const std::function<int(QByteArray&)>& fn)
{
    // Exit code 78 means the limit could not be set and fn never ran, so fn should not return 78
    // itself.
    return runChild([limit] { return LimitFileSize(limit); }, fn, 78);
}

FaultFs::Child FaultFs::RunUnprivileged(const std::function<int(QByteArray&)>& fn)
{
    return runChild(BecomeUnprivileged, fn, 77);
}

bool FaultFs::BecomeUnprivileged()
{
    if (geteuid() != 0) return true;
    constexpr uid_t kNobody = 65534;
    // The order matters: dropping the groups and changing the group id need root, which setuid
    // gives up. Called as root, setuid changes the real, effective and saved ids, so there is no
    // way back.
    return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
           geteuid() == kNobody;
}

// The pipe carries only the start signal. If fn returns without calling started(), the child's
// exit closes the pipe, read gives 0, and the result holds fn's exit code. A killed child shows
// signal 9 and exitCode -1. fn should call started() once, since the parent reads one byte and
// then closes its end.
FaultFs::Child FaultFs::KillInChild(
    qint64 usecs, const std::function<int(const std::function<void()>& started)>& fn)
{
    Child result;
    int fds[2];
    const pid_t pid = forkWithPipe(fds);
    if (pid < 0) return result;
    if (pid == 0) {
        const int rc = fn([fd = fds[1]] {
            const char byte = 1;
            while (write(fd, &byte, 1) < 0 && errno == EINTR) {
            }
        });
        _exit(rc);
    }
    char byte = 0;
    ssize_t n;
    while ((n = read(fds[0], &byte, 1)) < 0 && errno == EINTR) {
    }
    close(fds[0]);
    // Started: killed after the delay. (Ended before it started: nothing to kill.)
    if (n == 1) {
        if (usecs > 0) usleep(useconds_t(usecs));
        // Safe from hitting a stranger even if the child has just ended: its pid is not reused
        // until reap has waited for it.
        kill(pid, SIGKILL);
    }
    reap(pid, result);
    return result;
}

bool FaultFs::PlantLink(const QString& target, const QString& link, QString* pWhy, unsigned owner)
{
    if (geteuid() != 0) {
        if (pWhy) *pWhy = u"only root can give a link to another user"_s;
        return false;
    }
    const QByteArray path = QFile::encodeName(link);
    // lchown changes the link itself, where chown would follow it to the target. The owner's
    // number serves as the group too.
    if (symlink(QFile::encodeName(target).constData(), path.constData()) != 0 ||
        lchown(path.constData(), owner, owner) != 0) {
        if (pWhy) *pWhy = systemError("planting a link");
        return false;
    }
    return true;
}

// Folders keep the execute bits, without which nobody could enter them; files lose theirs.
void FaultFs::OpenToAll(const QString& dir)
{
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    QFile::setPermissions(dir, all);
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        QFile::setPermissions(
            it.filePath(),
            it.fileInfo().isDir()
                ? all
                : QFile::Permissions(all & ~(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)));
    }
}

FaultFs::FailingWrites::FailingWrites(Kind kind, const QString& dir, qint64 room)
    : m_kind(kind), m_dir(dir)
{
    // The size limit needs no mount, so m_fs stays null for it; ready and Clear take null as
    // nothing to do.
    if (kind != FileSizeLimit) m_fs = std::make_unique<SmallFs>(dir, room);
}

bool FaultFs::FailingWrites::ready(QString* pWhy) const
{
    if (!m_fs || m_fs->ok()) return true;
    if (pWhy) *pWhy = u"no small file system for this fault: "_s + m_fs->error();
    return false;
}

bool FaultFs::FailingWrites::Apply(Kind kind, const QString& dir)
{
    switch (kind) {
    case FullDisk: {
        QFile filler(dir + u"/.filler"_s);
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        // Never more than a small tmpfs can hold, should the limit be missing.
        const QByteArray block(4096, 'x');
        // Unbuffered, so a short write shows at once that the disk is full. The bound is 16384
        // blocks of 4096 bytes, 64 MiB.
        for (int i = 0; i < 64 * 256 && filler.write(block) == block.size(); ++i) {
        }
        // The last pages may take less than a block.
        for (int i = 0; i < 4096 && filler.write("x", 1) == 1; ++i) {
        }
        return true;
    }
    case FileSizeLimit:
        return LimitFileSize(0);
    case ReadOnlyDisk:
        // Needs a mount at dir itself, and the kernel refuses while a file there is open for
        // writing.
        return mount(nullptr, QFile::encodeName(dir).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                     nullptr) == 0;
    }
    return false;
}

// exitCode stays -1 when the fault could not be set up and fn did not run. With left = 5000, the
// limit lets a file reach exactly 5000 bytes, while the full disk gets two pages, 8192 bytes, back
// by shortening the filler.
FaultFs::Child FaultFs::FailingWrites::Run(const std::function<int(QByteArray&)>& fn, qint64 left)
{
    if (m_kind == FileSizeLimit) return RunWithFileSizeLimit(left, fn);
    Child result;
    if (!Apply(m_kind, m_dir)) return result;
    if (m_kind == FullDisk && left > 0) {
        QFile filler(m_dir + u"/.filler"_s);
        const qint64 pages = (left + 4095) / 4096 * 4096;
        if (filler.size() < pages || !filler.resize(filler.size() - pages)) {
            Clear();
            return result;
        }
    }
    result.exitCode = fn(result.report);
    Clear();
    return result;
}

void FaultFs::FailingWrites::Clear()
{
    if (!m_fs) return;
    // Writable first: the filler cannot be removed from a read-only file system.
    m_fs->setReadOnly(false);
    m_fs->drain();
}

QString FaultFs::FailingWrites::Reason(Kind kind)
{
    switch (kind) {
    case FullDisk:
        return u"磁盘空间不足"_s;
    case FileSizeLimit:
        return u"文件大小超出系统限制"_s;
    case ReadOnlyDisk:
        return u"磁盘或文件夹只读，不能写入"_s;
    }
    return {};
}
