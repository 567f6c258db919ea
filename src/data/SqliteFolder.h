#pragma once

#include <sys/types.h>
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class WriteTarget;

// An SQLite file reached through its folder, held open while the connection
// lives, and never by its name again: the app folder may be shared with
// learners who can swap the database's name for a link between the walk to it
// and SQLite's open, or plant links in place of the files SQLite keeps beside
// it. The path is walked as every write is (WriteTarget), and SQLite is given
// the file's name inside the held folder, with a file layer of our own: every
// name SQLite looks up there (to open, stat, test or remove a file) is looked
// up in that folder without following a link; every file it opens there is
// used only when it is a regular file with no second hard link; the database must
// be the very file the walk found (or, when there was none, the one the open
// made), and the files beside it (`-wal`, `-shm`, `-journal`) must belong to
// the user running the program, to root or to the database's owner (SQLite
// run by root gives them the database's owner), or lie in a folder a group
// shares (WriteTarget::sharedWithGroup) whose group may write the database:
// only root, the folder's owner and that group's members can put a file
// there, and each of them may write (or replace) the database anyway. A
// database SQLite makes in such a folder gets the group's read and write,
// whatever the umask, and with it the files beside it. Anything else fails SQLite's
// open as a file that cannot be opened. The database's name answers SQLite's
// stat for the file it opened, wherever the name leads since, so that a new
// log or journal takes that file's owner and mode, never a swapped-in one's;
// and a file beside it is removed only when it is of those owners. The files
// beside it get the database's mode less the access of the group and of the
// others where they may not write the database (one left more open is
// narrowed), so that no one else can lock the shared memory. Nothing SQLite
// does through the layer sleeps: where it would wait to try a lock again it
// tries at once, and a lock still held fails as busy.
class SqliteFolder {
public:
    explicit SqliteFolder(const QString& path);
    ~SqliteFolder();
    SqliteFolder(const SqliteFolder&) = delete;
    SqliteFolder& operator=(const SqliteFolder&) = delete;

    // 0 when the folder is held and the database and the files beside it
    // may be opened, else why not as an errno value (EACCES for another's
    // link on the way).
    int error() const { return m_error; }
    // The file that may not be opened (not a regular file, a second hard
    // link, another's file beside the database), for the message.
    const QString& refused() const { return m_refused; }
    // The database's path with its links resolved.
    QString path() const;
    // The database's name for SQLite (a URI: Qt's QSQLITE_OPEN_URI), with
    // the given query added ("immutable=1"); empty on an error.
    QString uri(const QString& query = {}) const;
    // After SQLite's open, before any statement: whether SQLite opened the
    // database through this folder and its name there is still that file.
    bool holdsOpenedFile() const;

    // Puts the file layer in place. It changes calls SQLite makes for the
    // whole process, so the program does it before its first thread; later
    // opens would otherwise do it on first use.
    static bool PrepareProcess();

    // Test hook: the moments another user may act at, between the walk and
    // SQLite's open, right after the check of the opened file, and each time
    // SQLite is about to remove a file in the folder.
    enum class Moment { BeforeOpen, AfterCheck, BeforeRemove };
    static void setHook(std::function<void(Moment)> hook);
    static void reach(Moment moment);

private:
    std::unique_ptr<WriteTarget> m_target;
    int m_error = 0;
    QString m_refused;
};
