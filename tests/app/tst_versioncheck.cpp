#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "AppFixture.h"
#include "TestMain.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/HtmlView.h"

namespace {

// A stand-in for the update server on 127.0.0.1: it keeps what each client
// sent up to the end of its headers and answers with the set reply, or, when
// silent, never answers.
class UpdateServer : public QObject {
    Q_OBJECT
public:
    UpdateServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    m_pending[s] += s->readAll();
                    if (!m_pending[s].contains("\r\n\r\n")) return;
                    requests << m_pending.take(s);
                    if (silent) return;
                    s->write(reply);
                    s->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    static QByteArray Answer(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
               "\r\nContent-Type: text/plain\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QByteArray reply = Answer(200, "20120831");
    bool silent = false;
    int connections = 0;
    QList<QByteArray> requests;

private:
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

bool homePageOffersUpgrade(const AppFixture& fixture)
{
    return fixture.read("pf_blue/.home.htm").contains("ID=\"ButtonUpdate\"");
}

}  // namespace

// The main window's version check against a local server: what it asks, which
// answers offer the upgrade, and that neither a silent server nor a missing
// setting holds anything up.
class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void requestAtStart();
    void answers_data();
    void answers();
    void silentOrMissingServer_data();
    void silentOrMissingServer();
    void noCheckWithoutServerOrForOtherCustomers_data();
    void noCheckWithoutServerOrForOtherCustomers();

private:
    // A new main window on the given settings.
    void open(const QByteArray& cfg);
    void checkAgain();
    QByteArray serverSetting() const { return "127.0.0.1:" + QByteArray::number(m_server.port()); }

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
    UpdateServer m_server;
};

void TestVersionCheck::initTestCase()
{
    QVERIFY(m_server.port() != 0);
    m_fixture = new AppFixture;
    Globals::m_strAppDir = m_fixture->path();
    CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
}

void TestVersionCheck::init()
{
    MsgBox::clear();
    Globals::m_bUpdateReady = 0;
    m_server.requests.clear();
    m_server.connections = 0;
    m_server.silent = false;
    m_server.reply = UpdateServer::Answer(200, "20120831");
}

void TestVersionCheck::cleanupTestCase()
{
    delete m_main;
    delete m_fixture;
}

void TestVersionCheck::open(const QByteArray& cfg)
{
    delete m_main;
    m_fixture->put("cfg.ini", cfg);
    m_main = new CQuillonDlg;
    QVERIFY(m_main->Create(nullptr));
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    MsgBox::clear();  // the language warning of the start
}

void TestVersionCheck::checkAgain()
{
    Globals::m_bUpdateReady = 0;
    m_main->Refresh();
    QVERIFY(!homePageOffersUpgrade(*m_fixture));
    QCOMPARE(m_main->OpenInternetSession(), 0);
    m_main->m_bUpdateBusy = 1;
    QCOMPARE(m_main->CheckForUpdate(), 0);
}

void TestVersionCheck::requestAtStart()
{
    open("[Home]\r\nCustomerID=1\r\nUpdateServer=" + serverSetting() + "\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->m_bUpdateBusy, 60000);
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
    QTRY_VERIFY_WITH_TIMEOUT(homePageOffersUpgrade(*m_fixture), 30000);
    QCOMPARE(m_fixture->read("update/version.txt"), "20120831");
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestVersionCheck::answers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("upgrade");
    QTest::newRow("newer") << UpdateServer::Answer(200, "20120831") << true;
    QTest::newRow("newer with a line end") << UpdateServer::Answer(200, "20120831\r\n") << false;
    QTest::newRow("the program's own") << UpdateServer::Answer(200, "20120830") << false;
    QTest::newRow("older") << UpdateServer::Answer(200, "20110101") << false;
    QTest::newRow("error page") << UpdateServer::Answer(404, "<html><body>Not Found</body></html>")
                                << false;
    QTest::newRow("HTML page") << UpdateServer::Answer(200, "<html>20120831</html>") << false;
    QTest::newRow("endless answer") << UpdateServer::Answer(200, QByteArray(1 << 20, '9')) << false;
}

void TestVersionCheck::answers()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, upgrade);
    if (!m_main) open("[Home]\r\nUpdateServer=" + serverSetting() + "\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->m_bUpdateBusy, 60000);
    m_server.reply = reply;
    m_server.requests.clear();
    checkAgain();
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->m_bUpdateBusy, 60000);
    QCOMPARE(m_server.requests.size(), 1);
    QCOMPARE(int(Globals::m_bUpdateReady), upgrade ? 1 : 0);
    if (upgrade) QTRY_VERIFY_WITH_TIMEOUT(homePageOffersUpgrade(*m_fixture), 30000);
    QTest::qWait(200);  // a refresh would have been posted by now
    QCOMPARE(homePageOffersUpgrade(*m_fixture), upgrade);
    // The local copy is the answer's body, no more than a few KB of it.
    const QByteArray copy = m_fixture->read("update/version.txt");
    QVERIFY(copy.size() <= 4096);
    QVERIFY(reply.endsWith(copy) || reply.contains("\r\n\r\n" + copy));
    QVERIFY(m_main->m_hInternet);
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
    m_server.silent = silent;
    open("[Home]\r\nUpdateServer=" + setting + "\r\n");
    m_fixture->put("update/version.txt", "20120831");

    // The window goes on while the check waits: its timers tick and a page
    // switch works.
    QElapsedTimer waited;
    waited.start();
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(100);
    QCOMPARE(m_main->OnButtonExer(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->m_bUpdateBusy, 90000);
    if (silent) {
        QCOMPARE(m_server.requests.size(), 1);
        QVERIFY2(waited.elapsed() >= 8000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(ticks >= 20);
    }
    // Silent: no upgrade, no message, the session closed for the run, and
    // the copy of an earlier check left as it was.
    QCOMPARE(int(Globals::m_bUpdateReady), 0);
    QVERIFY(!homePageOffersUpgrade(*m_fixture));
    QVERIFY(MsgBox::recorded().isEmpty());
    QTRY_VERIFY(!m_main->m_hInternet);
    QCOMPARE(m_fixture->read("update/version.txt"), "20120831");
}

void TestVersionCheck::noCheckWithoutServerOrForOtherCustomers_data()
{
    QTest::addColumn<QByteArray>("cfg");
    const QByteArray server = "UpdateServer=" + serverSetting() + "\r\n";
    QTest::newRow("no setting") << QByteArray("[Home]\r\nCustomerID=0\r\n");
    QTest::newRow("empty setting") << QByteArray("[Home]\r\nUpdateServer=\r\n");
    QTest::newRow("a path in the setting") << "[Home]\r\n" + server.trimmed() + "/x\r\n";
    QTest::newRow("a user in the setting")
        << QByteArray("[Home]\r\nUpdateServer=me@") + serverSetting() + "\r\n";
    QTest::newRow("customer 2") << "[Home]\r\nCustomerID=2\r\n" + server;
}

void TestVersionCheck::noCheckWithoutServerOrForOtherCustomers()
{
    QFETCH(QByteArray, cfg);
    QDir(m_fixture->file("update")).removeRecursively();
    open(cfg);
    QCOMPARE(m_main->m_bUpdateBusy, 0);
    QTest::qWait(1500);
    QCOMPARE(m_server.connections, 0);
    QVERIFY(!QFileInfo::exists(m_fixture->file("update")));
    QCOMPARE(int(Globals::m_bUpdateReady), 0);
}

QUILLON_TEST_ENTRY(TestVersionCheck, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestVersionCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_versioncheck.moc"
