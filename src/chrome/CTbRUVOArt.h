#pragma once

#include "chrome/CChromeTables.h"
#include "chrome/CChromeToolbar.h"

// The word-art toolbar: nine buttons; buttons 5, 8 and 9 open panels 05 (a
// gallery of 5 rows by 8 cells), 08 and 09 (lists), which the constructor
// builds and which open upward. Cell (r, c) of panel 05 is
// m_pItems05[8·(r-1) + (c-1)]; item k of a list is entry k-1.
class CTbRUVOArt : public CChromeToolbar<CTbRUVOArt> {
public:
    CTbRUVOArt(CBkDialog* pParent, int x, int y);
    static const CChromeLayout& Layout() { return CChromeTables::Art(); }

    void BuildPanel05() { Build(QStringLiteral("Panel05")); }
    void BuildPanel08() { Build(QStringLiteral("Panel08")); }
    void BuildPanel09() { Build(QStringLiteral("Panel09")); }

    CBkDialog* m_pBar = nullptr;
    CBkDialog* m_pPanel05 = nullptr;
    CBkDialog* m_pPanel08 = nullptr;
    CBkDialog* m_pPanel09 = nullptr;
    CButtonST* m_pButtons[9] = {};
    CButtonST* m_pItems05[40] = {};
    CButtonST* m_pItems08[6] = {};
    CButtonST* m_pItems09[7] = {};
};
