#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The colour box of the slide-background questions: the automatic colour, the
// eight scheme colours, other colours and fill effects.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOBgColor : public CChromeDropBar<CTbRUVOBgColor, 11> {
public:
    CTbRUVOBgColor(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::BgColor(); }
};
