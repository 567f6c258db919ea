#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "RegularFile.h"
#include "WriteTarget.h"

namespace {

qint64 g_failAfter = -1;

// Writes every byte, or fails with errno set (a short write is followed by
// the one that says why).
bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A name for the new file beside the old one, as unlikely as any to be taken.
QByteArray tempName(const QByteArray& name)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray temp = name + '.';
    for (int i = 0; i < 6; ++i)
        temp += kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))];
    return temp;
}

}  // namespace

TextFile::LineEnd TextFile::lineAt(QByteArrayView data, qsizetype start)
{
    const qsizetype lf = data.indexOf('\n', start);
    if (lf < 0) return {data.size(), data.size()};
    return {lf > start && data.at(lf - 1) == '\r' ? lf - 1 : lf, lf + 1};
}

bool TextFile::readLines(const QString& path, const std::function<void(QByteArrayView)>& line)
{
    QByteArray bytes;
    if (RegularFile::read(path, bytes) != RegularFile::Ok) return false;
    forEachLine(bytes, line);
    return true;
}

QByteArray TextFile::toCrLf(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' && (i == 0 || text.at(i - 1) != '\r')) out.append('\r');
        out.append(c);
    }
    return out;
}

namespace {

enum class Place { Replace, OnlyNew };

// Writes a new file beside the target through fill (which answers 0 or an
// errno value), syncs it unless NotSynced, then gives it the target's name:
// over the old file, or only where none stands. A rename replaces the name,
// never writes through it, and the walk to the folder follows no link
// another user planted. On any failure the new file goes and the old one
// stays.
bool writeBeside(const QString& path, QString* pError, TextFile::Sync sync, Place place,
                 const std::function<int(int fd)>& fill)
{
    const WriteTarget target(path);
    const int folder = target.folder();
    QByteArray temp;
    int fd = -1;
    const auto fail = [&](int errnum) {
        if (fd >= 0) ::close(fd);
        if (!temp.isEmpty()) ::unlinkat(folder, temp.constData(), 0);
        if (pError) *pError = TextFile::reasonText(errnum != 0 ? errnum : EIO);
        return false;
    };
    if (target.error() != 0) return fail(target.error());
    const QByteArray& name = target.name();
    struct stat old;
    const bool exists = ::fstatat(folder, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(old.st_mode)) return fail(EISDIR);
    if (exists && place == Place::OnlyNew) return fail(EEXIST);
    // Ours alone until it has the old file's permissions.
    for (int tries = 0; fd < 0; ++tries) {
        temp = tempName(name);
        fd = ::openat(folder, temp.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0) {
            const int errnum = errno;
            temp.clear();
            if (errnum != EEXIST || tries >= 100) return fail(errnum);
        }
    }
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 0777);
    else if (!exists)
        target.shareNewFile(fd);
    if (const int errnum = fill(fd)) return fail(errnum);
    // Some file systems report a full disk only when the data reaches it.
    if (sync == TextFile::Synced && ::fsync(fd) != 0) return fail(errno);
    const int closed = ::close(fd);
    const int closeError = errno;
    fd = -1;
    if (closed != 0) return fail(closeError);
    if (place == Place::Replace) {
        if (::renameat(folder, temp.constData(), folder, name.constData()) != 0) return fail(errno);
    } else if (::renameat2(folder, temp.constData(), folder, name.constData(), RENAME_NOREPLACE) !=
               0) {
        // A file system that cannot rename so: a second name, which is never
        // made over a taken one, then the first goes.
        if (errno != EINVAL && errno != ENOSYS) return fail(errno);
        if (::linkat(folder, temp.constData(), folder, name.constData(), 0) != 0)
            return fail(errno);
        ::unlinkat(folder, temp.constData(), 0);
    }
    return true;
}

}  // namespace

