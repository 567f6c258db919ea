#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "PrivateSound.h"
#include "TestGuard.h"
#include "ToneLesson.h"

// What was heard: the program's sound, recorded by the test's own server, read as tones.

namespace {

// The program's own sound server, started before the program opens sound
// (none when it could not be started: why).
inline PrivateSound* g_sound = nullptr;
inline QString g_soundError;

// Which second of a tone lesson of that length each tenth of a second
// recorded since the mark is.
inline QList<int> heardSince(qint64 mark, int seconds)
{
    return ToneLesson::Heard(g_sound->Since(mark), PrivateSound::kRate, seconds);
}

// The same of what was recorded from the mark up to the mark `to`.
inline QList<int> heardBetween(qint64 mark, qint64 to, int seconds)
{
    return ToneLesson::Heard(g_sound->Since(mark).mid(0, (to - mark) / 2), PrivateSound::kRate,
                             seconds);
}

// Of what was heard, only the seconds (no silence, nothing unclear).
inline QList<int> secondsOf(const QList<int>& heard)
{
    QList<int> seconds;
    for (const int s : heard)
        if (s >= 0) seconds << s;
    return seconds;
}

// What was heard, as a row's failure tells it: each second (or silence, -1,
// or what was unclear, -2) with how many tenths of a second it lasted.
inline QString heardText(const QList<int>& heard)
{
    QStringList shown;
    for (qsizetype at = 0, run = 1; at < heard.size(); at += run) {
        run = 1;
        while (at + run < heard.size() && heard[at + run] == heard[at]) ++run;
        shown << (run > 1 ? QStringLiteral("%1x%2").arg(heard[at]).arg(run)
                          : QString::number(heard[at]));
    }
    return shown.join(u' ');
}

// Of what was heard since a break began, what came once the sound had gone
// (after the first silence): what the server still played as it went is not
// what the lesson goes on with. A loaded machine may break the lesson again
// later (its server stopped again, as the held rows stop it, or its player
// failing and built anew): it goes on, on a new player, from a moment before
// its sound stopped (where it was when its server last answered, or when it
// last told where it was). What the new player plays twice, heard after a
// silence (the old one let go first), is set aside too: as after the row's
// own break, within the second before the last one heard.
inline QList<int> heardOnceGone(const QList<int>& heard)
{
    const qsizetype gone = heard.indexOf(ToneLesson::kSilence);
    QList<int> seconds;
    bool again = false;  // after a silence, until the last second heard is heard again
    for (const int s : gone < 0 ? heard : heard.mid(gone)) {
        if (s == ToneLesson::kSilence) again = true;
        if (s < 0) continue;
        if (again && !seconds.isEmpty() && s < seconds.last() && s >= seconds.last() - 1) continue;
        again = false;
        seconds << s;
    }
    return seconds;
}

// Where the sound heard ended, in tenths of a second of the lesson: in its
// last second as far as it was heard when the second before ran into it,
// else at that second's end; unclear tenths next to it count as of it.
// -1: none heard.
inline int heardEndTenths(const QList<int>& heard)
{
    qsizetype last = heard.size() - 1;
    while (last >= 0 && heard[last] < 0) --last;
    if (last < 0) return -1;
    const int second = heard[last];
    qsizetype end = last + 1;
    while (end < heard.size() && heard[end] == ToneLesson::kUnclear) ++end;
    qsizetype from = last;
    while (from > 0 && (heard[from - 1] == second || heard[from - 1] == ToneLesson::kUnclear))
        --from;
    const bool whole = from > 0 && heard[from - 1] == second - 1;
    return whole ? second * 10 + int(qMin<qsizetype>(end - from, 10)) : (second + 1) * 10;
}

// Where the sound heard began, in tenths of a second of the lesson: in its
// first second as far before its end as it was heard when the next second
// followed, else at that second's start; unclear tenths next to it count as
// of it. -1: none heard.
inline int heardStartTenths(const QList<int>& heard)
{
    qsizetype first = 0;
    while (first < heard.size() && heard[first] < 0) ++first;
    if (first == heard.size()) return -1;
    const int second = heard[first];
    qsizetype from = first;
    while (from > 0 && heard[from - 1] == ToneLesson::kUnclear) --from;
    qsizetype end = first + 1;
    while (end < heard.size() && (heard[end] == second || heard[end] == ToneLesson::kUnclear))
        ++end;
    const bool whole = end < heard.size() && heard[end] == second + 1;
    return whole ? second * 10 + 10 - int(qMin<qsizetype>(end - from, 10)) : second * 10;
}

// Waits until what was recorded since the mark ends in a second and a half
// of silence: the pause (or the hold) is heard, longer than the sound output
// of a busy machine runs dry now and then (under a second at a load of 100).
inline bool waitSilence(qint64 mark, int seconds)
{
    return TestGuard::Until([&] {
        const QList<int> heard = heardSince(mark, seconds);
        return heard.size() >= 15 && std::all_of(heard.end() - 15, heard.end(),
                                                 [](int s) { return s == ToneLesson::kSilence; });
    });
}

}  // namespace
