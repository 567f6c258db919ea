#include "PendingClicks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
int g_clicks = 0;
QEventLoop* g_waiting = nullptr;
constexpr int kAnswerDeadlineMs = 5000;
}  // namespace

void PendingClicks::sent()
{
    ++g_clicks;
}

void PendingClicks::answered(int clicks)
{
    g_clicks = qMax(0, g_clicks - clicks);
    if (g_clicks == 0 && g_waiting) g_waiting->quit();
}

int PendingClicks::count()
{
    return g_clicks;
}

void PendingClicks::settle()
{
    if (g_clicks == 0 || g_waiting || !QCoreApplication::instance()) return;
    QEventLoop loop;
    g_waiting = &loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(kAnswerDeadlineMs);
    loop.exec();
    g_waiting = nullptr;
}
