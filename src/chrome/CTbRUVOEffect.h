#pragma once

#include "chrome/CChromeEffectBar.h"
#include "chrome/CChromeTables.h"

// The effect bar of the custom-animation questions.
class CTbRUVOEffect : public CChromeEffectBar<CTbRUVOEffect> {
public:
    CTbRUVOEffect(CBkDialog* pParent, int x, int y) : CChromeEffectBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Effect(); }
};
