#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QtEndian>
#include <QtTest>
#include <memory>

#include "AppFixture.h"
#include "FaultFs.h"
#include "HtmlViewTester.h"
#include "LockHolder.h"
#include "ProgramRunner.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TimerTicks.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CSplashWnd.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/base/TextFile.h"
#include "platform/ui/WindowHandle.h"

using namespace Qt::StringLiterals;

namespace {

const char kSecondStartDir[] = "QUILLON_TEST_SECOND_START";
const char kRuntimeProbe[] = "QUILLON_TEST_RUNTIME_PROBE";

// A file's mode bits, -1 when it cannot be seen.
int modeOf(const QString& path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString homeButtons(CQuillonDlg& main)
{
    return HtmlViewTester::evaluate(
               main.View(),
               QStringLiteral("Array.from(document.querySelectorAll('input[type=image]'))"
                              ".map(function(e){return e.id;}).join(',')"))
        .toString();
}

}  // namespace

class TestApp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startUpAndExit();
    void startUpWithoutDatabase();
    void heldDatabaseCountsTheLearnersRecordsAlone();
    void mainWindowShowsWithItsHomePage_data();
    void mainWindowShowsWithItsHomePage();
    void secondStartRaisesTheFirst();
    void instanceRecord_data();
    void instanceRecord();
    void splashHidesOnFirstPressOrTick();
    void restsWithoutRepeatingTimers();
    void runtimeFolder_data();
    void runtimeFolder();
};

void TestApp::init()
{
    MsgBox::clear();
}

void TestApp::cleanup()
{
    AppPaths::setExecutableDirForTest({});
    Globals::CloseConnection();
}

