#include "TextFile.h"

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace {
qint64 g_failAfter = -1;
}

QList<QByteArray> TextFile::splitLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const bool last = end < 0;
        if (last) end = data.size();
        qsizetype len = end - start;
        if (!last && len > 0 && data.at(end - 1) == '\r') --len;
        lines.append(data.mid(start, len));
        start = end + 1;
    }
    return lines;
}

bool TextFile::readLines(const QString& path, QList<QByteArray>& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    lines = splitLines(file.readAll());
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

bool TextFile::writeAtomic(const QString& path, const QByteArray& bytes, QString* pError, Sync sync)
{
    QSaveFile file(path);
    // Fails the write: the temporary file goes, the old file stays. errno is
    // taken at once, before anything else can change it.
    const auto fail = [&](int errnum) {
        // Qt finds a folder in the way itself, leaving errno alone.
        if (errnum == 0 && QFileInfo(path).isDir()) errnum = EISDIR;
        if (pError) *pError = errnum != 0 ? reasonText(errnum) : file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    };
    errno = 0;
    // Unbuffered, so that a write that does not land says so at once; a write
    // buffered by Qt and lost in a final flush would pass as saved.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(errno);
    const qint64 failAfter = std::exchange(g_failAfter, -1);
    if (failAfter >= 0 && failAfter < bytes.size()) {
        file.write(bytes.constData(), failAfter);
        return fail(ENOSPC);
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) return fail(errno);
    if (!file.flush() || file.error() != QFileDevice::NoError) return fail(errno);
    // Some file systems report a full disk only when the data reaches it.
    if (sync == Synced && ::fsync(file.handle()) != 0) return fail(errno);
    errno = 0;
    if (!file.commit()) {
        const int errnum = errno;
        if (pError) *pError = errnum != 0 ? reasonText(errnum) : file.errorString();
        return false;
    }
    return true;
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

bool TextFile::append(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    return file.write(bytes) == bytes.size();
}

void TextFile::failNextAtomicWriteAfter(qint64 bytes)
{
    g_failAfter = bytes;
}
