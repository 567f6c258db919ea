#pragma once

#include "chrome/CChromeEffectBar.h"
#include "chrome/CChromeTables.h"

// The twin of CTbRUVOEffect with other button pictures, and a getter of its own.
class CTbRUVOEffect1 : public CChromeEffectBar<CTbRUVOEffect1> {
public:
    CTbRUVOEffect1(CBkDialog* pParent, int x, int y) : CChromeEffectBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Effect1(); }
};
