#pragma once

#include "chrome/CChromeTables.h"
#include "chrome/CChromeToolbar.h"

// The tables-and-borders toolbar: fourteen buttons, button 6 opening panel 06
// upward (13 items). Pointing at buttons 3 and 4 does nothing. Scripts build
// the panel again right after construction; the newer one then opens.
class CTbRUVOTable : public CChromeToolbar<CTbRUVOTable> {
public:
    CTbRUVOTable(CBkDialog* pParent, int x, int y);
    static const CChromeLayout& Layout() { return CChromeTables::Table(); }

    void BuildPanel() { Build(QStringLiteral("Panel")); }

    CBkDialog* m_pBar = nullptr;
    CBkDialog* m_pPanel = nullptr;
    CButtonST* m_pButtons[14] = {};
    CButtonST* m_pItems[13] = {};
};
