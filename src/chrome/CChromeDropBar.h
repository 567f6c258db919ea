#pragma once

#include <QString>

#include "chrome/CChromeToolbar.h"

// The shape shared by the one-button drop bars (colour, line and bullet
// pickers): a bar as large as its button, the button, which opens and closes
// the one panel, and the panel's N items, built by the constructor. T gives
// the table (static Layout()).
template <class T, int N>
class CChromeDropBar : public CChromeToolbar<T> {
public:
    void BuildPanel() { this->Build(QStringLiteral("Panel")); }

    CBkDialog* m_pBar = nullptr;
    CBkDialog* m_pPanel = nullptr;
    CButtonST* m_pButton = nullptr;
    CButtonST* m_pItems[N] = {};

protected:
    CChromeDropBar(CBkDialog* pParent, int x, int y) : CChromeToolbar<T>(pParent, x, y)
    {
        this->BindBar(&m_pBar);
        this->BindButtons(&m_pButton, 1);
        this->BindPanel(qPrintable(T::Layout().panels.value(0).name), &m_pPanel, m_pItems);
        this->Construct();
    }
};
