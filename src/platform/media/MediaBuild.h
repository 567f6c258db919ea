#pragma once

#include <QObject>
#include <atomic>
#include <memory>

class MediaSource;
class QAudioOutput;
class QMediaPlayer;
class QThread;
class QVideoSink;

// One build of a medium, loaded once: a player, its sound output and the sink
// of its pictures, run in a thread of their own. Nothing of it waits on the
// interface thread, nor makes it wait:
// - the media's threads wait for the thread of the sink when a picture starts
//   (a second at most) and each time a frame is handed over (a third of a
//   second), and fail the whole medium when it does not answer in time, which
//   an interface thread drawing a page on a loaded machine cannot promise;
// - the player's own calls can leave the calling thread waiting for ever when
//   they seek or take down a pipeline while one of its threads links a stream
//   of the medium (the two wait for each other's lock).
// The owner gives orders, carried out in the build's thread in the order
// given, and hears what the player says through the signals, queued to it.
//
// A build is let go with Retire, never deleted by its owner: one still loading
// is silent and let finish loading first, then taken down in its thread,
// which ends with it.
class MediaBuild : public QObject {
    Q_OBJECT
public:
    // Made once the media have started (MediaStart): its sound output and
    // sink are made on the calling thread.
    explicit MediaBuild(float volume);

    // The sink whose frames are the build's pictures (it lives in the build's
    // thread). Held, it is handed none until it is sought: the player's pause
    // of its sound output waits for the sound server, and one that stands
    // (a busy machine's, a moment) left the pictures running on meanwhile,
    // seconds past where the lesson was paused and goes on from.
    QVideoSink* Sink() const { return m_pSink; }
    // The id of the build's thread, once it has run (0 before).
    qint64 ThreadId() const { return m_nThread; }

    // Hands the medium to the player, then lets it be read.
    void Load(std::shared_ptr<MediaSource> source);
    // Plays the medium it has loaded (a build is played once: see the table
    // in MediaGraph.h).
    void Play();
    void Pause();
    // A pause that leaves an ended medium where it is, at its end.
    void Hold();
    // Where the medium is from now on, whether it plays or not.
    void Seek(qint64 ms);
    void SetVolume(float linear);
    // Says nothing more (what it said before may still arrive), silent, and
    // goes once its loading has ended (or a grace period has passed).
    void Retire();

signals:
    void StatusChanged(int status);  // QMediaPlayer::MediaStatus
    void DurationChanged(qint64 ms);
    // With where its sound then was: the medium's time of the last sound
    // given to its output (-1: none, or its sound has ended).
    void PositionChanged(qint64 ms, qint64 soundMs);
    // Said before its first load is told (StatusChanged), so that a seek
    // asked for once it has loaded is not refused for want of the answer.
    void SeekableChanged(bool seekable);
    // A seek ordered has been carried out: what is said from here on is of
    // the new position.
    void Sought();
    // The build's thread, playing, had not run for a long time (the whole
    // program was held, as a stopped process or a swapping machine is): the
    // media's clock ran on meanwhile, and what it skipped was neither seen
    // nor heard. Said before the position or end that follows the hold.
    void Held();
    // Once per build: the medium cannot be played. A medium that loads with
    // neither picture nor sound (what is left of one cut short) counts so.
    void Failed(const QString& text);

private:
    ~MediaBuild() override;
    // Run in the build's thread.
    void Setup(float volume);
    void OnError(const QString& text);
    // A report of the player's (a position, or a change of its state): Held
    // first when it played and the thread has not run since long before.
    void Heard();
    // Where its sound is: the medium's time of the last sound given to its
    // output, -1 when none is or its sound has ended.
    qint64 SoundAt() const;
    void TakeDown();
    // Pauses the playing player; tells where it stands once it has paused.
    void HoldHere();

    QThread* m_pThread = nullptr;
    QVideoSink* m_pSink = nullptr;
    QVideoSink* m_pPlayerSink = nullptr;  // what the player hands its frames to
    QAudioOutput* m_pAudio = nullptr;
    QMediaPlayer* m_pPlayer = nullptr;
    std::atomic<qint64> m_nThread = 0;
    std::shared_ptr<MediaSource> m_pSource;  // what it reads, while it lives
    bool m_bFailed = false;
    bool m_bTakenDown = false;
    qint64 m_llHeardAtMs = -1;  // the last report while playing (steady clock)
    // Paused while playing, not sought since (read where the player hands
    // over its frames).
    std::atomic<bool> m_bHeld = false;
    bool m_bLoadTold = false;   // its first load told
    int m_nStatusesQueued = 0;  // told through the queue behind it, not yet out
};
