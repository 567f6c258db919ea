#include <sys/stat.h>
#include <unistd.h>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

#include "AppFixture.h"
#include "FaultFs.h"
#include "LearnerAccounts.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TinyProxy.h"
#include "app/CExamDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CPackWriter.h"
#include "data/CSaveFailure.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/net/HttpSession.h"
#include "platform/web/HtmlView.h"

namespace {

// A stand-in for the update server on 127.0.0.1: it keeps what each client
// sent up to the end of its headers and answers as set: the set reply, nothing
// at all, or the way a hostile server would, never ending its status line or
// its headers, or sending its body one byte a second.
class UpdateServer : public QObject {
    Q_OBJECT
public:
    enum Sends { Reply, Nothing, EndlessHeaderLines, EndlessHeaderLine, EndlessStatusLine, Drip };

    UpdateServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    m_pending.remove(s);
                    s->deleteLater();
                });
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    m_pending[s] += s->readAll();
                    if (!m_pending[s].contains("\r\n\r\n")) return;
                    requests << m_pending.take(s);
                    answer(s, requests.last().split(' ').value(1));
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Connections the client has not closed yet.
    int open() const
    {
        int n = 0;
        for (const QTcpSocket* s : m_server.findChildren<QTcpSocket*>())
            n += s->state() == QAbstractSocket::ConnectedState;
        return n;
    }
    // Ends every connection a client left open.
    void dropAll()
    {
        for (QTcpSocket* s : m_server.findChildren<QTcpSocket*>()) s->abort();
    }

    static QByteArray Answer(int status, const QByteArray& body)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
               "\r\nContent-Type: text/plain\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    QByteArray reply = Answer(200, "20120831");
    QHash<QByteArray, QByteArray> elsewhere;  // replies by path, in place of reply
    Sends sends = Reply;
    int connections = 0;
    QList<QByteArray> requests;

private:
    void answer(QTcpSocket* s, const QByteArray& path)
    {
        switch (sends) {
        case Reply:
            s->write(elsewhere.value(path, reply));
            s->disconnectFromHost();
            return;
        case Nothing:
            return;
        case EndlessHeaderLines:
            return pump(s, "HTTP/1.1 200 OK\r\n",
                        QByteArray("X-Pad: 0123456789\r\n").repeated(4096));
        case EndlessHeaderLine:
            return pump(s, "HTTP/1.1 200 OK\r\nX-Pad: ", QByteArray(64 * 1024, 'a'));
        case EndlessStatusLine:
            return pump(s, "HTTP/1.1 200 ", QByteArray(64 * 1024, 'O'));
        case Drip: {
            // A newer version, but a body that takes a day to come.
            s->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 86400\r\n\r\n");
            auto* timer = new QTimer(s);
            connect(timer, &QTimer::timeout, s, [s] { s->write("2"); });
            timer->start(1000);
            return;
        }
        }
    }
    // Writes the start, then the piece again and again for as long as the
    // client reads, never keeping more than a few pieces in hand.
    void pump(QTcpSocket* s, const QByteArray& start, const QByteArray& piece)
    {
        s->write(start);
        const auto more = [s, piece] {
            while (s->state() == QAbstractSocket::ConnectedState &&
                   s->bytesToWrite() < 4 * piece.size())
                s->write(piece);
        };
        connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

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
    void badServers_data();
    void badServers();
    void silentOrMissingServer_data();
    void silentOrMissingServer();
    void noCheckWithoutServerOrForOtherCustomers_data();
    void noCheckWithoutServerOrForOtherCustomers();
    void addressesWrittenBack_data();
    void addressesWrittenBack();
    void throughTheDesktopsProxy_data();
    void throughTheDesktopsProxy();
    void learnersPackRenamedToTheSettings_data();
    void learnersPackRenamedToTheSettings();

private:
    // A new main window on the given settings, or on cfg.ini as it stands.
    void open(const std::optional<QByteArray>& cfg);
    // The check again, its session given the deadline.
    void checkAgain(int deadlineMs = HttpSession::kDeadlineMs);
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
    m_server.dropAll();
    m_server.requests.clear();
    m_server.connections = 0;
    m_server.sends = UpdateServer::Reply;
    m_server.elsewhere.clear();
    m_server.reply = UpdateServer::Answer(200, "20120831");
}