void TestApp::startUpAndExit()
{
    AppFixture f;
    f.addVideoFolder();
    f.put("cfg.ini", Gbk::encode(u"; 设置\r\n[Home]\r\nCustomerID=2\r\nMini=0\r\n"
                                 "[ExerPlay]\r\nAutoNext= 1 \r\nSlideInterval=7\r\n"
                                 "Extra=keep me\r\n[Test]\r\nShowHelp=1\r\n"));
    // A record left by a run that crashed: its window is gone.
    {
        Globals::m_strAppDir = f.path();
        Globals::OpenConnection();
        QVERIFY(Globals::m_pConnection);
        QVERIFY(Globals::ExecuteSQL("insert into tb_rawdata (f_id,f_data) values(0,?)",
                                    {QByteArray("\x01\x02\x03\x04", 4)}));
        Globals::CloseConnection();
    }

    CQuillonApp* app = CQuillonApp::Current();
    QString record;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QCOMPARE(main.windowTitle(), QStringLiteral("砺学舟"));
        // A display name of its own would be appended to every window's title
        // by the window system ("帮助 — 砺学舟").
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(main.size(), QSize(1017, 688));
        QVERIFY(main.windowFlags() & Qt::FramelessWindowHint);
        // The settings as read.
        QCOMPARE(main.m_nCustomerID, 2);
        QCOMPARE(main.m_pExerPlayDlg->m_bAutoNext, 1);
        QCOMPARE(main.m_pExerPlayDlg->m_nSlideInterval, 7);
        QCOMPARE(main.m_pExamDlg->m_bShowHelp, 1);
        QCOMPARE(main.m_pExamDlg->m_bQuickTest, 0);

        // The stale record is replaced by this window's.
        record = f.rows("select hex(f_data) from tb_rawdata").join(';');
        QByteArray mine(4, '\0');
        qToLittleEndian(WindowHandle::Of(&main), mine.data());
        QCOMPARE(record, QString::fromLatin1(mine.toHex().toUpper()));

        QCOMPARE(homeButtons(main),
                 "ButtonVideo,ButtonExer,ButtonTest,ButtonErrors,ButtonKSDG,ButtonHelp");
        QVERIFY(HtmlViewTester::evaluate(main.View(), "document.body.innerText")
                    .toString()
                    .contains("培训版"));

        // A real click on the exercise button shows the exercise page and the
        // chapter menu beside it.
        QVERIFY(HtmlViewTester::click(*main.View(), "ButtonExer"));
        QVERIFY(TestGuard::Until([&] { return main.m_pExerDlg->isVisible(); }));
        QVERIFY(main.m_pLeftHtmlDlg->isVisible());
        QVERIFY(!main.m_pRightHtmlDlg->isVisible());
        QVERIFY(HtmlViewTester::waitForLoaded(main.m_pLeftHtmlDlg->View()));
        QCOMPARE(
            HtmlViewTester::evaluate(main.m_pLeftHtmlDlg->View(),
                                     "Array.from(document.querySelectorAll('a.btnExer'))"
                                     ".map(function(a){return a.id+'='+a.textContent;}).join(';')")
                .toString(),
            QStringLiteral("0=全部章节;1=1.基本操作;2=2.文本&\"编辑\""));

        // What the exit routine must keep, and the flags it writes back.
        CVideo* video = main.m_pKM->m_arrVideo.first();
        video->m_nStatus = 1;
        video->m_nPos = 75;
        video->m_bChanged = 1;
        main.m_pExerPlayDlg->m_bAutoNext = 0;
        main.m_pExamDlg->m_bQuickTest = 1;

        // The caption's quit button ends the program.
        QTest::mouseClick(&main, Qt::LeftButton, {}, main.mapFromGlobal(main.m_rcQuit.center()));
    });
    QCOMPARE(rc, 0);

    const QStringList expected = {
        "CQuillonApp::CQuillonApp exited ok!",
        "InitCommonControlsEx(&InitCtrls)!",
        "CWinApp::InitInstance()!",
        "AfxOleInit();!",
        "AfxEnableControlContainer()!",
        "SetRegistryKey(_T(qvm));",
        "GetModuleFileName(NULL,szExePath,MAX_PATH);",
        "Globals::OpenConnection()!",
        "isRunning()!",
        "CSplashWnd::EnableSplashScreen(TRUE)!",
        "CQuillonDlg::Refresh()!",
        "Refresh();!",
        "Globals::LoadKMFromXML();!",
        "Globals::loadVideoStatus();!",
        "Globals::loadTMStatus();!",
        "Globals::loadTestStatus();!",
        "Globals::m_pLeftHtmlDlg();!",
        "Globals::m_pRightHtmlDlg();!",
        "Globals::m_pIndexDlg();!",
        "Globals::m_pPlanDlg();!",
        "Globals::m_pVideoDlg();!",
        "Globals::m_pVideoPlayDlg();!",
        "Globals::m_pExerDlg();!",
        "Globals::m_pExamDlg();!",
        "Globals::m_pTestPlayDlg();!",
        "Globals::m_pExerPlayDlg();!",
        "Globals::m_pStatDlg();!",
        "Globals::m_pErrorDlg();!",
    };
    QCOMPARE(f.traceLines(app->m_strSessionID), expected);

    // One login row for the session; the instance record is gone; the changed
    // video was saved.
    const QStringList logins =
        f.rows("select f_sessionid,f_kmid,f_userid,f_start,f_end,f_jifen from tb_op_login");
    QCOMPARE(logins.size(), 1);
    const QStringList login = logins.first().split(u'|');
    QCOMPARE(login[0], app->m_strSessionID);
    QCOMPARE(login[1], "1");
    QCOMPARE(login[2], "default");
    QVERIFY(login[3] <= login[4]);
    QCOMPARE(login[5], "1");
    QVERIFY(f.rows("select * from tb_rawdata").isEmpty());
    QCOMPARE(f.rows("select f_filename,f_endpos,f_status from tb_st_video"),
             QStringList{"v.1-2.avi|75|1"});
    QVERIFY(Globals::m_arrKM.isEmpty() && Globals::m_arrTM.isEmpty() && !Globals::m_pConnection);

    // The four flags are written, whatever changed; every other line stays.
    const IniFile cfg(f.read("cfg.ini"));
    QCOMPARE(cfg.value("ExerPlay", "AutoNext"), "0");
    QCOMPARE(cfg.value("ExerPlay", "AutoHelp"), "0");
    QCOMPARE(cfg.value("Test", "NeedLogin"), "1");
    QCOMPARE(cfg.value("Test", "ShowHelp"), "1");
    const QString text = Gbk::decode(f.read("cfg.ini"));
    for (const char* kept : {"; 设置\r\n", "CustomerID=2\r\n", "Mini=0\r\n", "SlideInterval=7\r\n",
                             "Extra=keep me\r\n"})
        QVERIFY2(text.contains(QString::fromUtf8(kept)), kept);
    QVERIFY(!text.contains("DownloadUrl"));

    // The screen was large enough and a Chinese font is installed; the locale
    // of the tests, which is not Chinese, gets no warning.
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestApp::mainWindowShowsWithItsHomePage_data()
{
    QTest::addColumn<int>("showAtLatestMs");
    QTest::addColumn<QString>("seen");

    // Longer than any start-up on a loaded machine: only the loaded page shows it.
    QTest::newRow("home page in") << 300000 << ".home.htm";
    // A page that never finishes does not keep the window hidden.
    QTest::newRow("no time to wait") << 0 << "loading";
}

