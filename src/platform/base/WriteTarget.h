#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

struct stat;

// Where a file is to be written: its folder, opened by walking the path one
// name at a time, and the file's name in it. A symbolic link met on the way,
// the file's own name included, is followed only when the user running the
// program or root owns it. The app folder may be shared with learners who can
// write it while an administrator runs the program; a link one of them planted
// (cfg.ini leading to a system file) then leads nowhere, as the kernel's
// protected links rule has it for shared sticky folders. The learner's own
// links still lead where they point.
//
// Every write goes through the folder's descriptor, so a folder swapped for a
// link after the walk is not followed either.
//
// A read that may follow any link walks the same way and learns whose links
// it went through: a file reached through another user's link counts as that
// user's (a learner's cfg.ini leading to a file of root's is the learner's).
class WriteTarget {
public:
    enum Folders {
        ExistingFolders,  // a missing folder on the way is an error (ENOENT)
        MakeFolders       // missing folders are made on the way (mode 0777 less the umask)
    };
    enum Links {
        OwnLinks,  // another user's link fails the walk (EACCES)
        AnyLinks   // any link is followed, and the first of another user's noted (linkOwner)
    };
    explicit WriteTarget(const QString& path, Folders folders = ExistingFolders,
                         Links links = OwnLinks);
    ~WriteTarget();
    WriteTarget(const WriteTarget&) = delete;
    WriteTarget& operator=(const WriteTarget&) = delete;

    // 0 when the folder is open, else why not as an errno value: EACCES for a
    // link the user may not follow, as the kernel says of one.
    int error() const { return m_error; }
    // The folder's descriptor (opened with O_PATH) for the *at calls.
    int folder() const { return m_folder; }
    // The file's name in the folder; at the time of the walk no link.
    const QByteArray& name() const { return m_name; }
    // The path the links led to, without links; empty on an error.
    QString path() const;
    // The user owning the first link followed that is not trusted(); -1 when
    // every link on the way was, or none was met.
    qint64 linkOwner() const { return m_linkOwner; }
    // The first folder on the way in which someone other than the user
    // running the program or root could have put what the walk found there
    // (a folder, a link, the file); empty when there is none. A folder that
    // another user owns or that its group or others may write counts, but a
    // sticky one (as /tmp) does not for a folder of the user's or root's in it
    // that neither its group nor others may write: only its owner, the sticky
    // folder's or root can rename or remove it there, and none can move a
    // folder there that they may not write (a folder in it that is not so is
    // named itself). For a link or the file itself the sticky bit does not
    // do: anyone may have renamed a link of root's there, or made a second
    // name for a file of root's whose first has gone since. A missing file's
    // folder is not judged.
    QString openFolder() const { return QFile::decodeName(m_openFolder); }

    // Whether a link with this owner may be followed.
    static bool trusted(unsigned ownerId);

    // Whether the folder is one a group shares (as an administrator sets one
    // up for several learners): the setgid bit, so that what is made in it
    // takes its group, write for that group and none for others. Anyone who
    // can put a file there is then its owner, root or a member of its group.
    bool sharedWithGroup() const;
    static bool sharedWithGroup(const struct stat& folder);
    // A file just made in such a folder gets the group's read and write,
    // whatever the umask of the learner who made it: the next learner's run
    // must be able to write it too.
    void shareNewFile(int fd) const;

    // Makes a folder and the folders above it that are missing, through no
    // link another user owns; false with errno set when it cannot.
    static bool makeFolders(const QString& folder);

private:
    // Walks to the folder; 0, or an errno value.
    int walk(const QString& path, Folders folders, Links follow);

    // Notes the folder walked (or, in a sticky one, the folder met in it) as
    // open (openFolder) unless no one but the user or root could have put
    // the entry of that name there.
    void judge(const QList<QByteArray>& walked, const QByteArray& name, const struct stat& entry,
               bool folderOnTheWay);

    int m_folder = -1;
    int m_error = 0;
    qint64 m_linkOwner = -1;
    QByteArray m_openFolder;
    QByteArray m_name;
    QByteArray m_path;  // the folder's path, resolved
};
