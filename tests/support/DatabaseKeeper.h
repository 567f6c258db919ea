#pragma once

#include <sys/types.h>
#include <QString>

// Another program that keeps an SQLite database open, its log's shared
// memory with it, for the life of the object: a forked process of its own
// that opened it and read it once.
class DatabaseKeeper {
public:
    explicit DatabaseKeeper(const QString& path);
    ~DatabaseKeeper();
    DatabaseKeeper(const DatabaseKeeper&) = delete;
    DatabaseKeeper& operator=(const DatabaseKeeper&) = delete;

    // Whether it has the database open.
    bool ok() const { return m_ok; }

private:
    pid_t m_pid = -1;
    bool m_ok = false;
};
