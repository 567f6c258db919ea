#include <signal.h>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "PrivateDesktop.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "TestClickScript.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "XSessionManager.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "demodata/CLessonVideo.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/HtmlView.h"
#include "platform/ui/MediaGraph.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WidgetMsgBox.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

using namespace Qt::StringLiterals;

namespace {

// The child's steps: each says what went wrong and answers false.
bool childStep(bool ok, const char* what)
{
    if (!ok) ChildProgram::Say(QByteArray("FAILED: ") + what);
    return ok;
}

// The first lesson from the lesson list, played until three seconds of it
// have been seen.
bool watchALesson(CQuillonDlg& main)
{
    CVideoDlg* list = main.m_pVideoDlg;
    CVideoPlayDlg* player = main.m_pVideoPlayDlg;
    const auto played = [player] {
        qint64 at = 0;
        return player->m_pGraph && player->m_pGraph->GetCurrentPosition(&at) &&
               at >= 3 * 10000000LL;
    };
    return childStep(HtmlViewTester::clickPage(&main, u"ButtonVideo"_s) &&
                         HtmlView::spinUntil([&] { return list->isVisible(); }, 30000),
                     "lesson list") &&
           childStep(HtmlViewTester::clickPage(list, u"btnStart"_s) &&
                         HtmlView::spinUntil([&] { return player->isVisible(); }, 30000),
                     "lesson player") &&
           childStep(HtmlView::spinUntil(played, 60000), "three seconds played");
}

// Question 1001 from the exercise list, one step into it.
bool practiseAQuestion(CQuillonDlg& main)
{
    CExerDlg* list = main.m_pExerDlg;
    if (!childStep(HtmlViewTester::clickPage(&main, u"ButtonExer"_s) &&
                       HtmlView::spinUntil([&] { return list->isVisible(); }, 30000),
                   "exercise list") ||
        !childStep(HtmlViewTester::clickPage(list, u"btnStart"_s) &&
                       HtmlView::spinUntil([] { return currentFrame() == 1; }, 30000),
                   "question"))
        return false;
    QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {},
                      TestClickScript::kMethod1.center());
    return childStep(currentFrame() == 2, "step");
}

// Paper 1 started, its first question shown.
bool sitATest(CQuillonDlg& main)
{
    CExamDlg::m_bTestBusy = 1;
    CExamDlg::StartTestSequence(main.m_pKM->m_arrTest.first());
    return childStep(
        HtmlView::spinUntil([] { return TestPaper::Toolbar() && currentNumber() == 1001; }, 30000),
        "test");
}

// The signal's end has begun: its trace line is in the child's own log.
bool endBegun()
{
    QFile log(Globals::LogPath());
    return log.open(QIODevice::ReadOnly) && log.readAll().contains("CQuillonApp::EndInOrder()!");
}

// READY once a popup menu or a modal window is open, from the event loop that
// the open one runs.
void sayReadyWhenOpen(QObject* context)
{
    auto* poll = new QTimer(context);
    QObject::connect(poll, &QTimer::timeout, context, [poll] {
        if (!QApplication::activePopupWidget() && !QApplication::activeModalWidget()) return;
        poll->stop();
        ChildProgram::Say("READY");
    });
    poll->start(20);
}

