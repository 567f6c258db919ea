#include "MediaBuild.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QThread>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>
#include <chrono>

#include "platform/base/IdleClock.h"
#include "platform/media/MediaSource.h"

namespace {

// A medium that has not loaded by then never will.
constexpr int kLoadingGraceMs = 30000;
// The player tells its position ten times a second while it plays; a thread
// that has not run for this long was held with the whole program.
constexpr qint64 kHeldMs = 4000;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

MediaBuild::MediaBuild(float volume)
{
    m_pThread = new QThread;
    m_pThread->setObjectName(QStringLiteral("media"));
    // The thread's object goes once the thread has ended, which a build whose
    // pipeline never lets go of it does not: it is then left as it is.
    connect(m_pThread, &QThread::finished, m_pThread, &QObject::deleteLater);
    // The sink and the sound output are made here, once the media have
    // started (MediaStart), and handed to the build's thread; the player is
    // made there, so that what it makes lives there too.
    m_pSink = new QVideoSink;
    m_pPlayerSink = new QVideoSink;
    m_pAudio = new QAudioOutput(QMediaDevices::defaultAudioOutput());
    m_pSink->moveToThread(m_pThread);
    m_pPlayerSink->moveToThread(m_pThread);
    m_pAudio->moveToThread(m_pThread);
    moveToThread(m_pThread);
    m_pThread->start();
    QMetaObject::invokeMethod(
        this, [this, volume] { Setup(volume); }, Qt::QueuedConnection);
}

MediaBuild::~MediaBuild() = default;

void MediaBuild::Setup(float volume)
{
    m_nThread = IdleClock::ThisThread();
    m_pPlayer = new QMediaPlayer(this);
    m_pAudio->setVolume(volume);
    m_pPlayer->setAudioOutput(m_pAudio);
    m_pPlayer->setVideoSink(m_pPlayerSink);
    // Handed on in the thread the player hands them over in, which waits.
    connect(
        m_pPlayerSink, &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame& frame) {
            if (!m_bHeld) m_pSink->setVideoFrame(frame);
        },
        Qt::DirectConnection);
    connect(m_pPlayer, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                Heard();
                if (status == QMediaPlayer::InvalidMedia) {
                    OnError(m_pPlayer->errorString());
                    return;
                }
                // Its streams are told before it has loaded: one with neither
                // would sit at its start for ever, neither moving nor ending.
                if (status == QMediaPlayer::LoadedMedia && !m_pPlayer->hasVideo() &&
                    !m_pPlayer->hasAudio()) {
                    OnError(QStringLiteral("it holds neither picture nor sound"));
                    return;
                }
                // Reached after the pause was asked for: not where it stands.
                if (m_bHeld && status == QMediaPlayer::EndOfMedia) return;
                // The player asks whether the medium can seek only once it has
                // said it loaded: that it loaded is told after the answer, or a
                // seek asked for as soon as the lesson shows as loaded would be
                // refused while this thread waits for a processor. What it says
                // meanwhile follows through the same queue, in its order.
                const bool firstLoad = status == QMediaPlayer::LoadedMedia && !m_bLoadTold;
                if (firstLoad || m_nStatusesQueued > 0) {
                    m_bLoadTold = true;
                    ++m_nStatusesQueued;
                    QMetaObject::invokeMethod(
                        this,
                        [this, status, firstLoad] {
                            --m_nStatusesQueued;
                            if (m_bFailed || !m_pPlayer) return;
                            if (firstLoad) emit SeekableChanged(m_pPlayer->isSeekable());
                            emit StatusChanged(status);
                        },
                        Qt::QueuedConnection);
                    return;
                }
                emit StatusChanged(status);
            });
    connect(m_pPlayer, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error == QMediaPlayer::NoError) return;
                OnError(text.isEmpty() ? QStringLiteral("media error %1").arg(int(error)) : text);
            });
    connect(m_pPlayer, &QMediaPlayer::durationChanged, this, &MediaBuild::DurationChanged);
    connect(m_pPlayer, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        Heard();
        // Held, where it stands is told once the pause is carried out.
        if (m_bHeld) return;
        emit PositionChanged(ms, SoundAt());
    });
    connect(m_pPlayer, &QMediaPlayer::playbackStateChanged, this, [this] { Heard(); });
    connect(m_pPlayer, &QMediaPlayer::seekableChanged, this, &MediaBuild::SeekableChanged);
}

