#pragma once

#include <sys/stat.h>
#include <QByteArray>
#include <QString>

#include "RegularFile.h"

// A file's bytes as last read, read again only when the file changed: while
// its identity, size and times are those it was read with, the bytes are taken
// from memory. A file's times tick coarsely, so one changed in the last
// seconds could change again with the same times: such a file is read again
// each time, and the caller learns whether its bytes differ. A refusal (not a
// regular file, too large) stands while the file stays as it was.
class FileSnapshot {
public:
    explicit FileSnapshot(qint64 maxBytes = RegularFile::kMaxBytes) : m_maxBytes(maxBytes) {}

    // Brings the snapshot up to date with the file at path; true when its
    // status or bytes differ from the last refresh's (or path does).
    bool refresh(const QString& path);

    RegularFile::Status status() const { return m_status; }
    // Empty unless the status is Ok.
    const QByteArray& bytes() const { return m_bytes; }
    // The errno value of a read that failed or was refused (RegularFile::reasonText).
    int error() const { return m_error; }

private:
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        mode_t mode = 0;
        off_t size = -1;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& o) const;
    };
    static bool stampOf(const QString& path, Stamp& stamp);
    static constexpr qint64 kSettledSecs = 2;

    qint64 m_maxBytes;
    QString m_path;
    bool m_read = false;
    Stamp m_stamp;
    bool m_settled = false;
    RegularFile::Status m_status = RegularFile::Missing;
    QByteArray m_bytes;
    int m_error = 0;
};