// The child: the activity of the scenario, a setting changed that only the
// end writes back, READY, and then what ends the program. The argument holds
// words joined by commas: "quit button" clicks the caption's quit button,
// "session" sends the quit event of a session manager's end; otherwise a
// signal from the parent ends it. "popup menu" and "message box": a real one
// is open when READY is said; "alt": Alt is held over the activity; "hold":
// once the main window has closed, the end waits for the parent's "go". The
// child answers the parent's "state N" with "STATE N shown" or "STATE N gone"
// (the main window). The scenario "starting" has no activity: the start's
// message waits for the end to begin before it goes on (a wait of the start's
// own, no window of its own).
int runChild()
{
    const QString scenario = ChildProgram::Scenario();
    const QStringList words = ChildProgram::Argument().split(u',', Qt::SkipEmptyParts);
    const auto has = [&](const char* word) { return words.contains(QLatin1String(word)); };
    QObject lines;
    bool go = false;
    ChildProgram::OnLine(&lines, [&](const QByteArray& line) {
        if (line == "go") go = true;
        if (line.startsWith("state ")) {
            const CQuillonDlg* main = CQuillonDlg::Main();
            ChildProgram::Say("STATE " + line.mid(6) +
                              (main && main->isVisible() ? " shown" : " gone"));
        }
    });
    if (scenario == u"starting") {
        MsgBox::setPresenter([](const MsgBox::Message& m) {
            MsgBox::recorded() << m;
            ChildProgram::Say("LOADING");
            HtmlView::spinUntil(endBegun, 60000);
            return int(MsgBox::IdOk);
        });
    }
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        const bool ready = scenario == u"lesson"     ? watchALesson(main)
                           : scenario == u"question" ? practiseAQuestion(main)
                           : scenario == u"test"     ? sitATest(main)
                                                     : true;
        if (!ready) return;
        main.m_pExamDlg->m_bQuickTest = 1;
        if (has("alt")) QTest::keyPress(main.View()->inputWidget(), Qt::Key_Alt);
        if (has("popup menu")) {
            sayReadyWhenOpen(&lines);
            PopupMenu menu;
            menu.AppendItem(u"第一项"_s, 1);
            menu.AppendItem(u"第二项"_s, 2);
            const int chosen = menu.Track(main.mapToGlobal(QPoint(300, 300)), &main);
            ChildProgram::Say("CHOSEN " + QByteArray::number(chosen));
        } else if (has("message box")) {
            sayReadyWhenOpen(&lines);
            WidgetMsgBox::install(Globals::m_strProductName);
            MsgBox::show(u"要保存吗?"_s, {}, MsgBox::YesNo, MsgBox::Question);
            MsgBox::setPresenter({});
        } else {
            ChildProgram::Say("READY");
        }
        if (has("quit button")) {
            main.repaint();
            QTest::mouseClick(&main, Qt::LeftButton, {},
                              main.mapFromGlobal(main.m_rcQuit.center()));
        } else if (has("session")) {
            // Sent as the session manager's end sends it, from the event loop.
            QTimer::singleShot(0, qApp, [] {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            });
        }
        // The end closes the window; the program's own loop then ends.
        HtmlView::spinUntil([&] { return !main.isVisible(); }, 600000);
        if (has("hold")) HtmlView::spinUntil([&] { return go; }, 120000);
    });
    ChildProgram::SayMessages();
    return rc;
}

// What a run kept: the rows of each table and the setting only the end
// writes.
QStringList kept(const AppFixture& f)
{
    QStringList out;
    for (const char* table : {"tb_op_login", "tb_op_video", "tb_op_tm", "tb_op_tm_detail",
                              "tb_op_test", "tb_st_tm", "tb_st_test"})
        out << u"%1: %2"_s.arg(QString::fromLatin1(table))
                   .arg(f.rows(u"select count(*) from %1"_s.arg(QString::fromLatin1(table)))
                            .join(u','));
    out << u"seen: "_s +
               f.rows(u"select f_filename from tb_st_video where f_timeused >= 3"_s).join(u',');
    out << u"NeedLogin="_s + IniFile(f.read(u"cfg.ini"_s)).value(u"Test"_s, u"NeedLogin"_s);
    return out;
}

// Waits until the trace log of the folder's session has the line.
bool waitForTrace(const AppFixture& f, const QString& line)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        for (const QFileInfo& log :
             QDir(f.file(u"pf_blue"_s)).entryInfoList({u"qvm*.txt"_s}, QDir::Files))
            if (f.traceLines(log.completeBaseName()).contains(line)) return true;
        QTest::qSleep(50);
    }
    return false;
}

}  // namespace

// A logout or a shutdown (SIGTERM), a closed terminal (SIGHUP), Ctrl+C
// (SIGINT) and a session manager's end stop the program as its quit button
// does: the activity under way and the session are kept, and it exits with
// status 0. Each runs the whole program in a child process (this program
// started again) and reads its database afterwards.
class TestEndSignals : public QObject {
    Q_OBJECT
private slots:
    void init();
    void endsAsTheQuitButtonDoes_data();
    void endsAsTheQuitButtonDoes();
    void secondSignalEndsAtOnce();
    void hangUpIgnoredAtStart();
    void signalWhileStarting();
    void sessionManager();

private:
    // The fixture's folder with a lesson of twenty seconds, the paper and the
    // questions.
    static void prepare(const AppFixture& f);
    // What a run of the activity ended by the quit button keeps.
    static QStringList keptByQuitButton(const QString& activity);
    // The child's output and errors with its exit code, for a failure.
    static QByteArray report(ChildProgram& child, int rc);
};

void TestEndSignals::init()
{
    MsgBox::clear();
}

