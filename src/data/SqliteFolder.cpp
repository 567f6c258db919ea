#include "SqliteFolder.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/base/RegularFile.h"
#include "platform/base/WriteTarget.h"

using namespace Qt::StringLiterals;

namespace {

constexpr char kVfsName[] = "quillon-folder";
constexpr char kFolderPrefix[] = "/proc/self/fd/";
constexpr const char* kBeside[] = {"-wal", "-shm", "-journal"};

// What is known of a held folder's database.
struct Held {
    QByteArray name;
    bool existed = false;  // the walk found the file
    dev_t device = 0;
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    bool opened = false;  // SQLite opened it, as device and inode say
    // The folder a group shares (WriteTarget::sharedWithGroup), and its group.
    bool sharedFolder = false;
    gid_t folderGroup = 0;
    struct stat file {};  // the file SQLite opened, as it was then
};

std::mutex g_mutex;
std::map<int, Held> g_held;  // by the folder's descriptor
sqlite3_syscall_ptr g_open = nullptr;
sqlite3_syscall_ptr g_stat = nullptr;
sqlite3_syscall_ptr g_fstat = nullptr;
sqlite3_syscall_ptr g_lstat = nullptr;
sqlite3_syscall_ptr g_access = nullptr;
sqlite3_syscall_ptr g_unlink = nullptr;
sqlite3_syscall_ptr g_readlink = nullptr;
std::function<void(SqliteFolder::Moment)> g_hook;  // test hook

template <typename Call>
Call real(sqlite3_syscall_ptr call)
{
    return reinterpret_cast<Call>(call);
}

// Whether a file beside the database may be used (or removed): one of the
// running user, root or the database's owner; or, in a folder a group shares
// whose group may write the database, any file. Only its owner, root and the
// members of its group can put a file in such a folder, and each of them may
// write the database anyway (or replace it, as its folder's owner): the log
// or shared memory a learner's run left there is another learner's to use,
// as a learner's run of a shared folder makes them for the others.
bool sideFileAllowed(const struct stat& file, const Held& db)
{
    if (WriteTarget::trusted(file.st_uid) || file.st_uid == db.owner) return true;
    return db.sharedFolder && db.group == db.folderGroup && (db.mode & S_IWGRP);
}

// The access to the files beside the database: the database's own, less that
// of the group and of the others where they may not write the database. Any
// reader of the shared memory can hold its locks and keep every writer out,
// and the log holds the newest rows: only those who write the database (the
// learners of a shared folder, running the program themselves) need them.
mode_t sideMode(mode_t databaseMode)
{
    mode_t mode = databaseMode & 0777;
    if (!(mode & S_IWGRP)) mode &= ~mode_t(S_IRWXG);
    if (!(mode & S_IWOTH)) mode &= ~mode_t(S_IRWXO);
    return mode;
}

// What SQLite is told of the database's mode: the mode it gives a file it
// makes beside it.
void narrowMode(struct stat* st)
{
    st->st_mode = (st->st_mode & ~mode_t(0777)) | sideMode(st->st_mode);
}

// A name SQLite was given in a held folder: the folder's descriptor, the
// name there and what is known of its database. Taken under g_mutex.
struct InFolder {
    int folder = -1;
    QByteArray name;
    Held* db = nullptr;  // null: a name outside every held folder

