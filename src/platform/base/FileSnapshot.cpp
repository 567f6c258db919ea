#include "FileSnapshot.h"

#include <QDateTime>
#include <QFile>
#include <cerrno>

bool FileSnapshot::Stamp::operator==(const Stamp& o) const
{
    return device == o.device && inode == o.inode && mode == o.mode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec &&
           nameInode == o.nameInode && nameOwner == o.nameOwner;
}

bool FileSnapshot::stampOf(const QString& path, Stamp& stamp)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st, own;
    if (::stat(name.constData(), &st) != 0 || ::lstat(name.constData(), &own) != 0) return false;
    stamp = {st.st_dev,  st.st_ino,  st.st_mode, st.st_size,
             st.st_mtim, st.st_ctim, own.st_ino, own.st_uid};
    return true;
}

void FileSnapshot::refresh(const QString& path)
{
    Stamp stamp;
    const bool stamped = stampOf(path, stamp);
    const bool read = m_generation != 0;  // the first refresh always counts one
    const bool same = stamped && read && path == m_path && stamp == m_stamp;
    // Whether a file is regular and how large it is are in its stamp.
    const bool refused = m_status == RegularFile::NotRegular || m_status == RegularFile::TooLarge;
    if (same && (m_settled || refused)) return;

    QByteArray bytes;
    errno = 0;
    const RegularFile::Status status =
        RegularFile::read(path, bytes, m_maxBytes, RegularFile::AnyLinks, &m_origin);
    m_error = status == RegularFile::Failed || status == RegularFile::NotRegular ? errno : 0;
    if (!read || path != m_path || status != m_status || bytes != m_bytes) {
        m_path = path;
        m_status = status;
        m_bytes = std::move(bytes);
        ++m_generation;
    }
    m_stamp = stamped ? stamp : Stamp{};
    // The stamp was taken before the read: it stays good only for a file
    // unchanged since before the last tick of its clock.
    m_settled =
        stamped && QDateTime::currentSecsSinceEpoch() - stamp.modified.tv_sec > kSettledSecs;
}
