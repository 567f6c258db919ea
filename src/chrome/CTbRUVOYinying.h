#pragma once

#include "chrome/CChromeButtonBar.h"
#include "chrome/CChromeTables.h"

// The shadow-settings toolbar: six buttons, no panels, nothing on hover.
// Button k is m_pButtons[k-1].
class CTbRUVOYinying : public CChromeButtonBar<CTbRUVOYinying, 6> {
public:
    CTbRUVOYinying(CBkDialog* pParent, int x, int y) : CChromeButtonBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Yinying(); }
    // Closes nothing and does not even ask the instance getter.
    void ClosePanels() {}
};
