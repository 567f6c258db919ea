#pragma once

#include <QRegularExpression>
#include <QString>

// What the player traces and shows, and what Qt warns of, as the rows look for it.

namespace {

// What the trace says of a medium built once more after a failure.
const QString kRebuilt = QStringLiteral("is played on a new player");
// What it says of a build that has not loaded in time.
const QString kNeverAnswered = QStringLiteral("the medium did not load in time");
// What it says of a lesson that waits for its sound server, and of one that
// goes on once it answers.
const QString kWaits = QStringLiteral("waits for its sound server");
const QString kServerBack = QStringLiteral("goes on: its sound server answers");
// What the time label says meanwhile.
const QString kSoundAway = QStringLiteral("声音暂不可用，稍候继续");

// What Qt says when the thread of the picture is the interface thread and that
// thread is held up as the picture starts.
const QRegularExpression kPictureInTheInterfaceThread(
    QStringLiteral("Failed to start video surface due to main thread blocked"));

}  // namespace
