#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include "AppFixture.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TinyProxy.h"
#include "UpdateCheck.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/net/HttpSession.h"

namespace {

// The resident memory of this process, in KB.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Longer than any check takes that has not hung.
constexpr int kHangMs = 120000;

// The port of the proxy the environment names: a row that starts tinyproxy
// starts it there.
quint16 g_proxyPort = 0;

bool homePageOffersUpgrade(const AppFixture& fixture)
{
    return fixture.read("pf_blue/.home.htm").contains("ID=\"ButtonUpdate\"");
}

}  // namespace

// The main window's version check against a local server: what it asks, which
// answers offer the upgrade, that neither a silent nor a hostile server holds
// anything up, and the way through the desktop's proxy.
class TestVersionCheck : public UpdateCheckTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

    void requestAtStart();
    void answers_data();
    void answers();
    void badServers_data();
    void badServers();
    void silentOrMissingServer_data();
    void silentOrMissingServer();
    void throughTheDesktopsProxy_data();
    void throughTheDesktopsProxy();

private:
    // The check again, its session given the deadline.
    void checkAgain(int deadlineMs = HttpSession::kDeadlineMs);
};

void TestVersionCheck::checkAgain(int deadlineMs)
{
    Globals::m_bUpdateReady = 0;
    m_main->Refresh();
    QVERIFY(!homePageOffersUpgrade(*m_fixture));
    QCOMPARE(m_main->OpenInternetSession(), 0);
    m_main->m_hInternet->SetDeadline(deadlineMs);
    m_main->m_bUpdateBusy = 1;
    QCOMPARE(m_main->CheckForUpdate(), 0);
}

void TestVersionCheck::requestAtStart()
{
    open("[Home]\r\nCustomerID=1\r\nUpdateServer=" + serverSetting() + "\r\n");
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    QCOMPARE(m_server.requests.size(), 1);

    const QList<QByteArray> lines = m_server.requests[0].split('\n');
    QCOMPARE(lines[0], "GET /verrepo/RUVO/version.txt HTTP/1.1\r");
    QHash<QByteArray, QByteArray> headers;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) headers.insert(line.left(colon).toLower(), line.mid(colon + 1).trimmed());
    }
    QCOMPARE(headers.value("host"), serverSetting());
    QCOMPARE(headers.value("accept"), "*/*");
    QCOMPARE(headers.value("user-agent"), "Agent-AutoUpdate");
    QCOMPARE(headers.value("pragma"), "no-cache");
    QCOMPARE(headers.value("cache-control"), "no-cache");

    // A newer version: the rebuilt home page offers the upgrade.
    QCOMPARE(int(Globals::m_bUpdateReady), 1);
    GUARDED_VERIFY(homePageOffersUpgrade(*m_fixture));
    QCOMPARE(m_fixture->read("update/version.txt"), "20120831");
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestVersionCheck::answers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArray>("moved");  // the reply at /moved, if any
    QTest::addColumn<bool>("upgrade");
    QTest::addColumn<QByteArray>("copy");
    const QByteArray none;
    QTest::newRow("newer") << UpdateServer::Answer(200, "20120831") << none << true
                           << QByteArray("20120831");
    QTest::newRow("newer with a line end")
        << UpdateServer::Answer(200, "20120831\r\n") << none << false << QByteArray("20120831\r\n");
    QTest::newRow("the program's own")
        << UpdateServer::Answer(200, "20120830") << none << false << QByteArray("20120830");
    QTest::newRow("older") << UpdateServer::Answer(200, "20110101") << none << false
                           << QByteArray("20110101");
    QTest::newRow("HTML page") << UpdateServer::Answer(200, "<html>20120831</html>") << none
                               << false << QByteArray("<html>20120831</html>");
    // Cut at its cap: not the file asked for, and not kept.
    QTest::newRow("endless answer")
        << UpdateServer::Answer(200, QByteArray(1 << 20, '9')) << none << false << none;
    QTest::newRow("newer, in chunks") << QByteArray(
                                             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                             "5;part=1\r\n20120\r\n3\r\n831\r\n0\r\n\r\n")
                                      << none << true << QByteArray("20120831");
    QTest::newRow("newer, after an interim answer")
        << "HTTP/1.1 100 Continue\r\n\r\n" + UpdateServer::Answer(200, "20120831") << none << true
        << QByteArray("20120831");
    QTest::newRow("newer, moved")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n")
        << UpdateServer::Answer(200, "20120831") << true << QByteArray("20120831");
}

