#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <memory>

#include "platform/base/IdleClock.h"

class MediaBuild;
class MediaSource;
class QFile;
class QTimer;
class VideoPane;
class QWidget;

// One media file played with picture and sound: what the video player builds
// for each section and releases at the next. Times are in 100-nanosecond
// units, volumes in hundredths of a decibel (0 full, -10000 silent).
//
// Loading takes a while: RenderFile returns at once, and the graph reports
// through its owner's window message (SetNotifyWindow) when the media has
// loaded (Loaded), has played to its end (Complete) or cannot be played
// (ErrorAbort); the owner takes the events with GetEvent. A message that
// arrives after the graph was released finds no event.
//
// The medium is played by a MediaBuild, in a thread of its own: the calls
// here never wait for the media, and the position, the duration and whether
// the medium can seek are what the build last said. Some media learn their
// length only while they play (an MP3 with no header of its length): a
// duration that changes once the medium has loaded is told (LengthChanged).
//
// A medium the media find nothing to play in as they load it (no stream
// they know, neither picture nor sound) is unplayable at once. One that fails
// while it plays, that has not loaded within a time no loaded machine needs,
// or that, loaded and running, does not move in such a time, is built once
// more, on a new player, before it counts as unplayable (told as Rebuilt,
// with the failure in ErrorText): one that had loaded goes on from the last
// position it had reached, in the state the graph is in, and does not report
// Loaded again. Those times are counted only while the build could have
// worked and did not (IdleClock, on the build's thread and the threads that
// read its file): a busy machine or a slow disk makes a medium late, not
// unplayable. Nothing of a failed or released build is reset or reused; what
// one said on its way is known by its number.
//
// States are those of a filter graph: Stopped keeps the picture and the
// position where they are (Run goes on from there), unlike QMediaPlayer's
// stop, which rewinds.
//
// The orders and what each does. The graph (this thread) holds the state
// ordered (m_state) and which build plays: the first while it loads
// (Loading: the state ordered is carried out once it has loaded; the first
// graph of a run makes it once the media have started, MediaStart, and is
// Loading meanwhile, with no build and no watch), one that
// has loaded (Built), a second one that loads after a failure (Rebuilding:
// orders are kept, and carried out once it has loaded from the position last
// reached) or none (Failed: orders do nothing). A
// build (its own thread, MediaBuild) is Resting (loaded or loading, not
// playing), Playing, Held (paused while it played, not played or sought
// since: m_bHeld) or Ended (it played to its end and said so).
//
// order        graph                          build
// ------------ ------------------------------ ---------------------------------------------------
// Run          Running; a start watch until   Not moved, its sound output given sound: let go
//              the build moves (Built). A     (see the left).
//              build that has not moved,      Resting: plays from where it rests.
//              its sound output made and
//              given sound: built anew
//              (Rebuilding) from where it
//              is.
//                                             Held: plays on from where it stands, no seek; if
//                                             it ran to its end while the pause was carried out,
//                                             RanOut: the graph builds anew from where it was
//                                             last told to be (Rebuilding).
//                                             Ended: plays from its start.
// Pause        Paused; the start and stall    Playing: Held; tells where it stands once the
//              watches end. A medium with no  pause is carried out (the sound ran on meanwhile).
//              sound whose first position told
//              after is 1 s or more past where
//              it was paused (it ran on
//              unseen) goes back there.
//                                             Others: stay.
// Stop         Stopped; the start watch ends. As Pause, but Ended stays at its end (the
//                                             player's pause would rewind it).
// SetPositions The position; what the build   Goes there. Playing: plays on. Held, Ended:
//              says is not heard until it is  Resting there (a seek to the end ends it once it
//              done. Rebuilding: kept for the plays).
//              new build.
// its end      Complete, unless a seek is not Playing: Ended, told.
//              done yet, or Rebuilding.       Held: not told (it ran out: see Run).
// held program Running: built anew from the      Playing, Ended: Held told first (its media may
//              position reached (Rebuilding), race on to their end once the program runs).
//              and on; from where its sound
//              was, when it was told to be
//              half a second or more behind.
// sound stops  Running, moved, sound fed before: -
// (a stall)    nothing fed to its sound output
//              while its picture runs 2 s on,
//              or for 2 s in which sound waits
//              in front of the output and the
//              threads that feed it are idle
//              (its sound server stopped,
//              whatever the picture's threads
//              do), or for 5 idle s: built
//              anew from where it was last fed
//              (twice at one place: no longer
//              watched). An output given sound
//              well ahead of where the lesson
//              is has not stalled.
// sound skips  Running: its sound fed 1 s      -
// ahead        ahead of where it is told to
//              be, 3 looks in a row (dropped
//              as late, never heard): built
//              anew from where its sound was
//              last in place.
// failure or   The first: built anew from the The build is let go: nothing more of it is heard.
// watch        last position, state kept.
//              The second: ErrorAbort.
//
// No order resumes sound with a seek: a seek starts the sound output anew,
// which with Debian 12's PulseAudio client reads the server's clock wrongly
// once; the sound output is set to take no such reading for a drift (see
// MediaSource), so a seek that is needed (a drag, a new build going on
// where the last one was) keeps the sound too.
//
// When the build's thread had not run for long while it played (the whole
// program was held), the medium goes on from the position it had reached, on
// a new build: what it skipped meanwhile was neither seen nor heard. Sound
// heard behind the picture (placed late by its output) goes on from where it
// was heard.
class MediaGraph : public QObject {
    Q_OBJECT
public:
    enum State { Stopped = 0, Paused = 1, Running = 2 };
    enum Event {
        Complete = 1,
        ErrorAbort = 3,
        Loaded = 0x8001,
        LengthChanged = 0x8002,
        Rebuilt = 0x8003,
    };
    static constexpr qint64 kUnitsPerMs = 10000;
    // The volume a graph starts with (full).
    static constexpr int kStartVolume = 0;

