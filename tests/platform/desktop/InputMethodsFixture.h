#pragma once

#include <QList>
#include <QString>
#include <chrono>

#include "platform/desktop/InputMethodSource.h"

// What the input methods' tests share: the time a list is given, and the
// method a list marks as in use.

using namespace Qt::StringLiterals;

// The time a list is given here: far beyond what the X server and the
// daemons take to answer on a loaded machine (milliseconds), so only a source
// that never answers runs out of it; a row with such a source waits it out.
inline constexpr std::chrono::milliseconds kListDeadline{10000};

// The key of the method marked as in use, "-" when none is, "+" when more are.
inline QString inUse(const QList<InputMethodSource::Method>& methods)
{
    QString key = u"-"_s;
    for (const auto& m : methods)
        if (m.current) key = key == u"-"_s ? m.key : u"+"_s;
    return key;
}