void TestApp::mainWindowShowsWithItsHomePage()
{
    QFETCH(int, showAtLatestMs);
    QFETCH(QString, seen);
    CQuillonDlg::SetShowAtLatestForTest(showAtLatestMs);
    const auto restore = qScopeGuard([] { CQuillonDlg::SetShowAtLatestForTest(-1); });
    // What the window holds at the moment it first shows.
    struct ShowWatch : QObject {
        QString seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            CQuillonDlg* main = CQuillonDlg::Main();
            if (seen.isEmpty() && main && o == main && e->type() == QEvent::Show)
                seen = main->View()->isLoading()
                           ? QStringLiteral("loading")
                           : QFileInfo(main->View()->url().toLocalFile()).fileName();
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    AppFixture f;
    const int rc = ProgramRunner::Run(f, [](CQuillonDlg&) {});
    qApp->removeEventFilter(&watch);
    QCOMPARE(rc, 0);
    QCOMPARE(watch.seen, seen);
}

void TestApp::startUpWithoutDatabase()
{
    AppFixture f;
    // A folder where the database file should be: it cannot be opened.
    QDir(f.path()).mkpath("oprecord.db");
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QVERIFY(!Globals::m_pConnection);
        QCOMPARE(homeButtons(main), "ButtonExer,ButtonTest,ButtonErrors,ButtonHelp");
        main.m_pKM->m_arrVideo.first()->m_nStatus = -1;
        main.m_pKM->m_arrVideo.first()->m_nPos = 30;
    });
    QCOMPARE(rc, 0);
    // The exit routine saved the progress into the text files.
    QVERIFY(Gbk::decode(f.read("pf_blue/.video.st"))
                .contains("<filename:v.1-2.avi><startpos:0><endpos:30><status:-1>"));
    QVERIFY(QFileInfo::exists(f.file("pf_blue/.tm.st")));
    QVERIFY(QFileInfo::exists(f.file("pf_blue/.test.st")));
}

// Another program holds the database for writing from the home page to the
// close: the session's row is kept and lost at the close, and the learner is
// told of it; the program's own record (its window, removed at the close) is
// kept and lost as well, but is none of the learner's.
void TestApp::heldDatabaseCountsTheLearnersRecordsAlone()
{
    AppFixture f;
    std::unique_ptr<LockHolder> writer;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg&) {
        QVERIFY(Globals::m_pConnection);
        // The lock every writer of the log takes.
        writer = std::make_unique<LockHolder>(f.file("oprecord.db-shm"), 120, LockHolder::Write,
                                              LockHolder::ThisUser);
        QCOMPARE(writer->error(), 0);
    });
    QCOMPARE(rc, 0);
    writer.reset();
    QCOMPARE(MsgBox::recorded().size(), 1);
    const QString told = MsgBox::recorded().first().text;
    QVERIFY2(told.startsWith("学习记录无法保存") && told.contains("，1 条记录未能写入"),
             qPrintable(told));
    // Neither written: the session's row, nor the record's removal.
    QVERIFY(f.rows("select * from tb_op_login").isEmpty());
    QCOMPARE(f.rows("select count(*) from tb_rawdata").value(0), "1");
}

