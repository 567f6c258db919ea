#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The eight-colour box of a slide-background question: eight named colours and
// the other-colours item.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOBgColorTA : public CChromeDropBar<CTbRUVOBgColorTA, 9> {
public:
    CTbRUVOBgColorTA(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::BgColorTA(); }
};
