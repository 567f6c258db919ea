#pragma once

class CTM;

// One question slot of a test paper.
class CTestTM {
public:
    CTestTM() = default;
    virtual ~CTestTM() = default;

    int m_nState = 0;  // 0 not visited, 1 visited, 2 marked
    int m_nKmid = 0;
    int m_nTestID = 0;
    int m_nIndex = 0;
    int m_nTmid = 0;
    CTM* m_pTM = nullptr;  // null when no question of that number was read before the slot
};