    explicit MediaGraph(QObject* parent = nullptr);
    ~MediaGraph() override;

    // Starts loading the regular file opened for reading, which the graph
    // keeps open while it lives; false when none is open. The medium is read
    // through that descriptor: what was found is what plays, whatever is put
    // at its name since.
    bool RenderFile(std::unique_ptr<QFile> file);

    // The video window goes into owner, placed by SetWindowPosition.
    void SetOwner(QWidget* owner);
    void SetVisible(bool bVisible);
    void SetWindowPosition(int x, int y, int width, int height);
    // Events are posted to target as the message nMsg (no target: none).
    void SetNotifyWindow(QObject* target, int nMsg);
    // The next event; false when none is left.
    bool GetEvent(int* pCode);

    bool Run();
    bool Pause();
    bool Stop();
    State GetState() const { return m_state; }

    bool GetDuration(qint64* pDuration) const;
    bool GetCurrentPosition(qint64* pPosition) const;
    // Moves to an absolute position; the stop position stays.
    bool SetPositions(qint64 position);

    bool PutVolume(int nHundredthsDb);
    bool GetVolume(int* pHundredthsDb) const;

    VideoPane* VideoWindow() const;
    // The present build's own threads (its thread, those that read its file
    // and those that stream its data), on which its watches count idle time;
    // none before its thread has run.
    QList<qint64> Threads() const;
    // Why the medium failed (at ErrorAbort, or the failure that Rebuilt
    // followed).
    QString ErrorText() const { return m_strError; }

private:
    // A new build of the medium; a second one waits until it has loaded and
    // been put where the first one was.
    void Build();
    void OnStatus(int status);
    void OnDuration(qint64 ms);
    // bMediums: what the media said of the file itself, before it loaded.
    void OnError(const QString& text, bool bMediums = false);
    // The build's thread had not run for long while it played.
    void OnHeld();
    // A new build that goes on from where the present one was told to be;
    // the trace tells why.
    void BuildAgain(const QString& text);
    // A seek of the present build; what it says is not heard until done.
    void SeekTo(qint64 ms);
    // A watch on the present build: what it waits for must come within that
    // much idle time, or the build has failed.
    enum WatchKind { NoWatch, LoadWatch, StartWatch, StallWatch };
    void Watch(WatchKind kind, qint64 llLimitMs);
    void StopWatch();
    void OnWatchLook();
    // A loaded medium that runs must move in time (the watch ends once it
    // has), and then feed its sound output (while it runs).
    void WatchStart();
    // Its sound output was fed nothing for long while it ran, or its sound
    // skipped ahead: built anew from llAtMs (text: why), once what the build
    // said before now has been heard.
    void StallAt(qint64 llAtMs, const QString& text);
    void OnStalled(qint64 llAtMs, const QString& text);
    // The build is let go (nothing more of it is heard).
    void LetGo();
    // The build playing now, once it has loaded (none while the first one or
    // a second one loads).
    MediaBuild* PlayingBuild() const;
    // Whether the present build's sound output has been given sound (the
    // medium has sound, and it got as far as the output).
    bool SoundGiven() const;
    // Whether the build of that number is the present one, and plays.
    bool IsPresent(quint64 nBuild) const { return m_pBuild && nBuild == m_nBuild; }
    bool IsPlaying(quint64 nBuild) const { return IsPresent(nBuild) && !m_bRebuilding; }
    void Notify(int nEvent);

