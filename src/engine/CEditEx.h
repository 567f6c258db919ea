#pragma once

#include <QBrush>
#include <QPointer>
#include <QWidget>

#include "platform/base/ColorRef.h"

class QLineEdit;
class QPlainTextEdit;

// An edit box placed on a frame over the one drawn in the screenshot. The
// style picks the kind (EditStyle): one line whose text stops at the box's
// edge, one line that scrolls (auto-scroll), a password line, or several
// lines that wrap. It has no border. Every change of its text, typed or set
// by the program, calls m_pfnOnChange; Enter calls m_pfnOnEnter instead of
// being typed, when that is set (on a frame Enter never reaches the box).
class CEditEx : public QWidget {
    Q_OBJECT
    // The text, for windows that show a number in the box (an up-down
    // control's buddy).
    Q_PROPERTY(QString text READ GetWindowText WRITE SetWindowText)
public:
    using Callback = int (*)(CEditEx*);

    CEditEx();
    ~CEditEx() override;

    // The window: a child of pParent at rect with the style's kind.
    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    void SetWindowText(const QString& text);
    QString GetWindowText() const;
    // The widget that takes the keys (a line or a text edit).
    QWidget* Editor() const;

    // The colours of the box: recreates m_brBk from m_crBk and paints the text
    // in m_crText on it. Runs before the box paints, so changed colours show
    // at the next repaint.
    QBrush CtlColor();
    // Repaints the parent under the box, 2 pixels larger on every side.
    void RedrawBehind();

    Callback m_pfnOnChange = nullptr;
    Callback m_pfnOnKillFocus = nullptr;  // nothing calls it
    Callback m_pfnOnUpdate = nullptr;     // nothing calls it
    Callback m_pfnOnEnter = nullptr;
    ColorRef m_crText = MakeColorRef(0, 0, 0);
    ColorRef m_crBk = MakeColorRef(255, 255, 255);
    QBrush m_brBk;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void TextChanged();

    QPointer<QLineEdit> m_pLine;
    QPointer<QPlainTextEdit> m_pText;
    QString m_strLast;  // the text last reported
    int m_nID = 0;
};
