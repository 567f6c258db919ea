#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>
#include <optional>

#include "TestGuard.h"
#include "TestMain.h"
#include "TinyProxy.h"
#include "platform/net/HttpProxy.h"
#include "platform/net/HttpSession.h"

using namespace Qt::StringLiterals;

namespace {

// A certificate for 127.0.0.1 and localhost, its own issuer, valid from 2000
// to 2125, and its key: made for these tests alone.
const char kLocalCertificate[] = R"(-----BEGIN CERTIFICATE-----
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
const char kLocalKey[] = R"(-----BEGIN PRIVATE KEY-----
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

QByteArray httpAnswer(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/plain\r\n" +
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}
QByteArray httpRedirect(int status, const QByteArray& location)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location +
           "\r\nContent-Length: 0\r\n\r\n";
}
// A whole head of exactly that many bytes, its empty line included, then a
// body of eight digits.
QByteArray headOf(qsizetype size, const QByteArray& before = {})
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\nX-Pad: ";
    head += QByteArray(size - head.size() - 4, 'a') + "\r\n\r\n";
    return before + head + "20120831";
}
QByteArray chunked(const QByteArray& chunks)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

const QByteArray kLetters = "abcdefghijklmnopqrstuvwxyz";  // 0x1a bytes
const QByteArray kSixteen = "0123456789abcdef";            // 0x10 bytes

}  // namespace

Q_DECLARE_METATYPE(Replies)

// The version check's HTTP client against servers that answer every way the
// caps, the deadline and the framing must hold for: each answer fed whole and
// a byte at a time.
class TestHttpSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void throughAProxy_data();
    void throughAProxy();
    void noProxyNames_data();
    void noProxyNames();

private:
    // Sets what the servers answer, and how they feed it.
    void serve(const Replies& plain, const Replies& secure, Feed feed)
    {
        for (ReplyServer* server : {&m_plain, &m_secure}) {
            server->reset();
            server->feed = feed;
        }
        m_plain.replies = plain;
        m_secure.replies = secure;
    }
    // The session's answer for the address; none when it never came within
    // the test's guard, which only a session that hangs can make.
    static std::optional<HttpSession::Answer> ask(HttpSession& session, const QByteArray& url)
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
    // Where a cap or the framing is to end an answer, the deadline is put
    // past any wait: an answer ended so is then one the deadline did not end,
    // however long a loaded machine takes to get there: it is past the
    // test's guard.
    static constexpr int kNoDeadlineMs = 1200000;

    ReplyServer m_plain{false};
    ReplyServer m_secure{true};
    // Reached by an address its certificate does not name.
    ReplyServer m_unnamed{true, QHostAddress(QStringLiteral("127.0.0.2"))};
};

void TestHttpSession::initTestCase()
{
    QVERIFY(m_plain.isListening());
    QVERIFY(m_secure.isListening());
    QVERIFY(m_unnamed.isListening());
    m_unnamed.replies.insert("/v", Reply{httpAnswer(200, "20120831"), {}, 0, true});
    if (!QSslSocket::supportsSsl()) QSKIP("no TLS here");
    // The local certificate is trusted as every other client socket trusts
    // the system's: through the process's default configuration.
    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    trusted.addCaCertificate(QSslCertificate(kLocalCertificate));
    QSslConfiguration::setDefaultConfiguration(trusted);
}

