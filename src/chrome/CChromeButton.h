#pragma once

#include <QString>

#include "chrome/CChromeLayout.h"
#include "engine/CButtonST.h"

struct CChromeClass;

// A button of the simulated chrome: a skinned button that knows its picture
// stem, its class and what it does. The stem stays when a script gives the
// button other pictures, so question descriptions keep finding it.
class CChromeButton : public CButtonST {
    Q_OBJECT
public:
    CChromeButton(const CChromeClass& cls, const CChromeLayout::Button& def);

    const QString m_strStem;
    const CChromeClass& m_class;
    const CChromeLayout::Action m_click;
    const CChromeLayout::Action m_hover;

    // The callbacks the chrome installs: each asks the button's class for the
    // object its instance getter returns and runs the button's action on it.
    static int OnClick(CButtonST* pButton);
    static int OnHover(CButtonST* pButton);
};
