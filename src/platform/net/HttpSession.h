#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <utility>

#include "HttpProxy.h"

class QTcpSocket;

// Plain HTTP GETs of small files, one at a time, on a socket of the session's
// own, so that no server can stretch one: the whole exchange has one deadline
// counted from its start (the connection and any redirects included), the
// status lines and headers of a connection (interim answers, which are read
// past, and the answer) have one cap together, and the body is cut at its
// cap. A server that sends endless headers or one byte a second costs a few
// kilobytes and ends with the deadline at the latest.
//
// Redirects to http and https addresses are followed (never from https back
// to http), a few at most. Every answer ends the connection (the request asks
// for that), so nothing is kept between requests.
//
// A proxy the environment names (HttpProxy) is the only way out: an http
// address is asked of it in full ("GET http://host/path"), an https one goes
// through a tunnel it opens to the address's port (CONNECT), whose answer
// counts as a head of the connection. No other proxy setting is looked up.
class HttpSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kDeadlineMs = 10000;
    static constexpr qsizetype kMaxHeadBytes = 8192;  // the status lines and headers
    static constexpr qsizetype kMaxBodyBytes = 4096;
    static constexpr int kMaxRedirects = 5;

    enum class Ending {
        Whole,   // the body came whole
        Capped,  // the body went on past its cap, which it holds
        Broken,  // the connection failed, the head was malformed or too long, or
                 // the deadline came first
    };
    struct Answer {
        int status = 0;  // 0: no status line and headers came whole
        QByteArray body;
        Ending ending = Ending::Broken;
    };
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    using Done = std::function<void(const Answer&)>;

    // Through the proxy the process's environment names.
    explicit HttpSession(QByteArray userAgent, QObject* parent = nullptr);
    HttpSession(QByteArray userAgent, HttpProxy proxy, QObject* parent = nullptr);
    ~HttpSession() override;

    // Starts a GET of an http or https address; done is called once, later,
    // on this thread, unless the request is aborted first. A request under
    // way is aborted.
    void Get(const QUrl& url, Headers headers, Done done);
    // Ends the request under way without calling its done.
    void Abort();
    // The time a request started next has in all; kDeadlineMs unless set.
    void SetDeadline(int ms) { m_nDeadlineMs = ms; }

private:
    // False when the address cannot be reached (its proxy is unusable).
    bool Connect(const QUrl& url);
    void SendRequest();
    void OpenTunnel();
    void OnReadyRead();
    void OnClosed();
    // Reads what the buffer holds; false when the answer has ended.
    bool ParseHead();
    bool ParseTunnelAnswer();
    // Takes the heads off the buffer up to the answer's own, past interim
    // answers; the answer's lines and status, 0 while it is not whole yet, -1
    // when a head is malformed or goes past the cap.
    int TakeHead(QList<QByteArray>& lines);
    bool ParseBody();
    bool TakeChunks();
    // Moves `take` bytes of the buffer into the body as far as its cap holds;
    // false, the answer ended, when they go past it.
    bool TakeBody(qsizetype take);
    void FollowRedirect(const QByteArray& location);
    void Finish(Ending ending);
    // Ends the connection, and forgets its answer.
    void DropSocket();

    QByteArray m_userAgent;
    HttpProxy m_proxy;
    HttpProxy::Route m_route;    // of the current connection
    bool m_bTunnelling = false;  // the proxy has not opened the tunnel yet
    Headers m_headers;
    Done m_done;
    QUrl m_url;
    QTimer m_deadline;
    int m_nDeadlineMs = kDeadlineMs;
    QPointer<QTcpSocket> m_socket;
    int m_nRedirects = 0;

    // The answer of the current connection.
    QByteArray m_in;               // received, not yet taken
    qsizetype m_nHeadBytes = 0;    // of the heads taken, interim answers included
    int m_nStatus = 0;             // 0 until the status line and headers came whole
    qint64 m_nContentLength = -1;  // -1: not given
    bool m_bChunked = false;
    qint64 m_nChunkLeft = -1;  // chunked: bytes left of the chunk, -1 before its size line
    QByteArray m_body;
};
