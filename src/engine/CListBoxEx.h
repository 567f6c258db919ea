#pragma once

#include <QListWidget>

// A list box for a frame. A selection the learner makes calls
// m_pfnOnSelChange when the style asks for notifications
// (ListBoxStyle::Notify); one set by the program does not.
class CListBoxEx : public QListWidget {
    Q_OBJECT
public:
    using Callback = int (*)(CListBoxEx*);

    CListBoxEx();
    ~CListBoxEx() override;

    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    int AddString(const QString& text);
    int InsertString(int nIndex, const QString& text);
    int DeleteString(int nIndex);  // entries left; -1 out of range
    void ResetContent();
    int GetCount() const { return count(); }
    int GetCurSel() const { return currentRow(); }
    int SetCurSel(int nSelect);  // -1 clears; -1 also for an index out of range
    QString GetText(int nIndex) const;

    Callback m_pfnOnSelChange = nullptr;

private:
    int m_nID = 0;
    bool m_bNotify = false;
    bool m_bByProgram = false;
};