void TestEndSignals::prepare(const AppFixture& f)
{
    f.addVideoFolder();
    TestPaper::Write(f);
    f.put(u"dat/video/v.1-2.avi"_s, CLessonVideo::Make(u"第一课"_s, 20));
    f.put(u"cfg.ini"_s, "[Home]\r\nCustomerID=2\r\n[Test]\r\nNeedLogin=0\r\n");
}

QByteArray TestEndSignals::report(ChildProgram& child, int rc)
{
    return QByteArray::number(rc) + " (signal " + QByteArray::number(child.signal()) + ")\n" +
           child.output() + child.errors().toUtf8();
}

QStringList TestEndSignals::keptByQuitButton(const QString& activity)
{
    AppFixture f;
    prepare(f);
    ChildProgram child(activity, f.path(), u"quit button"_s);
    if (!child.waitForLine("READY")) return {QString::fromUtf8(report(child, -1))};
    const int rc = child.finish(60000);
    if (rc != 0) return {QString::fromUtf8(report(child, rc))};
    return kept(f);
}

void TestEndSignals::endsAsTheQuitButtonDoes_data()
{
    QTest::addColumn<QString>("activity");
    QTest::addColumn<int>("signal");  // 0: the quit event of a session manager's end
    // Open or held when the end comes: a real popup menu, a real message box,
    // the Alt key.
    QTest::addColumn<QString>("meanwhile");
    for (const char* activity : {"lesson", "question", "test"})
        QTest::addRow("%s, SIGTERM", activity) << QString::fromLatin1(activity) << SIGTERM << "";
    QTest::newRow("lesson, SIGHUP") << "lesson" << SIGHUP << "";
    QTest::newRow("question, SIGINT") << "question" << SIGINT << "";
    QTest::newRow("lesson, session manager's end") << "lesson" << 0 << "";
    QTest::newRow("question, popup menu open, SIGTERM") << "question" << SIGTERM << "popup menu";
    QTest::newRow("test, popup menu open, SIGHUP") << "test" << SIGHUP << "popup menu";
    QTest::newRow("question, message box open, SIGTERM") << "question" << SIGTERM << "message box";
    QTest::newRow("question, Alt held, SIGTERM") << "question" << SIGTERM << "alt";
}

void TestEndSignals::endsAsTheQuitButtonDoes()
{
    QFETCH(QString, activity);
    QFETCH(int, signal);
    QFETCH(QString, meanwhile);

    // The same run ended by the quit button, then by the end under test.
    QStringList keptBy[2];
    for (int run = 0; run < 2; ++run) {
        AppFixture f;
        prepare(f);
        const QString end = run == 0 ? u"quit button"_s : signal ? meanwhile : u"session"_s;
        ChildProgram child(activity, f.path(), end);
        QVERIFY2(child.waitForLine("READY"), report(child, -1).constData());
        if (run == 1 && signal) child.sendSignal(signal);
        const int rc = child.finish(60000);
        QVERIFY2(rc == 0 && !child.output().contains("FAILED"), report(child, rc).constData());
        // The menu went without a choice.
        if (end == u"popup menu")
            QVERIFY2(child.output().contains("CHOSEN 0"), report(child, rc).constData());
        keptBy[run] = kept(f);
        // The session's row, and the lesson's viewing stretch.
        QCOMPARE(f.rows(u"select f_start <= f_end from tb_op_login"_s), QStringList{u"1"_s});
        if (activity == u"lesson") {
            QCOMPARE(f.rows(u"select f_filename, f_end > f_start from tb_op_video"_s),
                     QStringList{u"v.1-2.avi|1"_s});
        }
        QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
    }
    QCOMPARE(keptBy[1], keptBy[0]);
}

// A second SIGTERM while the first one's end runs ends the program at once;
// what was kept before stays whole and the next start works.
void TestEndSignals::secondSignalEndsAtOnce()
{
    AppFixture f;
    prepare(f);
    ChildProgram child(u"question"_s, f.path(), u"hold"_s);
    QVERIFY2(child.waitForLine("READY"), report(child, -1).constData());
    child.sendSignal(SIGTERM);
    // The second one once the end has begun; the end waits for the word.
    QVERIFY2(waitForTrace(f, u"CQuillonApp::EndInOrder()!"_s), report(child, -1).constData());
    child.sendSignal(SIGTERM);
    child.tell("go");
    const int rc = child.finish(60000);
    QVERIFY2(child.signal() == SIGTERM, report(child, rc).constData());
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
    // The step taken before was kept as it happened.
    QCOMPARE(f.rows(u"select count(*) from tb_op_tm_detail where f_id = 1001"_s).value(0) != u"0",
             true);

    const int next = ProgramRunner::Run(f, [](CQuillonDlg& main) { QVERIFY(main.m_pKM); });
    QCOMPARE(next, 0);
}

