/*
 * Routes a button's click or hover to the object its class's instance getter returns at that
 * moment, which then runs the action stored in the button.
 */
#include "chrome/CChromeButton.h"

#include "chrome/CChromeClass.h"
#include "chrome/CChromeObject.h"

CChromeButton::CChromeButton(const CChromeClass& cls, const CChromeLayout::Button& def)
    : m_strStem(def.stem), m_class(cls), m_click(def.click), m_hover(def.hover)
{
}

int CChromeButton::OnClick(CButtonST* pButton)
{
    // A button of another type, or a class without an object, does nothing.
    if (auto* b = qobject_cast<CChromeButton*>(pButton)) {
        if (CChromeObject* target = b->m_class.instance()) target->Run(b->m_click);
    }
    return 0;
}

int CChromeButton::OnHover(CButtonST* pButton)
{
    if (auto* b = qobject_cast<CChromeButton*>(pButton)) {
        if (CChromeObject* target = b->m_class.instance()) target->Run(b->m_hover);
    }
    return 0;
}
