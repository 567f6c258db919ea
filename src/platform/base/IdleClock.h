#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QtGlobal>

// A clock that runs only while some work could have gone on and did not: no
// thread doing it was runnable (running, or waiting for a processor) or
// waiting for the disk. Work given a time to finish in is given it on this
// clock, so that a busy machine or a slow disk, which only hold the work back,
// never make the program give up on it; work that stands still of its own
// accord (threads that wait for each other for ever) is given up on.
//
// The clock moves at each look: the time since the one before counts when the
// work is idle now, and never more than a step, so that time in which the
// one that looks was itself held up does not count either.
class IdleClock {
public:
    // The most one look counts.
    static constexpr qint64 kStepMs = 250;

    // Back to zero, from now.
    void Restart();
    // A look that found the work busy or not.
    void Look(bool bBusy);
    qint64 ElapsedMs() const { return m_llIdleMs; }

    // Whether one of those threads of this process (by thread id) is runnable
    // or waits for the disk; one that has gone is neither.
    static bool Busy(const QList<qint64>& threads);
    // The calling thread's id.
    static qint64 ThisThread();

private:
    QElapsedTimer m_sinceLook;
    qint64 m_llIdleMs = 0;
};
