/*
 * Turns a path into an open folder descriptor and one name in that folder, following symbolic
 * links itself rather than leaving them to the kernel. The constructor runs walk, which keeps two
 * lists in step with the descriptor: the names still to visit and the physical path reached so
 * far. A link's target is put in front of the names to visit, and what the walk finds goes through
 * judge before it is followed or entered. When the walk fails, the object keeps only the errno
 * value. makeFolders uses the same walk for the folders above and then makes the last one itself.
 */
#include "WriteTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <climits>

namespace {

// As many links as the kernel follows in one path.
constexpr int kMaxLinks = 40;

// The names of a path in order, without empty ones and ".".
QList<QByteArray> namesOf(const QByteArray& path)
{
    // "/a//./b/" gives a and b. A ".." is kept, because walk has to resolve it from the folder
    // really reached.
    QList<QByteArray> names;
    for (const QByteArray& name : path.split('/'))
        if (!name.isEmpty() && name != ".") names.append(name);
    return names;
}

int openRoot()
{
    return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
}

QByteArray readLink(int folder, const QByteArray& name)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(folder, name.constData(), target.data(), target.size());
    // readlinkat does not report a cut target, so a full buffer counts as too long; errno is set
    // by hand because the call itself succeeded.
    if (n < 0 || n >= target.size()) {
        if (n >= 0) errno = ENAMETOOLONG;
        return {};
    }
    target.truncate(n);
    return target;
}

}  // namespace

bool WriteTarget::trusted(unsigned ownerId)
{
    // Root can write anything anyway; a link of root's leads nowhere another
    // user chose.
    return ownerId == ::geteuid() || ownerId == 0;
}

bool WriteTarget::sharedWithGroup(const struct stat& folder)
{
    // Mode 2770 or 2775 passes; 0775 lacks the setgid bit and 2777 lets others write.
    return S_ISDIR(folder.st_mode) && (folder.st_mode & S_ISGID) && (folder.st_mode & S_IWGRP) &&
           !(folder.st_mode & S_IWOTH);
}

bool WriteTarget::sharedWithGroup() const
{
    struct stat st;
    return m_folder >= 0 && ::fstat(m_folder, &st) == 0 && sharedWithGroup(st);
}

