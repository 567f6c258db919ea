#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

#include "TextFile.h"
#include "WriteTarget.h"

namespace {

RegularFile::Trace g_trace = nullptr;

void trace(const QString& line)
{
    if (g_trace) g_trace(line);
}

// errno tells a folder (EISDIR) from the others.
RegularFile::Status notRegular(const QString& path, mode_t mode)
{
    trace(QStringLiteral("%1 不是普通文件，未读取").arg(path));
    errno = S_ISDIR(mode) ? EISDIR : 0;
    return RegularFile::NotRegular;
}

RegularFile::Status failed(int errnum)
{
    return errnum == ENOENT || errnum == ENOTDIR ? RegularFile::Missing : RegularFile::Failed;
}

constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The file at path reached by a walk (WriteTarget) through the links allowed,
// opened without waiting; -1 with the status otherwise. linkOwner, when
// given, gets the owner of another user's link the walk followed (-1: none).
int openWalked(const QString& path, WriteTarget::Links links, RegularFile::Status& status,
               qint64* linkOwner)
{
    const WriteTarget target(path, WriteTarget::ExistingFolders, links);
    int errnum = target.error();
    struct stat st;
    if (errnum == 0 &&
        ::fstatat(target.folder(), target.name().constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        errnum = errno;
    if (errnum == 0 && !S_ISREG(st.st_mode)) {
        status = notRegular(path, st.st_mode);
        return -1;
    }
    if (errnum == 0) {
        // A link put in its place since the walk is not followed.
        const int fd =
            ::openat(target.folder(), target.name().constData(), kOpenFlags | O_NOFOLLOW);
        if (fd >= 0) {
            if (linkOwner) *linkOwner = target.linkOwner();
            return fd;
        }
        errnum = errno != ELOOP ? errno : EACCES;
    }
    status = failed(errnum);
    errno = errnum;
    return -1;
}

// As RegularFile::open; with linkOwner given, the file is reached by a walk
// that tells whose links it went through.
RegularFile::Status openFile(QFile& file, const QString& path, QIODevice::OpenMode mode,
                             RegularFile::Links links, qint64* linkOwner)
{
    if (file.isOpen()) file.close();
    RegularFile::Status status = RegularFile::Ok;
    int fd = -1;
    if (links == RegularFile::OwnLinks || linkOwner) {
        const WriteTarget::Links walk =
            links == RegularFile::OwnLinks ? WriteTarget::OwnLinks : WriteTarget::AnyLinks;
        if ((fd = openWalked(path, walk, status, linkOwner)) < 0) return status;
    } else {
        // Looked at first, so that a device is not even opened.
        if ((status = RegularFile::look(path)) != RegularFile::Ok) return status;
        // Something swapped in since is opened without waiting, and found here.
        fd = ::open(QFile::encodeName(path).constData(), kOpenFlags);
        if (fd < 0) return failed(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int errnum = errno;
        ::close(fd);
        errno = errnum;
        return RegularFile::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(path, st.st_mode);
    }
    // A second hard link says nothing of who made it.
    if (links == RegularFile::OwnLinks && st.st_nlink != 1) {
        ::close(fd);
        errno = EACCES;
        return RegularFile::Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return RegularFile::Failed;
    }
    return RegularFile::Ok;
}

}  // namespace

RegularFile::Status RegularFile::open(QFile& file, const QString& path, QIODevice::OpenMode mode,
                                      Links links)
{
    return openFile(file, path, mode, links, nullptr);
}

RegularFile::Status RegularFile::read(const QString& path, QByteArray& bytes, qint64 maxBytes,
                                      Links links, qint64* owner, unsigned* mode)
{
    bytes.clear();
    if (owner) *owner = -1;
    if (mode) *mode = 0;
    QFile file;
    qint64 linkOwner = -1;
    if (const Status status =
            openFile(file, path, QIODevice::ReadOnly, links, owner ? &linkOwner : nullptr);
        status != Ok)
        return status;
    struct stat st;
    if ((owner || mode) && ::fstat(file.handle(), &st) == 0) {
        if (owner) *owner = linkOwner >= 0 ? linkOwner : qint64(st.st_uid);
        if (mode) *mode = st.st_mode & 07777;
    }
    const qint64 size = file.size();
    if (size > maxBytes) {
        trace(QStringLiteral("%1 有 %2 字节，超过上限 %3 字节，未读取")
                  .arg(path)
                  .arg(size)
                  .arg(maxBytes));
        return TooLarge;
    }
    errno = 0;
    // What the file had when it was opened: one that grows meanwhile stays
    // within the bound.
    bytes = file.read(size);
    if (file.error() != QFileDevice::NoError) {
        bytes.clear();
        return Failed;
    }
    return Ok;
}

RegularFile::Status RegularFile::look(const QString& path)
{
    struct stat st;
    if (path.isEmpty()) return Missing;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return failed(errno);
    return S_ISREG(st.st_mode) ? Ok : notRegular(path, st.st_mode);
}

QString RegularFile::reasonText(Status status, int errnum)
{
    switch (status) {
    case Ok:
        return {};
    case Missing:
        return QStringLiteral("文件不存在");
    case NotRegular:
        return errnum == EISDIR ? TextFile::reasonText(EISDIR)
                                : QStringLiteral("不是普通文件（而是管道、设备或套接字）");
    case TooLarge:
        return QStringLiteral("文件过大");
    case Failed:
        break;
    }
    // A read's: the words for a write would say the file was being written.
    if (errnum == EACCES || errnum == EPERM) return QStringLiteral("没有读取权限");
    return TextFile::reasonText(errnum != 0 ? errnum : EIO);
}

void RegularFile::setTrace(Trace trace)
{
    g_trace = trace;
}
