#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The font-colour button: its panel holds the automatic colour, the eight scheme
// colours and the other-colours item.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOFont : public CChromeDropBar<CTbRUVOFont, 10> {
public:
    CTbRUVOFont(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Font(); }
};