void WriteTarget::shareNewFile(int fd) const
{
    struct stat st;
    if (!sharedWithGroup() || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    // A file made 0600 under a strict umask becomes 0660; its other bits stay.
    const mode_t mode = (st.st_mode & 07777) | S_IRGRP | S_IWGRP;
    if (mode != (st.st_mode & 07777)) ::fchmod(fd, mode);
}

void WriteTarget::judge(const QList<QByteArray>& walked, const QByteArray& name,
                        const struct stat& entry, bool folderOnTheWay)
{
    // The first open folder found stays the answer. A noted path starts with "/", so it is never
    // null.
    if (!m_openFolder.isNull()) return;
    const auto closed = [](const struct stat& folder) {
        return trusted(folder.st_uid) && !(folder.st_mode & (S_IWGRP | S_IWOTH));
    };
    struct stat folder;
    if (::fstat(m_folder, &folder) == 0 && closed(folder)) return;
    const QByteArray path = '/' + walked.join('/');
    // In a sticky folder of the user's or root's, a folder on the way is
    // safe when it is closed itself; when it is not, it is the open one.
    if (folderOnTheWay && S_ISDIR(entry.st_mode) && trusted(folder.st_uid) &&
        (folder.st_mode & S_ISVTX)) {
        // With /tmp at 1777, root's, a folder /tmp/a of the user's at 0755 notes nothing, while at
        // 0775 it is noted itself as "/tmp/a".
        if (!closed(entry)) m_openFolder = path.endsWith('/') ? path + name : path + '/' + name;
        return;
    }
    m_openFolder = path;
}

WriteTarget::WriteTarget(const QString& path, Folders folders, Links links)
{
    m_error = walk(path, folders, links);
    if (m_error == 0) return;
    // The walk can stop halfway with a folder open. Setting -1 afterwards keeps the destructor
    // from closing it a second time.
    if (m_folder >= 0) ::close(m_folder);
    m_folder = -1;
    m_name.clear();
    m_linkOwner = -1;
    m_openFolder.clear();
}

int WriteTarget::walk(const QString& path, Folders folders, Links follow)
{
    QByteArray whole = QFile::encodeName(path);
    if (!whole.startsWith('/')) whole = QFile::encodeName(QDir::currentPath()) + '/' + whole;
    QList<QByteArray> rest = namesOf(whole);
    QList<QByteArray> walked;  // the physical path of m_folder
    // 0 means success to the constructor, so a failure must never return it.
    const auto fail = [](int errnum) { return errnum != 0 ? errnum : EIO; };
    m_folder = openRoot();
    if (m_folder < 0) return fail(errno);
    int links = 0;
    while (!rest.isEmpty()) {
        const QByteArray name = rest.takeFirst();
        const bool last = rest.isEmpty();
        if (name == "..") {
            if (last) return fail(EISDIR);
            // The parent is opened from the descriptor, so after a link ".." means the parent of
            // the link's target. At the root it leads to the root again, with walked already
            // empty.
            const int up = ::openat(m_folder, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (up < 0) return fail(errno);
            ::close(m_folder);
            m_folder = up;
            if (!walked.isEmpty()) walked.removeLast();
            continue;
        }
        struct stat st;
        if (::fstatat(m_folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return fail(errno);
            if (last) {
                m_name = name;  // a new file
                break;
            }
            if (folders == ExistingFolders) return fail(ENOENT);
            // EEXIST means someone else made the entry in between; the next pass looks at it and
            // judges it like one that was there before.
            if (::mkdirat(m_folder, name.constData(), 0777) != 0 && errno != EEXIST)
                return fail(errno);
            rest.prepend(name);  // made: look at it again
            continue;
        }
        judge(walked, name, st, !last && !S_ISLNK(st.st_mode));
        if (S_ISLNK(st.st_mode)) {
            if (!trusted(st.st_uid)) {
                if (follow == OwnLinks) return fail(EACCES);
                if (m_linkOwner < 0) m_linkOwner = st.st_uid;
            }
            // The 41st link fails, which also ends links that lead to each other in a circle.
            if (++links > kMaxLinks) return fail(ELOOP);
            const QByteArray target = readLink(m_folder, name);
            if (target.isEmpty()) return fail(errno != 0 ? errno : ENOENT);
            // For l/f with l leading to "../y", the names become "..", "y", "f", taken from the
            // folder holding l.
            rest = namesOf(target) + rest;
            if (target.startsWith('/')) {
                ::close(m_folder);
                m_folder = openRoot();
                if (m_folder < 0) return fail(errno);
                walked.clear();
            }
            // A last link to "/" or "." names a folder.
            if (rest.isEmpty()) return fail(EISDIR);
            continue;
        }
        // The last entry may be a folder too; makeFolders relies on that.
        if (last) {
            m_name = name;
            break;
        }
        // Without following: a link put in place of the folder since the look
        // above is not taken.
        const int next =
            ::openat(m_folder, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A plain file in the middle of the path ends here, refused by O_DIRECTORY.
        if (next < 0) return fail(errno);
        ::close(m_folder);
        m_folder = next;
        walked.append(name);
    }
    if (m_name.isEmpty()) return fail(EISDIR);  // the path named a folder
    m_path = '/' + walked.join('/');
    return 0;
}

WriteTarget::~WriteTarget()
{
    if (m_folder >= 0) ::close(m_folder);
}

QString WriteTarget::path() const
{
    if (m_error != 0) return {};
    return QFile::decodeName(m_path.endsWith('/') ? m_path + m_name : m_path + '/' + m_name);
}

bool WriteTarget::makeFolders(const QString& folder)
{
    const WriteTarget target(folder, MakeFolders);
    if (target.error() == EISDIR) return true;  // the root, or a folder by ".."
    if (target.error() != 0) {
        errno = target.error();
        return false;
    }
    struct stat st;
    if (::fstatat(target.folder(), target.name().constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    // errno is still that of the fstatat above; a failure other than a missing entry is passed on
    // through it.
    return errno == ENOENT &&
           (::mkdirat(target.folder(), target.name().constData(), 0777) == 0 || errno == EEXIST);
}
