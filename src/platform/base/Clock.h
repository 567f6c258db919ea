#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Wall-clock time as the records keep it: 64-bit seconds since 1970, shown in
// local time. Tests may replace the source of "now".
class Clock {
public:
    static qint64 now();
    // "%04d-%02d-%02d %02d:%02d:%02d" in local time.
    static QString localText(qint64 seconds);
    // "%04d%02d%02d-%02d%02d%02d" in local time, the form of session ids.
    static QString compactText(qint64 seconds);

    static void setNowForTest(std::function<qint64()> source);  // empty = real clock
};