void TestApp::secondStartRaisesTheFirst()
{
    AppFixture f;
    QByteArray output;
    int childExit = -1;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        main.showMinimized();
        QVERIFY(main.isMinimized());
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kSecondStartDir, f.path());
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(second.waitForStarted());
        // This process must answer while the second one asks.
        QVERIFY(TestGuard::Until([&] { return second.state() == QProcess::NotRunning; }));
        output = second.readAll();
        childExit = second.exitCode();
        QVERIFY(!main.isMinimized());
        QVERIFY(main.isVisible());
        QVERIFY(f.rows("select * from tb_op_login").isEmpty());
    });
    QCOMPARE(rc, 0);
    QVERIFY2(!output.contains("main window shown"), output.constData());
    QCOMPARE(childExit, 0);
    // Only the first run's login row.
    QCOMPARE(f.rows("select f_sessionid from tb_op_login"),
             QStringList{CQuillonApp::Current()->m_strSessionID});
}

void TestApp::instanceRecord_data()
{
    QTest::addColumn<QByteArray>("data");  // "live" stands for the live window's number
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("running");

    QTest::newRow("no record") << QByteArray() << "砺学舟" << false;
    QTest::newRow("three bytes") << QByteArray("\x01\x02\x03", 3) << "砺学舟" << false;
    QTest::newRow("live window, five bytes") << QByteArray("live+") << "砺学舟" << false;
    QTest::newRow("window gone") << QByteArray("\x11\x22\x33\x44", 4) << "砺学舟" << false;
    QTest::newRow("window of another program") << QByteArray("live") << "记事本" << false;
    QTest::newRow("empty title") << QByteArray("live") << "" << false;
    QTest::newRow("running instance") << QByteArray("live") << "砺学舟" << true;
    QTest::newRow("title containing the name") << QByteArray("live") << "关于砺学舟" << true;
}

void TestApp::instanceRecord()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, title);
    QFETCH(bool, running);

    AppFixture f;
    Globals::m_strAppDir = f.path();
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);

    QWidget other;
    other.setWindowTitle(title);
    other.showMinimized();
    const quint32 handle = WindowHandle::Publish(&other);
    QVERIFY(handle != 0);
    if (data.startsWith("live")) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(handle, bytes.data());
        data.replace(0, 4, bytes);
    }
    if (!data.isNull())
        QVERIFY(Globals::ExecuteSQL("insert into tb_rawdata (f_id,f_data) values(0,?)", {data}));

    QCOMPARE(CQuillonApp::Current()->isRunning(), running);
    // Only a window that answered as the program was brought forward.
    QCOMPARE(other.isMinimized(), !running);

    // Without a database nothing is checked.
    Globals::CloseConnection();
    QVERIFY(!CQuillonApp::Current()->isRunning());
}

