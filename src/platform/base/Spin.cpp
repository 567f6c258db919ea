#include "Spin.h"

#include <QEventLoop>
#include <QTimer>

bool Spin::until(const std::function<bool()>& done, int timeoutMs)
{
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(2);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Begun inside the delivery of a posted event, the loop would take none
    // of those posted before it began (the web engine's scheduled work among
    // them) until another one is posted: told now that there are some.
    loop.wakeUp();
    loop.exec();
    return done();
}
