#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QToolButton;

// An up-down control for a frame: two arrow buttons that move a position
// within a range (100 down to 0 until one is set, so the up arrow counts
// down then). Before each move m_pfnOnDeltaPos is
// called; then a buddy window that shows a number gets that number moved by
// the same step, written with m_strFormat (a text that does not start with
// digits counts as 0; an empty one is left alone).
class CSpinButtonCtrlEx : public QWidget {
    Q_OBJECT
public:
    using Callback = int (*)(CSpinButtonCtrlEx*);

    CSpinButtonCtrlEx();
    ~CSpinButtonCtrlEx() override;

    // UpDownStyle: Horizontal puts the arrows side by side, Wrap runs past an
    // end to the other.
    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    // The buddy is any window with a text (an edit box); returns the previous.
    QWidget* SetBuddy(QWidget* pBuddy);
    QWidget* GetBuddy() const { return m_pBuddy; }
    void SetRange(int nLower, int nUpper);
    void GetRange(int& nLower, int& nUpper) const;
    int SetPos(int nPos);  // returns the previous position
    int GetPos() const { return m_nPos; }
    // The step a pending move proposes (+1 or -1), for the callback.
    int GetDelta() const { return m_nDelta; }

    // One click of the up (or right) arrow, or of the other one.
    void Step(bool bUp);

    Callback m_pfnOnDeltaPos = nullptr;
    QString m_strFormat = QStringLiteral("%d");

private:
    void RewriteBuddy(int nDelta);
    QString Format(int nValue) const;

    QToolButton* m_pUp = nullptr;
    QToolButton* m_pDown = nullptr;
    QPointer<QWidget> m_pBuddy;
    int m_nLower = 100;
    int m_nUpper = 0;
    int m_nPos = 0;
    int m_nDelta = 0;
    bool m_bWrap = false;
    int m_nID = 0;
};
