#pragma once

#include "chrome/CChromeDropBar.h"
#include "chrome/CChromeTables.h"

// The line-style button with its eight line styles.
// Item k of the panel is m_pItems[k-1].
class CTbRUVOLine : public CChromeDropBar<CTbRUVOLine, 8> {
public:
    CTbRUVOLine(CBkDialog* pParent, int x, int y) : CChromeDropBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Line(); }
};
