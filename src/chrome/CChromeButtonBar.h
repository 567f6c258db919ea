#pragma once

#include "chrome/CChromeToolbar.h"

// The shape shared by the toolbars without panels: a bar and its N buttons,
// which scripts take over one by one. T gives the table (static Layout()) and
// may declare a ClosePanels of its own.
template <class T, int N>
class CChromeButtonBar : public CChromeToolbar<T> {
public:
    CBkDialog* m_pBar = nullptr;
    CButtonST* m_pButtons[N] = {};

protected:
    CChromeButtonBar(CBkDialog* pParent, int x, int y) : CChromeToolbar<T>(pParent, x, y)
    {
        this->BindBar(&m_pBar);
        this->BindButtons(m_pButtons);
        this->Construct();
    }
};
