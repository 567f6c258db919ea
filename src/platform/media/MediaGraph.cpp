#include "MediaGraph.h"

#include <QtMultimedia/qaudio.h>
#include <QFile>
#include <QMediaPlayer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/media/MediaBuild.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MediaStart.h"
#include "platform/media/VideoPane.h"
#include "platform/ui/Window.h"

namespace {

// The watches count only time in which the build could have worked and did
// not (IdleClock, on its threads): a busy machine or a slow disk never runs
// them out.
//
// A medium that loads keeps its build at work: it leaves hardly any such
// time. A file's first build that has not loaded after this much of it is
// taken to be stuck in its own thread (the media's threads now and then wait
// on each other for ever as they give up a cut file, and say nothing), and a
// second build is made. That one is given far longer.
constexpr qint64 kFirstLoadTimeoutMs = 4000;
constexpr qint64 kLoadTimeoutMs = 20000;
// A loaded medium tells its position within a tenth of a second of running;
// one that has not moved after this much of that time has nothing to play or
// its thread is stuck.
constexpr qint64 kStartTimeoutMs = 10000;
// A medium that plays sound feeds its sound output many times a second; one
// that, running, has fed it nothing in this much of that time (its output
// waiting for a moment hours away, as after a wrong reading of the sound
// server's clock) has stopped playing.
constexpr qint64 kStallTimeoutMs = 5000;
// Sound that waits in front of a sound output that takes none of it while
// the threads that feed it are idle this long: the output waits for its
// sound server, which answers a playing stream many times a second.
constexpr qint64 kServerStallMs = 2000;
// A lesson whose picture and clock run on this far past where its sound
// output was last fed, while the interface looked on, has lost its sound (its
// sound server stopped a while): once the server answers again, its output
// would play from where the picture is.
constexpr qint64 kRanOnMs = 2000;
// The sound fed to a playing lesson's output is at most a fifth of a second
// ahead of its picture (what its sound server holds). Sound fed this far
// ahead at this many looks in a row, each after a new position, was placed
// on a wrong reading of the server's clock (Debian 12's PulseAudio client
// gives one now and then as a stream starts again): the sound output dropped
// what lay between as late, and the seconds it dropped were never heard.
constexpr qint64 kAheadMs = 1000;
// Sound an output was given this far ahead of where the lesson is, more than
// its server holds, was written ahead at once: the output takes nothing more
// until it has played it.
constexpr qint64 kLeadMs = 500;
// A lesson with no sound found this far past where it was paused once the
// pause is carried out ran on unseen meanwhile.
constexpr qint64 kRanOnUnseenMs = 1000;
// A lesson whose sound, when last told, was this far behind its picture
// (its output placed it late, on a wrong reading of its server's clock as it
// started) was heard that far behind.
constexpr qint64 kHeardLateMs = 500;
constexpr int kAheadLooks = 3;
// Looks further apart than this: the program (or its interface thread) was
// held meanwhile, and what moved then is not the sound's stall.
constexpr qint64 kLookGapMs = 1000;
// How often a watch looks at the program's threads.
constexpr int kLookMs = 100;

}  // namespace

MediaGraph::MediaGraph(QObject* parent) : QObject(parent)
{
    m_pVideo = new VideoPane;
    m_pVideo->hide();
    m_pWatchTimer = new QTimer(this);
    m_pWatchTimer->setInterval(kLookMs);
    connect(m_pWatchTimer, &QTimer::timeout, this, &MediaGraph::OnWatchLook);
}

MediaGraph::~MediaGraph()
{
    m_pNotifyTarget = nullptr;
    LetGo();
    delete m_pVideo;
}

void MediaGraph::LetGo()
{
    StopWatch();
    m_pSource.reset();
    if (!m_pBuild) return;
    if (m_pVideo) m_pVideo->Follow(nullptr);
    m_pBuild->Retire();
    m_pBuild = nullptr;
}

