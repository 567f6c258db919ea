/*
 * Puts awkward things at a path and times work that meets them. Make clears the path and plants
 * one kind; the two Returns functions run work against a time limit, one on a new thread, the
 * other on the caller's. Both share an atomic done flag with releaseUntil, which frees opens stuck
 * on a FIFO so that the threads can be joined.
 */
#include "PlantedFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <exception>
#include <thread>

bool PlantedFile::Make(Kind kind, const QString& path, qint64 hugeBytes)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link, so the folder it points to keeps its contents.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    const QByteArray native = QFile::encodeName(path);
    switch (kind) {
    case Fifo:
        return ::mkfifo(native.constData(), 0666) == 0;
    case Folder:
        return QDir().mkdir(path);
    case EndlessDevice:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Leaves room for the closing zero: with Linux's 108-byte sun_path, 107 bytes is the
        // longest path that fits.
        if (native.size() >= qsizetype(sizeof address.sun_path)) return false;
        std::memcpy(address.sun_path, native.constData(), native.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound =
            fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // The socket's file stays at the path after the descriptor is closed.
        if (fd >= 0) ::close(fd);
        return bound;
    }
    case Huge: {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[Home]\r\n") == 8 &&
               file.resize(hugeBytes);
    }
    }
    return false;
}

const char* PlantedFile::Name(Kind kind)
{
    switch (kind) {
    case Fifo:
        return "FIFO";
    case Folder:
        return "folder";
    case EndlessDevice:
        return "link to /dev/zero";
    case Socket:
        return "socket";
    case Huge:
        return "huge file";
    }
    return "?";
}

namespace {

// Lets go of an open that waits for the other end of a FIFO until done: a
// reader gets a writer that goes at once (end of file), a writer a reader kept
// until the work has returned. Answers the readers kept, to be closed then.
QList<int> releaseUntil(const std::atomic<bool>& done, const QStringList& fifos)
{
    QList<int> held;
    while (!done) {
        for (const QString& fifo : fifos) {
            const QByteArray native = QFile::encodeName(fifo);
            // A non-blocking open for writing fails while the FIFO has no reader, but one for
            // reading succeeds at once, so each round may add a descriptor per FIFO to held.
            for (const int flags : {O_WRONLY, O_RDONLY}) {
                const int fd = ::open(native.constData(), flags | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0) continue;
                if (flags == O_WRONLY)
                    ::close(fd);
                else
                    held.append(fd);
            }
        }
        ::usleep(10 * 1000);
    }
    return held;
}

void waitFor(const std::atomic<bool>& done, int msecs)
{
    for (int waited = 0; !done && waited < msecs; waited += 10) ::usleep(10 * 1000);
}

}  // namespace

bool PlantedFile::ReturnsWithin(const std::function<void()>& work, const QStringList& fifos,
                                int msecs)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    waitFor(done, msecs);
    // Read before the release, since work that is let go also sets done and would look punctual.
    const bool inTime = done;
    const QList<int> held = releaseUntil(done, fifos);
    worker.join();
    for (const int fd : held) ::close(fd);
    return inTime;
}

bool PlantedFile::ReturnsHereWithin(const std::function<void()>& work, const QStringList& fifos,
                                    int msecs)
{
    std::atomic<bool> done = false;
    std::atomic<bool> late = false;
    // Only the watchdog writes this, and the caller reads it after the join, so it needs no lock.
    QList<int> held;
    std::thread watchdog([&] {
        waitFor(done, msecs);
        if (done) return;
        late = true;
        held = releaseUntil(done, fifos);
    });
    // A read of an endless device ends in bad_alloc (LimitMemory).
    std::exception_ptr thrown;
    // An exception must not pass the joinable watchdog, whose destructor would end the process; it
    // is kept until the thread is joined and the descriptors are closed.
    try {
        work();
    } catch (...) {
        thrown = std::current_exception();
    }
    // Set after a throw too, or the watchdog would never leave releaseUntil.
    done = true;
    watchdog.join();
    for (const int fd : std::as_const(held)) ::close(fd);
    if (thrown) std::rethrow_exception(thrown);
    return !late;
}

void PlantedFile::LimitMemory(qint64 bytes)
{
    // The hard limit drops with the soft one, so an unprivileged process cannot raise it again.
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    ::setrlimit(RLIMIT_AS, &limit);
}
