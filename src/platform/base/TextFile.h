#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>

// Files of the legacy text formats: lines end in CR LF when written and in CR LF
// or LF when read; a line is always read whole, however long. Lines are
// walked, never kept one object each: a file of nothing but line ends would
// cost many times its size.
class TextFile {
public:
    // The line of data that starts at start: where its text ends (before its
    // LF, dropping one CR before that) and where the next line starts; a last
    // line without LF counts.
    struct LineEnd {
        qsizetype text;
        qsizetype next;
    };
    static LineEnd lineAt(QByteArrayView data, qsizetype start);
    // Calls line with each line of data in turn, as lineAt cuts them; the
    // views point into data.
    template <typename Line>
    static void forEachLine(QByteArrayView data, Line&& line)
    {
        for (qsizetype start = 0; start < data.size();) {
            const LineEnd end = lineAt(data, start);
            line(data.sliced(start, end.text - start));
            start = end.next;
        }
    }
    // Reads the file whole and calls line with each of its lines (the view
    // lasts for the call). False, with no call, when the file cannot be read:
    // missing, not a regular file, above RegularFile::kMaxBytes, or
    // unreadable.
    static bool readLines(const QString& path, const std::function<void(QByteArrayView)>& line);
    // Every LF not already preceded by CR becomes CR LF.
    static QByteArray toCrLf(const QByteArray& text);

    // Whether a write waits until its bytes are on the disk. A scratch file
    // that nothing reads after a restart need not.
    enum Sync { Synced, NotSynced };

    // Writes beside the target, checks every write, syncs (unless NotSynced),
    // then renames over it, with the old file's permissions (a new file
    // those a new one gets: in a folder a group shares, with the group's read
    // and write, WriteTarget::shareNewFile); on any failure
    // the new bytes are thrown away, the old file stays as it was and pError
    // (when given) gets the reason in the learner's words. A link on the way,
    // the target's own included, is followed only when the user or root owns
    // it (WriteTarget); another's fails the write as one without permission.
    static bool writeAtomic(const QString& path, const QByteArray& bytes, QString* pError = nullptr,
                            Sync sync = Synced);
    // Copies source to a new file target as writeAtomic writes, never over a
    // file (nor a link) of that name: false, with the reason, when one stands.
    // The copy takes the permissions a new file gets, not the source's. The
    // source is read only when it is a regular file (RegularFile), reached
    // through no link another user owns, as a write is.
    static bool copyNew(const QString& source, const QString& target, QString* pError = nullptr);
    // Removes a file's name (a link goes, not what it leads to), reached
    // through links as for writeAtomic; true when the file is gone or was
    // never there.
    static bool remove(const QString& path);
    // Appends to a regular file with no second hard link, creating it when
    // missing (as a new file of writeAtomic); links on the way as for
    // writeAtomic.
    static bool append(const QString& path, const QByteArray& bytes);
    // Makes a new file holding the bytes, as append makes one, only where
    // nothing of that name stands, however many try at once: 0, or an errno
    // value (EEXIST: a file, a FIFO or a folder stands there).
    static int makeNew(const QString& path, const QByteArray& bytes);

    // The learner's words for why a file could not be written (an errno
    // value); the system's text when we have none of our own.
    static QString reasonText(int errnum);
    // A message that a file could not be written: the text, then the file and
    // the reason on lines of their own.
    static QString failureMessage(const QString& text, const QString& path, const QString& reason);

    // Test hook: the next atomic write fails after writing this many bytes, as on
    // a full disk (-1 = off).
    static void failNextAtomicWriteAfter(qint64 bytes);
};
