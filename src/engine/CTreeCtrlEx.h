#pragma once

#include <QTreeWidget>

// A tree for a frame. Every change of the selected item, by the learner or
// by the program, calls m_pfnOnSelChanged.
class CTreeCtrlEx : public QTreeWidget {
    Q_OBJECT
public:
    using Callback = int (*)(CTreeCtrlEx*);

    CTreeCtrlEx();
    ~CTreeCtrlEx() override;

    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    // A new item under pParent (the root when none), after pAfter (last when
    // none).
    QTreeWidgetItem* InsertItem(const QString& text, QTreeWidgetItem* pParent = nullptr,
                                QTreeWidgetItem* pAfter = nullptr);
    bool DeleteItem(QTreeWidgetItem* pItem);
    bool DeleteAllItems();
    QTreeWidgetItem* GetSelectedItem() const { return currentItem(); }
    bool SelectItem(QTreeWidgetItem* pItem);
    QString GetItemText(const QTreeWidgetItem* pItem) const;
    bool Expand(QTreeWidgetItem* pItem, bool bExpand);

    Callback m_pfnOnSelChanged = nullptr;

private:
    int m_nID = 0;
};
