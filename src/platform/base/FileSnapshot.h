#pragma once

#include <sys/stat.h>
#include <QByteArray>
#include <QString>

#include "RegularFile.h"

// A file's bytes as last read, read again only when the file changed: while
// its identity, size and times are those it was read with, the bytes are taken
// from memory. A file's times tick coarsely, so one changed in the last
// seconds could change again with the same times: such a file is read again
// each time. A refusal (not a regular file, too large) stands while the file
// stays as it was.
class FileSnapshot {
public:
    explicit FileSnapshot(qint64 maxBytes = RegularFile::kMaxBytes) : m_maxBytes(maxBytes) {}

    // Brings the snapshot up to date with the file at path.
    void refresh(const QString& path);
    // Counts the refreshes that found another status, other bytes or another
    // path. What a caller makes of the bytes holds while this stays the number
    // it was made at, whoever refreshed since; 0 before the first refresh.
    quint64 generation() const { return m_generation; }

    RegularFile::Status status() const { return m_status; }
    // Empty unless the status is Ok.
    const QByteArray& bytes() const { return m_bytes; }
    // The errno value of a read that failed or was refused (RegularFile::reasonText).
    int error() const { return m_error; }
    // Where the file the bytes were read from came from (RegularFile::open).
    // A change of a folder on its way alone is not seen: the file unchanged
    // since its read is still the one that was put there then.
    const RegularFile::Origin& origin() const { return m_origin; }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        // The name's own: a link put in the file's place, or one given to
        // another user, changes whose file it counts as (RegularFile::read).
        ino_t nameInode = 0;
        uid_t nameOwner = 0;
        bool operator==(const Stamp& o) const;
    };
    static bool stampOf(const QString& path, Stamp& stamp);
    static constexpr qint64 kSettledSecs = 2;

    qint64 m_maxBytes;
    QString m_path;
    Stamp m_stamp;
    bool m_settled = false;
    RegularFile::Status m_status = RegularFile::Missing;
    QByteArray m_bytes;
    int m_error = 0;
    RegularFile::Origin m_origin;
    quint64 m_generation = 0;
};
