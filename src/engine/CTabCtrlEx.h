#pragma once

#include <QTabBar>

// A tab control for a frame (its tabs; the pages are the frame's picture). A
// tab the learner chooses calls m_pfnOnSelChange; one chosen by the program
// does not.
class CTabCtrlEx : public QTabBar {
    Q_OBJECT
public:
    using Callback = int (*)(CTabCtrlEx*);

    CTabCtrlEx();
    ~CTabCtrlEx() override;

    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    // The index of the new tab; -1 when the index lies past the end.
    int InsertItem(int nItem, const QString& text);
    bool DeleteItem(int nItem);
    bool DeleteAllItems();
    int GetItemCount() const { return count(); }
    int GetCurSel() const { return currentIndex(); }
    int SetCurSel(int nItem);  // returns the previous tab, -1 on failure

    Callback m_pfnOnSelChange = nullptr;

private:
    int m_nID = 0;
    bool m_bByProgram = false;
};
