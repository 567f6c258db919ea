#pragma once

#include <QComboBox>

// A combo box placed on a frame over the one drawn in the screenshot; in the
// scripts a drop-down box with an edit part (ComboStyle::DropDown). The
// rectangle's height includes the dropped list, as the scripts give it; the
// box itself is as high as its font needs. Only the learner's actions are
// reported: choosing an entry (with the mouse, the keys or the wheel) calls
// m_pfnOnSelChange and then m_pfnOnSelEndOk, typing in the edit part
// m_pfnOnEditChange; typing an entry's text chooses nothing. Entries,
// selection and text set by the program report nothing, so setting the
// initial selection takes no step.
class CComboBox_Ex : public QComboBox {
    Q_OBJECT
public:
    using Callback = int (*)(CComboBox_Ex*);

    CComboBox_Ex();
    ~CComboBox_Ex() override;

    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    // The index of the new entry.
    int AddString(const QString& text);
    int InsertString(int nIndex, const QString& text);
    // The number of entries left; -1 for an index out of range.
    int DeleteString(int nIndex);
    void ResetContent();
    int GetCount() const { return count(); }
    // -1 without a selection.
    int GetCurSel() const { return currentIndex(); }
    // Selects an entry and shows it in the edit part; -1, or an index out of
    // range, clears the selection and the edit part (and answers -1).
    int SetCurSel(int nSelect);
    // The text of an entry; empty for an index out of range.
    QString GetLBText(int nIndex) const { return itemText(nIndex); }
    // The edit part's text (the selected entry's without an edit part).
    QString GetWindowText() const { return currentText(); }
    void SetWindowText(const QString& text);

    Callback m_pfnOnEditChange = nullptr;
    Callback m_pfnOnSelChange = nullptr;
    Callback m_pfnOnSelEndOk = nullptr;

private:
    void Chosen();

    int m_nID = 0;
};