void TestHttpSession::answers_data()
{
    QTest::addColumn<int>("feed");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<Replies>("plain");
    QTest::addColumn<Replies>("secure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("plainRequests");
    QTest::addColumn<int>("secureRequests");
    QTest::addColumn<bool>("quick");  // ended by the cap or the framing, not the deadline

    const QByteArray plain = m_plain.base();
    const QByteArray secure = m_secure.base();
    const int whole = int(HttpSession::Ending::Whole);
    const int capped = int(HttpSession::Ending::Capped);
    const int broken = int(HttpSession::Ending::Broken);
    const QByteArray version = "20120831";
    struct Row {
        const char* name;
        QByteArray url;
        Replies plain;
        Replies secure;
        int status;
        QByteArray body;
        int ending;
        int plainRequests;
        int secureRequests;
        bool quick = true;
    };
    const auto at = [](const QByteArray& bytes, bool close = true) {
        return Reply{bytes, {}, 0, close};
    };
    const auto endless = [](const QByteArray& bytes, const QByteArray& piece) {
        return Reply{bytes, piece, 0, false};
    };
    QList<Row> rows;
    const auto one = [&](const char* name, const Reply& reply, int status, const QByteArray& body,
                         int ending) {
        rows.append({name, plain + "/v", {{"/v", reply}}, {}, status, body, ending, 1, 0});
    };

    // Framing.
    one("a length", at(httpAnswer(200, version)), 200, version, whole);
    one("a length, the connection left open", at(httpAnswer(200, version), false), 200, version,
        whole);
    one("to the end of the connection", at("HTTP/1.1 200 OK\r\n\r\n" + version), 200, version,
        whole);
    one("bare line ends", at("HTTP/1.1 200 OK\nContent-Length: 8\n\n" + version, false), 200,
        version, whole);
    one("cut before its length", at("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n" + version), 200,
        version, broken);
    one("two lengths that differ",
        at("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nContent-Length: 9\r\n\r\n" + version), 0, {},
        broken);
    one("no status line", at(version), 0, {}, broken);
    one("a status of four digits", at("HTTP/1.1 2000 OK\r\n\r\n" + version), 0, {}, broken);
    one("an error status", at(httpAnswer(500, version)), 500, version, whole);
    one("no content", at("HTTP/1.1 204 No Content\r\n\r\n", false), 204, {}, whole);

    // Chunks: sizes where hexadecimal and decimal differ.
    const QByteArray letters = kLetters + kSixteen;
    one("chunks",
        at(chunked("1a\r\n" + kLetters + "\r\n10\r\n" + kSixteen + "\r\n0\r\n\r\n"), false), 200,
        letters, whole);
    one("chunk sizes in capitals, with extensions",
        at(chunked("1A;name=value\r\n" + kLetters + "\r\n10;x\r\n" + kSixteen + "\r\n0\r\n\r\n"),
           false),
        200, letters, whole);
    one("trailers after the last chunk",
        at(chunked("1a\r\n" + kLetters + "\r\n0\r\nX-Check: 1\r\n\r\n"), false), 200, kLetters,
        whole);
    one("chunks with bare line ends",
        at(chunked("1a\n" + kLetters + "\n10\n" + kSixteen + "\n0\n\n")), 200, letters, whole);
    one("a chunk longer than its size", at(chunked("5\r\n20120831\r\n0\r\n\r\n")), 200, "20120",
        broken);
    one("a chunk size that is no number", at(chunked("zz\r\n" + kLetters + "\r\n0\r\n\r\n")), 200,
        {}, broken);
    one("a negative chunk size", at(chunked("-5\r\n20120\r\n0\r\n\r\n")), 200, {}, broken);
    one("cut inside a chunk", at(chunked("1a\r\nabcdefghij")), 200, "abcdefghij", broken);
    one("an endless chunk size line", endless(chunked({}), "1"), 200, {}, broken);

    // The body's cap.
    const QByteArray full(4096, '9');
    one("a body of 4096 bytes", at(httpAnswer(200, full), false), 200, full, whole);
    one("a body of 4097 bytes", at(httpAnswer(200, full + '9'), false), 200, full, capped);
    one("a body of 4097 bytes to the end of the connection",
        at("HTTP/1.1 200 OK\r\n\r\n" + full + '9', false), 200, full, capped);
    one("chunks of 4097 bytes", at(chunked("1000\r\n" + full + "\r\n1\r\n9\r\n0\r\n\r\n"), false),
        200, full, capped);
    one("an endless body", endless("HTTP/1.1 200 OK\r\n\r\n", "9"), 200, full, capped);
    one("endless chunks", endless(chunked({}), "1\r\n9\r\n"), 200, full, capped);

    // The head's cap: 8 KB for the heads of a connection together.
    one("a head of 8192 bytes", at(headOf(8192), false), 200, version, whole);
    one("a head of 8193 bytes", at(headOf(8193), false), 0, {}, broken);
    one("a head of 12 KB", at(headOf(12 * 1024), false), 0, {}, broken);
    one("endless header lines", endless("HTTP/1.1 200 OK\r\n", "X-Pad: 0123456789\r\n"), 0, {},
        broken);
    one("one endless header line", endless("HTTP/1.1 200 OK\r\nX-Pad: ", "a"), 0, {}, broken);
    one("an endless status line", endless("HTTP/1.1 200 ", "O"), 0, {}, broken);

    // Interim answers come before the answer.
    const QByteArray proceed = "HTTP/1.1 100 Continue\r\n\r\n";
    one("an interim answer, then the answer", at(proceed + httpAnswer(200, version), false), 200,
        version, whole);
    one("early hints, then the answer",
        at("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\nContent-Length: 99\r\n\r\n" +
               httpAnswer(200, version),
           false),
        200, version, whole);
    one("two interim answers, then the answer",
        at(proceed + proceed + httpAnswer(200, version), false), 200, version, whole);
    one("an interim answer and a head of 8192 bytes", at(headOf(8192, proceed), false), 0, {},
        broken);
    one("endless interim answers", endless({}, proceed), 0, {}, broken);
    one("a switch of protocols not asked for",
        at("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", false), 101, {}, whole);

    // Redirects: five are followed, and no sixth.
    Replies five;
    const int kinds[] = {301, 302, 303, 307, 308, 302};
    for (int i = 0; i < 6; ++i)
        five.insert("/" + QByteArray::number(i),
                    at(httpRedirect(kinds[i], "/" + QByteArray::number(i + 1)), false));
    Replies six = five;
    five.insert("/5", at(httpAnswer(200, version)));
    six.insert("/6", at(httpAnswer(200, version)));
    rows.append(
        {"five redirects, then the answer", plain + "/0", five, {}, 200, version, whole, 6, 0});
    rows.append({"six redirects", plain + "/0", six, {}, 302, {}, whole, 6, 0});
    rows.append({"a redirect to itself",
                 plain + "/v",
                 {{"/v", at(httpRedirect(301, "/v"), false)}},
                 {},
                 301,
                 {},
                 whole,
                 6,
                 0});
    rows.append({"a redirect without a location",
                 plain + "/v",
                 {{"/v", at("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n", false)}},
                 {},
                 302,
                 {},
                 whole,
                 1,
                 0});
    rows.append({"a redirect to a file",
                 plain + "/v",
                 {{"/v", at(httpRedirect(302, "file:///etc/passwd"), false)}},
                 {},
                 302,
                 {},
                 whole,
                 1,
                 0});

    // The head's cap counts each request's heads on their own.
    const QByteArray padding(5 * 1024, 'a');
    rows.append({"a redirect and an answer with heads of 5 KB each",
                 plain + "/a",
                 {{"/a", at("HTTP/1.1 302 Moved\r\nLocation: /v\r\nX-Pad: " + padding +
                                "\r\nContent-Length: 0\r\n\r\n",
                            false)},
                  {"/v", at(headOf(5 * 1024), false)}},
                 {},
                 200,
                 version,
                 whole,
                 2,
                 0});

    // Over TLS, and redirects between the two: never from https to http.
    rows.append({"https",
                 secure + "/v",
                 {},
                 {{"/v", at(httpAnswer(200, version))}},
                 200,
                 version,
                 whole,
                 0,
                 1});
    rows.append({"https, chunks",
                 secure + "/v",
                 {},
                 {{"/v", at(chunked("1a\r\n" + kLetters + "\r\n0\r\n\r\n"))}},
                 200,
                 kLetters,
                 whole,
                 0,
                 1});
    rows.append({"from http to https",
                 plain + "/a",
                 {{"/a", at(httpRedirect(302, secure + "/v"), false)}},
                 {{"/v", at(httpAnswer(200, version))}},
                 200,
                 version,
                 whole,
                 1,
                 1});
    rows.append({"from https to https",
                 secure + "/a",
                 {},
                 {{"/a", at(httpRedirect(301, "/v"), false)}, {"/v", at(httpAnswer(200, version))}},
                 200,
                 version,
                 whole,
                 0,
                 2});
    rows.append({"from https to http, refused",
                 secure + "/a",
                 {{"/v", at(httpAnswer(200, version))}},
                 {{"/a", at(httpRedirect(302, plain + "/v"), false)}},
                 302,
                 {},
                 whole,
                 0,
                 1});

    // One deadline for the whole exchange: three answers each well inside it,
    // together past it.
    Replies slow;
    const int slowMs = HttpSession::kDeadlineMs * 2 / 5;
    slow.insert("/s1", Reply{httpRedirect(302, "/s2"), {}, slowMs, false});
    slow.insert("/s2", Reply{httpRedirect(302, "/s3"), {}, slowMs, false});
    slow.insert("/s3", Reply{httpAnswer(200, version), {}, slowMs, false});
    rows.append(
        {"redirects answering slowly", plain + "/s1", slow, {}, 0, {}, broken, 3, 0, false});

    for (const Row& r : rows) {
        for (const Feed feed : {Feed::Whole, Feed::ByteByByte}) {
            QTest::addRow("%s, %s", r.name, feed == Feed::Whole ? "whole" : "byte by byte")
                << int(feed) << r.url << r.plain << r.secure << r.status << r.body << r.ending
                << r.plainRequests << r.secureRequests << r.quick;
        }
    }
}

void TestHttpSession::answers()
{
    QFETCH(int, feed);
    QFETCH(QByteArray, url);
    QFETCH(Replies, plain);
    QFETCH(Replies, secure);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, ending);
    QFETCH(int, plainRequests);
    QFETCH(int, secureRequests);
    QFETCH(bool, quick);
    if (url.startsWith("https") && !QSslSocket::supportsSsl()) QSKIP("no TLS here");
    serve(plain, secure, Feed(feed));

    // Straight to the servers, whatever proxy the machine running the test names.
    HttpSession session("Agent-Test", HttpProxy());
    if (quick) session.SetDeadline(kNoDeadlineMs);
    const std::optional<HttpSession::Answer> got = ask(session, url);
    QVERIFY2(got, "never answered");

    QCOMPARE(got->status, status);
    QCOMPARE(got->body, body);
    QCOMPARE(int(got->ending), ending);
    QCOMPARE(m_plain.paths.size(), plainRequests);
    QCOMPARE(m_secure.paths.size(), secureRequests);
    // The client keeps no connection.
    GUARDED_COMPARE(m_plain.open() + m_secure.open(), 0);
}

