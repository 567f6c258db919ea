#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "TestGuard.h"

// Debian's tinyproxy in its default configuration, on a free port of
// 127.0.0.1, started by a test and ended with it. Only what lets it run here
// differs from /etc/tinyproxy/tinyproxy.conf: its port and address, its log
// file, no pid file, and no user of its own to switch to (it runs as the test
// does); the lines given are added at the end. Header only.
class TinyProxy {
public:
    explicit TinyProxy(QByteArray extraLines = {}) : m_extra(std::move(extraLines)) {}
    ~TinyProxy() { Stop(); }

    // A port of 127.0.0.1 that nothing listens on now; 0 if none was found.
    // Needs no application object: a test may name the port in the
    // environment before it makes one.
    static quint16 FreePort() { return BindPort(false); }
    // A free port kept from other processes until this one ends, for a port
    // named early and listened on much later (a port merely found free may be
    // taken meanwhile): bound, never listening, with SO_REUSEADDR, which
    // tinyproxy sets too, so only such a listener can take it over.
    static quint16 HeldPort() { return BindPort(true); }

    // Starts it on the port given (one from HeldPort), or on a free port
    // (another one when that was taken meanwhile); true once it accepts
    // connections. Writes why not to errors.
    bool Start(QString* errors, quint16 port = 0)
    {
        QFile defaults(QStringLiteral("/etc/tinyproxy/tinyproxy.conf"));
        if (!m_dir.isValid() || !defaults.open(QIODevice::ReadOnly)) {
            *errors = QStringLiteral("no /etc/tinyproxy/tinyproxy.conf (package tinyproxy)");
            return false;
        }
        const QList<QByteArray> lines = defaults.readAll().split('\n');
        for (int attempt = 0; attempt < (port != 0 ? 1 : 5); ++attempt) {
            m_port = port != 0 ? port : FreePort();
            QByteArray config;
            for (const QByteArray& line : lines) {
                const QByteArray name = line.split(' ').value(0);
                if (name == "Port")
                    config += "Port " + QByteArray::number(m_port);
                else if (name == "LogFile")
                    config += "LogFile \"" + QFile::encodeName(LogPath()) + '"';
                else if (name == "PidFile" || name == "User" || name == "Group")
                    config += '#' + line;
                else
                    config += line;
                config += '\n';
            }
            config += "Listen 127.0.0.1\n" + m_extra + '\n';
            QFile file(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
            QFile::remove(LogPath());
            if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) break;
            file.close();
            m_process.setProcessChannelMode(QProcess::MergedChannels);
            m_process.start(QStringLiteral("tinyproxy"),
                            {QStringLiteral("-d"), QStringLiteral("-c"), file.fileName()});
            if (!m_process.waitForStarted(TestGuard::Left())) {
                *errors = QStringLiteral("tinyproxy does not start: ") + m_process.errorString();
                return false;
            }
            const QDeadlineTimer deadline = TestGuard::Deadline();
            TestGuard::Waiting waiting("tinyproxy accepting connections");
            while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
                if (Log().contains("Accepting connections")) return true;
                QThread::msleep(20);
            }
            *errors = QString::fromLocal8Bit(m_process.readAll() + Log());
            Stop();
        }
        return false;
    }
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    quint16 Port() const { return m_port; }
    QString LogPath() const { return m_dir.filePath(QStringLiteral("tinyproxy.log")); }
    QByteArray Log() const
    {
        QFile log(LogPath());
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    // The request lines the proxy was sent, as its log has them.
    QList<QByteArray> Requests() const
    {
        QList<QByteArray> requests;
        for (const QByteArray& line : Log().split('\n')) {
            const qsizetype at = line.indexOf("]: Request (file descriptor ");
            if (at >= 0) requests << line.mid(line.indexOf("): ", at) + 3).trimmed();
        }
        return requests;
    }

private:
    // Binds a socket to a free port of 127.0.0.1 and closes it, or keeps it
    // bound (with SO_REUSEADDR) for the process's life.
    static quint16 BindPort(bool keep)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        const bool bound =
            fd >= 0 && (!keep || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0) &&
            bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
        if (fd >= 0 && (!keep || !bound)) close(fd);
        return bound ? ntohs(address.sin_port) : 0;
    }

    QByteArray m_extra;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
