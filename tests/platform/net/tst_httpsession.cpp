/*
 * Drives an HTTP client against two local servers, one plain and one over TLS, and compares the
 * status, body, ending and number of requests each server saw. A table pairs a URL with the raw
 * replies each server gives by path; the test proper loads them into the shared servers, asks once
 * and checks the outcome. Every row runs twice, fed whole and byte by byte, so no result may
 * depend on how the bytes are split between reads. Only the row of slow redirects keeps the
 * client's own deadline; the others have to end by framing, a cap or a redirect rule.
 */
#include <QtTest>
#include <optional>

#include "ReplyServer.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "platform/net/HttpProxy.h"
#include "platform/net/HttpSession.h"

namespace {

// A whole head of exactly that many bytes, its empty line included, then a
// body of eight digits.
QByteArray headOf(qsizetype size, const QByteArray& before = {})
{
    // These fixed lines take 43 bytes and the closing line ends 4, so a size of 8192 gets 8145
    // bytes of padding. The size has to be at least 47 for the count to hold, and whatever goes
    // before is not counted in it.
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 8\r\nX-Pad: ";
    head += QByteArray(size - head.size() - 4, 'a') + "\r\n\r\n";
    return before + head + "20120831";
}
QByteArray chunked(const QByteArray& chunks)
{
    // The caller writes the sizes and line ends itself, so that a row can get them wrong. With
    // empty chunks only the head is left, which an endless reply then continues.
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks;
}

const QByteArray kSixteen = "0123456789abcdef";  // 0x10 bytes

}  // namespace

// The version check's HTTP client against servers that answer every way the
// caps, the deadline and the framing must hold for: each answer fed whole and
// a byte at a time.
class TestHttpSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void answers_data();
    void answers();

private:
    // Shared by all rows: the table is built from the base addresses of these two servers, so the
    // same listeners have to serve every row.
    ReplyServers m_servers;
};

void TestHttpSession::initTestCase()
{
    QVERIFY(m_servers.plain.isListening());
    QVERIFY(m_servers.secure.isListening());
    // A skip here, in the set-up slot, makes Qt Test skip the whole class, the plain HTTP rows
    // too.
    if (!QSslSocket::supportsSsl()) QSKIP("no TLS here");
    ReplyServer::TrustLocalCertificate();
}

