#pragma once

#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <optional>

#include "TestGuard.h"
#include "platform/net/HttpSession.h"

// Stand-in web servers for the tests of the HTTP client, and what they
// answer. Header only.

// A certificate for 127.0.0.1 and localhost, its own issuer, valid from 2000
// to 2125, and its key: made for these tests alone.
inline constexpr char kLocalCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBWzCCAQGgAwIBAgIUEqD3UmyizXsSoo+4jU/KspECQAcwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTAwMDEwMTAwMDAwMFoYDzIxMjUwMTAx
MDAwMDAwWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAS79OXrSsAftpfVJRrLC4u0VDQAKHx/gWy9bb1JECZdAcuuES0HgSjJ
RCrUNmc+KeEop2a+qZf96oOLnYzt+hnRoy8wLTAPBgNVHRMBAf8EBTADAQH/MBoG
A1UdEQQTMBGHBH8AAAGCCWxvY2FsaG9zdDAKBggqhkjOPQQDAgNIADBFAiEAsgS9
1ddNnZm5m2t89hBl5N3DeULF1ZZlWaRe4C0nq30CIBXyRMmVHZ+vkeOe2p1OLxWE
aYvQA5f3Y1Tpu8YTaFIk
-----END CERTIFICATE-----
)";
inline constexpr char kLocalKey[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg7DZrUqO3ZzCK5SHf
bSGDugb6OOvCafpjKiUjvP1hZEGhRANCAAS79OXrSsAftpfVJRrLC4u0VDQAKHx/
gWy9bb1JECZdAcuuES0HgSjJRCrUNmc+KeEop2a+qZf96oOLnYzt+hnR
-----END PRIVATE KEY-----
)";

// What a server sends for one path.
struct Reply {
    QByteArray bytes;    // as they stand
    QByteArray endless;  // then this, again and again, for as long as the client reads
    int delayMs = 0;     // before the first byte
    bool close = true;   // the server ends the connection after its bytes
};
using Replies = QHash<QByteArray, Reply>;

// How the bytes go: in one write (a client then takes 16 KB in one read), or
// one byte a write, each on a later turn of the event loop, so that every
// line, length and line end of the answer is split across reads.
enum class Feed { Whole, ByteByByte };

// Writes a reply a byte at a time, then ends the connection if it is to.
class ByteFeeder : public QObject {
public:
    ByteFeeder(QSslSocket* socket, Reply reply)
        : QObject(socket), m_socket(socket), m_reply(std::move(reply))
    {
        connect(&m_timer, &QTimer::timeout, this, &ByteFeeder::step);
        m_timer.start(0);
    }

private:
    void step()
    {
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            m_timer.stop();
        } else if (m_sent < m_reply.bytes.size()) {
            m_socket->write(m_reply.bytes.mid(m_sent++, 1));
        } else if (!m_reply.endless.isEmpty()) {
            const qsizetype at = (m_sent++ - m_reply.bytes.size()) % m_reply.endless.size();
            m_socket->write(m_reply.endless.mid(at, 1));
        } else {
            m_timer.stop();
            if (m_reply.close) m_socket->disconnectFromHost();
        }
        m_socket->flush();
    }

    QSslSocket* m_socket;
    Reply m_reply;
    qsizetype m_sent = 0;
    QTimer m_timer;
};

// A stand-in web server on 127.0.0.1 (or another address), plain or over TLS with the local
// certificate: it answers each request with the reply set for its path (an
// empty one for a path without), fed as set, and keeps the paths asked for.
class ReplyServer : public QTcpServer {
public:
    explicit ReplyServer(bool secure, const QHostAddress& address = QHostAddress::LocalHost)
        : m_secure(secure)
    {
        listen(address);
    }

    QByteArray base() const
    {
        return (m_secure ? "https://" : "http://") + serverAddress().toString().toLatin1() + ':' +
               QByteArray::number(serverPort());
    }
    // Connections the client has not closed yet.
    int open() const
    {
        int n = 0;
        for (const QSslSocket* s : findChildren<QSslSocket*>())
            n += s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    void reset()
    {
        for (QSslSocket* s : findChildren<QSslSocket*>()) s->abort();
        replies.clear();
        paths.clear();
    }
    // Trusts the local certificate as every other client socket trusts the
    // system's: through the process's default configuration.
    static void TrustLocalCertificate()
    {
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(QSslCertificate(kLocalCertificate));
        QSslConfiguration::setDefaultConfiguration(trusted);
    }

    Replies replies;
    Feed feed = Feed::Whole;
    QList<QByteArray> paths;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] { take(socket); });
        if (!m_secure) return;
        socket->setLocalCertificate(QSslCertificate(kLocalCertificate));
        socket->setPrivateKey(QSslKey(kLocalKey, QSsl::Ec));
        socket->startServerEncryption();
    }

private:
    void take(QSslSocket* socket)
    {
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
        socket->setProperty("answered", true);
        const QByteArray path = request.split(' ').value(1);
        paths << path;
        const Reply reply = replies.value(path);
        QTimer::singleShot(reply.delayMs, socket, [this, socket, reply] { send(socket, reply); });
    }
    void send(QSslSocket* socket, const Reply& reply)
    {
        if (feed == Feed::ByteByByte) {
            new ByteFeeder(socket, reply);
            return;
        }
        socket->write(reply.bytes);
        if (reply.endless.isEmpty()) {
            if (reply.close) socket->disconnectFromHost();
            return;
        }
        // Never more than a few pieces in hand.
        const auto more = [socket, piece = reply.endless] {
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 4 * piece.size())
                socket->write(piece);
        };
        connect(socket, &QSslSocket::bytesWritten, socket, more);
        more();
    }

    bool m_secure;
};

inline QByteArray httpAnswer(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
inline QByteArray httpRedirect(int status, const QByteArray& location)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\n\r\n";
}

inline const QByteArray kLetters = "abcdefghijklmnopqrstuvwxyz";  // 0x1a bytes

// The plain server and the one over TLS on 127.0.0.1 that a test's client asks.
struct ReplyServers {
    // Sets what the servers answer, and how they feed it.
    void serve(const Replies& plainReplies, const Replies& secureReplies, Feed feed)
    {
        for (ReplyServer* server : {&plain, &secure}) {
            server->reset();
            server->feed = feed;
        }
        plain.replies = plainReplies;
        secure.replies = secureReplies;
    }

    ReplyServer plain{false};
    ReplyServer secure{true};
};

// The session's answer for the address; none when it never came within the
// test's guard, which only a session that hangs can make.
inline std::optional<HttpSession::Answer> askFor(HttpSession& session, const QByteArray& url)
{
    std::optional<HttpSession::Answer> got;
    QEventLoop loop;
    TestGuard::Waiting waiting("the session's answer");
    QTimer::singleShot(TestGuard::Left(), &loop, &QEventLoop::quit);
    session.Get(QUrl::fromEncoded(url), {}, [&](const HttpSession::Answer& a) {
        got = a;
        loop.quit();
    });
    loop.exec();
    return got;
}

// Where a cap or the framing is to end an answer, the deadline is put past
// any wait: an answer ended so is then one the deadline did not end, however
// long a loaded machine takes to get there: it is past the test's guard.
inline constexpr int kNoDeadlineMs = 1200000;

Q_DECLARE_METATYPE(Replies)
