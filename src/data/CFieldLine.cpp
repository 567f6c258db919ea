/*
 * Cuts values out of "<key:value>" lines and turns them into numbers without failing: odd text
 * gives 0 or the digits read so far.
 */
#include "CFieldLine.h"

#include <limits>

bool CFieldLine::Find(QByteArrayView line, QByteArrayView key, QByteArray* value, qsizetype from)
{
    const qsizetype at = line.indexOf(key, from);
    if (at < 0) return false;
    if (value) {
        const qsizetype start = at + key.size();
        const qsizetype end = line.indexOf('>', start);
        *value = end < 0 ? QByteArray() : line.sliced(start, end - start).toByteArray();
    }
    return true;
}

qint64 CFieldLine::Int64(QByteArrayView value)
{
    qsizetype i = 0;
    while (i < value.size() && (value[i] == ' ' || (value[i] >= '\t' && value[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        const int digit = value[i] - '0';
        // Tested before multiplying, so n cannot overflow. The lowest qint64 also lands here, as
        // its digits exceed kMax by one, and the result is still exact.
        if (n > (kMax - digit) / 10) return negative ? std::numeric_limits<qint64>::min() : kMax;
        n = n * 10 + digit;
    }
    return negative ? -n : n;
}

// Clamps the wide result instead of truncating it: "3000000000" gives 2147483647.
int CFieldLine::Int(QByteArrayView value)
{
    constexpr qint64 kMin = std::numeric_limits<int>::min();
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    return int(qBound(kMin, Int64(value), kMax));
}
