#pragma once

#include "chrome/CChromeButtonBar.h"
#include "chrome/CChromeTables.h"

// The standard toolbar: nineteen buttons, no panels. Scripts take over the
// buttons they need; the others only close (nothing) and leave menu mode.
// Button k is m_pButtons[k-1].
class CTbRuvoGeneral : public CChromeButtonBar<CTbRuvoGeneral, 19> {
public:
    CTbRuvoGeneral(CBkDialog* pParent, int x, int y) : CChromeButtonBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::General(); }
};