void MediaGraph::Build()
{
    auto* build = new MediaBuild(m_fVolume);
    const quint64 number = ++m_nBuild;
    // What a build let go said on its way is not heard.
    connect(build, &MediaBuild::StatusChanged, this, [this, number](int status) {
        if (IsPresent(number)) OnStatus(status);
    });
    connect(build, &MediaBuild::Failed, this, [this, number](const QString& text) {
        if (IsPresent(number)) OnError(text, !m_bLoaded);
    });
    connect(build, &MediaBuild::DurationChanged, this, [this, number](qint64 ms) {
        if (IsPresent(number)) OnDuration(ms);
    });
    connect(build, &MediaBuild::Sought, this, [this, number] {
        if (IsPresent(number) && m_nSeeksPending > 0) --m_nSeeksPending;
    });
    connect(build, &MediaBuild::Held, this, [this, number] {
        if (IsPlaying(number)) OnHeld();
    });
    connect(build, &MediaBuild::RanOut, this, [this, number] {
        if (IsPlaying(number)) BuildAgain(QStringLiteral("it ran on while paused"));
    });
    connect(build, &MediaBuild::PositionChanged, this, [this, number](qint64 ms, qint64 soundMs) {
        // What it said before a seek was carried out is of where it was.
        if (!IsPlaying(number) || m_nSeeksPending > 0) return;
        // A lesson with no sound that ran on while its pause was carried out
        // (its player's thread busy, as on a loaded machine, the pictures
        // handed to that thread waiting for it) ran on unseen and unheard:
        // it goes back to where it was when it was paused. The first position
        // told after the pause says where the pause was carried out.
        const qint64 pausedAt = std::exchange(m_llPausedAtMs, -1);
        if (pausedAt >= 0 && ms - pausedAt > kRanOnUnseenMs && m_bSeekable && m_pSource &&
            !SoundGiven()) {
            SeekTo(pausedAt);
            m_llPositionMs = pausedAt;
            return;
        }
        m_llPositionMs = ms;
        m_llSoundToldMs = soundMs;
        ++m_nPositionsTold;
        if (ms > 0 && !m_bMoved) {
            m_bMoved = true;
            if (m_watch == StartWatch) StopWatch();
            WatchStart();
        }
    });
    connect(build, &MediaBuild::SeekableChanged, this, [this, number](bool seekable) {
        if (IsPresent(number)) m_bSeekable = seekable;
    });
    m_pBuild = build;
    m_bMoved = false;
    m_llSoundToldMs = -1;
    m_nSeeksPending = 0;
    m_pSource = std::make_shared<MediaSource>(m_pFile->handle());
    build->Load(m_pSource);
    Watch(LoadWatch, m_bRebuilt ? kLoadTimeoutMs : kFirstLoadTimeoutMs);
    // A build is given no order until it has loaded: a play, a pause or a
    // seek now would reach it while it links its streams (a play carried out
    // before a pause ordered as it loads moves it on). A second build's
    // pictures are followed from then on too.
    if (!m_bRebuilding && m_pVideo) m_pVideo->Follow(build->Sink());
}

void MediaGraph::OnStatus(int status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        if (m_watch == LoadWatch) StopWatch();
        if (m_bRebuilding) {
            // The second build goes on where the first one was.
            m_bRebuilding = false;
            if (m_llPositionMs > 0) SeekTo(m_llPositionMs);
            // Its pictures from there on; the last one stays until then.
            if (m_pVideo) m_pVideo->Follow(m_pBuild->Sink());
            if (m_state == Running) m_pBuild->Play();
        }
        if (!m_bLoaded) {
            m_bLoaded = true;
            // The state ordered while it loaded.
            if (m_state == Running) m_pBuild->Play();
            Notify(Loaded);
        }
        WatchStart();
        break;
    case QMediaPlayer::EndOfMedia:
        // An end said before a seek was carried out is not where it is now.
        if (m_bRebuilding || m_nSeeksPending > 0) break;
        StopWatch();
        Notify(Complete);
        break;
    default:
        break;
    }
}

void MediaGraph::OnDuration(qint64 ms)
{
    // Nothing is told of a medium that says it has no length (yet), nor of
    // one that has failed.
    if (ms <= 0 || ms == m_llDurationMs || m_bFailed) return;
    m_llDurationMs = ms;
    if (m_bLoaded) Notify(LengthChanged);
}

void MediaGraph::OnError(const QString& text, bool bMediums)
{
    if (m_bFailed) return;
    if (!m_bLoaded) m_llPositionMs = 0;
    // The picture's thread may have been held up on a loaded machine, or the
    // build's own thread be stuck: such a failure is taken for the medium's
    // only when a second build fails too. What the media say of the file
    // before it has loaded (no stream in it, nothing to play) is the file's.
    if (!m_bRebuilt && !bMediums) {
        m_bRebuilt = true;
        BuildAgain(text);
        return;
    }
    LetGo();
    m_bRebuilding = false;
    m_bFailed = true;
    m_strError = text;
    Notify(ErrorAbort);
}

