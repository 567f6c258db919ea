#pragma once

#include <QString>

#include "chrome/CChromeToolbar.h"

// The effect bars (T gives the table): one drop button opening panel 00, a
// menu of four items whose items 1 and 2 open the sub-menus 01 and 02 beside
// it; the constructor builds all three. A click on item 1 or 2 toggles menu
// mode like the button; a click on items 3 and 4 or on a sub-menu item only
// hides the sub-menus.
template <class T>
class CChromeEffectBar : public CChromeToolbar<T> {
public:
    void BuildPanel00()
    {
        this->Build(QStringLiteral("Panel00"));
        BuildPanel01();
        BuildPanel02();
    }
    void BuildPanel01() { this->Build(QStringLiteral("Panel01")); }
    void BuildPanel02() { this->Build(QStringLiteral("Panel02")); }

    CBkDialog* m_pBar = nullptr;
    CBkDialog* m_pPanel00 = nullptr;
    CBkDialog* m_pPanel01 = nullptr;
    CBkDialog* m_pPanel02 = nullptr;
    CButtonST* m_pButton = nullptr;
    CButtonST* m_pItems00[4] = {};
    CButtonST* m_pItems01[6] = {};
    CButtonST* m_pItems02[6] = {};

protected:
    CChromeEffectBar(CBkDialog* pParent, int x, int y) : CChromeToolbar<T>(pParent, x, y)
    {
        this->BindBar(&m_pBar);
        this->BindButtons(&m_pButton, 1);
        this->BindPanel("00", &m_pPanel00, m_pItems00);
        this->BindPanel("01", &m_pPanel01, m_pItems01);
        this->BindPanel("02", &m_pPanel02, m_pItems02);
        this->Construct();
    }
};