bool TextFile::writeAtomic(const QString& path, const QByteArray& bytes, QString* pError, Sync sync)
{
    return writeBeside(path, pError, sync, Place::Replace, [&](int fd) {
        const qint64 failAfter = std::exchange(g_failAfter, -1);
        if (failAfter >= 0 && failAfter < bytes.size()) {
            writeAll(fd, bytes.constData(), failAfter);
            return ENOSPC;
        }
        return writeAll(fd, bytes.constData(), bytes.size()) ? 0 : errno;
    });
}

bool TextFile::copyNew(const QString& source, const QString& target, QString* pError)
{
    QFile in;
    errno = 0;
    // Another's link does not lead the copy to a file the user may read and
    // they may not.
    if (const RegularFile::Status status =
            RegularFile::open(in, source, QIODevice::ReadOnly, RegularFile::OwnLinks);
        status != RegularFile::Ok) {
        if (pError) *pError = RegularFile::reasonText(status, errno);
        return false;
    }
    return writeBeside(target, pError, Synced, Place::OnlyNew, [&](int fd) {
        QByteArray block(64 * 1024, Qt::Uninitialized);
        for (;;) {
            const qint64 n = in.read(block.data(), block.size());
            if (n < 0) return EIO;
            if (n == 0) return 0;
            if (!writeAll(fd, block.constData(), n)) return errno;
        }
    });
}

QString TextFile::failureMessage(const QString& text, const QString& path, const QString& reason)
{
    return QStringLiteral("%1\n文件：%2\n原因：%3").arg(text, path, reason);
}

QString TextFile::reasonText(int errnum)
{
    switch (errnum) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EFBIG:
        return QStringLiteral("文件大小超出系统限制");
    case EROFS:
        return QStringLiteral("磁盘或文件夹只读，不能写入");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case ENOENT:
        return QStringLiteral("文件夹不存在");
    case EISDIR:
        return QStringLiteral("同名的文件夹已存在");
    case ENOTDIR:
        return QStringLiteral("路径中有一项不是文件夹");
    case EIO:
        return QStringLiteral("磁盘读写错误");
    default:
        return QStringLiteral("%1（错误 %2）")
            .arg(QString::fromLocal8Bit(strerror(errnum)))
            .arg(errnum);
    }
}

namespace {

// Appends to a regular file with no second hard link, made when missing (or,
// onlyNew, made or nothing): 0 or an errno value.
int appendTo(const QString& path, const QByteArray& bytes, bool onlyNew)
{
    const WriteTarget target(path);
    if (target.error() != 0) return target.error();
    // Not blocking: a FIFO in the file's place fails at once rather than
    // waiting for a reader. Made here, the file is shared as its folder is.
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(target.folder(), target.name().constData(), flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0)
        target.shareNewFile(fd);
    else if (errno == EEXIST && !onlyNew)
        fd = ::openat(target.folder(), target.name().constData(), flags);
    if (fd < 0) return errno;
    // Only a regular file, and none with a second name elsewhere: a hard link
    // says nothing of who made it.
    struct stat st;
    int errnum = 0;
    if (::fstat(fd, &st) != 0)
        errnum = errno;
    else if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
        errnum = EACCES;
    else if (!writeAll(fd, bytes.constData(), bytes.size()))
        errnum = errno;
    if (::close(fd) != 0 && errnum == 0) errnum = errno;
    return errnum;
}

}  // namespace

bool TextFile::append(const QString& path, const QByteArray& bytes)
{
    return appendTo(path, bytes, false) == 0;
}

int TextFile::makeNew(const QString& path, const QByteArray& bytes)
{
    return appendTo(path, bytes, true);
}

bool TextFile::remove(const QString& path)
{
    // The folder is walked to as a file would be, then opened itself.
    const QFileInfo info(path);
    const WriteTarget parent(info.path());
    if (parent.error() != 0) return parent.error() == ENOENT;
    const int folder = ::openat(parent.folder(), parent.name().constData(),
                                O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return errno == ENOENT;
    const bool gone = ::unlinkat(folder, QFile::encodeName(info.fileName()).constData(), 0) == 0 ||
                      errno == ENOENT;
    ::close(folder);
    return gone;
}

void TextFile::failNextAtomicWriteAfter(qint64 bytes)
{
    g_failAfter = bytes;
}