void TestVersionCheck::answers()
{
    QFETCH(QByteArray, reply);
    QFETCH(QByteArray, moved);
    QFETCH(bool, upgrade);
    QFETCH(QByteArray, copy);
    if (!m_main) open("[Home]\r\nUpdateServer=" + serverSetting() + "\r\n");
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    m_server.reply = reply;
    if (!moved.isEmpty()) m_server.elsewhere.insert("/moved", moved);
    m_server.requests.clear();
    QDir(m_fixture->file("update")).removeRecursively();
    checkAgain();
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    QCOMPARE(m_server.requests.size(), moved.isEmpty() ? 1 : 2);
    QCOMPARE(int(Globals::m_bUpdateReady), upgrade ? 1 : 0);
    if (upgrade) GUARDED_VERIFY(homePageOffersUpgrade(*m_fixture));
    QTest::qWait(200);  // a refresh would have been posted by now
    QCOMPARE(homePageOffersUpgrade(*m_fixture), upgrade);
    // The local copy is the body of a whole answer, when there is one.
    QCOMPARE(QFileInfo::exists(m_fixture->file("update/version.txt")), !copy.isNull());
    QCOMPARE(m_fixture->read("update/version.txt"), copy);
    QVERIFY(m_main->m_hInternet);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestVersionCheck::badServers_data()
{
    QTest::addColumn<int>("sends");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("quick");  // ended by a cap or the answer, not the deadline
    const QByteArray none;
    QTest::newRow("error status with eight digits")
        << int(UpdateServer::Reply) << UpdateServer::Answer(500, "20261215") << true;
    QTest::newRow("error page") << int(UpdateServer::Reply)
                                << UpdateServer::Answer(404, "<html><body>Not Found</body></html>")
                                << true;
    QTest::newRow("redirects in a circle")
        << int(UpdateServer::Reply)
        << QByteArray("HTTP/1.1 301 Moved\r\nLocation: /verrepo/RUVO/version.txt\r\n\r\n") << true;
    QTest::newRow("endless header lines") << int(UpdateServer::EndlessHeaderLines) << none << true;
    QTest::newRow("one endless header line")
        << int(UpdateServer::EndlessHeaderLine) << none << true;
    QTest::newRow("endless status line") << int(UpdateServer::EndlessStatusLine) << none << true;
    QTest::newRow("one byte a second") << int(UpdateServer::Drip) << none << false;
}

// Whatever the server does, the check ends within its deadline, holds no more
// than a small answer, offers no upgrade and keeps no copy.
void TestVersionCheck::badServers()
{
    QFETCH(int, sends);
    QFETCH(QByteArray, reply);
    QFETCH(bool, quick);
    if (!m_main) open("[Home]\r\nUpdateServer=" + serverSetting() + "\r\n");
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    m_server.sends = UpdateServer::Sends(sends);
    m_server.reply = reply;
    m_server.requests.clear();
    QDir(m_fixture->file("update")).removeRecursively();

    const qint64 before = residentKb();
    qint64 most = before;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, this, [&] { most = qMax(most, residentKb()); });
    sampler.start(100);
    // Where the cap or the answer is to end the check, the deadline is put
    // past the wait: a check that ends then ended by them, however loaded the
    // machine is.
    checkAgain(quick ? 10 * kHangMs : HttpSession::kDeadlineMs);
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    GUARDED_COMPARE(m_server.open(), 0);
    sampler.stop();
    QVERIFY(!m_server.requests.isEmpty());
    // Five redirects at most.
    QVERIFY(m_server.requests.size() <= 6);
    QVERIFY2(most - before < 32 * 1024, qPrintable(QString::number(most - before) + " KB more"));

    QCOMPARE(int(Globals::m_bUpdateReady), 0);
    QTest::qWait(200);  // a refresh would have been posted by now
    QVERIFY(!homePageOffersUpgrade(*m_fixture));
    QVERIFY(!QFileInfo::exists(m_fixture->file("update")));
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestVersionCheck::silentOrMissingServer_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent server") << true;
    QTest::newRow("nothing listens") << false;
}

