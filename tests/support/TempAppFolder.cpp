#include "TempAppFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/Globals.h"

TempAppFolder::TempAppFolder(const QString& sessionID)
{
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("pf_blue"));
    root.mkpath(QStringLiteral("dat/tmdb"));
    root.mkpath(QStringLiteral("dat/common"));
    m_session.m_strSessionID = sessionID;
    m_oldAppDir = Globals::m_strAppDir;
    Globals::m_strAppDir = m_dir.path();
}

TempAppFolder::~TempAppFolder()
{
    Globals::m_strAppDir = m_oldAppDir;
}

void TempAppFolder::put(const QString& relative, const QByteArray& bytes) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray TempAppFolder::read(const QString& relative) const
{
    QFile f(file(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
