/*
 * Points the global app folder at a temporary one and puts the earlier path back on destruction,
 * so these objects must nest.
 */
#include "TempAppFolder.h"

#include <QDir>

#include "data/Globals.h"

TempAppFolder::TempAppFolder(const QString& sessionID)
{
    QDir root(path());
    root.mkpath(QStringLiteral("pf_blue"));
    root.mkpath(QStringLiteral("dat/tmdb"));
    root.mkpath(QStringLiteral("dat/common"));
    m_session.m_strSessionID = sessionID;
    m_oldAppDir = Globals::m_strAppDir;
    Globals::m_strAppDir = path();
}

TempAppFolder::~TempAppFolder()
{
    Globals::m_strAppDir = m_oldAppDir;
}
