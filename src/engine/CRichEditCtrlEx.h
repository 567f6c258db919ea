#pragma once

#include <QTextEdit>

// A rich edit box for a frame. Every change of its text, typed or set by the
// program, calls m_pfnOnUpdate and then m_pfnOnChange; losing the focus calls
// m_pfnOnKillFocus.
class CRichEditCtrlEx : public QTextEdit {
    Q_OBJECT
public:
    using Callback = int (*)(CRichEditCtrlEx*);

    CRichEditCtrlEx();
    ~CRichEditCtrlEx() override;

    // EditStyle gives multi-line (else one line without wrapping) and
    // read-only.
    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    void SetWindowText(const QString& text) { setPlainText(text); }
    QString GetWindowText() const { return toPlainText(); }

    Callback m_pfnOnChange = nullptr;
    Callback m_pfnOnKillFocus = nullptr;
    Callback m_pfnOnUpdate = nullptr;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    QString m_strLast;
    int m_nID = 0;
};
