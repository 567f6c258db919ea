/*
 * A list box that tells the learner's selections from the program's. Methods that change the list
 * or selection raise m_bByProgram while they work, and the slot on currentRowChanged calls
 * m_pfnOnSelChange only while that flag is down and Create has seen the Notify style.
 */
#include "CListBoxEx.h"

#include <QScopedValueRollback>

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

CListBoxEx::CListBoxEx()
{
    CSimControl::Register(this);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this] {
        if (m_bNotify && !m_bByProgram && m_pfnOnSelChange) m_pfnOnSelChange(this);
    });
}

CListBoxEx::~CListBoxEx() = default;

bool CListBoxEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    m_bNotify = style & ListBoxStyle::Notify;
    setFrameShape((style & WindowStyle::Border) ? QFrame::Box : QFrame::NoFrame);
    return CSimControl::Place(this, style, rect, pParent);
}

int CListBoxEx::AddString(const QString& text)
{
    return InsertString(-1, text);
}

int CListBoxEx::InsertString(int nIndex, const QString& text)
{
    // An index equal to count() appends, as a negative one does; beyond that nothing is inserted.
    if (nIndex > count()) return -1;
    const int at = nIndex < 0 ? count() : nIndex;
    // Qt may move the current row itself when entries come or go; the rollback restores the former
    // flag on every return.
    QScopedValueRollback byProgram(m_bByProgram, true);
    insertItem(at, text);
    return at;
}

int CListBoxEx::DeleteString(int nIndex)
{
    if (nIndex < 0 || nIndex >= count()) return -1;
    QScopedValueRollback byProgram(m_bByProgram, true);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete takeItem(nIndex);
    return count();
}

void CListBoxEx::ResetContent()
{
    QScopedValueRollback byProgram(m_bByProgram, true);
    clear();
}

int CListBoxEx::SetCurSel(int nSelect)
{
    QScopedValueRollback byProgram(m_bByProgram, true);
    if (nSelect < 0 || nSelect >= count()) {
        setCurrentRow(-1);
        return -1;
    }
    setCurrentRow(nSelect);
    return nSelect;
}

QString CListBoxEx::GetText(int nIndex) const
{
    const QListWidgetItem* it = item(nIndex);
    return it ? it->text() : QString();
}
