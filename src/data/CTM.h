#pragma once

#include <QString>

class CZSD;
class CKM;

// A question record with its progress.
class CTM {
public:
    CTM() = default;
    virtual ~CTM() = default;

    // More than two completed practice runs.
    bool IsHardQuestion() const;
    // Difficulty (0 = any), hardness (0 any, 1 hard only, 2 not hard) and a text
    // the requirement must contain (empty = any).
    bool MatchesFilter(int diff, int hardness, const QString& text) const;

    int m_nID = 0;
    int m_nSeq = 0;
    QString m_strNo;
    int m_nKmid = 0;
    int m_nZjid = 0;
    int m_nZsdid = 0;
    int m_nDiff = 0;
    int m_nJifen = 0;
    QString m_strZsdDesc;
    QString m_strTmDesc;
    CZSD* m_pZSD = nullptr;
    CKM* m_pKM = nullptr;
    int m_nPracticeCount = 0;
    int m_nStatus = 0;  // -1 started, 0 never done, 1 finished, 2 finished with every hint used
    int m_bHasRow = 0;
    int m_bChanged = 0;
    int m_bDoneInTest = 0;
};