    explicit InFolder(const char* path)
    {
        const size_t prefix = sizeof(kFolderPrefix) - 1;
        if (std::strncmp(path, kFolderPrefix, prefix) != 0) return;
        char* end = nullptr;
        const long fd = std::strtol(path + prefix, &end, 10);
        if (end == path + prefix || *end != '/' || end[1] == '\0' || std::strchr(end + 1, '/'))
            return;
        const auto held = g_held.find(int(fd));
        if (held == g_held.end()) return;
        folder = int(fd);
        name = QByteArray(end + 1);
        db = &held->second;
    }
};

// The unix file layer's open, for every file SQLite opens. A name in a held
// folder is opened in it without following a link, and kept only as the file
// that may be used there; any other name is SQLite's own business.
int openFile(const char* path, int flags, int mode)
{
    std::unique_lock lock(g_mutex);
    const InFolder in(path);
    if (!in.db) {
        lock.unlock();
        return real<int (*)(const char*, int, int)>(g_open)(path, flags, mode);
    }
    Held& db = *in.db;

    // Not waiting on a FIFO put in its place.
    const int fd = ::openat(in.folder, in.name.constData(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    if (ok && in.name == db.name) {
        if (db.existed) ok = st.st_dev == db.device && st.st_ino == db.inode;
        // A database made here in a folder a group shares is the group's to
        // write, whatever the umask (its group is the folder's).
        if (ok && !db.existed && !db.opened && (flags & O_CREAT) && db.sharedFolder &&
            st.st_uid == ::geteuid() && st.st_size == 0 && (st.st_mode & 060) != 060 &&
            ::fchmod(fd, (st.st_mode & 07777) | S_IRGRP | S_IWGRP) == 0)
            ok = ::fstat(fd, &st) == 0;
        if (ok && !db.opened) {
            db.device = st.st_dev;
            db.inode = st.st_ino;
            db.owner = st.st_uid;
            db.group = st.st_gid;
            db.mode = st.st_mode;
            db.file = st;
            db.opened = true;
        }
    } else if (ok) {
        ok = sideFileAllowed(st, db);
        // One an earlier run left more open than a new one would be is
        // narrowed before it is used (its owner or root can).
        const mode_t mode = db.opened ? sideMode(db.file.st_mode) : st.st_mode & 0777;
        if (ok && (st.st_mode & 0777 & ~mode) != 0) ::fchmod(fd, st.st_mode & mode);
    }
    if (!ok) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// stat and lstat. SQLite looks at the database by its name when it makes a
// log or journal beside it, and gives the new file that file's owner and
// mode (as root, its owner too), or asks whether it has moved: in a held
// folder a name is looked at without following a link, and the database's
// name, wherever it leads now, answers for the file SQLite opened, with the
// mode of the files beside it.
int statHeld(const InFolder& in, struct stat* st)
{
    const Held& db = *in.db;
    const bool database = in.name == db.name && db.opened;
    if (::fstatat(in.folder, in.name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!database) return 0;
        if (st->st_dev != db.device || st->st_ino != db.inode) *st = db.file;
    } else if (!database) {
        return -1;
    } else {
        *st = db.file;
    }
    narrowMode(st);
    return 0;
}

// fstat. SQLite gives its shared memory the mode of the database's open
// descriptor: for an opened database of a held folder, that of the files
// beside it.
int fstatFile(int fd, struct stat* st)
{
    if (real<int (*)(int, struct stat*)>(g_fstat)(fd, st) != 0) return -1;
    std::lock_guard lock(g_mutex);
    for (const auto& [folder, db] : g_held) {
        if (db.opened && st->st_dev == db.device && st->st_ino == db.inode) {
            narrowMode(st);
            break;
        }
    }
    return 0;
}

// stat or lstat, as original says.
template <sqlite3_syscall_ptr* original>
int statFile(const char* path, struct stat* st)
{
    std::unique_lock lock(g_mutex);
    const InFolder in(path);
    if (in.db) return statHeld(in, st);
    lock.unlock();
    return reinterpret_cast<int (*)(const char*, struct stat*)>(*original)(path, st);
}

int accessFile(const char* path, int mode)
{
    std::unique_lock lock(g_mutex);
    const InFolder in(path);
    if (in.db) return ::faccessat(in.folder, in.name.constData(), mode, AT_SYMLINK_NOFOLLOW);
    lock.unlock();
    return real<int (*)(const char*, int)>(g_access)(path, mode);
}

ssize_t readlinkFile(const char* path, char* buffer, size_t size)
{
    std::unique_lock lock(g_mutex);
    const InFolder in(path);
    if (in.db) return ::readlinkat(in.folder, in.name.constData(), buffer, size);
    lock.unlock();
    return real<ssize_t (*)(const char*, char*, size_t)>(g_readlink)(path, buffer, size);
}

// SQLite removes its log, shared memory and journal by name: in a held
// folder only a file it may use there (sideFileAllowed), never another
// user's file put there since.
int unlinkFile(const char* path)
{
    std::unique_lock lock(g_mutex);
    const InFolder in(path);
    if (!in.db) {
        lock.unlock();
        return real<int (*)(const char*)>(g_unlink)(path);
    }
    const Held db = *in.db;
    lock.unlock();
    SqliteFolder::reach(SqliteFolder::Moment::BeforeRemove);
    struct stat st;
    if (::fstatat(in.folder, in.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    if (!sideFileAllowed(st, db)) {
        errno = EACCES;
        return -1;
    }
    return ::unlinkat(in.folder, in.name.constData(), 0);
}

// Statements run on the interface thread, which never waits on another
// program: where SQLite would sleep before it tries a lock again (its busy
// handler, a reader of the log that meets a writer), it tries again at once,
// and a lock still held fails the statement as busy, for the caller to keep
// what it could not write.
int neverSleep(sqlite3_vfs*, int)
{
    return 0;
}

// The name as given: SQLite's own resolution would follow the links on the
// way by their names, and the held folder's name is itself a link.
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    if (int(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
    std::strcpy(out, name);
    return SQLITE_OK;
}

// Our file layer: the unix one, with its resolution of names replaced, and
// every system call it makes with a name (SQLite's own list of them) going
// to the held folder for a name there. Made once, before the first
// connection through it.
bool registerVfs()
{
    static const bool registered = [] {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        if (!unix || unix->iVersion < 3 || !unix->xSetSystemCall) return false;
        static sqlite3_vfs vfs = *unix;
        vfs.zName = kVfsName;
        vfs.pNext = nullptr;
        vfs.xFullPathname = fullPathname;
        vfs.xSleep = neverSleep;
        const std::pair<const char*, std::pair<sqlite3_syscall_ptr*, sqlite3_syscall_ptr>> calls[] =
            {
                {"open", {&g_open, reinterpret_cast<sqlite3_syscall_ptr>(openFile)}},
                {"stat", {&g_stat, reinterpret_cast<sqlite3_syscall_ptr>(statFile<&g_stat>)}},
                {"lstat", {&g_lstat, reinterpret_cast<sqlite3_syscall_ptr>(statFile<&g_lstat>)}},
                {"fstat", {&g_fstat, reinterpret_cast<sqlite3_syscall_ptr>(fstatFile)}},
                {"access", {&g_access, reinterpret_cast<sqlite3_syscall_ptr>(accessFile)}},
                {"unlink", {&g_unlink, reinterpret_cast<sqlite3_syscall_ptr>(unlinkFile)}},
                {"readlink", {&g_readlink, reinterpret_cast<sqlite3_syscall_ptr>(readlinkFile)}},
            };
        for (const auto& [name, call] : calls) {
            *call.first = unix->xGetSystemCall(unix, name);
            if (!*call.first || unix->xSetSystemCall(unix, name, call.second) != SQLITE_OK)
                return false;
        }
        return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    return registered;
}

}  // namespace

bool SqliteFolder::PrepareProcess()
{
    return registerVfs();
}

SqliteFolder::SqliteFolder(const QString& path) : m_target(std::make_unique<WriteTarget>(path))
{
    if ((m_error = m_target->error()) != 0) return;
    if (!registerVfs()) {
        m_error = ENOSYS;
        return;
    }
    const int folder = m_target->folder();
    Held db;
    db.name = m_target->name();
    const QString resolved = m_target->path();
    struct stat st;
    const auto refuse = [&](const QString& file, const QString& reason) {
        m_refused = file + u": "_s + reason;
        m_error = EACCES;
    };
    const QString otherLink = u"有另一个硬链接或属于另一个用户，未打开"_s;
    if (::fstat(folder, &st) == 0 && WriteTarget::sharedWithGroup(st)) {
        db.sharedFolder = true;
        db.folderGroup = st.st_gid;
    }
    if (::fstatat(folder, db.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // SQLite would wait for good in the open of a FIFO and read a device
        // for ever.
        if (!S_ISREG(st.st_mode)) {
            refuse(resolved, RegularFile::reasonText(RegularFile::NotRegular));
            return;
        }
        if (st.st_nlink != 1) {
            refuse(resolved, otherLink);
            return;
        }
        db.existed = true;
        db.device = st.st_dev;
        db.inode = st.st_ino;
        db.owner = st.st_uid;
        db.group = st.st_gid;
        db.mode = st.st_mode;
    } else if (errno != ENOENT) {
        m_error = errno;
        return;
    } else {
        db.owner = ::geteuid();
    }
    for (const char* suffix : kBeside) {
        const QByteArray name = db.name + suffix;
        if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            m_error = errno;
            return;
        }
        const QString file = resolved + QLatin1String(suffix);
        if (!S_ISREG(st.st_mode)) {
            refuse(file, RegularFile::reasonText(RegularFile::NotRegular));
            return;
        }
        if (st.st_nlink != 1 || !sideFileAllowed(st, db)) {
            refuse(file, otherLink);
            return;
        }
    }
    std::lock_guard lock(g_mutex);
    g_held[folder] = db;
}

SqliteFolder::~SqliteFolder()
{
    std::lock_guard lock(g_mutex);
    g_held.erase(m_target->folder());
}

QString SqliteFolder::path() const
{
    return m_target->path();
}

QString SqliteFolder::uri(const QString& query) const
{
    if (m_error != 0) return {};
    const QByteArray name = kFolderPrefix + QByteArray::number(m_target->folder()) + '/' +
                            m_target->name().toPercentEncoding();
    return u"file:"_s + QString::fromLatin1(name) + u"?vfs="_s + QLatin1String(kVfsName) +
           (query.isEmpty() ? QString() : u'&' + query);
}

bool SqliteFolder::holdsOpenedFile() const
{
    if (m_error != 0) return false;
    Held db;
    {
        std::lock_guard lock(g_mutex);
        const auto held = g_held.find(m_target->folder());
        if (held == g_held.end()) return false;
        db = held->second;
    }
    struct stat st;
    const bool held =
        db.opened &&
        ::fstatat(m_target->folder(), db.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_dev == db.device && st.st_ino == db.inode;
    if (held) reach(Moment::AfterCheck);
    return held;
}

void SqliteFolder::setHook(std::function<void(Moment)> hook)
{
    g_hook = std::move(hook);
}

void SqliteFolder::reach(Moment moment)
{
    if (g_hook) g_hook(moment);
}
