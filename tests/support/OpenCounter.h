#pragma once

#include <sys/inotify.h>
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Counts the times a file is opened, by anyone, while the object lives; the
// file is watched by its name in its folder, so a file replaced by a rename
// still counts.
class OpenCounter {
public:
    explicit OpenCounter(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_name(QFile::encodeName(QFileInfo(path).fileName()))
    {
        // Closes too: inotify merges an event into an equal one just before it.
        const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
        if (m_fd >= 0 && inotify_add_watch(m_fd, folder.constData(), IN_OPEN | IN_CLOSE) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~OpenCounter()
    {
        if (m_fd >= 0) close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    // The opens since the last call.
    int take()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_OPEN) && event->len > 0 && m_name == event->name) ++opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }

private:
    int m_fd;
    QByteArray m_name;
};