void TestApp::splashHidesOnFirstPressOrTick()
{
    AppFixture f;
    Globals::m_strAppDir = f.path();
    QWidget target;
    target.resize(200, 100);
    int presses = 0;
    class Counter : public QObject {
    public:
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) ++*n;
            return false;
        }
    } counter;
    counter.n = &presses;
    target.installEventFilter(&counter);
    target.show();
    QVERIFY(TestGuard::WindowExposed(&target));

    CSplashWnd::EnableSplashScreen(true);
    CSplashWnd::ShowSplash(nullptr);
    QVERIFY(CSplashWnd::Current());
    QVERIFY(CSplashWnd::Current()->isVisible());
    // The click that hides the splash window does nothing else.
    QTest::mouseClick(&target, Qt::LeftButton);
    QVERIFY(!CSplashWnd::Current());
    QCOMPARE(presses, 0);
    QTest::mouseClick(&target, Qt::LeftButton);
    QCOMPARE(presses, 1);

    // So does a key press.
    CSplashWnd::ShowSplash(nullptr);
    QTest::keyClick(&target, Qt::Key_A);
    QVERIFY(!CSplashWnd::Current());
    QCOMPARE(presses, 1);

    // Left alone, it goes at the first tick it scheduled.
    CSplashWnd::ShowSplash(nullptr);
    QList<int> periods;
    for (const auto& timer :
         QAbstractEventDispatcher::instance()->registeredTimers(CSplashWnd::Current()))
        periods << timer.interval;
    QVERIFY(periods.contains(750));
    TimerTicks ticks(CSplashWnd::Current(), 750);
    QVERIFY(TestGuard::Until([] { return !CSplashWnd::Current(); }));
    QCOMPARE(ticks.ticks, 1);

    // Disabled: none shows.
    CSplashWnd::EnableSplashScreen(false);
    CSplashWnd::ShowSplash(nullptr);
    QVERIFY(!CSplashWnd::Current());
}

void TestApp::restsWithoutRepeatingTimers()
{
    // At rest on its home page the program waits for input: no timer repeats,
    // so the idle process costs nothing. A single shot still pending (a wait's
    // time limit) fires once and is left out.
    AppFixture f;
    QStringList running;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg&) {
        // One-off start-up timers (the splash window's tick) run out first.
        QTest::qWait(1500);
        QList<QObject*> objects = {qApp};
        objects << qApp->findChildren<QObject*>();
        for (QWidget* w : QApplication::topLevelWidgets())
            objects << w << w->findChildren<QObject*>();
        for (QObject* o : std::as_const(objects)) {
            const auto* qtimer = qobject_cast<QTimer*>(o);
            if ((qtimer && qtimer->isSingleShot()) || o->inherits("QSingleShotTimer")) continue;
            for (const auto& timer : QAbstractEventDispatcher::instance()->registeredTimers(o))
                running << QStringLiteral("%1 %2 every %3 ms")
                               .arg(QLatin1String(o->metaObject()->className()), o->objectName())
                               .arg(timer.interval);
        }
    });
    QCOMPARE(rc, 0);
    QCOMPARE(running.join(u';'), QString());
}

void TestApp::runtimeFolder_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("used");  // "", "made" or "session"
    // Qt's reason for refusing the folder, which reaches the standard error
    // (only its notice of a missing session folder is not shown).
    QTest::addColumn<QString>("qtSays");
    QTest::newRow("none yet") << "none"
                              << "made"
                              << "";
    QTest::newRow("our folder, mode 0700") << "folder 0700"
                                           << "made"
                                           << "";
    QTest::newRow("another's link to our folder") << "another's link"
                                                  << ""
                                                  << "";
    QTest::newRow("our link to our folder, mode 0700") << "own link"
                                                       << ""
                                                       << "";
    QTest::newRow("our folder, mode 0755") << "folder 0755"
                                           << ""
                                           << "wrong permissions";
    QTest::newRow("another's folder") << "another's folder"
                                      << ""
                                      << "is not owned by";
    QTest::newRow("a file") << "file"
                            << ""
                            << "not a directory";
    QTest::newRow("the session's folder") << "session"
                                          << "session"
                                          << "";
}

