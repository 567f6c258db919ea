#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The colour box of the table borders and fill: the bullet panel's pictures
// under a button of its own.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOTableColor : public CChromeDropBar<CTbRUVOTableColor, 10> {
public:
    CTbRUVOTableColor(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::TableColor(); }
};
