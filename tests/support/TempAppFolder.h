#pragma once

#include <QString>
#include <QTemporaryDir>

#include "data/CAppSession.h"

// A fresh app folder (pf_blue, dat/tmdb, dat/common) with a session, made the
// program's app folder for the life of the object.
class TempAppFolder {
public:
    explicit TempAppFolder(const QString& sessionID = QStringLiteral("qvm20261214-101500"));
    ~TempAppFolder();

    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.path() + u'/' + relative; }
    // Writes bytes to a file of the folder, creating folders on the way.
    void put(const QString& relative, const QByteArray& bytes) const;
    QByteArray read(const QString& relative) const;

    CAppSession& session() { return m_session; }

private:
    QTemporaryDir m_dir;
    CAppSession m_session;
    QString m_oldAppDir;
};
