#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// A clock that runs only while the program could have worked and did not: no
// thread of it but the one that looks was runnable (running, or waiting for a
// processor) or waiting for the disk. Work given a time to finish in is given
// it on this clock, so that a busy machine or a slow disk, which only hold the
// work back, never make the program give up on it; work that stands still of
// its own accord (threads that wait for each other for ever) is given up on.
//
// The clock moves at each look: the time since the one before counts when the
// threads are idle now, and never more than a step, so that time in which the
// one that looks was itself held up does not count either.
class IdleClock {
public:
    // The most one look counts.
    static constexpr qint64 kStepMs = 250;

    // Back to zero, from now.
    void Restart();
    // Looks at the threads.
    void Look();
    qint64 ElapsedMs() const { return m_llIdleMs; }

    // Whether a thread of this process other than the calling one is
    // runnable or waits for the disk.
    static bool OthersBusy();

private:
    QElapsedTimer m_sinceLook;
    qint64 m_llIdleMs = 0;
};
