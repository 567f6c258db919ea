#pragma once

#include <QScrollBar>

// A scroll bar placed on a frame; in the scripts a vertical bar. The bar moves
// its own position by its rules (ScrollCode): a line is 1, a page is 6, the
// position stays between 0 and the range's maximum, and the thumb sets what
// it was dragged to. Each notification, the end-of-scroll one that follows
// every action included, goes first to the frame's scroll callback, then the
// bar steps and calls m_pfnOnVScroll (m_pfnOnHScroll for a horizontal bar),
// which reads the new position with GetScrollPos. The wheel does nothing.
class CScrollBarEx : public QScrollBar {
    Q_OBJECT
public:
    using Callback = int (*)(CScrollBarEx*);

    static constexpr int kPage = 6;

    CScrollBarEx();
    ~CScrollBarEx() override;

    // The window: a child of pParent at rect; ScrollBarStyle gives the
    // direction. The range starts at 0 to 100, position 0.
    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    int GetScrollPos() const { return value(); }
    // Within the range; returns the previous position. Reports nothing.
    int SetScrollPos(int nPos, int bRedraw = 1);
    void SetScrollRange(int nMinPos, int nMaxPos, int bRedraw = 1);
    void GetScrollRange(int* pMinPos, int* pMaxPos) const;
    // One above the range's maximum: the bars have no page size.
    int GetScrollLimit() const { return maximum() + 1; }

    // Steps the position for a scroll code (the carried position counts for
    // the thumb codes) and calls the callback.
    void HScroll(int nSBCode, int nPos);
    void VScroll(int nSBCode, int nPos);

    Callback m_pfnOnHScroll = nullptr;
    Callback m_pfnOnVScroll = nullptr;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Action(int nAction);
    // The frame first, then the bar.
    void Notify(int nSBCode, int nPos);
    int Step(int nSBCode, int nPos) const;

    int m_nID = 0;
    bool m_bMouseScroll = false;  // a press started an action: its release ends it
    bool m_bKeyScroll = false;
};
