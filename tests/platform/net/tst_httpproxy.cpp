#include <QtTest>
#include <optional>

#include "ReplyServer.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TinyProxy.h"
#include "platform/net/HttpProxy.h"
#include "platform/net/HttpSession.h"

using namespace Qt::StringLiterals;

// The version check's HTTP client through the proxy the environment names:
// which proxy it takes for an address, what it asks of the proxy, and what
// comes back through one that works and through ones that misbehave.
class TestHttpProxy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void throughAProxy_data();
    void throughAProxy();
    void noProxyNames_data();
    void noProxyNames();

private:
    ReplyServers m_servers;
    // Reached by an address its certificate does not name.
    ReplyServer m_unnamed{true, QHostAddress(QStringLiteral("127.0.0.2"))};
};

void TestHttpProxy::initTestCase()
{
    QVERIFY(m_servers.plain.isListening());
    QVERIFY(m_servers.secure.isListening());
    QVERIFY(m_unnamed.isListening());
    m_unnamed.replies.insert("/v", Reply{httpAnswer(200, "20120831"), {}, 0, true});
    if (!QSslSocket::supportsSsl()) QSKIP("no TLS here");
    ReplyServer::TrustLocalCertificate();
}

void TestHttpProxy::throughAProxy_data()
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
    const QByteArray plain = m_servers.plain.base();
    const QByteArray secure = m_servers.secure.base();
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
void TestHttpProxy::throughAProxy()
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
    m_servers.serve(plain, secure, Feed::Whole);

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
        variable.replace(u"{fake}"_s, u"127.0.0.1:%1"_s.arg(m_servers.plain.serverPort()));
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }

    // Every answer here ends by what the proxy or the server sends.
    HttpSession session("Agent-Test", HttpProxy::fromEnvironment(environment));
    session.SetDeadline(kNoDeadlineMs);
    const std::optional<HttpSession::Answer> got = askFor(session, url);
    QVERIFY2(got, "never answered");

    QCOMPARE(got->status, status);
    QCOMPARE(got->body, body);
    QCOMPARE(int(got->ending), ending);
    QCOMPARE(m_servers.plain.paths, plainPaths);
    QCOMPARE(m_servers.secure.paths, securePaths);
    if (proxy) QCOMPARE(proxy->Requests(), proxied);
    QCOMPARE(m_unnamed.paths, QList<QByteArray>{});
    GUARDED_COMPARE(m_servers.plain.open() + m_servers.secure.open(), 0);
}

void TestHttpProxy::noProxyNames_data()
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
void TestHttpProxy::noProxyNames()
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

QUILLON_TEST_MAIN(TestHttpProxy)

#include "tst_httpproxy.moc"
