#pragma once

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>

// The ticks an object's timers of one period give it, counted as they come:
// what a test reads of "at its second tick" in place of how long a loaded
// machine took to get there. A timer started again keeps being counted.
// Header only.
class TimerTicks : public QObject {
public:
    TimerTicks(QObject* watched, int periodMs) : m_watched(watched), m_period(periodMs)
    {
        if (watched) watched->installEventFilter(this);
    }
    ~TimerTicks() override
    {
        if (m_watched) m_watched->removeEventFilter(this);
    }

    int ticks = 0;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Timer) return false;
        const int id = static_cast<QTimerEvent*>(e)->timerId();
        for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(watched))
            if (timer.timerId == id && timer.interval == m_period) ++ticks;
        return false;
    }

private:
    QPointer<QObject> m_watched;
    int m_period;
};
