/*
 * Builds an ext4 file system in an image file, attaches it to a loop device and mounts it over the
 * test's folder, so that reads can be spoiled beneath the file system. A failure to format, attach
 * or mount ends the constructor early with the reason in m_error, and the destructor undoes only
 * what m_cgroup, m_mounted and m_device record. Pages still in memory would hide both effects:
 * FailFrom drops the file's pages itself, while LimitReads leaves that to a call of Forget.
 */
#include "SlowDisk.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstring>

#include "FaultFs.h"
#include "TestGuard.h"

namespace {

// 67108864 bytes; resize only sets the length, and mkfs.ext4 then lays the file system out in it.
constexpr qint64 kImageBytes = qint64(64) << 20;

// Runs a program; its output, or empty with why in pWhy.
bool run(const QString& program, const QStringList& args, QString* pOut, QString* pWhy)
{
    QProcess p;
    p.start(program, args);
    // A program that cannot be started also ends here: its error output is then empty and
    // errorString tells why.
    if (!p.waitForFinished(TestGuard::Left()) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        *pWhy = QStringLiteral("%1 %2: %3%4")
                    .arg(program, args.join(u' '), QString::fromLocal8Bit(p.readAllStandardError()),
                         p.errorString());
        return false;
    }
    if (pOut) *pOut = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    return true;
}

bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The block-I/O controller's root: v1's own hierarchy, or the unified one.
QString cgroupRoot(bool* pV1)
{
    *pV1 = QFile::exists(QStringLiteral("/sys/fs/cgroup/blkio/cgroup.procs"));
    if (*pV1) return QStringLiteral("/sys/fs/cgroup/blkio");
    return QStringLiteral("/sys/fs/cgroup");
}

}  // namespace

SlowDisk::SlowDisk(const QString& dir) : m_dir(dir)
{
    if (!FaultFs::CanMount(&m_error)) return;
    if (!m_image.isValid()) {
        m_error = QStringLiteral("no folder for the image");
        return;
    }
    const QString image = m_image.filePath(QStringLiteral("disk.img"));
    {
        QFile f(image);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(kImageBytes)) {
            m_error = QStringLiteral("cannot make the image");
            return;
        }
    }
    // -F makes mkfs.ext4 accept a regular file in place of a block device.
    if (!run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image},
             nullptr, &m_error))
        return;
    // --show prints the device that --find chose, and run trims the line end off it for m_device.
    if (!run(QStringLiteral("losetup"),
             {QStringLiteral("--find"), QStringLiteral("--show"), QStringLiteral("--direct-io=on"),
              image},
             &m_device, &m_error))
        return;
    // Reads go to the device as they are asked for, not a large read-ahead.
    writeText(
        QStringLiteral("/sys/block/%1/queue/read_ahead_kb").arg(QFileInfo(m_device).fileName()),
        "16");
    // The mount hides the folder's own files, so they are set aside first and copied in once it
    // stands. Only files directly in the folder are taken, not its subfolders.
    QTemporaryDir saved;
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(QDir(dir).filePath(name), saved.filePath(name));
    if (mount(QFile::encodeName(m_device).constData(), QFile::encodeName(dir).constData(), "ext4",
              0, nullptr) != 0) {
        m_error = QStringLiteral("mounting %1: %2")
                      .arg(m_device, QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    // Set at once, so that the destructor unmounts even when a later step fails.
    m_mounted = true;
    for (const QString& name : QDir(saved.path()).entryList(QDir::Files | QDir::Hidden))
        if (!QFile::copy(saved.filePath(name), QDir(dir).filePath(name)))
            m_error = QStringLiteral("cannot copy %1 back").arg(name);
    // Read-only from here: nothing is written to the device any more (a write
    // past a cut would grow the image again).
    if (mount(nullptr, QFile::encodeName(dir).constData(), nullptr,
              MS_REMOUNT | MS_RDONLY | MS_NOATIME, nullptr) != 0)
        m_error = QStringLiteral("making %1 read-only: %2")
                      .arg(dir, QString::fromLocal8Bit(strerror(errno)));
}

SlowDisk::~SlowDisk()
{
    if (!m_cgroup.isEmpty()) {
        bool v1 = false;
        // A cgroup that still holds a process cannot be removed, so this one moves to the root
        // group before the rmdir.
        writeText(cgroupRoot(&v1) + QStringLiteral("/cgroup.procs"), QByteArray::number(getpid()));
        QDir().rmdir(m_cgroup);
    }
    // MNT_DETACH succeeds even with files still open.
    if (m_mounted) umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    // A device still in use goes once the last of it is closed.
    QString why;
    if (!m_device.isEmpty())
        run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device}, nullptr, &why);
}

bool SlowDisk::Forget(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    // A length of 0 reaches to the end of the file.
    const bool ok = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return ok;
}

bool SlowDisk::LimitReads(qint64 bytesPerSecond)
{
    struct stat st {};
    if (stat(QFile::encodeName(m_device).constData(), &st) != 0) return false;
    // For /dev/loop0 this gives 7:0; a limit of 1048576 is then written as "7:0 1048576" for v1,
    // or "7:0 rbps=1048576" for the unified hierarchy.
    const QByteArray device =
        QByteArray::number(major(st.st_rdev)) + ':' + QByteArray::number(minor(st.st_rdev));
    bool v1 = false;
    const QString root = cgroupRoot(&v1);
    const QString group = root + QStringLiteral("/quillon-test-%1").arg(getpid());
    if (!QDir().mkpath(group)) {
        m_error = QStringLiteral("cannot make the cgroup %1").arg(group);
        return false;
    }
    // Recorded before the limit is tried, so that the destructor removes the folder even if the
    // rest fails.
    m_cgroup = group;
    const bool limited = v1 ? writeText(group + QStringLiteral("/blkio.throttle.read_bps_device"),
                                        device + ' ' + QByteArray::number(bytesPerSecond))
                            : writeText(group + QStringLiteral("/io.max"),
                                        device + " rbps=" + QByteArray::number(bytesPerSecond));
    if (!limited ||
        !writeText(group + QStringLiteral("/cgroup.procs"), QByteArray::number(getpid()))) {
        m_error = QStringLiteral("the cgroup %1 does not limit reads here").arg(group);
        return false;
    }
    return true;
}

bool SlowDisk::FailFrom(const QString& path, qint64 offset)
{
    // Where that byte of the file lies on the device.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return false;
    // Room for the header and the one extent that follows it in memory as fm_extents[0].
    alignas(fiemap) char buffer[sizeof(fiemap) + sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_start = quint64(offset);
    map->fm_length = 1;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 1;
    // A hole, or an offset past the end of the file, maps no extent and so gives false.
    const bool found = ioctl(fd, FS_IOC_FIEMAP, map) == 0 && map->fm_mapped_extents == 1;
    ::close(fd);
    if (!found) return false;
    const fiemap_extent& extent = map->fm_extents[0];
    // Offset 5000 in an extent at logical 4096 and physical 1048576 lies at 1049480; rounded down
    // to a block, the cut falls at 1048576, so reads fail from 904 bytes before the offset.
    const qint64 physical = qint64(extent.fe_physical + (quint64(offset) - extent.fe_logical));
    // Pages kept in memory would still answer reads after the cut, so they go first.
    if (!Forget(path)) return false;
    // Whole blocks of 4 KB: the device reads no less.
    return truncate(QFile::encodeName(m_image.filePath(QStringLiteral("disk.img"))).constData(),
                    physical / 4096 * 4096) == 0;
}
