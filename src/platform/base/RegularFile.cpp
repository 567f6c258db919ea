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
// opened without waiting; -1 with the status otherwise. origin, when given,
// gets what the walk met: the owner of another user's link it followed (-1:
// none) and its open folder.
int openWalked(const QString& path, WriteTarget::Links links, RegularFile::Status& status,
               RegularFile::Origin* origin)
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
            if (origin) {
                origin->owner = target.linkOwner();
                origin->openFolder = target.openFolder();
            }
            return fd;
        }
        errnum = errno != ELOOP ? errno : EACCES;
    }
    status = failed(errnum);
    errno = errnum;
    return -1;
}

}  // namespace

RegularFile::Status RegularFile::open(QFile& file, const QString& path, QIODevice::OpenMode mode,
                                      Links links, Origin* origin)
{
    if (file.isOpen()) file.close();
    if (origin) *origin = {};
    Status status = Ok;
    int fd = -1;
    Origin walked;
    if (links == OwnLinks || origin) {
        // A walk that tells whose links it went through, and where.
        const WriteTarget::Links walk =
            links == OwnLinks ? WriteTarget::OwnLinks : WriteTarget::AnyLinks;
        if ((fd = openWalked(path, walk, status, &walked)) < 0) return status;
    } else {
        // Looked at first, so that a device is not even opened.
        if ((status = look(path)) != Ok) return status;
        // Something swapped in since is opened without waiting, and found here.
        fd = ::open(QFile::encodeName(path).constData(), kOpenFlags);
        if (fd < 0) return failed(errno);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int errnum = errno;
        ::close(fd);
        errno = errnum;
        return Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular(path, st.st_mode);
    }
    // A second hard link says nothing of who made it.
    if (links == OwnLinks && st.st_nlink != 1) {
        ::close(fd);
        errno = EACCES;
        return Failed;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.setFileName(path);
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Failed;
    }
    if (origin) {
        *origin = walked;
        if (origin->owner < 0) origin->owner = st.st_uid;
        origin->mode = st.st_mode & 07777;
        origin->names = st.st_nlink;
    }
    return Ok;
}

RegularFile::Status RegularFile::read(const QString& path, QByteArray& bytes, qint64 maxBytes,
                                      Links links, Origin* origin)
{
    bytes.clear();
    QFile file;
    if (const Status status = open(file, path, QIODevice::ReadOnly, links, origin); status != Ok)
        return status;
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

RegularFile::Trust RegularFile::trustOf(const Origin& origin)
{
    if (origin.owner < 0 || !WriteTarget::trusted(uint(origin.owner))) return OthersFile;
    if (origin.mode & (S_IWGRP | S_IWOTH)) return OpenToOthers;
    // Whatever the kernel's protected_hardlinks: it may have been off, or the
    // link made while its folder was open.
    if (origin.names != 1) return SecondName;
    if (!origin.openFolder.isEmpty()) return OpenFolder;
    return Trusted;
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
