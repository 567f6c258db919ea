#pragma once

#include "chrome/CChromeTables.h"
#include "chrome/CChromeToolbar.h"

// The 3-D settings toolbar: ten buttons, buttons 6 to 10 opening panels 06 to
// 10, which the constructor builds. In menu mode pointing at another of them
// switches panels, pointing at buttons 1 to 5 closes the open one.
class CTbRUVOSwsz : public CChromeToolbar<CTbRUVOSwsz> {
public:
    CTbRUVOSwsz(CBkDialog* pParent, int x, int y);
    static const CChromeLayout& Layout() { return CChromeTables::Swsz(); }

    void BuildPanel06() { Build(QStringLiteral("Panel06")); }
    void BuildPanel07() { Build(QStringLiteral("Panel07")); }
    void BuildPanel08() { Build(QStringLiteral("Panel08")); }
    void BuildPanel09() { Build(QStringLiteral("Panel09")); }
    void BuildPanel10() { Build(QStringLiteral("Panel10")); }

    CBkDialog* m_pBar = nullptr;
    CBkDialog* m_pPanel06 = nullptr;
    CBkDialog* m_pPanel07 = nullptr;
    CBkDialog* m_pPanel08 = nullptr;
    CBkDialog* m_pPanel09 = nullptr;
    CBkDialog* m_pPanel10 = nullptr;
    CButtonST* m_pButtons[10] = {};
    CButtonST* m_pItems06[7] = {};
    CButtonST* m_pItems07[11] = {};
    CButtonST* m_pItems08[12] = {};
    CButtonST* m_pItems09[4] = {};
    CButtonST* m_pItems10[5] = {};
};
