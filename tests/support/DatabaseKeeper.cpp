/*
 * Forks a child that holds an SQLite connection until the object goes. The constructor blocks
 * until the child reports one byte over a pipe, so ok() is settled when it returns; the destructor
 * kills and reaps the child.
 */
#include "DatabaseKeeper.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

DatabaseKeeper::DatabaseKeeper(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(report[0]);
        // Gone with the test, whatever ends it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have ended before prctl took effect, and then no death signal would come.
        if (::getppid() != parent) ::_exit(1);
        sqlite3* db = nullptr;
        const char ok =
            sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                                 nullptr) == SQLITE_OK
                ? 1
                : 0;
        while (::write(report[1], &ok, 1) < 0 && errno == EINTR) {
        }
        if (!ok) ::_exit(1);
        for (;;) ::pause();
    }
    ::close(report[1]);
    char ok = 0;
    ssize_t n = -1;
    if (m_pid > 0) {
        while ((n = ::read(report[0], &ok, 1)) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    // A child that ended without reporting gives end of file, so n is 0 and m_ok stays false.
    m_ok = n == 1 && ok == 1;
}

DatabaseKeeper::~DatabaseKeeper()
{
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}
