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
// Its sound server (SoundServer) is asked first: a build that fails, or that
// a watch gives up on, while the server does not answer, or that was made on
// an earlier connection to it (the server went and came back), failed with
// its server, not with its medium. The lesson then waits for the server
// (told as SoundAway once it has not answered for a moment, SoundBack once it
// does) and goes on, on a new build, from where its sound was; nothing of
// that counts against the medium. Only where no server has answered in the
// run (none runs: lessons play without sound) is a failure judged at once.
//
// States are those of a filter graph: Stopped keeps the picture and the
// position where they are (Run goes on from there), unlike QMediaPlayer's
// stop, which rewinds.
//
// Every road, in one place. The graph (this thread) holds the state ordered
// (m_state), the place the lesson stands at (m_llPositionMs: where the build
// last said, or where it goes on from while no build plays) and which build
// plays: the first while it loads (Loading: the state ordered is carried out
// once it has loaded; the first graph of a run makes it once the media have
// started, MediaStart, and, where its sound server did not answer meanwhile,
// once that plays at its own pace; it is Loading meanwhile, with no build and
// no watch), one that has loaded (Built), a new one that loads to go on from
// the place held (Rebuilding: orders are kept, and carried out once it has
// loaded and has been sought there), none while the sound server is asked or
// waited for (Waiting; after SoundAway until it plays at its own pace) or
// none once it has answered while the lesson did not run (Standing: Run makes
// one), or none at all (Failed: orders do nothing). A build (its own thread,
// MediaBuild) is Resting (loaded or loading, not playing), Playing, Held
// (paused while it played: it says nothing more of where it stands, nor of an
// end, nor shows a picture, until it is sought) or Ended.
//
// order        graph                                 build
// ------------ ------------------------------------- ---------------------------------------
// Run          Running. From Paused or Stopped with  Loading, Rebuilding: plays once loaded
//              a build that has loaded (Built), or   (and sought); a start watch until it
//              Standing: a new build (Rebuilding),   moves.
//              which goes on from the place held:    Let go when a new build is made.
//              where it was paused, for a lesson
//              with sound where its sound was as
//              the pause was carried out (or, heard
//              half a second or more behind its
//              picture, where it was heard); from
//              its start once it has ended. Loading,
//              Rebuilding, Waiting: carried out
//              once loaded (answered).
// Pause        Paused; the start and stall watches   Playing: Held; tells where it stands
//              end. The place: where it was, or for  once the pause is carried out (its
//              a lesson with sound where its sound   sound ran on meanwhile); no picture
//              was once the pause was carried out    after (one that ran on while the
//              (heard half a second or more behind   pause waited for the sound server
//              its picture: sought there, so that    is not shown). Others: stay.
//              its picture shows it).
// Stop         Stopped; the watches end; as Pause.   As Pause, but Ended stays at its end
//                                                    (the player's pause would rewind it).
// SetPositions The place. Built: sought, and what    Goes there (Held: said again).
//              the build says is not heard until
//              the seek is done (a seek ordered
//              while it loads is carried out once
//              it has loaded). Rebuilding, Waiting,
//              Standing: kept for the next build.
// its end      Complete (ended), unless a seek is    Playing: Ended, told. Held: not told.
//              not done yet, or Rebuilding.
// held program Running, moved, can seek: a new       Playing, Ended: Held told first (its
//              build from the place reached (from    media may race on to their end once
//              where its sound was, when it was told the program runs).
//              to be half a second or more behind),
//              told as Rebuilt.
// sound stops  Running, moved, sound given: sound    -
// (a stall)    that is due (not sound held ahead of
//              where the lesson is) waits in front
//              of its output, which takes none while
//              the threads that feed it stand idle
//              2 s. Nothing waiting is no stall (a
//              hole in its sound track: its next
//              sound comes later; a gap told to the
//              output is sound given). Then as a
//              failure below, from where its sound
//              was last taken; the medium's own: a
//              new build from there (twice at one
//              place: no longer watched).
// failure or   The sound server asked. Answers on    Let go (a stalled or stuck build once
// watch        the build's connection at once: the   the server is judged): nothing more of
//              medium's; the first: a new build      it is heard.
//              from the last place, state kept
//              (Rebuilt); the second, or what the
//              media say of the file as it loads:
//              ErrorAbort. Else the server's:
//              Waiting (SoundAway after a moment;
//              the place: where it was when the
//              server last answered on the
//              build's connection, if earlier; a
//              build that failed as it played:
//              where its sound was then, less
//              what its output held unplayed),
//              then, once it answers (after
//              SoundAway: once it plays at its own
//              pace, SoundServer::WhenSteady: one
//              that stood catches up on that time,
//              taking a new stream's first seconds
//              unheard), SoundBack and a new build
//              from there (Running) or Standing;
//              not counted.
//
// The watches count idle time on these threads: the load and start watches
// (4 s for a file's first build, 20 s after a failure; 10 s) on the build's
// thread and its medium's (those that read its file and stream its data);
// the stall watch on the threads that feed its sound output.
//
// No order plays a build on after a pause: a sound output started again
// places its sound anew on a reading of its server's clock, which Debian
// 12's PulseAudio client now and then gives wrong (seconds or hours off), and
// one left standing since it was made takes the time it stood for time
// played; a new build's output plays at once. The sound output is set to
// take no reading of that clock for a drift either (see MediaSource).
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
        // Its sound server has not answered for a moment: the lesson waits
        // for it, where its sound was (ErrorText: why it was asked).
        SoundAway = 0x8004,
        // It answers again: the lesson goes on (if it runs).
        SoundBack = 0x8005,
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
    // followed), or why its sound server was asked (at SoundAway).
    QString ErrorText() const { return m_strError; }

