#include <dlfcn.h>
#include <signal.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <memory>

#include "BrowserStandIn.h"
#include "TempFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ui/WindowLayer.h"
#include "platform/web/PageFonts.h"

namespace {

// Every change of the environment through the C library (Qt's qputenv and
// qunsetenv too) goes through these while the probe counts: a variable set
// and set back between two looks still counts.
std::atomic<bool> g_countEnvironmentChanges = false;
std::atomic<int> g_environmentChanges = 0;

template <typename Function>
Function nextEnvironmentCall(const char* name)
{
    if (g_countEnvironmentChanges) ++g_environmentChanges;
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int setenv(const char* name, const char* value, int overwrite) noexcept
{
    return nextEnvironmentCall<int (*)(const char*, const char*, int)>("setenv")(name, value,
                                                                                 overwrite);
}
extern "C" int unsetenv(const char* name) noexcept
{
    return nextEnvironmentCall<int (*)(const char*)>("unsetenv")(name);
}
extern "C" int putenv(char* text) noexcept
{
    return nextEnvironmentCall<int (*)(char*)>("putenv")(text);
}
extern "C" int clearenv() noexcept
{
    return nextEnvironmentCall<int (*)()>("clearenv")();
}

using namespace Qt::StringLiterals;

namespace {

const char kOpenProbe[] = "QUILLON_URLOPENER_PROBE";    // the address the probe opens
const char kOpenerPid[] = "QUILLON_URLOPENER_PID";      // the stand-in's pid file
const char kOpenerStays[] = "QUILLON_URLOPENER_STAYS";  // set: the stand-in never ends
const char kAddress[] = "https://downloads.example.org/quillon/setup?v=2&name=a%20b";

// Starts as the program does (its environment kept, then set for itself),
// opens the address and prints how the browser start ended, whether the
// environment stayed as it was from the application's start to the end, the
// fonts variable the program holds, whether it was told once the stand-in had
// ended or while it ran, and whether the opener let go of what it held for the
// start. Where the stand-in ends by itself, the probe waits for what is told
// and for that end, and looks once both are over; where it stays, the probe
// ends once it runs.
int openProbe(int& argc, char** argv, const QByteArray& address)
{
    UrlOpener::KeepEnvironment();
    WindowLayer::PrepareProcess();
    PageFonts::Install();
    QGuiApplication app(argc, argv);
    g_countEnvironmentChanges = true;
    const QString pidFile = qEnvironmentVariable(kOpenerPid);
    int told = 0;
    bool opened = false;
    bool toldWhileRunning = false;
    auto held = std::make_shared<int>();  // held by the opener alone
    const std::weak_ptr<int> watched = held;
    UrlOpener::open(QUrl::fromEncoded(address), [&, held = std::move(held)](bool result) {
        ++told;
        opened = result;
        toldWhileRunning = BrowserStandIn::Running(BrowserStandIn::PidIn(pidFile));
    });
    QTimer tick;  // wakes the waits below to look again
    tick.start(50);
    // Within the deadline the test handed down: the probe gives up (and says
    // so in what it prints) before the test does.
    const auto spin = [](const std::function<bool()>& done) {
        const QDeadlineTimer deadline = TestGuard::Deadline();
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    if (qEnvironmentVariableIsSet(kOpenerStays)) {
        spin([&] {
            return BrowserStandIn::Running(BrowserStandIn::PidIn(pidFile)) &&
                   QFileInfo::exists(QFileInfo(pidFile).dir().filePath(u"arguments"_s));
        });
    } else {
        spin([&] { return told > 0; });
        const qint64 pid = BrowserStandIn::PidIn(pidFile);
        spin([&] { return !BrowserStandIn::Running(pid) && watched.expired(); });
    }
    QCoreApplication::processEvents();  // nothing more is told
    const QByteArray ending =
        told == 1 ? (opened ? "opened" : "failed") : "told " + QByteArray::number(told) + " times";
    printf("%s\n%s\n%s\n%s\n%s\n", ending.constData(),
           g_environmentChanges == 0 ? "environment kept" : "environment changed",
           qgetenv("FONTCONFIG_FILE").constData(),
           toldWhileRunning ? "told while it ran" : "told after its end",
           watched.expired() ? "let go" : "held");
    return 0;
}

}  // namespace

// Web addresses, and nothing else, go to the learner's browser, which starts
// with the environment the program found and whose failure is told.
class TestUrlOpener : public QObject {
    Q_OBJECT
private slots:
    void onlyWebAddresses_data();
    void onlyWebAddresses();
    void browserStart_data();
    void browserStart();
};

void TestUrlOpener::onlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");
    QTest::newRow("http") << u"http://downloads.example.org/"_s << true;
    QTest::newRow("https, a port, a path and a query")
        << u"https://downloads.example.org:8443/quillon/setup?v=2"_s << true;
    QTest::newRow("scheme in capitals") << u"HTTPS://downloads.example.org/"_s << true;
    QTest::newRow("no host") << u"https:///setup"_s << false;
    QTest::newRow("http without slashes") << u"http:setup"_s << false;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("script") << u"javascript:alert(1)"_s << false;
    QTest::newRow("ftp") << u"ftp://downloads.example.org/"_s << false;
    QTest::newRow("mail") << u"mailto:someone@example.org"_s << false;
    QTest::newRow("data") << u"data:text/html,<b>x</b>"_s << false;
    QTest::newRow("a path alone") << u"/usr/bin/xterm"_s << false;
    QTest::newRow("a host without scheme") << u"downloads.example.org"_s << false;
    QTest::newRow("empty") << QString() << false;
}

void TestUrlOpener::onlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, web);
    QCOMPARE(UrlOpener::IsWebAddress(QUrl(address)), web);

