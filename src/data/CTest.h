#pragma once

#include <QList>
#include <QtGlobal>

class CTestTM;

// A test paper; owns its slots.
class CTest {
public:
    CTest() = default;
    virtual ~CTest() = default;

    int m_nKmid = 0;
    int m_nID = 0;
    int m_nKind = 0;  // 0 fixed paper, 2 random paper
    qint64 m_tStart = 0;
    qint64 m_tEnd = 0;
    int m_nScore = 0;
    int m_bHasRow = 0;
    int m_bChanged = 0;
    int m_nStoredScore = -1;
    int m_nTimeUsed = -1;
    qint64 m_spanTest = 0;  // seconds; study-time report only
    qint64 m_tLastChange = 0;
    QList<CTestTM*> m_arrTestTM;
};
