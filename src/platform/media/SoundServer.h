#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

// The sound server the lessons' sound goes to (PulseAudio, found as their
// sound outputs find it), watched on a connection of the program's own, in a
// thread of its own: nothing of it waits on the interface thread, nor makes
// it wait on the server.
//
// A server answers a request in a moment; one that has been stopped (a
// stopped process, a machine swapping it out) answers nothing, and one that
// has ended refuses a connection until it starts again. It is asked four
// times a second, so that when it last answered is known. Each time the
// connection to the server is made anew (after the server went and came
// back, restarted on the same socket) it is given a new number: a lesson's
// sound output connected to the server under one number and failing under
// another failed with its server, not with its medium.
//
// Ask is called on the interface thread; WaitFirst on any other.
class SoundServer : public QObject {
    Q_OBJECT
public:
    // What WaitFirst found.
    enum First { Answers, NoServer, NoAnswer };

    // Starts watching, once a run (on the interface thread; nothing after
    // the first call).
    static void Watch();
    // Waits, on the calling thread (never the interface thread), until the
    // server has first answered (Answers), a connection has been refused
    // with none having answered before (NoServer: no server runs), or
    // timeoutMs have passed (NoAnswer; a negative time: no limit).
    static First WaitFirst(int timeoutMs);
    // Whether a server has answered since the watch started.
    static bool EverAnswered();
    // The number of the present connection to the server (0 before the
    // first).
    static quint64 Connection();
    // When the server last answered on the connection of that number (it is
    // asked four times a second), as QDeadlineTimer::current().deadline()
    // tells time: before it went, for one gone (-1 when not known, as of a
    // connection long gone). A server that went and came back has answered
    // since on a new one.
    static qint64 AnsweredAtMs(quint64 connection);
    // then(connection) once the server answers a request made now, on
    // context's thread (not if context has gone by then): at once when the
    // connection works, else once the server answers again, on the
    // connection it then answers on. A server that never answers again
    // never calls then.
    static void Ask(QObject* context, std::function<void(quint64)> then);
    // then() once the server plays a stream at its own pace, on context's
    // thread (not if context has gone by then). A server that stood a while
    // (a stopped process) catches up on that time as it runs again: its
    // sink takes whatever a stream holds far faster than it plays it, and a
    // lesson's sound made then would race ahead unheard. A stream of silence
    // of the watch's own (muted, never audible) tells when it has caught up:
    // its time has gone no faster than the clock for a second. At once where
    // no such stream can be made; after a while at most (a server that never
    // settles is played on).
    static void WhenSteady(QObject* context, std::function<void()> then);

private slots:
    // On the interface thread: the server answered the asks up to that
    // number, on that connection.
    void Answered(quint64 connection, quint64 upTo);

private:
    SoundServer() = default;
    static SoundServer* Instance();

    struct Waiting {
        quint64 number = 0;
        QPointer<QObject> context;
        std::function<void(quint64)> then;
    };
    QList<Waiting> m_asks;
    quint64 m_nAsked = 0;
};