    QList<QUrl> handed;
    UrlOpener::setOpener([&](const QUrl& url) {
        handed << url;
        return true;
    });
    const auto reset = qScopeGuard([] { UrlOpener::setOpener({}); });
    QList<bool> told;
    UrlOpener::open(QUrl(address), [&](bool opened) { told << opened; });
    QCOMPARE(told, QList<bool>{web});
    QCOMPARE(handed, web ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
}

void TestUrlOpener::browserStart_data()
{
    QTest::addColumn<QByteArray>("ending");  // how the stand-in xdg-open ends; none: no xdg-open
    QTest::addColumn<bool>("named");         // FONTCONFIG_FILE set when the program starts
    QTest::addColumn<QString>("told");
    QTest::newRow("no xdg-open") << QByteArray() << false << u"failed"_s;
    QTest::newRow("xdg-open ends with an error") << QByteArray("exit 3") << false << u"failed"_s;
    QTest::newRow("xdg-open killed") << QByteArray("kill -9 $$") << false << u"failed"_s;
    QTest::newRow("xdg-open opens") << QByteArray("exit 0") << false << u"opened"_s;
    QTest::newRow("xdg-open opens, a configuration named")
        << QByteArray("exit 0") << true << u"opened"_s;
    // A loaded machine can take seconds to find that no browser is set up;
    // on a desktop xdg-open does not know, it runs the browser itself and
    // ends as the browser ends.
    QTest::newRow("xdg-open ends with an error after 5 s")
        << QByteArray("/bin/sleep 5; exit 3") << false << u"failed"_s;
    QTest::newRow("xdg-open runs the browser, which ends well later")
        << QByteArray("/bin/sleep 5; exit 0") << false << u"opened"_s;
    QTest::newRow("xdg-open runs the browser, which stays")
        << QByteArray("exec /bin/sleep 300") << false << u"told 0 times"_s;
}

// In a process of its own, whose PATH holds the stand-in alone: the program
// itself never sets its PATH or any other variable once it runs.
void TestUrlOpener::browserStart()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, named);
    QFETCH(QString, told);
    BrowserStandIn browser(ending);
    const bool stays = ending.startsWith("exec ");
    // A browser left running is ended here, by the test, once it is seen.
    const auto endBrowser = qScopeGuard([&] {
        if (const qint64 pid = BrowserStandIn::PidIn(browser.pidFile()); stays && pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    });
    TempFolder folder;
    folder.put(u"base.conf"_s, "<fontconfig><include>fonts.conf</include></fontconfig>");

    // Set by the program for itself: the browser gets them as they were.
    QProcessEnvironment env = browser.programEnvironment();
    env.insert(QString::fromLatin1(kOpenProbe), QString::fromLatin1(kAddress));
    env.insert(QString::fromLatin1(kOpenerPid), browser.pidFile());
    if (stays) env.insert(QString::fromLatin1(kOpenerStays), u"1"_s);
    if (named) env.insert(u"FONTCONFIG_FILE"_s, folder.file(u"base.conf"_s));
    TestGuard::HandDown(env);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(probe.waitForFinished(TestGuard::Left()));
    QCOMPARE(probe.exitCode(), 0);
    const QStringList lines =
        QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 5);
    // Made for a configuration that goes with the test.
    const auto made = qScopeGuard([&] {
        if (named) QFile::remove(lines[2]);
    });
    QCOMPARE(lines[0], told);
    QCOMPARE(lines[1], u"environment kept"_s);
    QVERIFY2(lines[2].contains(u"/quillon-fonts-"_s), qPrintable(lines[2]));
    // Told by the exit status alone, never while xdg-open runs, and once it
    // is over nothing of the start is held.
    QCOMPARE(lines[3], u"told after its end"_s);
    if (!stays) QCOMPARE(lines[4], u"let go"_s);
    if (ending.isEmpty()) return;
    // The program's end leaves the browser running.
    if (stays) QVERIFY(BrowserStandIn::Running(BrowserStandIn::PidIn(browser.pidFile())));

    QCOMPARE(browser.arguments(), QStringList{QString::fromLatin1(kAddress)});
    const QProcessEnvironment seen = browser.environment();
    QCOMPARE(seen.contains(u"FONTCONFIG_FILE"_s), named);
    if (named) QCOMPARE(seen.value(u"FONTCONFIG_FILE"_s), folder.file(u"base.conf"_s));
    QCOMPARE(seen.value(u"QT_SCALE_FACTOR"_s), u"2"_s);
    QVERIFY(!seen.contains(u"QT_ENABLE_HIGHDPI_SCALING"_s));
    QCOMPARE(seen.value(u"PATH"_s), browser.path());
}

QUILLON_TEST_ENTRY(TestUrlOpener, argc, argv)
{
    const QByteArray address = qgetenv(kOpenProbe);
    if (!address.isEmpty()) return openProbe(argc, argv, address);
    QUILLON_TEST_MAIN_BODY(TestUrlOpener, QTEST_MAIN_SETUP())
}

#include "tst_urlopener.moc"
