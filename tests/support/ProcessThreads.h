#pragma once

#include <QList>
#include <QtGlobal>

// The threads of the test's own process, for an idle clock (IdleClock) that
// looks at all of them, as a test of the clock does.
namespace ProcessThreads {
// Every thread of this process but the calling one, by thread id.
QList<qint64> Others();
// Whether one of them is runnable or waits for the disk.
bool OthersBusy();
}  // namespace ProcessThreads
