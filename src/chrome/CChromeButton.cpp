#include "chrome/CChromeButton.h"

#include "chrome/CChromeClass.h"
#include "chrome/CChromeObject.h"

CChromeButton::CChromeButton(const CChromeClass& cls, const CChromeLayout::Button& spec)
    : m_strStem(spec.stem), m_class(cls), m_click(spec.click), m_hover(spec.hover)
{
}

int CChromeButton::OnClick(CButtonST* pButton)
{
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