void TestHttpSession::throughAProxy_data()
{
    QTest::addColumn<QByteArray>("config");  // tinyproxy's added lines; none: no tinyproxy
    QTest::addColumn<QStringList>("env");    // "name=value"; {proxy} is tinyproxy's address
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<Replies>("plain");  // also a stand-in proxy, {fake}
    QTest::addColumn<Replies>("secure");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("ending");
    QTest::addColumn<QList<QByteArray>>("proxied");  // the request lines tinyproxy logged
    QTest::addColumn<QList<QByteArray>>("plainPaths");
    QTest::addColumn<QList<QByteArray>>("securePaths");

    using B = QList<QByteArray>;
    const QByteArray plain = m_plain.base();
    const QByteArray secure = m_secure.base();
    const QByteArray plainAt = plain.mid(7);    // 127.0.0.1:port
    const QByteArray secureAt = secure.mid(8);  // 127.0.0.1:port
    const QByteArray version = "20120831";
    const auto at = [](const QByteArray& bytes) { return Reply{bytes, {}, 0, true}; };
    const Replies plainV{{"/v", at(httpAnswer(200, version))}};
    const Replies secureV{{"/v", at(httpAnswer(200, version))}};
    const QByteArray none;  // no tinyproxy
    const QByteArray defaults = "";
    const QByteArray tlsPortsOnly = "ConnectPort 443\nConnectPort 563";
    const int whole = int(HttpSession::Ending::Whole);
    const int capped = int(HttpSession::Ending::Capped);
    const int broken = int(HttpSession::Ending::Broken);
    const B askedInFull{"GET " + plain + "/v HTTP/1.1"};
    const B tunnel{"CONNECT " + secureAt + " HTTP/1.1"};
    const QByteArray unnamed = m_unnamed.base();

    const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };
    row("http_proxy: the whole address asked of it")
        << defaults << QStringList{u"http_proxy=http://{proxy}"_s} << plain + "/v" << plainV
        << Replies{} << 200 << version << whole << askedInFull << B{"/v"} << B{};
    row("HTTP_PROXY, as host:port")
        << defaults << QStringList{u"HTTP_PROXY={proxy}"_s} << plain + "/v" << plainV << Replies{}
        << 200 << version << whole << askedInFull << B{"/v"} << B{};
    row("http_proxy before HTTP_PROXY")
        << defaults << QStringList{u"HTTP_PROXY=127.0.0.1:1"_s, u"http_proxy={proxy}"_s}
        << plain + "/v" << plainV << Replies{} << 200 << version << whole << askedInFull << B{"/v"}
        << B{};
    row("HTTP_PROXY of a CGI request: not taken")
        << defaults << QStringList{u"HTTP_PROXY={proxy}"_s, u"REQUEST_METHOD=GET"_s} << plain + "/v"
        << plainV << Replies{} << 200 << version << whole << B{} << B{"/v"} << B{};
    row("https_proxy: a tunnel to the address's port")
        << defaults << QStringList{u"https_proxy=http://{proxy}/"_s} << secure + "/v" << Replies{}
        << secureV << 200 << version << whole << tunnel << B{} << B{"/v"};
    row("HTTPS_PROXY") << defaults << QStringList{u"HTTPS_PROXY={proxy}"_s} << secure + "/v"
                       << Replies{} << secureV << 200 << version << whole << tunnel << B{}
                       << B{"/v"};
    // The site's certificate is checked against the site's name, never the
    // proxy's, which the certificate may hold instead.
    row("https_proxy by name: the site's certificate checked for the site")
        << defaults << QStringList{u"https_proxy=http://{proxy by name}"_s} << secure + "/v"
        << Replies{} << secureV << 200 << version << whole << tunnel << B{} << B{"/v"};
    row("https_proxy by name: a certificate for the proxy's name alone refused")
        << defaults << QStringList{u"https_proxy=http://{proxy by name}"_s} << unnamed + "/v"
        << Replies{} << Replies{} << 0 << QByteArray() << broken
        << B{"CONNECT " + unnamed.mid(8) + " HTTP/1.1"} << B{} << B{};
    row("http_proxy alone: https goes straight")
        << defaults << QStringList{u"http_proxy={proxy}"_s} << secure + "/v" << Replies{} << secureV
        << 200 << version << whole << B{} << B{} << B{"/v"};
    row("tunnels only to the TLS ports: http still asked in full")
        << tlsPortsOnly << QStringList{u"http_proxy={proxy}"_s} << plain + "/v" << plainV
        << Replies{} << 200 << version << whole << askedInFull << B{"/v"} << B{};
    row("tunnels only to the TLS ports: a tunnel to another refused")
        << tlsPortsOnly << QStringList{u"https_proxy={proxy}"_s} << secure + "/v" << Replies{}
        << secureV << 0 << QByteArray() << broken << tunnel << B{} << B{};
    row("a redirect asked of the proxy again")
        << defaults << QStringList{u"http_proxy={proxy}"_s} << plain + "/r"
        << Replies{{"/r", at(httpRedirect(302, "/v"))}, {"/v", at(httpAnswer(200, version))}}
        << Replies{} << 200 << version << whole
        << B{"GET " + plain + "/r HTTP/1.1", "GET " + plain + "/v HTTP/1.1"} << B{"/r", "/v"}
        << B{};
    row("an endless body through the proxy: cut at its cap")
        << defaults << QStringList{u"http_proxy={proxy}"_s} << plain + "/v"
        << Replies{{"/v", Reply{"HTTP/1.1 200 OK\r\n\r\n", kLetters, 0, false}}} << Replies{} << 200
        << kLetters.repeated(200).left(HttpSession::kMaxBodyBytes) << capped << askedInFull
        << B{"/v"} << B{};
    row("the proxy's own user and password")
        << QByteArray("BasicAuth me s3cret")
        << QStringList{u"http_proxy=http://me:s3c%72et@{proxy}"_s} << plain + "/v" << plainV
        << Replies{} << 200 << version << whole << askedInFull << B{"/v"} << B{};

    // no_proxy.
    const auto bypass = [&](const char* name, const QString& noProxy, bool bypassed) {
        row(name) << defaults << QStringList{u"http_proxy={proxy}"_s, noProxy} << plain + "/v"
                  << plainV << Replies{} << 200 << version << whole
                  << (bypassed ? B{} : askedInFull) << B{"/v"} << B{};
    };
    bypass("no_proxy names the address", u"no_proxy=example.org, 127.0.0.1"_s, true);
    bypass("NO_PROXY names its subnet", u"NO_PROXY=10.0.0.0/8,127.0.0.0/8"_s, true);
    bypass("no_proxy names the address and port", u"no_proxy="_s + plainAt, true);
    bypass("no_proxy names another port", u"no_proxy=127.0.0.1:1"_s, false);
    bypass("no_proxy *", u"no_proxy=*"_s, true);
    bypass("no_proxy names other hosts", u"no_proxy=.0.0.1,127.0.0.2"_s, false);

    // Proxies that cannot be used, or that lie: a stand-in answers as one.
    row("a SOCKS proxy: nothing is asked")
        << none << QStringList{u"http_proxy=socks5://{fake}"_s} << plain + "/v" << plainV
        << Replies{} << 0 << QByteArray() << broken << B{} << B{} << B{};
    row("a stand-in asked for the whole address")
        << none << QStringList{u"http_proxy={fake}"_s} << QByteArray("http://127.0.0.1:1/v")
        << Replies{{"http://127.0.0.1:1/v", at(httpAnswer(200, version))}} << Replies{} << 200
        << version << whole << B{} << B{"http://127.0.0.1:1/v"} << B{};
    row("a tunnel answered with endless headers")
        << none << QStringList{u"https_proxy={fake}"_s} << secure + "/v"
        << Replies{{secureAt, Reply{"HTTP/1.1 200 OK\r\n", "X-Pad: 0123456789\r\n", 0, false}}}
        << secureV << 0 << QByteArray() << broken << B{} << B{secureAt} << B{};
    row("a tunnel refused") << none << QStringList{u"https_proxy={fake}"_s} << secure + "/v"
                            << Replies{{secureAt, at(httpAnswer(403, "no"))}} << secureV << 0
                            << QByteArray() << broken << B{} << B{secureAt} << B{};
    row("a tunnel's answer followed by more")
        << none << QStringList{u"https_proxy={fake}"_s} << secure + "/v"
        << Replies{{secureAt, at("HTTP/1.1 200 OK\r\n\r\n" + httpAnswer(200, version))}} << secureV
        << 0 << QByteArray() << broken << B{} << B{secureAt} << B{};
}

