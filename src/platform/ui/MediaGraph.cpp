/*
 * Plays one medium through a QMediaPlayer and turns its signals into a queue of events. RenderFile
 * sets the source and returns; status and error signals arrive later, and Notify queues a code and
 * posts a bare message, upon which the owner calls GetEvent. Durations, positions and seeks are
 * refused until the medium has loaded. Run, Pause and Stop record the state asked for, which
 * Reload reads to resume a medium that failed before loading.
 */
#include "MediaGraph.h"

#include <QtMultimedia/qaudio.h>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <cmath>

#include "platform/ui/VideoPane.h"
#include "platform/ui/Window.h"

MediaGraph::MediaGraph(QObject* parent) : QObject(parent)
{
    m_pPlayer = new QMediaPlayer(this);
    m_pAudio = new QAudioOutput(this);
    m_pPlayer->setAudioOutput(m_pAudio);
    // Made without a parent, so the destructor deletes it; the QPointer turns null if an owner
    // widget destroys it first.
    m_pVideo = new VideoPane;
    m_pVideo->hide();
    m_pPlayer->setVideoSink(m_pVideo->videoSink());

    connect(m_pPlayer, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) {
                // Taking the failed medium down says nothing of the new one.
                if (m_bReloading) return;
                switch (status) {
                case QMediaPlayer::LoadedMedia:
                case QMediaPlayer::BufferingMedia:
                case QMediaPlayer::BufferedMedia:
                    // Several of these statuses can follow one another for one medium; the flag
                    // lets only the first report Loaded.
                    if (!m_bLoaded) {
                        m_bLoaded = true;
                        Notify(Loaded);
                    }
                    break;
                case QMediaPlayer::EndOfMedia:
                    Notify(Complete);
                    break;
                case QMediaPlayer::InvalidMedia:
                    OnError(m_pPlayer->errorString());
                    break;
                default:
                    break;
                }
            });
    connect(m_pPlayer, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) {
                if (error == QMediaPlayer::NoError || m_bReloading) return;
                OnError(text.isEmpty() ? QStringLiteral("media error %1").arg(int(error)) : text);
            });
}

void MediaGraph::OnError(const QString& text)
{
    // An invalid medium reports twice; one event is enough.
    if (m_bFailed) return;
    // The picture's start waits at most a second for this thread and fails
    // the whole medium when the thread was busy (a page being drawn on a
    // loaded machine): the medium is built once more before it counts as
    // unplayable. Once loaded it has started; building it again would play it
    // from its beginning.
    if (!m_bRetried && !m_bLoaded && !m_url.isEmpty()) {
        m_bRetried = true;
        // Queued, because this runs inside a signal of the player, whose source should not be
        // replaced until that signal has returned.
        QMetaObject::invokeMethod(this, &MediaGraph::Reload, Qt::QueuedConnection);
        return;
    }
    m_bFailed = true;
    m_strError = text.isEmpty() ? m_pPlayer->errorString() : text;
    Notify(ErrorAbort);
}

void MediaGraph::Reload()
{
    // Covers only the teardown; failures of the new source set below must count again.
    m_bReloading = true;
    m_pPlayer->stop();
    m_pPlayer->setSource(QUrl());
    m_bReloading = false;
    m_pPlayer->setSource(m_url);
    // A Stopped graph is paused too, so that it shows a picture without playing; m_state itself is
    // unchanged.
    if (m_state == Running)
        m_pPlayer->play();
    else
        m_pPlayer->pause();
}

MediaGraph::~MediaGraph()
{
    // Cleared first, so that nothing the player signals while stopping is posted to the owner.
    m_pNotifyTarget = nullptr;
    m_pPlayer->stop();
    m_pPlayer->setVideoSink(nullptr);
    delete m_pVideo;
}

bool MediaGraph::RenderFile(const QString& path)
{
    // A refused path leaves the present medium and its flags as they were.
    if (!QFileInfo(path).isFile()) return false;
    m_bLoaded = false;
    m_bRetried = false;
    m_bFailed = false;
    m_strError.clear();
    m_url = QUrl::fromLocalFile(path);
    m_pPlayer->setSource(m_url);
    return true;
}

void MediaGraph::SetOwner(QWidget* owner)
{
    if (!m_pVideo) return;
    m_pVideo->setParent(owner);
    // Qt hides a widget when its parent changes, so the wanted visibility is set again. Without an
    // owner the pane would be a window of its own, and stays hidden.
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
    // Queued before posting, so that the message finds its event; without a target the event still
    // waits for GetEvent.
    m_events.enqueue(nEvent);
    if (m_pNotifyTarget) Window::PostMessage(m_pNotifyTarget, m_nNotifyMsg);
}

bool MediaGraph::GetEvent(int* pCode)
{
    if (m_events.isEmpty()) return false;
    // The event is used up even when pCode is null.
    const int code = m_events.dequeue();
    if (pCode) *pCode = code;
    return true;
}

bool MediaGraph::Run()
{
    m_pPlayer->play();
    m_state = Running;
    return true;
}

bool MediaGraph::Pause()
{
    m_pPlayer->pause();
    m_state = Paused;
    return true;
}

bool MediaGraph::Stop()
{
    // Holding the picture where it is: a stopped graph does not rewind.
    if (m_pPlayer->playbackState() == QMediaPlayer::PlayingState) m_pPlayer->pause();
    m_state = Stopped;
    return true;
}

bool MediaGraph::GetDuration(qint64* pDuration) const
{
    if (!m_bLoaded) return false;
    // Milliseconds to 100-nanosecond units: 1500 ms gives 15000000.
    if (pDuration) *pDuration = m_pPlayer->duration() * kUnitsPerMs;
    return true;
}

bool MediaGraph::GetCurrentPosition(qint64* pPosition) const
{
    if (!m_bLoaded) return false;
    if (pPosition) *pPosition = m_pPlayer->position() * kUnitsPerMs;
    return true;
}

bool MediaGraph::SetPositions(qint64 position)
{
    if (!m_bLoaded || !m_pPlayer->isSeekable()) return false;
    // The division drops fractions of a millisecond: 15009999 seeks to 1500 ms.
    m_pPlayer->setPosition(position / kUnitsPerMs);
    return true;
}

bool MediaGraph::PutVolume(int nHundredthsDb)
{
    if (nHundredthsDb > 0 || nHundredthsDb < -10000) return false;
    // -10000 is silence, not just very quiet.
    const float linear = nHundredthsDb == -10000 ? 0.0f
                                                 : QAudio::convertVolume(nHundredthsDb / 100.0f,
                                                                         QAudio::DecibelVolumeScale,
                                                                         QAudio::LinearVolumeScale);
    m_pAudio->setVolume(linear);
    return true;
}

bool MediaGraph::GetVolume(int* pHundredthsDb) const
{
    const float linear = m_pAudio->volume();
    int value = -10000;
    // Zero has no finite decibel value, so it keeps -10000. A linear 0.5 is about -6.02 dB and
    // gives -602.
    if (linear > 0.0f) {
        const float db =
            QAudio::convertVolume(linear, QAudio::LinearVolumeScale, QAudio::DecibelVolumeScale);
        value = qBound(-10000, int(std::lround(db * 100.0f)), 0);
    }
    if (pHundredthsDb) *pHundredthsDb = value;
    return true;
}