void MediaGraph::BuildAgain(const QString& text)
{
    LetGo();
    m_llPausedAtMs = -1;
    m_bRebuilding = true;
    m_strError = text;
    Notify(Rebuilt);
    Build();
}

void MediaGraph::OnHeld()
{
    // What the medium skipped while nothing of the program ran is played
    // again from where it had got to: what the learner did not see is not
    // passed over. Once the program runs again its media race through what
    // they skipped, often to their end, whose report may still be on its way
    // when a seek back is carried out, and then ends the lesson as soon as it
    // plays on: a new build goes on from there instead.
    if (m_state != Running || !m_bMoved || !m_bSeekable) return;
    // A lesson heard late goes on from what was heard, not from its picture.
    if (m_llSoundToldMs >= 0 && m_llPositionMs - m_llSoundToldMs > kHeardLateMs)
        m_llPositionMs = m_llSoundToldMs;
    BuildAgain(QStringLiteral("the program was held"));
}

void MediaGraph::SeekTo(qint64 ms)
{
    ++m_nSeeksPending;
    m_pBuild->Seek(ms);
}

void MediaGraph::Watch(WatchKind kind, qint64 llLimitMs)
{
    m_watch = kind;
    ++m_nWatch;
    m_llWatchLimitMs = llLimitMs;
    m_idle.Restart();
    m_pWatchTimer->start();
}

void MediaGraph::StopWatch()
{
    m_watch = NoWatch;
    m_pWatchTimer->stop();
}

void MediaGraph::OnWatchLook()
{
    // A build whose thread has not run yet has not got going: it is not
    // stuck.
    const QList<qint64> threads = Threads();
    bool bBusy = threads.isEmpty() || IdleClock::Busy(threads);
    qint64 limit = m_llWatchLimitMs;
    const bool bLookedOn = m_sinceLook.isValid() && m_sinceLook.elapsed() <= kLookGapMs;
    m_sinceLook.start();
    if (m_watch == StallWatch && m_pSource) {
        // Sound fed, or its end told: it plays on; its time counts from here.
        const quint64 fed = m_pSource->SoundFed();
        if (fed != m_nSoundFed || fed == 0 || m_pSource->SoundEnded() || !bLookedOn) {
            const bool bFresh = fed != m_nSoundFed && bLookedOn;
            m_nSoundFed = fed;
            m_llFedAtMs = m_llPositionMs;
            m_idle.Restart();
            // Where that sound is, against where the lesson was last said to
            // be (since the look before).
            const qint64 soundAt = m_pSource->SoundFedAtMs();
            const bool bTold = m_nPositionsTold != m_nPositionsSeen;
            m_nPositionsSeen = m_nPositionsTold;
            if (!bFresh || soundAt < 0 || m_nSeeksPending > 0 ||
                soundAt - m_llPositionMs <= kAheadMs) {
                m_nAhead = 0;
                m_llInPlaceAtMs = m_llPositionMs;
            } else if (bTold && ++m_nAhead >= kAheadLooks) {
                // Played again from where its sound was last in place.
                StallAt(m_llInPlaceAtMs, QStringLiteral("its sound skipped ahead"));
            }
            return;
        }
        // An output given sound well ahead of where the lesson is (written
        // ahead at once, as after its sound was put back in place) takes
        // nothing more until it has played it: it is not stalled.
        const qint64 soundAt = m_pSource->SoundFedAtMs();
        if (soundAt - m_llPositionMs > kLeadMs) {
            m_idle.Restart();
            return;
        }
        if (m_llPositionMs - std::max(m_llFedAtMs, soundAt) >= kRanOnMs) {
            StallAt(m_llFedAtMs, QStringLiteral("it stopped playing"));
            return;
        }
        // Sound waits in front of its output, which takes none: the output
        // waits for its sound server. Whether the picture's threads work
        // meanwhile (a picture that runs on, costly to decode) says nothing
        // of that: the threads that feed the output are those that count.
        if (m_pSource->SoundWaiting()) {
            const QList<qint64> feeders = m_pSource->SoundFeeders();
            bBusy = feeders.isEmpty() || IdleClock::Busy(feeders);
            limit = std::min(limit, kServerStallMs);
        }
    }
    m_idle.Look(bBusy);
    if (m_watch == NoWatch || m_idle.ElapsedMs() < limit) return;
    m_pWatchTimer->stop();
    // What the build said before now is heard first (it may have loaded or
    // moved just now, its report waiting behind this look).
    QMetaObject::invokeMethod(
        this,
        [this, kind = m_watch, watch = m_nWatch] {
            if (m_watch != kind || m_nWatch != watch) return;
            if (kind == StallWatch) {
                OnStalled(m_llFedAtMs, QStringLiteral("it stopped playing"));
                return;
            }
            OnError(kind == LoadWatch ? QStringLiteral("the medium did not load in time")
                                      : QStringLiteral("it does not play"));
        },
        Qt::QueuedConnection);
}

