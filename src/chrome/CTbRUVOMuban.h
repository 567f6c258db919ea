#pragma once

#include "chrome/CChromeButtonBar.h"
#include "chrome/CChromeTables.h"

// The slide-master toolbar: six buttons, no panels, nothing on hover.
// Button k is m_pButtons[k-1].
class CTbRUVOMuban : public CChromeButtonBar<CTbRUVOMuban, 6> {
public:
    CTbRUVOMuban(CBkDialog* pParent, int x, int y) : CChromeButtonBar(pParent, x, y) {}
    static const CChromeLayout& Layout() { return CChromeTables::Muban(); }
    // Closes nothing and does not even ask the instance getter.
    void ClosePanels() {}
};
