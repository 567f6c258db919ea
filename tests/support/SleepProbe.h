#pragma once

#include <QtGlobal>

// The time the thread that made the probe asked the C library to sleep
// (usleep and sleep, by which SQLite waits for a lock, its busy handler and
// its readers of the log alike) while the probe lives: whether that thread
// waited on another program, seen the same on an idle and a loaded machine,
// as the time asked for rather than the time it took. One probe at a time.
class SleepProbe {
public:
    SleepProbe();
    ~SleepProbe();
    SleepProbe(const SleepProbe&) = delete;
    SleepProbe& operator=(const SleepProbe&) = delete;

    qint64 microseconds() const;
    int calls() const;
};