void MediaGraph::WatchStart()
{
    if (!m_bLoaded || m_bRebuilding || m_bFailed || m_state != Running || m_watch != NoWatch)
        return;
    if (!m_bMoved) {
        Watch(StartWatch, kStartTimeoutMs);
    } else if (!m_bStallWatchDone) {
        m_nSoundFed = 0;
        m_llFedAtMs = m_llPositionMs;
        m_llInPlaceAtMs = m_llPositionMs;
        m_nAhead = 0;
        Watch(StallWatch, kStallTimeoutMs);
    }
}

void MediaGraph::StallAt(qint64 llAtMs, const QString& text)
{
    // What the build said before now is heard first.
    m_pWatchTimer->stop();
    QMetaObject::invokeMethod(
        this,
        [this, llAtMs, text, watch = m_nWatch] {
            if (m_watch == StallWatch && m_nWatch == watch) OnStalled(llAtMs, text);
        },
        Qt::QueuedConnection);
}

void MediaGraph::OnStalled(qint64 llAtMs, const QString& text)
{
    // Built anew from where its sound was last heard in its place: not the
    // medium's failure (its output's). Stopped twice at the same place, the
    // medium itself stands there (its sound may just end before its
    // picture): it is left to play on unwatched.
    if (m_llStalledAtMs >= 0 && qAbs(llAtMs - m_llStalledAtMs) < 1000) {
        m_bStallWatchDone = true;
        return;
    }
    m_llStalledAtMs = llAtMs;
    m_llPositionMs = llAtMs;
    BuildAgain(text);
}

QList<qint64> MediaGraph::Threads() const
{
    const qint64 thread = m_pBuild ? m_pBuild->ThreadId() : 0;
    if (thread == 0) return {};
    QList<qint64> threads = m_pSource ? m_pSource->Threads() : QList<qint64>();
    threads.append(thread);
    return threads;
}

bool MediaGraph::SoundGiven() const
{
    return m_pSource && m_pSource->SoundFed() > 0;
}

MediaBuild* MediaGraph::PlayingBuild() const
{
    return m_bRebuilding || !m_bLoaded ? nullptr : m_pBuild;
}

bool MediaGraph::RenderFile(std::unique_ptr<QFile> file)
{
    if (!file || !file->isOpen()) return false;
    LetGo();
    m_bLoaded = false;
    m_bRebuilt = false;
    m_bRebuilding = false;
    m_bFailed = false;
    m_bSeekable = false;
    m_llDurationMs = 0;
    m_llPositionMs = 0;
    m_llStalledAtMs = -1;
    m_llPausedAtMs = -1;
    m_bStallWatchDone = false;
    m_strError.clear();
    // Each build reads a copy of its descriptor, never the name.
    m_pFile = std::move(file);
    // The first medium of a run loads once the media have started, in a
    // thread of their own.
    const quint64 render = ++m_nRender;
    MediaStart::WhenDone(this, [this, render] {
        if (render == m_nRender) Build();
    });
    return true;
}

void MediaGraph::SetOwner(QWidget* owner)
{
    if (!m_pVideo) return;
    m_pVideo->setParent(owner);
    if (owner) m_pVideo->setVisible(m_bVisible);
}

void MediaGraph::SetVisible(bool bVisible)
{
    m_bVisible = bVisible;
    if (m_pVideo) m_pVideo->setVisible(bVisible);
}

