#pragma once

#include <QSlider>
#include <functional>

// A trackbar that tells its owner what the learner did to it, as scroll
// notifications (ScrollCode) with the new position: a drag of the thumb
// (ThumbTrack while it moves, ThumbPosition where it is let go), a click
// beside the thumb (PageUp/PageDown, repeated while held), the arrow, page,
// Home and End keys and the wheel; and EndScroll once the learner lets go of
// the mouse or the key, and after each turn of the wheel, also where the thumb
// could not move past an end. Setting the position from the program tells
// nothing.
class TrackBar : public QSlider {
    Q_OBJECT
public:
    using ScrollHandler = std::function<void(int nSBCode, int nPos)>;

    explicit TrackBar(QWidget* parent = nullptr);

    // The page step (a click beside the thumb) is a fifth of the range.
    void SetRange(int nMin, int nMax);
    void SetTicFreq(int nFreq) { setTickInterval(nFreq); }
    // The position, also while the thumb is being dragged.
    int GetPos() const { return sliderPosition(); }
    void SetPos(int nPos) { setValue(nPos); }

    void SetScrollHandler(ScrollHandler handler) { m_onScroll = std::move(handler); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void Report(int nSBCode);

    ScrollHandler m_onScroll;
    bool m_bMouseDown = false;
    bool m_bKeyDown = false;
    int m_nReports = 0;  // notifications sent so far
};
