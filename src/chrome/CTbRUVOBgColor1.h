#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The fill-colour picker of the table questions: the automatic colour, the
// eight scheme colours, other colours and fill effects, with tool tips.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOBgColor1 : public CChromeDropBar<CTbRUVOBgColor1, 11> {
public:
    CTbRUVOBgColor1(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::BgColor1(); }
};
