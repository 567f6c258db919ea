// The watches on a lesson's build: that it loads, that it starts to move once
// it runs, and that its sound output goes on taking sound. A watch that runs
// out gives the build up as a fault of its own.

#include <QList>
#include <QTimer>

#include "platform/media/MediaBuild.h"
#include "platform/media/MediaGraph.h"
#include "platform/media/MediaSource.h"

namespace {

// Like the load watch, these count only time in which the threads could have
// worked and did not (IdleClock).
//
// A loaded medium tells its position within a tenth of a second of running;
// one that has not moved after this much of that time has nothing to play or
// its thread is stuck.
constexpr qint64 kStartTimeoutMs = 10000;
// Sound that is due waits in front of a sound output that takes none of it
// while the threads that feed it are idle this long: the output waits for its
// sound server (which answers a playing stream many times a second), or for
// a moment that does not come (placed on a wrong reading of the server's
// clock).
constexpr qint64 kStallMs = 2000;
// Sound an output was given this far ahead of where the lesson is, more than
// its server holds, waits for its time: the output takes nothing more until
// it has played it (as after a hole in a sound track).
constexpr qint64 kLeadMs = 500;
// Looks further apart than this: the program (or its interface thread) was
// held meanwhile, and what moved then is not the sound's stall.
constexpr qint64 kLookGapMs = 1000;

}  // namespace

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
    const bool bLookedOn = m_sinceLook.isValid() && m_sinceLook.elapsed() <= kLookGapMs;
    m_sinceLook.start();
    if (m_watch == StallWatch) {
        LookAtSound(bLookedOn);
        return;
    }
    // A build whose thread has not run yet has not got going: it is not
    // stuck.
    const QList<qint64> threads = Threads();
    m_idle.Look(threads.isEmpty() || IdleClock::Busy(threads));
    if (m_watch == NoWatch || m_idle.ElapsedMs() < m_llWatchLimitMs) return;
    Fault fault;
    fault.kind = WatchRanOut;
    fault.text = m_watch == LoadWatch ? QStringLiteral("the medium did not load in time")
                                      : QStringLiteral("it does not play");
    fault.llAtMs = m_bLoaded ? m_llPositionMs : 0;
    GiveUpLater(fault);
}

void MediaGraph::LookAtSound(bool bLookedOn)
{
    if (!m_pSource) return;
    const quint64 fed = m_pSource->SoundFed();
    const qint64 soundAt = m_pSource->SoundFedAtMs();
    // Sound taken, none given yet, or a look that came late (the program was
    // held): it plays on; its time counts from here.
    if (fed != m_nSoundFed || fed == 0 || !bLookedOn) {
        m_nSoundFed = fed;
        m_llFedAtMs = soundAt >= 0 ? qMin(m_llPositionMs, soundAt) : m_llPositionMs;
        m_idle.Restart();
        return;
    }
    // All of its sound given: nothing more is due.
    if (m_pSource->SoundEnded()) {
        m_idle.Restart();
        return;
    }
    // Nothing waiting in front of the output is a hole in its sound track
    // (its next sound comes later), and sound it was given well ahead of
    // where the lesson is waits for its time: neither is a stall. Whether
    // the picture's threads work meanwhile says nothing of it: the threads
    // that feed the output are those that count.
    if (!m_pSource->SoundWaiting() || soundAt - m_llPositionMs > kLeadMs) {
        m_idle.Restart();
        return;
    }
    const QList<qint64> feeders = m_pSource->SoundFeeders();
    m_idle.Look(feeders.isEmpty() || IdleClock::Busy(feeders));
    if (m_idle.ElapsedMs() < kStallMs) return;
    Fault fault;
    fault.kind = SoundStalled;
    fault.text = QStringLiteral("it stopped playing");
    fault.llAtMs = m_llFedAtMs;
    GiveUpLater(fault);
}

void MediaGraph::WatchStart()
{
    if (!m_bLoaded || !m_pBuild || m_bRebuilding || m_bWaiting || m_bFailed || m_state != Running ||
        m_watch != NoWatch)
        return;
    if (!m_bMoved) {
        Watch(StartWatch, kStartTimeoutMs);
    } else if (!m_bStallWatchDone) {
        m_nSoundFed = 0;
        m_llFedAtMs = m_llPositionMs;
        Watch(StallWatch, kStallMs);
    }
}

QList<qint64> MediaGraph::Threads() const
{
    const qint64 thread = m_pBuild ? m_pBuild->ThreadId() : 0;
    if (thread == 0) return {};
    QList<qint64> threads = m_pSource ? m_pSource->Threads() : QList<qint64>();
    threads.append(thread);
    return threads;
}
