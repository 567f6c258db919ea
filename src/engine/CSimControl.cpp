/*
 * Shared set-up for the simulated controls: their constructors call Register, and their Create
 * methods end in Place, which turns style bits into widget state.
 */
#include "CSimControl.h"

#include <QWidget>

#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "platform/ui/WindowStyle.h"

void CSimControl::Register(QWidget* pControl)
{
    CFrameMgr::RegisterWindow(pControl);
}

bool CSimControl::Place(QWidget* pControl, quint32 style, const QRect& rect, QWidget* pParent)
{
    if (!pParent) return false;
    if (pControl->parentWidget() != pParent) pControl->setParent(pParent);
    pControl->setGeometry(rect);
    pControl->setEnabled(!(style & WindowStyle::Disabled));
    pControl->setFocusPolicy((style & WindowStyle::TabStop) ? Qt::StrongFocus : Qt::ClickFocus);
    ApplyFont(pControl);
    // Comes last: setParent hides a widget, and by now its place and font are set.
    pControl->setVisible(style & WindowStyle::Visible);
    return true;
}

void CSimControl::ApplyFont(QWidget* pControl)
{
    if (Globals::m_pFont) pControl->setFont(*Globals::m_pFont);
}