// Without a session's runtime folder, the program takes one in the temporary
// folder as Qt makes and checks it: made when absent, used only when it is a
// real folder of the user's with mode 0700. Nothing is changed through a link
// or on a folder found there; without a folder the pages' font file is not
// written (and the program runs on).
void TestApp::runtimeFolder()
{
    QFETCH(QString, place);
    QFETCH(QString, used);
    QFETCH(QString, qtSays);
    TempFolder temp, other;
    // As the shared temporary folder is.
    QVERIFY(chmod(QFile::encodeName(temp.path()).constData(), 01777) == 0);
    const QString user = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    const QString runtime = temp.file(u"runtime-"_s + user);
    const QString victim = other.path();
    QString why;
    bool ok = true;
    if (place == "another's link") {
        QVERIFY(chmod(QFile::encodeName(victim).constData(), 0755) == 0);
        ok = FaultFs::PlantLink(victim, runtime, &why);
    } else if (place == "own link") {
        QVERIFY(QFile::link(victim, runtime));
    } else if (place.startsWith("folder") || place == "another's folder") {
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(chmod(QFile::encodeName(runtime).constData(),
                      place == "folder 0755" ? 0755 : 0700) == 0);
        if (place == "another's folder") {
            if (geteuid() != 0) QSKIP("only root can give a folder to another user");
            QVERIFY(chown(QFile::encodeName(runtime).constData(), 65534, 65534) == 0);
        }
    } else if (place == "file") {
        temp.put(QFileInfo(runtime).fileName(), "file");
    }
    if (!ok) QSKIP(qPrintable(why));
    const int victimMode = modeOf(victim), runtimeMode = modeOf(runtime);

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("XDG_RUNTIME_DIR");
    env.remove("FONTCONFIG_FILE");
    if (place == "session") env.insert("XDG_RUNTIME_DIR", victim);
    env.insert("TMPDIR", temp.path());
    env.insert("USER", user);  // as a login has it
    env.insert(kRuntimeProbe, "1");
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(probe.waitForFinished(TestGuard::Left()));
    const QStringList lines = QString::fromLocal8Bit(probe.readAllStandardOutput()).split(u'\n');
    const QString errors = QString::fromLocal8Bit(probe.readAllStandardError());

    const QString folder = used == "made" ? runtime : used == "session" ? victim : QString();
    QCOMPARE(lines.value(0), u"XDG_RUNTIME_DIR="_s + folder);
    if (folder.isEmpty())
        QCOMPARE(lines.value(1), u"FONTCONFIG_FILE="_s);
    else
        QVERIFY2(lines.value(1).startsWith(u"FONTCONFIG_FILE="_s + folder + u"/quillon-fonts-"_s),
                 qPrintable(lines.value(1)));
    QVERIFY2(!errors.contains("XDG_RUNTIME_DIR not set"), qPrintable(errors));
    if (!qtSays.isEmpty()) QVERIFY2(errors.contains(qtSays), qPrintable(errors));
    if (used == "made") {
        QCOMPARE(modeOf(runtime), 0700);
        QVERIFY(QFileInfo(runtime).isDir() && !QFileInfo(runtime).isSymLink());
        QVERIFY2(!errors.contains("XDG_RUNTIME_DIR"), qPrintable(errors));
    }
    // Nothing found there changed.
    QCOMPARE(modeOf(victim), victimMode);
    if (runtimeMode >= 0) QCOMPARE(modeOf(runtime), runtimeMode);
    if (place == "another's folder") QCOMPARE(QFileInfo(runtime).ownerId(), 65534u);
}

// The program object is the application; a second start of the program is
// this executable started again with the folder in the environment.
QUILLON_TEST_ENTRY(TestApp, argc, argv)
{
    if (qEnvironmentVariableIsSet(kRuntimeProbe)) {
        // The process as the program prepares it: its runtime folder and the
        // pages' font file.
        CQuillonApp::PrepareProcess();
        printf("XDG_RUNTIME_DIR=%s\nFONTCONFIG_FILE=%s\n", qgetenv("XDG_RUNTIME_DIR").constData(),
               qgetenv("FONTCONFIG_FILE").constData());
        return 0;
    }
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    const QString secondStart = qEnvironmentVariable(kSecondStartDir);
    if (!secondStart.isEmpty()) {
        AppPaths::setExecutableDirForTest(secondStart);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [] {
            if (CQuillonDlg* main = CQuillonDlg::Main(); main && main->isVisible()) {
                fprintf(stderr, "main window shown\n");
                main->close();
            }
        });
        poll.start(100);
        return app.Run();
    }
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
