#include "MediaGraph.h"

#include <QtMultimedia/qaudio.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/media/MediaBuild.h"
#include "platform/media/MediaSource.h"
#include "platform/media/MediaStart.h"
#include "platform/media/SoundServer.h"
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
// A lesson whose sound, when last told, was this far behind its picture
// (its output placed it late, on a wrong reading of its server's clock as it
// started) was heard that far behind.
constexpr qint64 kHeardLateMs = 500;
// What a lesson's sound output holds that its server has not played yet (as
// much as it asks its server to hold).
constexpr qint64 kOutputHoldsMs = 200;
// How often a watch looks at the program's threads.
constexpr int kLookMs = 100;
// How long where it was when is kept.
constexpr qint64 kToldForMs = 10000;

// A sound server that has not answered within this long is told as away: one
// that runs answers within a moment.
constexpr int kAwayMs = 500;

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
    // What a build let go said on its way is not heard, nor what one kept
    // while its sound server is asked says of its state.
    connect(build, &MediaBuild::StatusChanged, this, [this, number](int status) {
        if (IsPresent(number) && !m_bWaiting) OnStatus(status);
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
    connect(build, &MediaBuild::PositionChanged, this, [this, number](qint64 ms, qint64 soundMs) {
        // What it said before a seek was carried out is of where it was.
        if (!IsPlaying(number) || m_nSeeksPending > 0) return;
        // Paused, a lesson with no sound stays where it was: its pictures
        // are handed to its player's thread, which waits for them, and on a
        // loaded machine it ran on unseen while the pause was carried out.
        // One with sound goes on from where its sound was heard to as the
        // pause was carried out (told as it was).
        if (m_state != Running && m_llPausedAtMs >= 0 && !SoundGiven()) return;
        m_llPositionMs = ms;
        m_llSoundToldMs = soundMs;
        // Paused, it shows where it goes on from: a picture that ran on
        // ahead of its sound (its output placed it late, or its sound server
        // stood a moment) is put back where its sound was.
        if (m_state != Running && m_llPausedAtMs >= 0 && m_bSeekable && GoOnFrom() != ms) {
            m_llPausedAtMs = -1;
            m_llPositionMs = GoOnFrom();
            m_llSoundToldMs = -1;
            SeekTo(m_llPositionMs);
            return;
        }
        // Where it was when, for the last seconds.
        const qint64 now = QDeadlineTimer::current().deadline();
        m_told.append({now, ms, soundMs});
        while (m_told.first().atMs < now - kToldForMs) m_told.removeFirst();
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
    m_nServerConnection = SoundServer::Connection();
    m_bStanding = false;
    m_bMoved = false;
    m_llSoundToldMs = -1;
    m_nSeeksPending = 0;
    m_pSource = std::make_shared<MediaSource>(m_pFile->handle());
    build->Load(m_pSource);
    Watch(LoadWatch, m_bRebuilt ? kLoadTimeoutMs : kFirstLoadTimeoutMs);
    // A build is given no order until it has loaded: a play, a pause or a
    // seek now would reach it while it links its streams (a play carried out
    // before a pause ordered as it loads moves it on). A new build's
    // pictures are followed from then on too.
    if (!m_bRebuilding && m_pVideo) m_pVideo->Follow(build->Sink());
}

void MediaGraph::OnStatus(int status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia: {
        if (m_watch == LoadWatch) StopWatch();
        const bool bNew = m_bRebuilding || !m_bLoaded;
        if (m_bRebuilding) {
            // The new build goes on from the place held.
            m_bRebuilding = false;
            if (m_llPositionMs > 0) SeekTo(m_llPositionMs);
            // Its pictures from there on; the last one stays until then.
            if (m_pVideo) m_pVideo->Follow(m_pBuild->Sink());
        }
        // The state ordered while it loaded.
        if (bNew && m_state == Running) m_pBuild->Play();
        if (!m_bLoaded) {
            m_bLoaded = true;
            Notify(Loaded);
        }
        WatchStart();
        break;
    }
    case QMediaPlayer::EndOfMedia:
        // An end said before a seek was carried out is not where it is now.
        if (m_bRebuilding || m_nSeeksPending > 0) break;
        StopWatch();
        m_bEnded = true;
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
    if (m_bWaiting) {
        // A build kept while its sound server is asked failed meanwhile.
        LetGo();
        m_fault.kind = Failure;
        return;
    }
    // The picture's thread may have been held up on a loaded machine, or the
    // build's own thread be stuck: such a failure is taken for the medium's
    // only when a second build fails too. What the media say of the file
    // before it has loaded (no stream in it, nothing to play) is the file's.
    Fault fault;
    fault.kind = Failure;
    fault.text = text;
    fault.bMediums = bMediums;
    fault.llAtMs = m_bLoaded ? GoOnFrom() : 0;
    GiveUp(fault);
}

void MediaGraph::GiveUpLater(const Fault& fault)
{
    // What the build said before now is heard first (it may have loaded or
    // moved just now, its report waiting behind this look).
    m_pWatchTimer->stop();
    QMetaObject::invokeMethod(
        this,
        [this, fault, kind = m_watch, watch = m_nWatch] {
            if (m_watch == kind && m_nWatch == watch) GiveUp(fault);
        },
        Qt::QueuedConnection);
}

void MediaGraph::GiveUp(const Fault& fault)
{
    StopWatch();
    // A build that failed says nothing more; a stalled or stuck one is kept
    // until it is known whose fault it is.
    if (fault.kind == Failure) LetGo();
    m_llPositionMs = fault.llAtMs;
    if (!SoundServer::EverAnswered()) {
        Judge(fault, false);
        return;
    }
    m_bWaiting = true;
    m_fault = fault;
    const quint64 ask = ++m_nAsk;
    SoundServer::Ask(this, [this, ask](quint64 connection) {
        if (ask == m_nAsk && m_bWaiting) OnServerAnswered(connection);
    });
    QTimer::singleShot(kAwayMs, this, [this, ask] {
        if (ask != m_nAsk || !m_bWaiting || m_bSoundAway) return;
        // The build waits for it no more, and says nothing more. What was
        // heard ends where the lesson was when the server last answered (a
        // stopped one's sound output may be fed for seconds more, and its
        // clock runs on).
        LetGo();
        const qint64 answered = SoundServer::AnsweredAtMs(m_nServerConnection);
        for (auto at = m_told.crbegin(); at != m_told.crend(); ++at) {
            if (at->atMs > answered) continue;
            if (at->ms < m_llPositionMs && at != m_told.crbegin()) m_llPositionMs = at->ms;
            break;
        }
        m_bSoundAway = true;
        m_strError = m_fault.text;
        Notify(SoundAway);
    });
}

void MediaGraph::OnServerAnswered(quint64 nConnection)
{
    // It went and came back since the build was made (a new connection):
    // the build failed with it.
    if (!m_bSoundAway) {
        m_bWaiting = false;
        Judge(m_fault, nConnection != m_nServerConnection);
        return;
    }
    // It did not answer for a while: the build failed with it. A server
    // that stood catches up on that time as it runs again, and would take a
    // new build's first seconds of sound unheard, its lesson racing ahead:
    // the lesson waits on until it plays at its own pace.
    const quint64 ask = m_nAsk;
    SoundServer::WhenSteady(this, [this, ask] {
        if (ask != m_nAsk || !m_bWaiting) return;
        m_bWaiting = false;
        m_bSoundAway = false;
        Notify(SoundBack);
        Judge(m_fault, true, true);
    });
}

void MediaGraph::Judge(const Fault& fault, bool bServers, bool bAwayTold)
{
    if (bServers) {
        // Not the medium's: it goes on from where its sound was (or where it
        // was put meanwhile), on a new build, once it runs. One that played
        // had its output fail as its server went, which may be told only
        // seconds later (after the server came back): what the build said
        // since, and the sound its output held unplayed then, was never
        // heard. (A paused one stays where its pause put it.)
        LetGo();
        if (fault.kind == Failure && m_llPausedAtMs < 0) {
            const qint64 heard = HeardBy(SoundServer::AnsweredAtMs(m_nServerConnection));
            if (heard >= 0 && heard < m_llPositionMs) m_llPositionMs = heard;
        }
        if (m_state != Running) {
            m_bStanding = true;
            return;
        }
        // Told as a new player only when its wait was not told (the server
        // came back at once).
        BuildAgain(bAwayTold ? QString()
                             : QStringLiteral("its sound server was restarted: ") + fault.text);
        return;
    }
    if (fault.kind == SoundStalled && m_pBuild) {
        // Built anew from where its sound was last heard in its place: not
        // the medium's failure (its output's). Stopped twice at the same
        // place, the medium itself stands there (its sound may just end
        // before its picture): it is left to play on unwatched.
        if (m_llStalledAtMs >= 0 && qAbs(fault.llAtMs - m_llStalledAtMs) < 1000) {
            m_bStallWatchDone = true;
            if (m_state == Paused) m_pBuild->Pause();
            if (m_state == Stopped) m_pBuild->Hold();
            return;
        }
        m_llStalledAtMs = fault.llAtMs;
        BuildAgain(fault.text);
        return;
    }
    LetGo();
    if (!m_bRebuilt && !fault.bMediums) {
        m_bRebuilt = true;
        BuildAgain(fault.text);
        return;
    }
    m_bRebuilding = false;
    m_bFailed = true;
    m_strError = fault.text;
    Notify(ErrorAbort);
}

void MediaGraph::BuildAgain(const QString& text)
{
    LetGo();
    m_llPausedAtMs = -1;
    m_bEnded = false;
    m_bStanding = false;
    m_bRebuilding = true;
    if (!text.isEmpty()) {
        m_strError = text;
        Notify(Rebuilt);
    }
    Build();
}

qint64 MediaGraph::GoOnFrom() const
{
    // A lesson heard late goes on from what was heard, not from its picture.
    if (m_llSoundToldMs >= 0 && m_llPositionMs - m_llSoundToldMs > kHeardLateMs)
        return m_llSoundToldMs;
    return m_llPositionMs;
}

qint64 MediaGraph::HeardBy(qint64 llAtMs) const
{
    // What was told last by then (nothing after a seek: the place it was put).
    auto told = std::find_if(m_told.crbegin(), m_told.crend(),
                             [llAtMs](const Told& t) { return t.atMs <= llAtMs; });
    if (llAtMs < 0 || told == m_told.crend()) return -1;
    // Its sound output plays what it was given a while after: it holds that
    // much its server has not played yet.
    if (told->soundMs >= 0) return qBound<qint64>(0, told->soundMs - kOutputHoldsMs, told->ms);
    return told->ms;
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
    m_llPositionMs = GoOnFrom();
    BuildAgain(QStringLiteral("the program was held"));
}

void MediaGraph::SeekTo(qint64 ms)
{
    ++m_nSeeksPending;
    m_pBuild->Seek(ms);
}

bool MediaGraph::SoundGiven() const
{
    return m_pSource && m_pSource->SoundFed() > 0;
}

MediaBuild* MediaGraph::PlayingBuild() const
{
    return m_bRebuilding || m_bWaiting || !m_bLoaded ? nullptr : m_pBuild;
}

bool MediaGraph::RenderFile(std::unique_ptr<QFile> file)
{
    if (!file || !file->isOpen()) return false;
    LetGo();
    m_bLoaded = false;
    m_bRebuilt = false;
    m_bRebuilding = false;
    m_bFailed = false;
    m_bEnded = false;
    m_bSeekable = false;
    m_bWaiting = false;
    m_bSoundAway = false;
    m_bStanding = false;
    ++m_nAsk;
    m_llDurationMs = 0;
    m_llPositionMs = 0;
    m_llStalledAtMs = -1;
    m_llPausedAtMs = -1;
    m_bStallWatchDone = false;
    m_told.clear();
    m_strError.clear();
    // Each build reads a copy of its descriptor, never the name.
    m_pFile = std::move(file);
    // The first medium of a run loads once the media have started, in a
    // thread of their own, which waits for a sound server that does not
    // answer: the lesson waits with it.
    const quint64 render = ++m_nRender;
    MediaStart::WhenSilent(this, [this, render] {
        if (render != m_nRender || m_pBuild || m_bSoundAway) return;
        m_bSoundAway = true;
        m_strError = QStringLiteral("its sound server does not answer");
        Notify(SoundAway);
    });
    MediaStart::WhenDone(this, [this, render] {
        if (render != m_nRender) return;
        if (!m_bSoundAway || m_bWaiting) {
            Build();
            return;
        }
        // A server that did not answer catches up first (see
        // OnServerAnswered).
        SoundServer::WhenSteady(this, [this, render] {
            if (render != m_nRender) return;
            m_bSoundAway = false;
            Notify(SoundBack);
            Build();
        });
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
    // Loading, a new build loading, or its sound server waited for: carried
    // out once it has loaded (answered).
    if (bWasRunning || m_bFailed || m_bWaiting || m_bRebuilding) return true;
    if (!PlayingBuild() && !m_bStanding) return true;
    // Paused or stopped: it goes on on a new build, from the place held (from
    // its start once it has ended). A sound output started again, or one
    // left standing since it was made, places its sound on a wrong reading
    // of its server's clock now and then; a new one plays at once.
    m_llPositionMs = m_bEnded ? 0 : GoOnFrom();
    BuildAgain(QString());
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
    const bool bKept = m_bRebuilding || m_bWaiting || m_bStanding || !m_pBuild;
    if (!bKept && !m_bSeekable) return false;
    m_llPositionMs = ms;
    m_llPausedAtMs = -1;
    m_llSoundToldMs = -1;
    m_bEnded = false;
    m_told.clear();
    // A new build goes on from there.
    if (bKept) return true;
    SeekTo(ms);
    // Its sound is fed from there on.
    m_llFedAtMs = ms;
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
