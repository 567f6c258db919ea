#include <signal.h>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "TestClickScript.h"
#include "TestMain.h"
#include "TestPaper.h"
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

// The child: the activity of the scenario, a setting changed that only the
// end writes back, READY, and then what ends the program, by the argument:
// "quit button" clicks the caption's quit button, "session" sends the quit
// event of a session manager's end; otherwise a signal from the parent ends it.
int runChild()
{
    const QString scenario = ChildProgram::Scenario();
    const QString end = ChildProgram::Argument();
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        const bool ready = scenario == u"lesson"     ? watchALesson(main)
                           : scenario == u"question" ? practiseAQuestion(main)
                                                     : sitATest(main);
        if (!ready) return;
        main.m_pExamDlg->m_bQuickTest = 1;
        ChildProgram::Say("READY");
        if (end == u"quit button") {
            main.repaint();
            QTest::mouseClick(&main, Qt::LeftButton, {},
                              main.mapFromGlobal(main.m_rcQuit.center()));
        } else if (end == u"session") {
            // Sent as the session manager's end sends it, from the event loop.
            QTimer::singleShot(0, qApp, [] {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(qApp, &quit);
            });
        }
        // The end closes the window; the program's own loop then ends.
        HtmlView::spinUntil([&] { return !main.isVisible(); }, 600000);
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

private:
    // The fixture's folder with a lesson of twenty seconds, the paper and the
    // questions.
    static void prepare(const AppFixture& f);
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

void TestEndSignals::endsAsTheQuitButtonDoes_data()
{
    QTest::addColumn<QString>("activity");
    QTest::addColumn<int>("signal");  // 0: the quit event of a session manager's end
    for (const char* activity : {"lesson", "question", "test"})
        QTest::addRow("%s, SIGTERM", activity) << QString::fromLatin1(activity) << SIGTERM;
    QTest::newRow("lesson, SIGHUP") << "lesson" << SIGHUP;
    QTest::newRow("question, SIGINT") << "question" << SIGINT;
    QTest::newRow("lesson, session manager's end") << "lesson" << 0;
}

void TestEndSignals::endsAsTheQuitButtonDoes()
{
    QFETCH(QString, activity);
    QFETCH(int, signal);

    // The same run ended by the quit button, then by the end under test.
    QStringList keptBy[2];
    for (int run = 0; run < 2; ++run) {
        AppFixture f;
        prepare(f);
        const QString end = run == 0 ? u"quit button"_s : signal ? QString() : u"session"_s;
        ChildProgram child(activity, f.path(), end);
        QVERIFY2(child.waitForLine("READY"), qPrintable(child.output() + child.errors()));
        if (run == 1 && signal) child.sendSignal(signal);
        const int rc = child.finish(60000);
        QVERIFY2(rc == 0 && !child.output().contains("FAILED"),
                 qPrintable(
                     u"%1\n%2%3"_s.arg(rc).arg(QString::fromUtf8(child.output()), child.errors())));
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
    ChildProgram child(u"question"_s, f.path());
    QVERIFY2(child.waitForLine("READY"), qPrintable(child.output() + child.errors()));
    child.sendSignal(SIGTERM);
    child.sendSignal(SIGTERM);
    const int rc = child.finish(60000);
    QVERIFY2(rc == 0 || child.signal() == SIGTERM, qPrintable(QString::number(rc)));
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
    // The step taken before was kept as it happened.
    QCOMPARE(f.rows(u"select count(*) from tb_op_tm_detail where f_id = 1001"_s).value(0) != u"0",
             true);

    const int next = ProgramRunner::Run(f, [](CQuillonDlg& main) { QVERIFY(main.m_pKM); });
    QCOMPARE(next, 0);
}

QUILLON_TEST_ENTRY(TestEndSignals, argc, argv)
{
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
