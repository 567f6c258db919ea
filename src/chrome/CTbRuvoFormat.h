#pragma once

#include "chrome/CChromeButtonBar.h"
#include "chrome/CChromeTables.h"

// The formatting toolbar: twenty-four buttons, no panels. Scripts take over the
// buttons they need; the others only close (nothing) and leave menu mode.
// Button k is m_pButtons[k-1].
class CTbRuvoFormat : public CChromeButtonBar<CTbRuvoFormat, 24> {
public:
    CTbRuvoFormat(CBkDialog* pParent, int x, int y) : CChromeButtonBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Format(); }
};