// Started with SIGHUP ignored (as under nohup), the program keeps it ignored:
// a hang-up neither ends it nor begins an end that a later SIGTERM would cut
// short.
void TestEndSignals::hangUpIgnoredAtStart()
{
    AppFixture f;
    prepare(f);
    ChildProgram::Start start;
    start.hangUpIgnored = true;
    ChildProgram child(u"question"_s, f.path(), u"hold"_s, ChildProgram::SameUser, start);
    QVERIFY2(child.waitForLine("READY"), report(child, -1).constData());
    child.sendSignal(SIGHUP);
    child.sendSignal(SIGTERM);
    child.tell("go");
    const int rc = child.finish(60000);
    QVERIFY2(rc == 0, report(child, rc).constData());
    QCOMPARE(f.rows(u"select count(*) from tb_op_login"_s), QStringList{u"1"_s});
}

// A signal that comes while the program starts (its main window made, the
// course being loaded, its loop not yet running) ends it once the window
// runs.
void TestEndSignals::signalWhileStarting()
{
    AppFixture f;
    prepare(f);
    ChildProgram child(u"starting"_s, f.path());
    QVERIFY2(child.waitForLine("LOADING"), report(child, -1).constData());
    child.sendSignal(SIGTERM);
    const int rc = child.finish(60000);
    QVERIFY2(rc == 0, report(child, rc).constData());
    QCOMPARE(child.messages().size(), 1);
    QCOMPARE(f.rows(u"select count(*) from tb_op_login"_s), QStringList{u"1"_s});
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
}

// The program on an X display, registered with a session manager of the
// test's own through SESSION_MANAGER. A checkpoint (a saved session, or a
// logout that may yet be cancelled) writes what the end would and the
// program goes on; a logout's save and then the session manager's Die end it
// as its quit button does.
void TestEndSignals::sessionManager()
{
    const QStringList reference = keptByQuitButton(u"question"_s);
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    XSessionManager manager;
    QVERIFY2(manager.Listening(), qPrintable(manager.Log().join(u'\n')));
    AppFixture f;
    prepare(f);
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Display()));
    start.environment.insert(u"SESSION_MANAGER"_s, QString::fromLatin1(manager.Address()));
    ChildProgram child(u"question"_s, f.path(), u"state"_s, ChildProgram::SameUser, start);
    // The program registers as it starts, and waits for the answer.
    QVERIFY2(manager.WaitForClient(120000), qPrintable(manager.Log().join(u'\n') + child.errors()));
    QVERIFY2(child.waitForLine("READY"), report(child, -1).constData());
    const auto needLogin = [&] {
        return IniFile(f.read(u"cfg.ini"_s)).value(u"Test"_s, u"NeedLogin"_s);
    };
    QCOMPARE(needLogin(), u"0"_s);

    QCOMPARE(manager.SaveYourself(false, 60000), std::optional<bool>(true));
    QCOMPARE(needLogin(), u"1"_s);
    child.tell("state 1");
    QCOMPARE(child.waitForLineStarting("STATE 1 ", 60000), QByteArray("STATE 1 shown"));

    QCOMPARE(manager.SaveYourself(true, 60000), std::optional<bool>(true));
    child.tell("state 2");
    QCOMPARE(child.waitForLineStarting("STATE 2 ", 60000), QByteArray("STATE 2 shown"));
    manager.Die();
    const int rc = child.finish(60000);
    QVERIFY2(rc == 0 && !child.output().contains("FAILED"), report(child, rc).constData());
    QCOMPARE(kept(f), reference);
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
    QVERIFY2(manager.WaitForClose(10000), qPrintable(manager.Log().join(u'\n')));
}

QUILLON_TEST_ENTRY(TestEndSignals, argc, argv)
{
    // The start of "starting" shows the message of a screen too small.
    if (ChildProgram::Scenario() == u"starting")
        AppFixture::UseScreen(1000, 600);
    else
        AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestPaper::RegisterScripts();
    if (!ChildProgram::Scenario().isEmpty()) return runChild();
    TestEndSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_endsignals.moc"
