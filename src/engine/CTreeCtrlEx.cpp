/*
 * Wraps a one-column tree without a header and reports changes of its current item. The signal is
 * passed on with no guard, so SelectItem, and a deletion that moves the current item, can run the
 * callback before they return. Methods that change an existing item first check that it belongs to
 * this tree.
 */
#include "CTreeCtrlEx.h"

#include "engine/CSimControl.h"
#include "platform/ui/WindowStyle.h"

CTreeCtrlEx::CTreeCtrlEx()
{
    CSimControl::Register(this);
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_pfnOnSelChanged) m_pfnOnSelChanged(this);
    });
}

CTreeCtrlEx::~CTreeCtrlEx() = default;

bool CTreeCtrlEx::Create(quint32 style, const QRect& rect, QWidget* pParent, int nID)
{
    m_nID = nID;
    setFrameShape((style & WindowStyle::Border) ? QFrame::Box : QFrame::NoFrame);
    return CSimControl::Place(this, style, rect, pParent);
}

QTreeWidgetItem* CTreeCtrlEx::InsertItem(const QString& text, QTreeWidgetItem* pParent,
                                         QTreeWidgetItem* pAfter)
{
    QTreeWidgetItem* holder = pParent ? pParent : invisibleRootItem();
    // indexOfChild gives -1 when pAfter is not a direct child of the holder, and the item then
    // goes last. After the first of three children, the new one gets index 1.
    const int after = pAfter ? holder->indexOfChild(pAfter) : -1;
    auto* item = new QTreeWidgetItem;
    holder->insertChild(after >= 0 ? after + 1 : holder->childCount(), item);
    item->setText(0, text);
    return item;
}

bool CTreeCtrlEx::DeleteItem(QTreeWidgetItem* pItem)
{
    if (!pItem || pItem->treeWidget() != this) return false;
    // The item's destructor takes it out of the tree and deletes its children too, so pointers to
    // them end here.
    delete pItem;
    return true;
}

bool CTreeCtrlEx::DeleteAllItems()
{
    clear();
    return true;
}

bool CTreeCtrlEx::SelectItem(QTreeWidgetItem* pItem)
{
    // Null passes the check and leaves the tree with no current item.
    if (pItem && pItem->treeWidget() != this) return false;
    setCurrentItem(pItem);
    return true;
}

QString CTreeCtrlEx::GetItemText(const QTreeWidgetItem* pItem) const
{
    return pItem ? pItem->text(0) : QString();
}

bool CTreeCtrlEx::Expand(QTreeWidgetItem* pItem, bool bExpand)
{
    if (!pItem || pItem->treeWidget() != this) return false;
    pItem->setExpanded(bExpand);
    return true;
}
