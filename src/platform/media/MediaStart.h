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
// It also keeps one PulseAudio sink of its own open (READY) until the
// program ends. The sinks of a process share one PulseAudio main loop, freed
// as the last open one closes; their volume, mute and device are set without
// the lock that guards it, and a sound output's sink is made, its device set,
// on the interface thread (Qt's). A build taken down in its own thread could
// close the last sink and free the loop just as the interface thread made
// the next build's output, which then locked the freed loop and aborted the
// program. With one sink always open the loop is never freed. It is opened
// on the sound server there is at the start: with none, Qt has no PulseAudio
// device to set either. A server that does not answer holds the start, and
// the first lesson with it (shown loading), until it does; never the window.
//
// Begin and WhenDone are called on the interface thread.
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

signals:
    void Ended();

private:
    MediaStart() = default;
    static MediaStart* Instance();
    // In its own thread; the kept sink's name as a client of the server.
    static void Run(const QByteArray& keeperName);

    bool m_bBegun = false;
    bool m_bDone = false;
};
