#pragma once

#include <QString>
#include <QtGlobal>

// The application's session: its id, the user and the session's times. Every
// progress and activity record carries the user id, activity records carry the
// session id, and the trace log is named after it. The application object is
// one; tests make their own.
class CAppSession {
public:
    CAppSession();
    virtual ~CAppSession();
    CAppSession(const CAppSession&) = delete;
    CAppSession& operator=(const CAppSession&) = delete;

    // "qvm" followed by the local time as %04d%02d%02d-%02d%02d%02d.
    static QString MakeSessionID(qint64 start);
    // Takes the id of the second after the one the id names (another run
    // has that one); false, and the id kept, when it names none.
    bool TakeNextSecond();

    // The live session, or null before one exists.
    static CAppSession* Current();

    QString m_strSessionID;
    QString m_strUserID = QStringLiteral("default");
    qint64 m_tStart = 0;
    qint64 m_tEnd = 0;
};