void TestVersionCheck::silentOrMissingServer()
{
    QFETCH(bool, silent);
    QByteArray setting = serverSetting();
    QTcpServer closed;
    if (!silent) {
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        setting = "127.0.0.1:" + QByteArray::number(closed.serverPort());
        closed.close();
    }
    if (silent) m_server.sends = UpdateServer::Nothing;
    // A silent server is given up at the check's deadline, not before: a
    // timer due well before it (a timer due earlier fires first, however
    // loaded the machine) has fired by then, set before the check starts.
    bool beforeTheDeadline = false;
    QTimer reference;
    reference.setSingleShot(true);
    reference.setTimerType(Qt::PreciseTimer);
    connect(&reference, &QTimer::timeout, this, [&] { beforeTheDeadline = true; });
    reference.start(HttpSession::kDeadlineMs * 9 / 10);
    open("[Home]\r\nUpdateServer=" + setting + "\r\n");
    m_fixture->put("update/version.txt", "20120831");

    // The window goes on while the check waits: its timers tick and a page
    // switch works.
    int ticksWhileBusy = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ticksWhileBusy += m_main->m_bUpdateBusy; });
    ticker.start(100);
    QCOMPARE(m_main->OnButtonExer(), 0);
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    if (silent) {
        QCOMPARE(m_server.requests.size(), 1);
        QVERIFY(beforeTheDeadline);
        QVERIFY(ticksWhileBusy > 0);
    }
    // Silent: no upgrade, no message, the session closed for the run, and
    // the copy of an earlier check left as it was.
    QCOMPARE(int(Globals::m_bUpdateReady), 0);
    QVERIFY(!homePageOffersUpgrade(*m_fixture));
    QVERIFY(MsgBox::recorded().isEmpty());
    GUARDED_VERIFY(!m_main->m_hInternet);
    QCOMPARE(m_fixture->read("update/version.txt"), "20120831");
}

void TestVersionCheck::throughTheDesktopsProxy_data()
{
    QTest::addColumn<QByteArray>("config");  // added to tinyproxy's own
    QTest::newRow("tinyproxy as installed") << QByteArray("");
    QTest::newRow("tunnels only to the TLS ports")
        << QByteArray("ConnectPort 443\nConnectPort 563");
}

// The environment names a proxy for every address but 127.0.0.1's (see the
// test's main): the check of a server by another name goes through it, asked
// for the whole address, and the answer is read; the check of 127.0.0.1 does
// not touch it.
void TestVersionCheck::throughTheDesktopsProxy()
{
    QFETCH(QByteArray, config);
    TinyProxy proxy(config);
    QString errors;
    QVERIFY2(proxy.Start(&errors, g_proxyPort), qPrintable(errors));
    const QByteArray server = "localhost:" + QByteArray::number(m_server.port());
    QDir(m_fixture->file("update")).removeRecursively();
    open("[Home]\r\nUpdateServer=" + server + "\r\n");
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    QCOMPARE(proxy.Requests(),
             QList<QByteArray>{"GET http://" + server + "/verrepo/RUVO/version.txt HTTP/1.1"});
    QCOMPARE(m_server.requests.size(), 1);
    QVERIFY2(m_server.requests[0].contains("\r\nVia: 1.1 tinyproxy"),
             m_server.requests[0].constData());
    QCOMPARE(int(Globals::m_bUpdateReady), 1);
    GUARDED_VERIFY(homePageOffersUpgrade(*m_fixture));
    QCOMPARE(m_fixture->read("update/version.txt"), "20120831");

    // no_proxy.
    open("[Home]\r\nUpdateServer=" + serverSetting() + "\r\n");
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    QCOMPARE(m_server.requests.size(), 2);
    QVERIFY(!m_server.requests[1].contains("Via:"));
    QCOMPARE(proxy.Requests().size(), 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

QUILLON_TEST_ENTRY(TestVersionCheck, argc, argv)
{
    g_proxyPort = BehindADesktopProxy();
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestVersionCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_versioncheck.moc"
