#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>

#include "TempFolder.h"

// A stand-in for the desktop's xdg-open in a folder of its own, for a child
// process whose PATH is that folder alone: it keeps its arguments and its
// environment, then ends as told (a shell line: "exit 3", "kill -9 $$"). With
// no ending there is no xdg-open at all. Header only.
class BrowserStandIn {
public:
    explicit BrowserStandIn(const QByteArray& ending)
    {
        QDir().mkpath(m_folder.file(QStringLiteral("bin")));
        if (ending.isEmpty()) return;
        const QByteArray kept = QFile::encodeName(m_folder.path());
        const QString program = m_folder.file(QStringLiteral("bin/xdg-open"));
        m_folder.put(QStringLiteral("bin/xdg-open"),
                     "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + kept + "/arguments.part'\n" +
                         "/usr/bin/env -0 > '" + kept + "/environment'\n" + "/bin/mv '" + kept +
                         "/arguments.part' '" + kept + "/arguments'\n" + ending + "\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The PATH of the child that is to find it.
    QString path() const { return m_folder.file(QStringLiteral("bin")); }
    // Made once it was started and kept what it got.
    QString startedFile() const { return m_folder.file(QStringLiteral("arguments")); }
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
