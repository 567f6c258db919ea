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
    bool opened = false;  // SQLite opened it, as device and inode say
};

std::mutex g_mutex;
std::map<int, Held> g_held;  // by the folder's descriptor
sqlite3_syscall_ptr g_open = nullptr;
std::function<void()> g_beforeOpen;

bool sideFileOwner(uid_t owner, uid_t databaseOwner)
{
    return WriteTarget::trusted(owner) || owner == databaseOwner;
}

// The unix file layer's open, for every file SQLite opens. A name in a held
// folder is opened in it without following a link, and kept only as the file
// that may be used there; any other name is SQLite's own business.
int openFile(const char* path, int flags, int mode)
{
    const auto real = reinterpret_cast<int (*)(const char*, int, int)>(g_open);
    const size_t prefix = sizeof(kFolderPrefix) - 1;
    if (std::strncmp(path, kFolderPrefix, prefix) != 0) return real(path, flags, mode);
    char* end = nullptr;
    const long folder = std::strtol(path + prefix, &end, 10);
    if (end == path + prefix || *end != '/' || std::strchr(end + 1, '/'))
        return real(path, flags, mode);
    const QByteArray name(end + 1);
    std::lock_guard lock(g_mutex);
    const auto held = g_held.find(int(folder));
    if (held == g_held.end()) return real(path, flags, mode);
    Held& db = held->second;

    // Not waiting on a FIFO put in its place.
    const int fd = ::openat(int(folder), name.constData(),
                            flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
    if (ok && name == db.name) {
        if (db.existed) ok = st.st_dev == db.device && st.st_ino == db.inode;
        if (ok && !db.opened) {
            db.device = st.st_dev;
            db.inode = st.st_ino;
            db.owner = st.st_uid;
            db.opened = true;
        }
    } else if (ok) {
        ok = sideFileOwner(st.st_uid, db.owner);
    }
    if (!ok) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The name as given: SQLite's own resolution would follow the links on the
// way by their names, and the held folder's name is itself a link.
int fullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    if (int(std::strlen(name)) >= size) return SQLITE_CANTOPEN;
    std::strcpy(out, name);
    return SQLITE_OK;
}

// Our file layer: the unix one, with its open and its resolution of names
// replaced. Made once, before the first connection through it.
bool registerVfs()
{
    static const bool registered = [] {
        sqlite3_vfs* unix = sqlite3_vfs_find("unix");
        if (!unix || unix->iVersion < 3 || !unix->xSetSystemCall) return false;
        static sqlite3_vfs vfs = *unix;
        vfs.zName = kVfsName;
        vfs.pNext = nullptr;
        vfs.xFullPathname = fullPathname;
        g_open = unix->xGetSystemCall(unix, "open");
        if (!g_open ||
            unix->xSetSystemCall(unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(openFile)) !=
                SQLITE_OK)
            return false;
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
        if (st.st_nlink != 1 || !sideFileOwner(st.st_uid, db.owner)) {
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
    return db.opened &&
           ::fstatat(m_target->folder(), db.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_dev == db.device && st.st_ino == db.inode;
}

void SqliteFolder::setBeforeOpen(std::function<void()> hook)
{
    g_beforeOpen = std::move(hook);
}

void SqliteFolder::beforeOpen()
{
    if (g_beforeOpen) g_beforeOpen();
}
