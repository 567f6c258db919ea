#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>

#include "TempFolder.h"

// A stand-in for the desktop's xdg-open in a folder of its own, for a child
// process whose PATH is that folder alone: it keeps its process id, its
// arguments and its environment, then ends as told (a shell line: "exit 3",
// "kill -9 $$", "/bin/sleep 6; exit 1"). With no ending there is no xdg-open at
// all. Header only.
class BrowserStandIn {
public:
    explicit BrowserStandIn(const QByteArray& ending)
    {
        QDir().mkpath(m_folder.file(QStringLiteral("bin")));
        if (ending.isEmpty()) return;
        const QByteArray kept = QFile::encodeName(m_folder.path());
        const QString program = m_folder.file(QStringLiteral("bin/xdg-open"));
        m_folder.put(QStringLiteral("bin/xdg-open"),
                     "#!/bin/sh\necho $$ > '" + kept + "/pid.part'\n/bin/mv '" + kept +
                         "/pid.part' '" + kept + "/pid'\n" + "printf '%s\\0' \"$@\" > '" + kept +
                         "/arguments.part'\n" + "/usr/bin/env -0 > '" + kept + "/environment'\n" +
                         "/bin/mv '" + kept + "/arguments.part' '" + kept + "/arguments'\n" +
                         ending + "\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The PATH of the child that is to find it.
    QString path() const { return m_folder.file(QStringLiteral("bin")); }
    // The environment of a child program that is to find it: PATH is its
    // folder alone, and the variables the program sets for itself stand as
    // they are found otherwise (QT_SCALE_FACTOR given, QT_ENABLE_HIGHDPI_SCALING
    // and FONTCONFIG_FILE not set), so that the browser's environment shows
    // whether it got them as found.
    QProcessEnvironment programEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), path());
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        env.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
        env.remove(QStringLiteral("FONTCONFIG_FILE"));
        return env;
    }
    // Made once it was started: its process id.
    QString pidFile() const { return m_folder.file(QStringLiteral("pid")); }
    // The process id in a pid file, 0 while there is none.
    static qint64 PidIn(const QString& pidFile)
    {
        QFile file(pidFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }
    // Whether a process runs (one that ended and is not yet reaped does not).
    static bool Running(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.readAll();
        const qsizetype name = line.lastIndexOf(')');
        const char state = name > 0 && name + 2 < line.size() ? line[name + 2] : 'X';
        return state != 'Z' && state != 'X';
    }
    QStringList arguments() const
    {
        QStringList out;
        for (const QByteArray& a : m_folder.read(QStringLiteral("arguments")).split('\0'))
            if (!a.isEmpty()) out << QString::fromUtf8(a);
        return out;
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env;
        for (const QByteArray& line : m_folder.read(QStringLiteral("environment")).split('\0')) {
            const qsizetype equals = line.indexOf('=');
            if (equals > 0)
                env.insert(QString::fromLocal8Bit(line.left(equals)),
                           QString::fromLocal8Bit(line.mid(equals + 1)));
        }
        return env;
    }

private:
    TempFolder m_folder;
};