// Through tinyproxy as Debian sets it up, and through stand-ins for proxies
// that misbehave: what each asks, of whom, and what comes back.
void TestHttpSession::throughAProxy()
{
    QFETCH(QByteArray, config);
    QFETCH(QStringList, env);
    QFETCH(QByteArray, url);
    QFETCH(Replies, plain);
    QFETCH(Replies, secure);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, ending);
    QFETCH(QList<QByteArray>, proxied);
    QFETCH(QList<QByteArray>, plainPaths);
    QFETCH(QList<QByteArray>, securePaths);
    if (url.startsWith("https") && !QSslSocket::supportsSsl()) QSKIP("no TLS here");
    serve(plain, secure, Feed::Whole);

    std::optional<TinyProxy> proxy;
    if (!config.isNull()) {
        QString errors;
        proxy.emplace(config);
        QVERIFY2(proxy->Start(&errors), qPrintable(errors));
    }
    m_unnamed.paths.clear();
    QProcessEnvironment environment;
    for (QString variable : std::as_const(env)) {
        variable.replace(u"{proxy}"_s, u"127.0.0.1:%1"_s.arg(proxy ? proxy->Port() : 0));
        variable.replace(u"{proxy by name}"_s, u"localhost:%1"_s.arg(proxy ? proxy->Port() : 0));
        variable.replace(u"{fake}"_s, u"127.0.0.1:%1"_s.arg(m_plain.serverPort()));
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }

    // Every answer here ends by what the proxy or the server sends.
    HttpSession session("Agent-Test", HttpProxy::fromEnvironment(environment));
    session.SetDeadline(kNoDeadlineMs);
    const std::optional<HttpSession::Answer> got = ask(session, url);
    QVERIFY2(got, "never answered");

    QCOMPARE(got->status, status);
    QCOMPARE(got->body, body);
    QCOMPARE(int(got->ending), ending);
    QCOMPARE(m_plain.paths, plainPaths);
    QCOMPARE(m_secure.paths, securePaths);
    if (proxy) QCOMPARE(proxy->Requests(), proxied);
    QCOMPARE(m_unnamed.paths, QList<QByteArray>{});
    GUARDED_COMPARE(m_plain.open() + m_secure.open(), 0);
}