    MediaBuild* m_pBuild = nullptr;
    // The number of the present build: a queued report of a build let go
    // (which may be gone, and its address taken by a new one) names another.
    quint64 m_nBuild = 0;
    quint64 m_nRender = 0;            // files rendered: the first build waits for the media's start
    QTimer* m_pWatchTimer = nullptr;  // looks while a watch runs
    IdleClock m_idle;                 // since the watch started
    WatchKind m_watch = NoWatch;
    quint64 m_nWatch = 0;  // the number of the last watch started
    qint64 m_llWatchLimitMs = 0;
    quint64 m_nSoundFed = 0;         // what the stall watch last saw fed
    qint64 m_llFedAtMs = 0;          // the position then
    QElapsedTimer m_sinceLook;       // since the watch's last look
    qint64 m_llInPlaceAtMs = 0;      // the position when its sound was last in place
    int m_nAhead = 0;                // looks since, its sound fed far ahead
    quint64 m_nPositionsTold = 0;    // positions the present build has told
    quint64 m_nPositionsSeen = 0;    // of them, by the watch's last look
    qint64 m_llStalledAtMs = -1;     // where the last stall was, -1 none
    qint64 m_llPausedAtMs = -1;      // where it was paused while it ran, until a position is told
    bool m_bStallWatchDone = false;  // stalled twice at one place: not watched
    QPointer<VideoPane> m_pVideo;
    QPointer<QObject> m_pNotifyTarget;
    int m_nNotifyMsg = 0;
    QQueue<int> m_events;
    State m_state = Stopped;
    bool m_bLoaded = false;  // Loaded told
    bool m_bVisible = false;
    bool m_bRebuilt = false;     // built once more after a failure
    bool m_bRebuilding = false;  // that build has not loaded yet
    bool m_bFailed = false;      // ErrorAbort told
    bool m_bSeekable = false;
    bool m_bMoved = false;  // the build has told a position past the start
    qint64 m_llDurationMs = 0;
    // While a second build loads, where it goes on from (what it says of its
    // position is not heard until then).
    qint64 m_llPositionMs = 0;
    qint64 m_llSoundToldMs = -1;             // where its sound was when it was last told, -1 none
    int m_nSeeksPending = 0;                 // ordered of the present build, not yet done
    float m_fVolume = 1.0f;                  // linear
    std::unique_ptr<QFile> m_pFile;          // the medium's file, open
    std::shared_ptr<MediaSource> m_pSource;  // the present build's reading of it
    QString m_strError;
};
