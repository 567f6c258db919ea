/*
 * Takes the current second from a replaceable source; the formatters convert only the seconds they
 * are given.
 */
#include "Clock.h"

#include <QDateTime>

namespace {
// Read without a lock: replace it only while no other thread calls now().
std::function<qint64()> g_source;
}

qint64 Clock::now()
{
    return g_source ? g_source() : QDateTime::currentSecsSinceEpoch();
}

QString Clock::localText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString Clock::compactText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void Clock::setNowForTest(std::function<qint64()> source)
{
    g_source = std::move(source);
}
