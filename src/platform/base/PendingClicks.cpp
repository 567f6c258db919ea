#include "PendingClicks.h"

#include <QCoreApplication>

#include "Spin.h"

namespace {
int g_clicks = 0;
bool g_settling = false;
// Only ends the wait for a part that never answers (a page whose process
// went away): far beyond what a busy machine takes to answer.
constexpr int kAnswerDeadlineMs = 10000;
}  // namespace

void PendingClicks::sent()
{
    ++g_clicks;
}

void PendingClicks::answered(int clicks)
{
    g_clicks = qMax(0, g_clicks - clicks);
}

int PendingClicks::count()
{
    return g_clicks;
}

void PendingClicks::settle()
{
    if (g_clicks == 0 || g_settling || !QCoreApplication::instance()) return;
    g_settling = true;
    // Begun inside a page click's handler too: the wait takes what was posted
    // before it (the page's answer among it). Clicks not answered by the
    // deadline never will be; no later box waits for them again.
    if (!Spin::until([] { return g_clicks == 0; }, kAnswerDeadlineMs)) g_clicks = 0;
    g_settling = false;
}