void TestVersionCheck::cleanupTestCase()
{
    delete m_main;
    delete m_fixture;
}

void TestVersionCheck::open(const std::optional<QByteArray>& cfg)
{
    delete m_main;
    if (cfg) m_fixture->put("cfg.ini", *cfg);
    m_main = new CQuillonDlg;
    QVERIFY(m_main->Create(nullptr));
    m_main->show();
    QVERIFY(TestGuard::WindowExposed(m_main));
    MsgBox::clear();  // the language warning of the start
}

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

void TestVersionCheck::noCheckWithoutServerOrForOtherCustomers_data()
{
    QTest::addColumn<QByteArray>("cfg");
    QTest::addColumn<bool>("others");  // cfg.ini is another user's (nobody's)
    QTest::addColumn<int>("mode");     // cfg.ini's mode, 0: as written
    const QByteArray server = "UpdateServer=" + serverSetting() + "\r\n";
    QTest::newRow("no setting") << QByteArray("[Home]\r\nCustomerID=0\r\n") << false << 0;
    QTest::newRow("empty setting") << QByteArray("[Home]\r\nUpdateServer=\r\n") << false << 0;
    QTest::newRow("a path in the setting") << "[Home]\r\n" + server.trimmed() + "/x\r\n"
                                           << false << 0;
    QTest::newRow("a user in the setting")
        << QByteArray("[Home]\r\nUpdateServer=me@") + serverSetting() + "\r\n"
        << false << 0;
    QTest::newRow("customer 2") << "[Home]\r\nCustomerID=2\r\n" + server << false << 0;
    // A learner's cfg.ini renamed over the program's in a shared folder.
    QTest::newRow("a server in another user's file") << "[Home]\r\n" + server << true << 0;
    // The program's own, left open so that learners' runs keep their
    // settings: any learner may have rewritten it in place.
    QTest::newRow("a server in a file everyone may write")
        << "[Home]\r\n" + server << false << 0666;
    QTest::newRow("a server in a file its group may write")
        << "[Home]\r\n" + server << false << 0664;
}

void TestVersionCheck::noCheckWithoutServerOrForOtherCustomers()
{
    QFETCH(QByteArray, cfg);
    QFETCH(bool, others);
    QFETCH(int, mode);
    if (others && geteuid() != 0) QSKIP("only root can give a file to another user");
    QDir(m_fixture->file("update")).removeRecursively();
    delete std::exchange(m_main, nullptr);
    m_fixture->put("cfg.ini", cfg);
    // A file written again keeps its owner and mode: the next test gets one
    // of its own.
    const auto mine = qScopeGuard([this] { QFile::remove(m_fixture->file("cfg.ini")); });
    if (others)
        QCOMPARE(::chown(QFile::encodeName(m_fixture->file("cfg.ini")).constData(), 65534, 65534),
                 0);
    if (mode) QCOMPARE(::chmod(QFile::encodeName(m_fixture->file("cfg.ini")).constData(), mode), 0);
    QFile log(Globals::LogPath());
    const qint64 traced = log.size();
    open(std::nullopt);
    QCOMPARE(m_main->m_bUpdateBusy, 0);
    QTest::qWait(1500);
    QCOMPARE(m_server.connections, 0);
    QVERIFY(!QFileInfo::exists(m_fixture->file("update")));
    QCOMPARE(int(Globals::m_bUpdateReady), 0);
    // Why the settings file was not trusted, traced with the setting left out.
    const QString why = others ? " 属于用户 65534" : mode ? " 组或其他用户可以写入" : "";
    if (!why.isEmpty()) {
        QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(traced));
        const QString trace = Gbk::decode(log.readAll());
        QVERIFY2(trace.contains(m_fixture->file("cfg.ini") + why) && trace.contains("UpdateServer"),
                 qPrintable(trace));
    }
}

