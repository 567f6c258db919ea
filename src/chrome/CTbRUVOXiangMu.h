#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The bullet-colour button: the automatic colour, the eight scheme colours and
// the other-colours item.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOXiangMu : public CChromeDropBar<CTbRUVOXiangMu, 10> {
public:
    CTbRUVOXiangMu(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::XiangMu(); }
};
