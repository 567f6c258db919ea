#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Files of the legacy text formats: lines end in CR LF when written and in CR LF
// or LF when read; a line is always read whole, however long.
class TextFile {
public:
    // Splits at LF, dropping one CR before it; a last line without LF counts.
    static QList<QByteArray> splitLines(const QByteArray& data);
    // False when the file cannot be read.
    static bool readLines(const QString& path, QList<QByteArray>& lines);
    // Every LF not already preceded by CR becomes CR LF.
    static QByteArray toCrLf(const QByteArray& text);

    // Writes beside the target, flushes and renames over it; on any failure the
    // old file stays as it was.
    static bool writeAtomic(const QString& path, const QByteArray& bytes);
    // Appends, creating the file when missing.
    static bool append(const QString& path, const QByteArray& bytes);

    // Test hook: the next atomic write fails after writing this many bytes, as on
    // a full disk (-1 = off).
    static void failNextAtomicWriteAfter(qint64 bytes);
};
