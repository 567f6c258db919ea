#pragma once

#include <QtGlobal>

class CVideo;

// What the video player records about a lesson while it is watched: the
// listened position and status, the length read from the media, the time
// used, and one tb_op_video row per viewing stretch. A stretch runs from an
// opening or a play (its start) to the last tick, pause or stop (its end); when
// it is closed (a stop, another section, the return to the list, the program's
// exit) it is written and added to the time used, both or neither. A stretch
// that never reached an end (no tick, pause or stop), one of a medium that
// could not be played and one in which nothing played (no position of a
// second or more was reached) leave no row, no time, and the position and
// status as they were.
// Times in 100-nanosecond units, as the media reports them. Every operation
// takes a null video as nothing to do.
class CViewingRecord {
public:
    static constexpr qint64 kUnitsPerSecond = 10000000;

    // A new stretch starts now, with no end yet (replacing an open one).
    static void StartStretch(CVideo* pVideo);
    // The stretch reaches the present.
    static void ExtendStretch(CVideo* pVideo);
    // The length of the opened media, in whole seconds; bEstimated: what the
    // media estimate while they play, which may still change.
    static void SetLength(CVideo* pVideo, qint64 llDuration, bool bEstimated = false);
    // The media tell no length (yet): the one the video has is no more than
    // an estimate.
    static void LengthUnknown(CVideo* pVideo);
    // A position tick: once the stretch has played, the listened position,
    // the status (1 within three seconds of an end that is known, not
    // estimated, else -1), the changed mark and the stretch's end.
    static void Tick(CVideo* pVideo, qint64 llPosition);
    // Whether the open stretch has played.
    static bool Played(const CVideo* pVideo);
    // The end of the media: the listened position is the length, when the
    // stretch has played.
    static void ReachEnd(CVideo* pVideo);
    // The open stretch (both ends set), ended where its last tick or pause
    // left it, is written as a tb_op_video row, added to the time used and
    // cleared; one with no end yet is cleared without either.
    static void CloseStretch(CVideo* pVideo);
    // A stop: the stretch ends now and is closed.
    static void EndStretch(CVideo* pVideo);

private:
    // The stretch is cleared: no row, no time.
    static void DropStretch(CVideo* pVideo);
};
