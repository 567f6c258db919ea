#pragma once

#include <QSlider>

// A trackbar for a frame. Letting go of the mouse after moving it calls
// m_pfnOnReleasedCapture. m_pfnOnScroll answers only scroll notifications
// sent to the trackbar itself (OnHScroll, OnVScroll), never its own moves.
class CSliderCtrlEx : public QSlider {
    Q_OBJECT
public:
    using Callback = int (*)(CSliderCtrlEx*);

    CSliderCtrlEx();
    ~CSliderCtrlEx() override;

    // TrackbarStyle::Vertical makes it vertical. The range starts at 0 to 100.
    bool Create(quint32 style, const QRect& rect, QWidget* pParent, int nID);
    int GetDlgCtrlID() const { return m_nID; }

    void SetRange(int nMin, int nMax, int bRedraw = 0);
    void GetRange(int& nMin, int& nMax) const;
    void SetPos(int nPos) { setValue(nPos); }
    int GetPos() const { return value(); }
    int SetLineSize(int nSize);  // each returns the previous size
    int SetPageSize(int nSize);

    // A scroll notification sent to the trackbar itself.
    void OnHScroll(int nSBCode, int nPos);
    void OnVScroll(int nSBCode, int nPos);

    Callback m_pfnOnReleasedCapture = nullptr;
    Callback m_pfnOnScroll = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int m_nID = 0;
};
