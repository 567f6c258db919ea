#pragma once

#include <QAbstractButton>

// A standard button placed on a frame: in the scripts an automatic radio
// button or check box over the one drawn in the screenshot. A click changes
// the check state first (an automatic radio button also clears the other
// automatic radio buttons of its frame) and then calls m_pfnOnClick, so the
// callback reads the new state. A push button, or a radio button or check
// box that is not automatic, keeps its state on a click.
class CButtonEx : public QAbstractButton {
    Q_OBJECT
public:
    using Callback = int (*)(CButtonEx*);

    CButtonEx();
    ~CButtonEx() override;

    // The window: a child of pParent at rect; the style's low bits give the
    // kind (ButtonType).
    bool Create(const QString& caption, quint32 style, const QRect& rect, QWidget* pParent,
                int nID);
    int GetDlgCtrlID() const { return m_nID; }

    // 1 ticked, 0 not.
    int GetCheck() const { return isChecked() ? 1 : 0; }
    // Sets this button only, as the program does; other radio buttons keep
    // their state.
    void SetCheck(int nCheck);

    Callback m_pfnOnClick = nullptr;

protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* e) override;

private:
    bool IsRadio() const;
    bool IsAuto() const;

    quint32 m_nType = 0;
    int m_nID = 0;
};