void TestHttpSession::noProxyNames_data()
{
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("bypassed");
    const auto row = [](const char* name, const char* noProxy, const char* url, bool bypassed) {
        QTest::newRow(name) << QString::fromLatin1(noProxy) << QString::fromLatin1(url) << bypassed;
    };
    row("the name itself", "example.org", "http://example.org/v", true);
    row("a name under it", "example.org", "http://www.example.org/v", true);
    row("a name that only ends as it does", "example.org", "http://badexample.org/v", false);
    row("a name above it", "www.example.org", "http://example.org/v", false);
    row("a leading dot", ".example.org", "http://www.example.org/v", true);
    row("a leading dot, a name that only ends as it does", ".example.org",
        "http://badexample.org/v", false);
    row("a leading star", "*.example.org", "http://www.example.org/v", true);
    row("a leading star, a name that only ends as it does", "*.example.org",
        "http://badexample.org/v", false);
    row("capitals", "EXAMPLE.org", "http://WWW.example.ORG/v", true);
    row("a name and its port", "example.org:8080", "http://www.example.org:8080/v", true);
    row("a name and another port", "example.org:8080", "http://www.example.org/v", false);
    row("among others", "localhost, example.org ,10.0.0.0/8", "http://www.example.org/v", true);
}

// Which names no_proxy covers: the name and those under it, never one that
// merely ends with the same letters.
void TestHttpSession::noProxyNames()
{
    QFETCH(QString, noProxy);
    QFETCH(QString, url);
    QFETCH(bool, bypassed);
    QProcessEnvironment env;
    env.insert(u"http_proxy"_s, u"127.0.0.1:3128"_s);
    env.insert(u"no_proxy"_s, noProxy);
    const HttpProxy::Route route = HttpProxy::fromEnvironment(env).routeFor(QUrl(url));
    QCOMPARE(route.kind, bypassed ? HttpProxy::Route::Direct : HttpProxy::Route::Proxy);
}

QUILLON_TEST_MAIN(TestHttpSession)

#include "tst_httpsession.moc"