private:
    // What ended a build: it failed (bMediums: what the media said of the
    // file as it loaded), a watch gave up on it, or its sound stopped.
    enum FaultKind { Failure, WatchRanOut, SoundStalled };
    struct Fault {
        FaultKind kind = Failure;
        QString text;
        bool bMediums = false;
        qint64 llAtMs = 0;  // where it goes on from, should it go on
    };

    // A new build of the medium; one made once the first has loaded waits
    // until it has loaded and been put at the place held.
    void Build();
    void OnStatus(int status);
    void OnDuration(qint64 ms);
    // The build failed.
    void OnError(const QString& text, bool bMediums = false);
    // The build's thread had not run for long while it played.
    void OnHeld();
    // A new build that goes on from the place held; told as Rebuilt with
    // why, unless text is empty (play after a pause).
    void BuildAgain(const QString& text);
    // Where a lesson paused or stopped goes on from.
    qint64 GoOnFrom() const;
    // How far its sound had been heard by that time (steady clock, ms) at
    // most; -1 when nothing was told by then.
    qint64 HeardBy(qint64 llAtMs) const;
    // A seek of the present build; what it says is not heard until done.
    void SeekTo(qint64 ms);
    // A watch on the present build: what it waits for must come within that
    // much idle time, or the build has failed.
    enum WatchKind { NoWatch, LoadWatch, StartWatch, StallWatch };
    void Watch(WatchKind kind, qint64 llLimitMs);
    void StopWatch();
    void OnWatchLook();
    // One look of the stall watch at the sound output.
    void LookAtSound(bool bLookedOn);
    // A loaded medium that runs must move in time (the watch ends once it
    // has), and then feed its sound output (while it runs).
    void WatchStart();
    // The build is given up on: once what it said before now has been heard,
    // its sound server is asked whose fault it is.
    void GiveUpLater(const Fault& fault);
    void GiveUp(const Fault& fault);
    void OnServerAnswered(quint64 nConnection);
    // What follows a fault: the server's (bServers; bAwayTold: its wait was
    // told) or the medium's.
    void Judge(const Fault& fault, bool bServers, bool bAwayTold = false);
    // The build is let go (nothing more of it is heard).
    void LetGo();
    // The build playing now, once it has loaded (none while the first one or
    // a new one loads, nor while none plays).
    MediaBuild* PlayingBuild() const;
    // Whether the present build's sound output has been given sound (the
    // medium has sound, and it got as far as the output).
    bool SoundGiven() const;
    // Whether the build of that number is the present one, and plays.
    bool IsPresent(quint64 nBuild) const { return m_pBuild && nBuild == m_nBuild; }
    bool IsPlaying(quint64 nBuild) const
    {
        return IsPresent(nBuild) && !m_bRebuilding && !m_bWaiting;
    }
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
    quint64 m_nSoundFed = 0;  // what the stall watch last saw fed
    qint64 m_llFedAtMs = 0;   // where its sound was then
    // Where it was told to be when (steady clock, ms), with where its sound
    // was then (-1 none), for the last seconds.
    struct Told {
        qint64 atMs = 0;
        qint64 ms = 0;
        qint64 soundMs = -1;
    };
    QList<Told> m_told;
    QElapsedTimer m_sinceLook;       // since the watch's last look
    qint64 m_llStalledAtMs = -1;     // where the last stall was, -1 none
    qint64 m_llPausedAtMs = -1;      // where it was when paused while it ran, until sought
    bool m_bStallWatchDone = false;  // stalled twice at one place: not watched
    // The connection to the sound server the present build was made on.
    quint64 m_nServerConnection = 0;
    quint64 m_nAsk = 0;         // the number of the last ask of the server
    bool m_bWaiting = false;    // the server is asked, or waited for
    bool m_bSoundAway = false;  // SoundAway told, SoundBack not yet
    bool m_bStanding = false;   // no build: the server answered while it did not run
    Fault m_fault;              // what it was asked for
    QPointer<VideoPane> m_pVideo;
    QPointer<QObject> m_pNotifyTarget;
    int m_nNotifyMsg = 0;
    QQueue<int> m_events;
    State m_state = Stopped;
    bool m_bLoaded = false;  // Loaded told
    bool m_bVisible = false;
    bool m_bRebuilt = false;     // built once more after a failure of its medium
    bool m_bRebuilding = false;  // a new build has not loaded yet
    bool m_bFailed = false;      // ErrorAbort told
    bool m_bEnded = false;       // Complete told, not sought since
    bool m_bSeekable = false;
    bool m_bMoved = false;  // the build has told a position past the start
    qint64 m_llDurationMs = 0;
    // The place: where the build last said it was (once its seeks were
    // done), or, while a new build loads or none plays, where it goes on from.
    qint64 m_llPositionMs = 0;
    qint64 m_llSoundToldMs = -1;             // where its sound was when it was last told, -1 none
    int m_nSeeksPending = 0;                 // ordered of the present build, not yet done
    float m_fVolume = 1.0f;                  // linear
    std::unique_ptr<QFile> m_pFile;          // the medium's file, open
    std::shared_ptr<MediaSource> m_pSource;  // the present build's reading of it
    QString m_strError;
};
