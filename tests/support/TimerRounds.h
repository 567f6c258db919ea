#include "TestGuard.h"
#pragma once

#include <QObject>
#include <QTimer>
#include <QtTest>

// Lets the event loop run through `rounds` rounds of 1 ms timers, one after
// another: a timer of 1 ms started before a round, or during it, has had its
// turn by the end of that round. A pause counted in what the program did, not
// in time; false when a round never came.
inline bool RunTimerRounds(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QObject round;
        bool fired = false;
        QTimer::singleShot(1, &round, [&fired] { fired = true; });
        if (!TestGuard::Until([&] { return fired; })) return false;
    }
    return true;
}
