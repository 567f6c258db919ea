#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The line-colour box of the object-format questions: two items, the scheme
// row, the 5 by 8 colour grid (grid row r, column c is item 10 + 8·(r-1) + c)
// and two items below.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOLinecolor : public CChromeDropBar<CTbRUVOLinecolor, 52> {
public:
    CTbRUVOLinecolor(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Linecolor(); }
};
