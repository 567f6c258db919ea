#pragma once

#include <QDateTime>
#include <QString>

// One row of the login table, as the activity report reads it.
class CSession {
public:
    CSession() = default;
    virtual ~CSession() = default;

    QString m_strSessionID;
    QDateTime m_tStart;
    QDateTime m_tEnd;
};
