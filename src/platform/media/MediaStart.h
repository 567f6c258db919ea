#pragma once

#include <QObject>
#include <functional>

// The media's first start in a run, made in a thread of its own while the
// window goes on drawing and answering: GStreamer's registry (read, or made
// anew when there is none yet, which takes most of a minute), Qt's media back
// end and its device monitors (each device provider of the machine asked what
// it has: tens of seconds on a loaded machine) and the sound devices. Until
// it has ended nothing of the media is made, since the interface thread
// would wait on it: a graph loads its first medium once it has (MediaGraph).
//
// The sound server is watched from the start on (SoundServer). Qt's sound
// devices and the sound library's device provider wait for a server that
// takes a connection and does not answer (a stopped process) for as long as
// it does not, in whatever thread asks them first: the start asks them only
// once the server has answered, or has refused a connection (no server runs:
// lessons play without sound). A server that has not answered in a few
// seconds is told (WhenSilent): the first lesson waits, shown loading, and
// the learner is told why, until it answers; never the window.
//
// It also keeps one PulseAudio sink of its own open (READY) until the
// program ends. The sinks of a process share one PulseAudio main loop, freed
// as the last open one closes; their volume, mute and device are set without
// the lock that guards it, and a sound output's sink is made, its device set,
// on the interface thread (Qt's). A build taken down in its own thread could
// close the last sink and free the loop just as the interface thread made
// the next build's output, which then locked the freed loop and aborted the
// program. With one sink always open the loop is never freed.
//
// Sinks of one client name share one connection to the server, which a
// failed connection (its server restarted) keeps for as long as one of them
// is open: the kept sink has a name of its own, and each sound output a
// lesson makes one of its own too, so that a lesson built after a restart
// never takes over the connection of one still going down.
//
// Begin, WhenDone and WhenSilent are called on the interface thread.
class MediaStart : public QObject {
    Q_OBJECT
public:
    // Starts it, once a run; nothing after the first call.
    static void Begin();
    // Whether it has ended (on the interface thread, once the news of it has
    // arrived there).
    static bool Done();
    // Calls then once it has ended: at once when it has, else when the news
    // arrives (not if context, on the interface thread, has gone by then).
    // Begins it if it has not begun.
    static void WhenDone(QObject* context, std::function<void()> then);
    // Calls then if, before it has ended, it waits for a sound server that
    // does not answer (as the news of it arrives, or, when it does already,
    // as the interface thread's next event).
    static void WhenSilent(QObject* context, std::function<void()> then);

signals:
    void Ended();
    void Silent();

private:
    MediaStart() = default;
    static MediaStart* Instance();
    // In its own thread; the names the kept sink and the lessons' sound
    // outputs take as clients of the server.
    static void Run(const QByteArray& keeperName, const QByteArray& lessonName);

    bool m_bBegun = false;
    bool m_bDone = false;
    bool m_bSilent = false;
};
