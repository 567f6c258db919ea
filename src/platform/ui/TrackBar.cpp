#include "TrackBar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "platform/ui/WindowMessages.h"

TrackBar::TrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::NoTicks);
    SetRange(0, 100);
    // Qt has already moved the position when it reports the action.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        switch (action) {
        case SliderSingleStepSub:
            return Report(ScrollCode::LineUp);
        case SliderSingleStepAdd:
            return Report(ScrollCode::LineDown);
        case SliderPageStepSub:
            return Report(ScrollCode::PageUp);
        case SliderPageStepAdd:
            return Report(ScrollCode::PageDown);
        case SliderToMinimum:
            return Report(ScrollCode::Top);
        case SliderToMaximum:
            return Report(ScrollCode::Bottom);
        case SliderMove:
            return Report(ScrollCode::ThumbTrack);
        default:
            return;
        }
    });
    connect(this, &QAbstractSlider::sliderReleased, this,
            [this] { Report(ScrollCode::ThumbPosition); });
}

void TrackBar::SetRange(int nMin, int nMax)
{
    setRange(nMin, nMax);
    // A page is a fifth of the range, as on every trackbar of the desktop.
    setPageStep(qMax(1, (nMax - nMin) / 5));
}

void TrackBar::Report(int nSBCode)
{
    ++m_nReports;
    if (m_onScroll) m_onScroll(nSBCode, sliderPosition());
}

void TrackBar::mousePressEvent(QMouseEvent* e)
{
    m_bMouseDown = e->button() == Qt::LeftButton;
    QSlider::mousePressEvent(e);
}

void TrackBar::mouseReleaseEvent(QMouseEvent* e)
{
    QSlider::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && m_bMouseDown) {
        m_bMouseDown = false;
        Report(ScrollCode::EndScroll);
    }
}

void TrackBar::keyPressEvent(QKeyEvent* e)
{
    // Told also when the thumb stays at an end: the owner that began a scroll
    // hears its end.
    const int before = m_nReports;
    QSlider::keyPressEvent(e);
    if (m_nReports != before) m_bKeyDown = true;
}

void TrackBar::keyReleaseEvent(QKeyEvent* e)
{
    QSlider::keyReleaseEvent(e);
    if (m_bKeyDown && !e->isAutoRepeat()) {
        m_bKeyDown = false;
        Report(ScrollCode::EndScroll);
    }
}

void TrackBar::wheelEvent(QWheelEvent* e)
{
    const int before = m_nReports;
    QSlider::wheelEvent(e);
    if (m_nReports != before) Report(ScrollCode::EndScroll);
}