namespace {

// What writes cfg.ini back while the program runs.
enum class WriteBack { QuitButton, Checkpoint, ExerciseOption, TestOption };

}  // namespace

void TestVersionCheck::addressesWrittenBack_data()
{
    QTest::addColumn<int>("owner");      // of cfg.ini, or of the link named so
    QTest::addColumn<bool>("link");      // cfg.ini leads to a file of root's
    QTest::addColumn<int>("writeBack");  // WriteBack
    QTest::addColumn<bool>("addressesTaken");
    const int learner = 1001;
    QTest::newRow("the program's own file, at the quit button")
        << 0 << false << int(WriteBack::QuitButton) << true;
    // A learner's cfg.ini renamed over the program's in a shared folder.
    QTest::newRow("another user's file, at the quit button")
        << learner << false << int(WriteBack::QuitButton) << false;
    QTest::newRow("another user's file, at a checkpoint")
        << learner << false << int(WriteBack::Checkpoint) << false;
    QTest::newRow("another user's file, as an exercise option changes")
        << learner << false << int(WriteBack::ExerciseOption) << false;
    QTest::newRow("another user's file, as a test option changes")
        << learner << false << int(WriteBack::TestOption) << false;
    // A learner's link to a file of root's whose lines they can steer.
    QTest::newRow("another user's link to a file of root's")
        << learner << true << int(WriteBack::QuitButton) << false;
}

