/*
 * Lists the process's threads from the task folder of /proc and leaves out the caller's own.
 */
#include "ProcessThreads.h"

#include <QDir>

#include "platform/base/IdleClock.h"

QList<qint64> ProcessThreads::Others()
{
    const qint64 self = IdleClock::ThisThread();
    QList<qint64> threads;
    for (const QString& name : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs)) {
        // QDir::Dirs also yields "." and "..", which fail this parse.
        bool number = false;
        const qint64 tid = name.toLongLong(&number);
        if (number && tid != self) threads << tid;
    }
    return threads;
}

bool ProcessThreads::OthersBusy()
{
    return IdleClock::Busy(Others());
}
