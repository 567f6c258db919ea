/*
 * Passes a tab change on to the callback unless one of its own methods caused it. QTabBar emits
 * currentChanged in both cases, so the methods that change the bar raise m_bByProgram for their
 * duration, and the rollback object restores it on return.
 */
#include "CTabCtrlEx.h"

#include <QScopedValueRollback>

#include "engine/CSimControl.h"

CTabCtrlEx::CTabCtrlEx()
{
    CSimControl::Register(this);
    setDrawBase(false);
    connect(this, &QTabBar::currentChanged, this, [this] {
        if (!m_bByProgram && m_pfnOnSelChange) m_pfnOnSelChange(this);
    });
}

CTabCtrlEx::~CTabCtrlEx() = default;

bool CTabCtrlEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    return CSimControl::Place(this, style, rect, pParent);
}

int CTabCtrlEx::InsertItem(int nItem, const QString& text)
{
    // An index equal to count() appends: with 3 tabs, 3 is accepted and 4 gives -1.
    if (nItem < 0 || nItem > count()) return -1;
    // The first tab put into an empty bar becomes current, which emits currentChanged.
    QScopedValueRollback byProgram(m_bByProgram, true);
    return insertTab(nItem, text);
}

bool CTabCtrlEx::DeleteItem(int nItem)
{
    if (nItem < 0 || nItem >= count()) return false;
    QScopedValueRollback byProgram(m_bByProgram, true);
    removeTab(nItem);
    return true;
}

bool CTabCtrlEx::DeleteAllItems()
{
    QScopedValueRollback byProgram(m_bByProgram, true);
    while (count() > 0) removeTab(count() - 1);
    return true;
}

int CTabCtrlEx::SetCurSel(int nItem)
{
    if (nItem < 0 || nItem >= count()) return -1;
    const int previous = currentIndex();
    QScopedValueRollback byProgram(m_bByProgram, true);
    setCurrentIndex(nItem);
    return previous;
}
