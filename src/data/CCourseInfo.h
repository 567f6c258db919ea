#pragma once

#include <QString>

// A record of four texts; nothing creates one.
class CCourseInfo {
public:
    CCourseInfo() = default;
    virtual ~CCourseInfo() = default;

    QString m_strName;
    QString m_strVersion;
    QString m_strDesc;
    QString m_strPath;
};