// Two runs of the administrator's on a cfg.ini naming an update server and a
// download site: the program writes the file back during the first, which
// makes it the program's own file. Addresses it did not take in the first run
// are not taken in the second either; the learner's other settings stay.
void TestVersionCheck::addressesWrittenBack()
{
    QFETCH(int, owner);
    QFETCH(bool, link);
    QFETCH(int, writeBack);
    QFETCH(bool, addressesTaken);
    if (owner != 0 && geteuid() != 0) QSKIP("only root can give a file to another user");
    const QString cfgPath = m_fixture->file("cfg.ini");
    const QString rootsFile = m_fixture->file("notes.ini");
    QList<QUrl> opened;
    UrlOpener::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto cleanup = qScopeGuard([&] {
        UrlOpener::setOpener({});
        CQuillonApp::Current()->m_pMainWnd = nullptr;
        QFile::remove(cfgPath);
        QFile::remove(rootsFile);
    });
    QDir(m_fixture->file("update")).removeRecursively();
    delete std::exchange(m_main, nullptr);
    QFile::remove(cfgPath);
    const QByteArray site = "http://127.0.0.1:9353/learner-page";
    const QByteArray cfg = "[Home]\r\nCustomerID=1\r\nUpdateServer=" + serverSetting() +
                           "\r\nDownloadUrl=" + site + "\r\n[ExerPlay]\r\nSlideInterval=7\r\n";
    // Readable by all, written by its owner alone.
    const QString file = link ? rootsFile : cfgPath;
    m_fixture->put(QFileInfo(file).fileName(), cfg);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    if (link) {
        QString why;
        QVERIFY2(FaultFs::PlantLink(rootsFile, cfgPath, &why, owner), qPrintable(why));
    } else {
        QCOMPARE(::chown(QFile::encodeName(cfgPath).constData(), owner, owner), 0);
    }
    CSaveFailure::Reset();

    const auto run = [&](bool first) {
        m_server.requests.clear();
        m_server.connections = 0;
        opened.clear();
        Globals::m_bUpdateReady = 0;
        open(std::nullopt);
        if (addressesTaken) {
            GUARDED_VERIFY(!m_main->m_bUpdateBusy);
            QCOMPARE(m_server.requests.size(), 1);
            QCOMPARE(int(Globals::m_bUpdateReady), 1);
        } else {
            // No address: no request was started.
            QCOMPARE(m_main->m_bUpdateBusy, 0);
            QCOMPARE(m_server.connections, 0);
        }
        QCOMPARE(m_main->OnButtonUpdate(), 0);
        QCOMPARE(opened,
                 addressesTaken ? QList<QUrl>{QUrl(QString::fromLatin1(site))} : QList<QUrl>{});
        MsgBox::clear();
        if (!first) return;

        switch (WriteBack(writeBack)) {
        case WriteBack::QuitButton:
            m_main->repaint();
            QTest::mouseClick(m_main, Qt::LeftButton, {},
                              m_main->mapFromGlobal(m_main->m_rcQuit.center()));
            QVERIFY(!m_main->isVisible());
            break;
        case WriteBack::Checkpoint:
            CQuillonApp::Current()->m_pMainWnd = m_main;
            CQuillonApp::Current()->Checkpoint();
            CQuillonApp::Current()->m_pMainWnd = nullptr;
            break;
        case WriteBack::ExerciseOption:
            m_main->m_pExerPlayDlg->OnAutoNext();
            break;
        case WriteBack::TestOption:
            m_main->m_pExamDlg->OnOptionChange();
            break;
        }
        // Written back as the program's own file; through another user's
        // link nothing is written, and the learner is told so.
        struct stat written;
        QCOMPARE(::lstat(QFile::encodeName(cfgPath).constData(), &written), 0);
        QCOMPARE(S_ISLNK(written.st_mode), link);
        QCOMPARE(int(written.st_uid), link ? owner : 0);
        const IniFile back(m_fixture->read("cfg.ini"));
        QCOMPARE(back.contains("ExerPlay", "AutoNext"), !link);
        QCOMPARE(back.value("ExerPlay", "SlideInterval"), "7");
        QCOMPARE(back.value("Home", "CustomerID"), "1");
        QCOMPARE(MsgBox::recorded().size(), link ? 1 : 0);
        MsgBox::clear();
    };
    run(true);
    if (QTest::currentTestFailed()) return;
    run(false);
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

void TestVersionCheck::learnersPackRenamedToTheSettings_data()
{
    QTest::addColumn<bool>("group");  // shared by a group as the README says, else by everyone
    QTest::newRow("an app folder everyone may write") << false;
    QTest::newRow("an app folder a group shares, as the README sets it up") << true;
}

// A learner of a shared app folder adds a common pack whose frame file names
// the learner's server and site; the administrator's run writes that frame
// file out as its own (over the learner's own file, whose mode it keeps), and
// the learner renames it to cfg.ini. The administrator's next run asks no
// server and opens no site of the learner's.
void TestVersionCheck::learnersPackRenamedToTheSettings()
{
    QFETCH(bool, group);
    gid_t shared = 0;
    QString why;
    const std::vector<LearnerAccounts::Account> who = LearnerAccounts::Make(&shared, &why);
    if (who.empty()) QSKIP(qPrintable(why));
    const LearnerAccounts::Account& learner = who[0];

    delete std::exchange(m_main, nullptr);
    AppFixture f;
    f.put("cfg.ini", "[Home]\r\nCustomerID=1\r\n");
    const QByteArray site = "http://127.0.0.1:9353/learner-page";
    const QByteArray lines = "[Home]\r\nUpdateServer=" + serverSetting() +
                             "\r\nDownloadUrl=" + site + "\r\n[Frames]\r\nCount=1\r\n";
    CPackWriter pack;
    QVERIFY(pack.AddFile("course.ini", lines));
    QVERIFY(pack.WriteToFile(f.file("learner.dat")));
    const QByteArray top = QFile::encodeName(f.path());
    if (group) {
        // chgrp -R GROUP DIR; chmod -R g+rwX,o-w DIR; find DIR -type d -exec chmod g+s {} +
        QProcess::execute("chgrp", {"-R", QString::number(shared), f.path()});
        QProcess::execute("chmod", {"-R", "g+rwX,o-w", f.path()});
        QProcess::execute("find", {f.path(), "-type", "d", "-exec", "chmod", "g+s", "{}", "+"});
        QCOMPARE(::chmod(top.constData(), 02775), 0);
    } else {
        FaultFs::OpenToAll(f.path());
    }
    QList<QUrl> opened;
    UrlOpener::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto cleanup = qScopeGuard([this] {
        UrlOpener::setOpener({});
        delete std::exchange(m_main, nullptr);
        Globals::m_strAppDir = m_fixture->path();
    });
    Globals::m_strAppDir = f.path();

    // The learner's pack, and a frame file of the learner's own, as they
    // make it again whenever the administrator's run removes it.
    const auto learnerRuns = [&](const QString& program, const QStringList& arguments) {
        QString errors;
        const bool ok = LearnerAccounts::Run(learner, 0022, program, arguments, &errors);
        if (!ok)
            qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(' ')),
                     qPrintable(errors));
        return ok;
    };
    QVERIFY(learnerRuns("cp", {f.file("learner.dat"), f.file("dat/common/zz.dat")}));
    QVERIFY(learnerRuns("touch", {f.file("pf_blue/.course.dat")}));

    // The administrator's run writes the pack's frame file out as root's.
    open(std::nullopt);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(f.file("pf_blue/.course.dat")).constData(), &st), 0);
    QCOMPARE(int(st.st_uid), 0);
    QCOMPARE(int(st.st_mode & 0777), 0644);
    QVERIFY(f.read("pf_blue/.course.dat").contains("UpdateServer="));
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    delete std::exchange(m_main, nullptr);

    QVERIFY(learnerRuns("mv", {f.file("pf_blue/.course.dat"), f.file("cfg.ini")}));
    m_server.connections = 0;
    QFile log(Globals::LogPath());
    const qint64 traced = log.size();
    open(std::nullopt);
    // No request was started, no site opened.
    QCOMPARE(m_main->m_bUpdateBusy, 0);
    QCOMPARE(m_main->OnButtonUpdate(), 0);
    QCOMPARE(opened, QList<QUrl>());
    QCOMPARE(m_server.connections, 0);
    QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(traced));
    const QString trace = Gbk::decode(log.readAll());
    QVERIFY2(trace.contains(f.file("cfg.ini") + " 所在路径上的文件夹 " + f.path() +
                            " 其他用户可以改动，未采用其中的 UpdateServer"),
             qPrintable(trace));

    // Kept by the administrator outside the folder the learners share, the
    // addresses are taken: the check asks that server, the upgrade opens
    // that site.
    UpdateServer administrators;
    QTemporaryDir etc;
    const QString system = etc.filePath("quillon.ini");
    const QByteArray ownSite = "http://127.0.0.1:9354/administrator-page";
    QFile own(system);
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("[Home]\r\nUpdateServer=127.0.0.1:" + QByteArray::number(administrators.port()) +
              "\r\nDownloadUrl=" + ownSite + "\r\n");
    own.close();
    CQuillonDlg::SetSystemCfgPathForTest(system);
    const auto realSystemFile = qScopeGuard([] { CQuillonDlg::SetSystemCfgPathForTest({}); });
    open(std::nullopt);
    GUARDED_VERIFY(!m_main->m_bUpdateBusy);
    QCOMPARE(administrators.requests.size(), 1);
    QCOMPARE(int(Globals::m_bUpdateReady), 1);
    QCOMPARE(m_main->OnButtonUpdate(), 0);
    QCOMPARE(opened, QList<QUrl>{QUrl(QString::fromLatin1(ownSite))});
    QCOMPARE(m_server.connections, 0);
}

QUILLON_TEST_ENTRY(TestVersionCheck, argc, argv)
{
    // Behind a proxy, as a desktop set up for one is, with 127.0.0.1 left
    // out of it; set before any thread runs.
    g_proxyPort = TinyProxy::HeldPort();
    qputenv("http_proxy", "http://127.0.0.1:" + QByteArray::number(g_proxyPort));
    qputenv("no_proxy", "127.0.0.1");
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestVersionCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_versioncheck.moc"