void MediaBuild::OnError(const QString& text)
{
    // A failure is reported twice (an error, then an invalid medium).
    if (m_bFailed) return;
    m_bFailed = true;
    emit Failed(text);
}

void MediaBuild::Heard()
{
    // A medium that ends or stops after the hold tells it too.
    const qint64 now = steadyMs();
    if (m_llHeardAtMs >= 0 && now - m_llHeardAtMs > kHeldMs) emit Held();
    m_llHeardAtMs = m_pPlayer->playbackState() == QMediaPlayer::PlayingState ? now : -1;
}

qint64 MediaBuild::SoundAt() const
{
    // Read as it is told: once the program runs again after a hold, its
    // media race on before what was told meanwhile is heard.
    return m_pSource && !m_pSource->SoundEnded() ? m_pSource->SoundFedAtMs() : -1;
}

void MediaBuild::Load(std::shared_ptr<MediaSource> source)
{
    QMetaObject::invokeMethod(
        this,
        [this, source] {
            m_pSource = source;
            if (!source->ok()) {
                OnError(source->error());
                return;
            }
            m_pPlayer->setSource(source->Address());
            // The player has sought it to its start: its streams may be linked
            // from now on.
            source->Open();
        },
        Qt::QueuedConnection);
}

void MediaBuild::Play()
{
    QMetaObject::invokeMethod(
        this, [this] { m_pPlayer->play(); }, Qt::QueuedConnection);
}

void MediaBuild::HoldHere()
{
    // The player's pause is carried out in this thread, to which the media's
    // threads hand each picture over and wait for it: on a loaded machine
    // the media have been seen to run on while it took (their sound heard,
    // their pictures never shown), as far as their end. Where they stand once
    // it is carried out is told; media that ran to their end meanwhile tell
    // nothing, and are left where they were last told to be. Nor is a
    // picture they hand over from now on shown (see Sink).
    m_bHeld = true;
    m_pPlayer->pause();
    const qint64 length = m_pPlayer->duration();
    const qint64 at = m_pPlayer->position();
    if (m_pPlayer->mediaStatus() != QMediaPlayer::EndOfMedia && at >= 0 &&
        (length <= 0 || at < length)) {
        emit PositionChanged(at, SoundAt());
    }
}

void MediaBuild::Pause()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_pPlayer->playbackState() == QMediaPlayer::PlayingState)
                HoldHere();
            else
                m_pPlayer->pause();
        },
        Qt::QueuedConnection);
}

void MediaBuild::Hold()
{
    // The player's pause rewinds a medium that has ended.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_pPlayer->playbackState() == QMediaPlayer::PlayingState) HoldHere();
        },
        Qt::QueuedConnection);
}

void MediaBuild::Seek(qint64 ms)
{
    QMetaObject::invokeMethod(
        this,
        [this, ms] {
            // Where the media are from now on, whatever they did while held
            // (a seek to their end ends them when they play).
            m_bHeld = false;
            m_pPlayer->setPosition(ms);
            emit Sought();
        },
        Qt::QueuedConnection);
}

void MediaBuild::SetVolume(float linear)
{
    QMetaObject::invokeMethod(
        this, [this, linear] { m_pAudio->setVolume(linear); }, Qt::QueuedConnection);
}

void MediaBuild::Retire()
{
    // Nothing more is sent to the owner; what was sent before still arrives
    // (a queued call outlives its connection), and the owner sets it aside.
    disconnect(this, nullptr, nullptr, nullptr);
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pAudio->setMuted(true);
            if (m_pPlayer->mediaStatus() != QMediaPlayer::LoadingMedia) {
                TakeDown();
                return;
            }
            connect(m_pPlayer, &QMediaPlayer::mediaStatusChanged, this,
                    [this](QMediaPlayer::MediaStatus status) {
                        if (status != QMediaPlayer::LoadingMedia) TakeDown();
                    });
            QTimer::singleShot(kLoadingGraceMs, this, &MediaBuild::TakeDown);
        },
        Qt::QueuedConnection);
}

void MediaBuild::TakeDown()
{
    // Called from inside the player's own report: the player goes once it has
    // returned.
    if (m_bTakenDown) return;
    m_bTakenDown = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            delete m_pPlayer;
            m_pPlayer = nullptr;
            delete m_pAudio;
            delete m_pPlayerSink;
            delete m_pSink;
            // Deleted as the thread ends.
            deleteLater();
            m_pThread->quit();
        },
        Qt::QueuedConnection);
}
