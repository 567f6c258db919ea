#pragma once

#include <QString>

#include "TempFolder.h"
#include "data/CAppSession.h"

// A fresh app folder (pf_blue, dat/tmdb, dat/common) with a session, made the
// program's app folder for the life of the object.
class TempAppFolder : public TempFolder {
public:
    explicit TempAppFolder(const QString& sessionID = QStringLiteral("qvm20261214-101500"));
    ~TempAppFolder();

    CAppSession& session() { return m_session; }

private:
    CAppSession m_session;
    QString m_oldAppDir;
};