void MediaGraph::SetWindowPosition(int x, int y, int width, int height)
{
    if (m_pVideo) m_pVideo->setGeometry(x, y, width, height);
}

VideoPane* MediaGraph::VideoWindow() const
{
    return m_pVideo;
}

void MediaGraph::SetNotifyWindow(QObject* target, int nMsg)
{
    m_pNotifyTarget = target;
    m_nNotifyMsg = nMsg;
}

void MediaGraph::Notify(int nEvent)
{
    m_events.enqueue(nEvent);
    if (m_pNotifyTarget) Window::PostMessage(m_pNotifyTarget, m_nNotifyMsg);
}

bool MediaGraph::GetEvent(int* pCode)
{
    if (m_events.isEmpty()) return false;
    const int code = m_events.dequeue();
    if (pCode) *pCode = code;
    return true;
}

bool MediaGraph::Run()
{
    const bool bWasRunning = m_state == Running;
    m_state = Running;
    MediaBuild* build = PlayingBuild();
    // A sound output that stood since it was made, having played nothing
    // (the lesson paused as it loaded), takes the time its stream stood for
    // time played as it starts (Debian 12's PulseAudio client) and writes
    // its sound that far ahead of what its server plays: silent, the
    // picture running on. A new one plays at once.
    if (build && !bWasRunning && !m_bMoved && SoundGiven()) {
        BuildAgain(QStringLiteral("its sound stood before it had played"));
        return true;
    }
    if (build) build->Play();
    WatchStart();
    return true;
}

bool MediaGraph::Pause()
{
    if (m_state == Running) m_llPausedAtMs = m_llPositionMs;
    m_state = Paused;
    if (m_watch == StartWatch || m_watch == StallWatch) StopWatch();
    if (MediaBuild* build = PlayingBuild()) build->Pause();
    return true;
}

bool MediaGraph::Stop()
{
    // Holding the picture where it is: a stopped graph does not rewind.
    if (MediaBuild* build = PlayingBuild()) build->Hold();
    if (m_state == Running) m_llPausedAtMs = m_llPositionMs;
    m_state = Stopped;
    if (m_watch == StartWatch || m_watch == StallWatch) StopWatch();
    return true;
}

bool MediaGraph::GetDuration(qint64* pDuration) const
{
    if (!m_bLoaded) return false;
    if (pDuration) *pDuration = m_llDurationMs * kUnitsPerMs;
    return true;
}

bool MediaGraph::GetCurrentPosition(qint64* pPosition) const
{
    if (!m_bLoaded) return false;
    if (pPosition) *pPosition = m_llPositionMs * kUnitsPerMs;
    return true;
}

bool MediaGraph::SetPositions(qint64 position)
{
    if (!m_bLoaded || m_bFailed) return false;
    const qint64 ms = position / kUnitsPerMs;
    // A second build still loading goes on from there.
    if (m_bRebuilding) {
        m_llPositionMs = ms;
        return true;
    }
    if (!m_pBuild || !m_bSeekable) return false;
    SeekTo(ms);
    m_llPositionMs = ms;
    m_llPausedAtMs = -1;
    // Its sound is fed from there on.
    m_llFedAtMs = ms;
    m_llInPlaceAtMs = ms;
    m_nAhead = 0;
    return true;
}

bool MediaGraph::PutVolume(int nHundredthsDb)
{
    if (nHundredthsDb > 0 || nHundredthsDb < -10000) return false;
    // -10000 is silence, not just very quiet.
    m_fVolume = nHundredthsDb == -10000
                    ? 0.0f
                    : QAudio::convertVolume(nHundredthsDb / 100.0f, QAudio::DecibelVolumeScale,
                                            QAudio::LinearVolumeScale);
    if (m_pBuild) m_pBuild->SetVolume(m_fVolume);
    return true;
}

bool MediaGraph::GetVolume(int* pHundredthsDb) const
{
    int value = -10000;
    if (m_fVolume > 0.0f) {
        const float db =
            QAudio::convertVolume(m_fVolume, QAudio::LinearVolumeScale, QAudio::DecibelVolumeScale);
        value = qBound(-10000, int(std::lround(db * 100.0f)), 0);
    }
    if (pHundredthsDb) *pHundredthsDb = value;
    return true;
}
