#pragma once

#include <QList>
#include <QString>

class CKM;
class CZSD;

// A chapter of a subject; owns its knowledge points.
class CZhangjie {
public:
    CZhangjie() = default;
    virtual ~CZhangjie() = default;

    int m_nZjid = 0;
    int m_nKmid = 0;
    QString m_strName;
    qint64 m_spanVideo = 0;  // seconds; study-time report only
    qint64 m_spanExer = 0;   // seconds; study-time report only
    CKM* m_pKM = nullptr;
    QList<CZSD*> m_arrZSD;
};
