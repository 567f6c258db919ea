#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

// Files read from a folder that others may write: the app folder is shared on
// lab machines and may be run by an administrator. Only a regular file is
// opened (a link counts as what it leads to); a FIFO, a device, a socket or a
// folder in its place counts as a file that cannot be read. The open never
// waits: a FIFO would hold it until someone wrote into it, and a device could
// be read for ever. A whole read is bounded, and a file above its bound is
// refused unread. A refusal of something that stands there is traced.
class RegularFile {
public:
    enum Status {
        Ok,
        Missing,     // nothing of that name
        NotRegular,  // a FIFO, device, socket or folder
        TooLarge,    // above the bound of the read
        Failed,      // could not be opened or read (errno tells why)
    };

    // Far above any file the program reads whole (a course file of about a
    // megabyte, pictures and settings of kilobytes).
    static constexpr qint64 kMaxBytes = qint64(64) << 20;

    // The links a path may lead through: any, or only those the user running
    // the program or root owns, as for a write (WriteTarget), for a file whose
    // content goes into one the program makes. Another's link then fails the
    // open as one without permission (Failed, EACCES).
    enum Links { AnyLinks, OwnLinks };

    // Who could have made a file what it is and put it where it stands.
    struct Origin {
        // The user id the file counts as: the owner of the first link on the
        // way that neither the user running the program nor root made (as
        // WriteTarget counts links), else the owner of the file opened (that
        // descriptor's, not a second look by name); -1 when none was opened.
        qint64 owner = -1;
        unsigned mode = 0;   // the file's mode bits, 0 for none
        quint64 names = 0;   // its hard links
        QString openFolder;  // WriteTarget::openFolder of the way to it
    };
    // Whether what a file says may steer what the program opens or asks for:
    // only when no one but the user running the program or root could have
    // written it, or put it where it stands. The first reason it may not.
    enum Trust {
        Trusted,
        OthersFile,    // another user's, or reached through another's link
        OpenToOthers,  // its group or others may write it
        SecondName,    // a second hard link, made wherever its maker could
        OpenFolder,    // someone else could have put it, or a folder or link
                       // on its way, where it stands (openFolder)
    };
    static Trust trustOf(const Origin& origin);

    // Opens path for reading when it is a regular file; file is left closed
    // otherwise. mode may add QIODevice::Text. origin, when given, gets where
    // the file opened came from.
    static Status open(QFile& file, const QString& path,
                       QIODevice::OpenMode mode = QIODevice::ReadOnly, Links links = AnyLinks,
                       Origin* origin = nullptr);
    // The whole file, when it is a regular file of at most maxBytes; origin
    // as for open.
    static Status read(const QString& path, QByteArray& bytes, qint64 maxBytes = kMaxBytes,
                       Links links = AnyLinks, Origin* origin = nullptr);
    // What stands at path, without opening it: Ok, Missing, NotRegular (traced)
    // or Failed; for a path handed to someone else to open (the web engine,
    // the media player, SQLite).
    static Status look(const QString& path);

    // The learner's words for why a file could not be read (a refused open,
    // a link or a second hard link refused, says so as a read's); errnum is
    // the errno value the failed call left (EISDIR tells a folder).
    static QString reasonText(Status status, int errnum = 0);

    // Where refusals are traced (the session trace log); nowhere by default.
    using Trace = void (*)(const QString& line);
    static void setTrace(Trace trace);
};