void TestHttpSession::answers_data()
{
    // The columns are in the order in which the loop at the end streams each row, and the test
    // fetches them by these names and types. Enums travel as int and are cast back there.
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

    const QByteArray plain = m_servers.plain.base();
    const QByteArray secure = m_servers.secure.base();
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
        // Left out by every row but the slow one, which has to reach the deadline.
        bool quick = true;
    };
    // With close false the server leaves the connection open, so the client has to find the end of
    // the answer from the framing alone.
    const auto at = [](const QByteArray& bytes, bool close = true) {
        return Reply{bytes, {}, 0, close};
    };
    // Sends the first bytes, then the piece over and over without closing, so only a limit in the
    // client can end the exchange.
    const auto endless = [](const QByteArray& bytes, const QByteArray& piece) {
        return Reply{bytes, piece, 0, false};
    };
    QList<Row> rows;
    // For the rows that need a single reply: one request to /v on the plain server and none to the
    // secure one.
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
    // 20 bytes are promised and 8 arrive before the close. The status and the partial body are
    // still handed over, and only the ending tells that they are incomplete.
    one("cut before its length", at("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n" + version), 200,
        version, broken);
    // A head that contradicts itself yields nothing at all: status 0 and no body, unlike an answer
    // cut short in its body.
    one("two lengths that differ",
        at("HTTP/1.1 200 OK\r\nContent-Length: 8\r\nContent-Length: 9\r\n\r\n" + version), 0, {},
        broken);
    one("no status line", at(version), 0, {}, broken);
    one("a status of four digits", at("HTTP/1.1 2000 OK\r\n\r\n" + version), 0, {}, broken);
    // The ending speaks of the framing, not of success, so a complete 500 is Whole and callers
    // have to look at the status as well.
    one("an error status", at(httpAnswer(500, version)), 500, version, whole);
    // A 204 has no body by definition. With no length given and the connection left open, a client
    // that waited for a body would never finish.
    one("no content", at("HTTP/1.1 204 No Content\r\n\r\n", false), 204, {}, whole);

    // Chunks: sizes where hexadecimal and decimal differ.
    const QByteArray letters = kLetters + kSixteen;
    // 1a is 26 and 10 is 16, together a body of 42 bytes; read as decimal, the second chunk would
    // stop after 10.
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
    // Five bytes are taken as the chunk, then 831 stands where the line end should be. The five
    // bytes already accepted stay in the body.
    one("a chunk longer than its size", at(chunked("5\r\n20120831\r\n0\r\n\r\n")), 200, "20120",
        broken);
    one("a chunk size that is no number", at(chunked("zz\r\n" + kLetters + "\r\n0\r\n\r\n")), 200,
        {}, broken);
    // Five digits follow, so a parser that dropped the sign would accept the chunk; the expected
    // body is empty.
    one("a negative chunk size", at(chunked("-5\r\n20120\r\n0\r\n\r\n")), 200, {}, broken);
    one("cut inside a chunk", at(chunked("1a\r\nabcdefghij")), 200, "abcdefghij", broken);
    // The size line never ends, so its length has to be limited before any line end is seen.
    one("an endless chunk size line", endless(chunked({}), "1"), 200, {}, broken);

    // The body's cap.
    const QByteArray full(4096, '9');
    one("a body of 4096 bytes", at(httpAnswer(200, full), false), 200, full, whole);
    // The cap is inclusive: 4096 bytes are Whole, and one more gives Capped with the first 4096
    // kept and the status unchanged.
    one("a body of 4097 bytes", at(httpAnswer(200, full + '9'), false), 200, full, capped);
    one("a body of 4097 bytes to the end of the connection",
        at("HTTP/1.1 200 OK\r\n\r\n" + full + '9', false), 200, full, capped);
    // 1000 in hexadecimal is 4096, so the first chunk fills the body exactly and the second, of
    // one byte, passes the cap. The count runs over all chunks together.
    one("chunks of 4097 bytes", at(chunked("1000\r\n" + full + "\r\n1\r\n9\r\n0\r\n\r\n"), false),
        200, full, capped);
    one("an endless body", endless("HTTP/1.1 200 OK\r\n\r\n", "9"), 200, full, capped);
    // Each chunk carries one byte of body in six bytes on the wire, so 24576 bytes arrive before
    // the body is full. The head's cap of 8192 must therefore not count the chunk lines.
    one("endless chunks", endless(chunked({}), "1\r\n9\r\n"), 200, full, capped);

    // The head's cap: 8 KB for the heads of a connection together.
    one("a head of 8192 bytes", at(headOf(8192), false), 200, version, whole);
    one("a head of 8193 bytes", at(headOf(8193), false), 0, {}, broken);
    one("a head of 12 KB", at(headOf(12 * 1024), false), 0, {}, broken);
    one("endless header lines", endless("HTTP/1.1 200 OK\r\n", "X-Pad: 0123456789\r\n"), 0, {},
        broken);
    // No line end ever comes, so the cap has to count bytes as they arrive, not finished lines.
    // The endless status line asks the same of the very first line.
    one("one endless header line", endless("HTTP/1.1 200 OK\r\nX-Pad: ", "a"), 0, {}, broken);
    one("an endless status line", endless("HTTP/1.1 200 ", "O"), 0, {}, broken);

    // Interim answers come before the answer.
    const QByteArray proceed = "HTTP/1.1 100 Continue\r\n\r\n";
    one("an interim answer, then the answer", at(proceed + httpAnswer(200, version), false), 200,
        version, whole);
    // The length of 99 belongs to the interim head and must not carry over: the real answer has a
    // body of 8 bytes.
    one("early hints, then the answer",
        at("HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\nContent-Length: 99\r\n\r\n" +
               httpAnswer(200, version),
           false),
        200, version, whole);
    one("two interim answers, then the answer",
        at(proceed + proceed + httpAnswer(200, version), false), 200, version, whole);
    // The interim head takes 25 bytes, which makes 8217 with the other 8192. That same head passes
    // when it comes alone.
    one("an interim answer and a head of 8192 bytes", at(headOf(8192, proceed), false), 0, {},
        broken);
    // At 25 bytes each, the 328th interim head brings the total to 8200 and past the cap, which is
    // what ends the loop.
    one("endless interim answers", endless({}, proceed), 0, {}, broken);
    // 101 is the one status below 200 here that counts as the final answer. Skipping it as interim
    // would leave the client waiting for another head on an open connection.
    one("a switch of protocols not asked for",
        at("HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\n", false), 101, {}, whole);

    // Redirects: five are followed, and no sixth.
    Replies five;
    const int kinds[] = {301, 302, 303, 307, 308, 302};
    // Path /0 leads to /1 and so on up to /5, which leads to /6, each step with its own redirect
    // status.
    for (int i = 0; i < 6; ++i)
        five.insert("/" + QByteArray::number(i),
                    at(httpRedirect(kinds[i], "/" + QByteArray::number(i + 1)), false));
    // Copied before /5 becomes the answer, so here /5 still redirects. The client asks for /0 to
    // /5, six requests, and hands back the 302 from /5 without asking for /6.
    Replies six = five;
    five.insert("/5", at(httpAnswer(200, version)));
    six.insert("/6", at(httpAnswer(200, version)));
    rows.append(
        {"five redirects, then the answer", plain + "/0", five, {}, 200, version, whole, 6, 0});
    rows.append({"six redirects", plain + "/0", six, {}, 302, {}, whole, 6, 0});
    // The first request and five followed redirects make six requests, then the last 301 is the
    // answer. The limit is a count, so a loop needs no detection of its own.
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
    // A target with another scheme is not followed: the redirect itself is the answer, after a
    // single request.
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
    // The two heads come to more than 10 KB together, which would fail if the 8192 bytes were
    // shared by the whole chain of redirects.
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
    // The plain server has a good answer ready at /v, so a client that followed the redirect would
    // show up as status 200 and one plain request.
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
    // Each reply waits for 40% of the deadline. The third request goes out at 80% and its answer
    // would come at 120%, so three requests are seen but none of their statuses is reported.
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
    m_servers.serve(plain, secure, Feed(feed));

    // Straight to the servers, whatever proxy the machine running the test names.
    HttpSession session("Agent-Test", HttpProxy());
    // The deadline is moved out of the way, so a row that should end by framing or a cap cannot
    // pass merely because time ran out.
    if (quick) session.SetDeadline(kNoDeadlineMs);
    const std::optional<HttpSession::Answer> got = askFor(session, url);
    // Has to come before the comparisons: a failed check returns from the test, so the empty
    // optional is never read.
    QVERIFY2(got, "never answered");

    QCOMPARE(got->status, status);
    QCOMPARE(got->body, body);
    QCOMPARE(int(got->ending), ending);
    QCOMPARE(m_servers.plain.paths.size(), plainRequests);
    QCOMPARE(m_servers.secure.paths.size(), secureRequests);
    // The client keeps no connection.
    GUARDED_COMPARE(m_servers.plain.open() + m_servers.secure.open(), 0);
}

QUILLON_TEST_MAIN(TestHttpSession)

#include "tst_httpsession.moc"
