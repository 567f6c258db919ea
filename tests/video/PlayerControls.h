#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QStyleOptionSlider>
#include <QtTest>
#include <functional>

#include "engine/CButtonST.h"
#include "platform/ui/TrackBar.h"

// The player's controls used as a learner uses them: a thumb dragged, a button clicked.

namespace {

inline QStyleOptionSlider sliderOption(TrackBar* bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    return opt;
}

inline QPoint handleCenter(TrackBar* bar)
{
    QStyleOptionSlider opt = sliderOption(bar);
    opt.subControls = QStyle::SC_All;
    return bar->style()
        ->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar)
        .center();
}

// Presses the thumb, moves it to to in four steps and lets it go; before
// gives the moment the thumb is there and still held (nothing when empty).
inline void dragThumbFromTo(TrackBar* bar, QPoint to, const std::function<void()>& before = {})
{
    const QPoint from = handleCenter(bar);
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 4; ++step) {
        const QPointF at(from + (to - from) * step / 4);
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
    if (before) before();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

inline void dragThumb(TrackBar* bar, int dx)
{
    dragThumbFromTo(bar, handleCenter(bar) + QPoint(dx, 0));
}

// Drags the thumb to a percentage of its range.
inline void dragThumbTo(TrackBar* bar, int percent, const std::function<void()>& before = {})
{
    const QStyleOptionSlider opt = sliderOption(bar);
    const QRect groove =
        bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, bar);
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, bar);
    const int span = groove.width() - handle.width();
    const int x = groove.x() + handle.width() / 2 +
                  QStyle::sliderPositionFromValue(
                      bar->minimum(), bar->maximum(),
                      bar->minimum() + (bar->maximum() - bar->minimum()) * percent / 100, span);
    dragThumbFromTo(bar, QPoint(x, handleCenter(bar).y()), before);
}

inline void clickButton(CButtonST* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

}  // namespace
