#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "ProgramRunner.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "TimerTicks.h"
#include "app/CExamDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CSplashWnd.h"
#include "app/CTest4Dlg.h"
#include "app/CTest5Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "platform/base/AppPaths.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

const char kKilledMidTest[] = "killed mid-test";

QString paperRow(CQuillonDlg& main)
{
    return TestPaper::PaperRows(main.m_pExamDlg->View());
}

QString evaluate(HtmlDialog* page, const QString& script)
{
    HtmlViewTester::waitForLoaded(page->View());
    return HtmlViewTester::evaluate(page->View(), script).toString();
}

// Real presses on the running question until it shows frame n.
bool stepTo(int n)
{
    for (int guard = 0; TestPaper::CurrentFrame() < n && guard < 30; ++guard)
        QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {},
                          TestClickScript::kMethod1.center());
    return TestPaper::CurrentFrame() == n;
}

// A quick test in which 1001 is done, ended and left through the result
// page; then a second test, left at question 2 after a step of question 1.
// Returns false at the first step that fails. Also run by a program that is
// killed afterwards, so it uses no test macros.
bool sitATestAndLeaveAnother(CQuillonDlg& main)
{
    CExamDlg* exam = main.m_pExamDlg;
    main.OnButtonTest();
    // The quick test by its box.
    if (!HtmlViewTester::clickPage(exam, u"login"_s) ||
        !TestGuard::Until([&] { return exam->m_bQuickTest == 1; }))
        return false;
    if (!HtmlViewTester::clickPage(exam, u"btnStart"_s)) return false;
    if (!TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; })) return false;
    if (!stepTo(3) || !TestPaper::ClickToolbar(CTest4Dlg::IDC_END)) return false;
    if (!TestGuard::Until([] { return TestPaper::ResultPage(); })) return false;
    if (!HtmlViewTester::clickPage(TestPaper::ResultPage(), u"ButtonExit"_s)) return false;
    if (!TestGuard::Until([&] { return exam->isVisible(); })) return false;

    if (!HtmlViewTester::clickPage(exam, u"btnStart"_s)) return false;
    if (!TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; })) return false;
    if (!stepTo(2) || !TestPaper::ClickToolbar(CTest4Dlg::IDC_NEXT)) return false;
    return TestGuard::Until([] { return TestPaper::CurrentNumber() == 1002; });
}

// What the tests of a stopped program compare: the stored rows.
QStringList storedRows(const AppFixture& f)
{
    QStringList out;
    out << f.rows(u"select f_opid,f_id,f_result from tb_op_tm order by rowid"_s);
    out << f.rows(u"select f_opid,f_id,f_score from tb_op_test order by rowid"_s);
    out << f.rows(u"select f_id,f_score,f_timeused,f_lastchange from tb_st_test"_s);
    return out;
}

}  // namespace

// The test road through the whole program, from the home page's button to
// the stored result, with real clicks on the pages and the toolbar and the
// real timers.
class TestTestRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void quickTest_data();
    void quickTest();
    void loginRoad();
    void quitMidTestAndRestart();
    void killedMidTestAndRestart();
};

void TestTestRoad::initTestCase()
{
    TestPaper::RegisterScripts();
}

void TestTestRoad::init()
{
    MsgBox::clear();
}

void TestTestRoad::quickTest_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("database") << true;
    QTest::newRow("no database") << false;
}

void TestTestRoad::quickTest()
{
    QFETCH(bool, database);
    AppFixture f;
    TestPaper::Write(f);
    // A folder where the database file should be: it cannot be opened.
    if (!database) QDir(f.path()).mkpath(u"oprecord.db"_s);

    QString firstStart, secondStart, storedAfterFirst;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QCOMPARE(bool(Globals::m_pConnection), database);
        MsgBox::clear();
        CExamDlg* exam = main.m_pExamDlg;
        CTest* paper = main.m_pKM->m_arrTest.first();

        // The home page's test button shows the paper, never taken.
        QVERIFY(HtmlViewTester::click(*main.View(), u"ButtonTest"_s));
        QVERIFY(TestGuard::Until([&] { return exam->isVisible(); }));
        QCOMPARE(paperRow(main), u"|试卷1|||"_s);

        // The quick test by its box, then the start.
        QVERIFY(HtmlViewTester::click(*exam->View(), u"login"_s));
        QVERIFY(TestGuard::Until([&] { return exam->View()->checkState(u"login"_s) == 1; }));
        QVERIFY(HtmlViewTester::clickPage(exam, u"btnStart"_s));
        QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; }));
        QCOMPARE(exam->m_bQuickTest, 1);
        CTest4Dlg* toolbar = TestPaper::Toolbar();
        QVERIFY(toolbar->isVisible());

        // The screen is the test's: the toolbar right of and below the
        // centred stage.
        QCOMPARE(main.geometry(), QRect(0, 0, 1280, 1024));
        QCOMPARE(toolbar->frameGeometry().topLeft(), QPoint(1040, 812));
        QCOMPARE(main.m_pTestPlayDlg->geometry(), QRect(240, 212, 800, 600));
        QCOMPARE(qobject_cast<QLabel*>(toolbar->GetDlgItem(CTest4Dlg::IDC_TIME))->text(),
                 u"剩余50分钟"_s);
        QCOMPARE(qobject_cast<QProgressBar*>(toolbar->GetDlgItem(CTest4Dlg::IDC_PROGRESS))->value(),
                 0);

        // Question 1 done by real presses; no previous question.
        QVERIFY(stepTo(3));
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_PREV));
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_NEXT));
        QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1002; }));
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_MARK));

        // The grid's colours, and a jump from it to the question without a
        // script.
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
        CHtmlDlg* grid = toolbar->m_pGrid;
        QVERIFY(grid && grid->isVisible());
        QCOMPARE(evaluate(grid,
                          u"Array.from(document.getElementsByClassName('btnSelTM')).map("
                          "function(b){return b.value+':'+b.style.backgroundColor;})"
                          ".join(' ')"_s),
                 u"01:green 02:red 03:lightgray 04:lightgray"_s);
        QVERIFY(HtmlViewTester::clickPage(grid, u"3"_s));
        QVERIFY(
            TestGuard::Until([&] { return !grid->isVisible() && !Globals::m_pCurrentFrameMgr; }));
        QCOMPARE(toolbar->m_nCurrent, 3);

        // The missing record, then the last position.
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_NEXT));
        QCOMPARE(toolbar->m_nCurrent, 4);
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_NEXT));
        QCOMPARE(TestPaper::Messages(),
                 u"不能再向上一题:已经到第1题;"
                 "题目1099不存在，请与技术支持联系！;"
                 "不能再向下一题:已经到最后一题"_s);

        // The end asks both questions (question 2 is marked); Yes to both.
        MsgBox::clear();
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
        QCOMPARE(TestPaper::Messages(),
                 u"考试时间询问:考试时间未到,您确定要交卷吗;"
                 "重要提示:您还有题目未完成,您确定要交卷吗;"
                 "题目1099不存在"_s);
        CTest5Dlg* result = TestPaper::ResultPage();
        QVERIFY(result);
        QVERIFY(!TestPaper::Toolbar());
        QCOMPARE(main.geometry(), main.m_rcSaved);
        QCOMPARE(evaluate(result,
                          u"Array.from(document.getElementById('tmtable').rows).slice(1)"
                          ".map(function(r){return r.querySelector('img')"
                          ".getAttribute('src')+' '+r.cells[1].innerText+' '+"
                          "r.cells[2].innerText;}).join(';')"_s),
                 u"img/img_r.png 第01题 %1;img/img_w.png 第02题 %2;img/img_w.png 第03题 %3"_s.arg(
                     paper->m_arrTestTM[0]->m_pTM->m_strNo, paper->m_arrTestTM[1]->m_pTM->m_strNo,
                     paper->m_arrTestTM[2]->m_pTM->m_strNo));
        QCOMPARE(evaluate(result, u"document.getElementById('score').innerText"_s),
                 u"本次考试得分为: 2.5 分"_s);
        QVERIFY(QRegularExpression(u"^用时:\\d+秒$"_s)
                    .match(evaluate(result, u"document.getElementById('timeused').innerText"_s))
                    .hasMatch());
        firstStart = Clock::localText(paper->m_tStart);
        storedAfterFirst = database ? f.rows(u"select f_id,f_score from tb_st_test"_s).join(u' ')
                                    : Gbk::decode(f.read(u"pf_blue/.test.st"_s));

        // Review plays the unfinished questions; its stop returns to the test
        // page, which shows the result.
        QVERIFY(HtmlViewTester::clickPage(result, u"ButtonReview"_s));
        CExerPlayDlg* player = main.m_pExerPlayDlg;
        QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1002; }));
        QVERIFY(player->isVisible());
        QCOMPARE(player->m_arrPlayList.size(), 2);
        QCOMPARE(player->m_arrPlayList[1]->m_nID, 1003);
        QVERIFY(HtmlViewTester::clickPage(player, u"ButtonStop"_s));
        QVERIFY(TestGuard::Until([&] { return exam->isVisible(); }));
        QCOMPARE(paperRow(main),
                 u"img/img_w.png|试卷1|2分|%1|0分钟"_s.arg(Clock::localText(paper->m_tLastChange)));

        // A second test counts only itself.
        MsgBox::clear();
        QVERIFY(HtmlViewTester::clickPage(exam, u"btnStart"_s));
        QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; }));
        QCOMPARE(paper->m_arrTestTM[0]->m_pTM->m_bDoneInTest, 0);
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
        result = TestPaper::ResultPage();
        QVERIFY(result);
        QCOMPARE(evaluate(result, u"document.getElementById('score').innerText"_s),
                 u"本次考试得分为: 0 分"_s);
        secondStart = Clock::localText(paper->m_tStart);
        QVERIFY(HtmlViewTester::clickPage(result, u"ButtonExit"_s));
        QVERIFY(TestGuard::Until([&] { return exam->isVisible(); }));
        QVERIFY(paperRow(main).startsWith(u"img/img_w.png|试卷1|0分|"_s));
    });
    QCOMPARE(rc, 0);

    if (!database) {
        const QRegularExpression line(u"^<id:1><lastchange:\\d+><timeused:\\d+><score:%1>\r\n$"_s);
        QVERIFY2(QRegularExpression(line.pattern().arg(2)).match(storedAfterFirst).hasMatch(),
                 qPrintable(storedAfterFirst));
        const QString atExit = Gbk::decode(f.read(u"pf_blue/.test.st"_s));
        QVERIFY2(QRegularExpression(line.pattern().arg(0)).match(atExit).hasMatch(),
                 qPrintable(atExit));
        return;
    }
    QCOMPARE(storedAfterFirst, u"1|2"_s);
    const QString session = CQuillonApp::Current()->m_strSessionID;
    // One row per question left: by the next button, by the grid's jump, by
    // the review's stop, by the end of the second test.
    QCOMPARE(
        f.rows(u"select f_opid,f_userid,f_sessionid,f_kmid,f_zjid,f_zsdid,f_id,f_jifen,"
               "f_result from tb_op_tm order by rowid"_s)
            .replaceInStrings(QRegularExpression(u"^op[^|]*"_s), u"op"_s),
        (QStringList{u"test_1_%1_1001|default|%2|1|1|1|1001|1|1"_s.arg(firstStart, session),
                     u"test_1_%1_1002|default|%2|1|2|2|1002|1|0"_s.arg(firstStart, session),
                     u"op|default|%1|1|2|2|1002|1|-1"_s.arg(session),
                     u"test_1_%1_1001|default|%2|1|1|1|1001|1|0"_s.arg(secondStart, session)}));
    QCOMPARE(f.rows(u"select f_opid,f_sessionid,f_kmid,f_userid,f_id,f_start,f_score,f_jifen "
                    "from tb_op_test order by rowid"_s),
             (QStringList{u"test%1|%2|1000|default|1|%1|2|1"_s.arg(firstStart, session),
                          u"test%1|%2|1000|default|1|%1|0|1"_s.arg(secondStart, session)}));
    QCOMPARE(f.rows(u"select f_userid,f_kmid,f_id,f_score from tb_st_test"_s),
             QStringList{u"default|1|1|0"_s});
}

void TestTestRoad::loginRoad()
{
    AppFixture f;
    TestPaper::Write(f);
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        MsgBox::clear();
        CExamDlg* exam = main.m_pExamDlg;
        QCOMPARE(exam->m_bQuickTest, 0);
        const auto loginPane = [&]() -> CHtmlDlg* {
            for (CHtmlDlg* pane : main.Client()->findChildren<CHtmlDlg*>())
                if (pane->m_bLoginPane) return pane;
            return nullptr;
        };

        // A login cancelled: the pane goes, the test page is back.
        QVERIFY(HtmlViewTester::click(*main.View(), u"ButtonTest"_s));
        QVERIFY(TestGuard::Until([&] { return exam->isVisible(); }));
        QVERIFY(HtmlViewTester::clickPage(exam, u"btnStart"_s));
        QVERIFY(TestGuard::Until([&] { return loginPane(); }));
        QPointer<CHtmlDlg> login = loginPane();
        QVERIFY(HtmlViewTester::clickPage(login, u"LoginCancel"_s));
        QVERIFY(TestGuard::Until([&] { return !login; }));
        QVERIFY(exam->isVisible());
        QCOMPARE(CExamDlg::m_bTestBusy, 0);

        // Started again: the login page over the main window.
        QVERIFY(HtmlViewTester::clickPage(exam, u"btnStart"_s));
        QVERIFY(TestGuard::Until([&] { return loginPane(); }));
        login = loginPane();
        QVERIFY(login->isVisible() && !exam->isVisible());
        QVERIFY(!main.m_pLeftHtmlDlg->isVisible());
        QCOMPARE(login->m_pTest, main.m_pKM->m_arrTest.first());
        // A second start meanwhile is turned away.
        QCOMPARE(exam->StartExam(), 1);
        int panes = 0;
        for (CHtmlDlg* pane : main.Client()->findChildren<CHtmlDlg*>()) panes += pane->m_bLoginPane;
        QCOMPARE(panes, 1);

        // The seat and identity checks.
        HtmlView* view = login->View();
        QVERIFY(HtmlViewTester::waitForLoaded(view));
        QVERIFY(HtmlViewTester::type(*view, u"seat"_s, u"1"_s));
        QVERIFY(HtmlViewTester::click(*view, u"Login"_s));
        QVERIFY(TestGuard::Until([] { return MsgBox::recorded().size() == 1; }));
        QVERIFY(HtmlViewTester::type(*view, u"seat"_s, u"07"_s));
        QVERIFY(HtmlViewTester::type(*view, u"sfzid"_s, u"1234567890123456"_s));
        QVERIFY(HtmlViewTester::click(*view, u"Login"_s));
        QVERIFY(TestGuard::Until([] { return MsgBox::recorded().size() == 2; }));
        QCOMPARE(TestPaper::Messages(), u"提示:座位号为两位数字;提示:身份证应为18位或15位数字"_s);

        // A valid login: the countdown page, and the test at the second tick
        // of its second-long countdown.
        TimerTicks countdown(login, 1000);
        QVERIFY(HtmlViewTester::type(*view, u"sfzid"_s, u"123456789012345"_s));
        QVERIFY(HtmlViewTester::click(*view, u"Login"_s));
        QVERIFY(TestGuard::Until([&] { return login->IsTimerRunning(IDT_LOGIN_COUNTDOWN); }));
        QVERIFY(HtmlViewTester::waitForLoaded(view));
        QCOMPARE(QFileInfo(view->url().toLocalFile()).fileName(), u"TestProgress.htm"_s);
        QVERIFY(TestGuard::Until([] { return TestPaper::Toolbar(); }));
        QCOMPARE(countdown.ticks, 2);
        // The countdown stopped; the pane goes.
        QVERIFY(!login || !login->IsTimerRunning(IDT_LOGIN_COUNTDOWN));
        QVERIFY(TestGuard::Until([&] { return !login; }));
        QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; }));
        QCOMPARE(MsgBox::recorded().size(), 2);

        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
        QVERIFY(TestPaper::ResultPage());
        QCOMPARE(CExamDlg::m_bTestBusy, 0);
    });
    QCOMPARE(rc, 0);
}

void TestTestRoad::quitMidTestAndRestart()
{
    AppFixture f;
    TestPaper::Write(f);
    QStringList stored;
    int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QVERIFY(sitATestAndLeaveAnother(main));
        stored = storedRows(f);
        // Quit in the middle of the second test.
        main.close();
    });
    QCOMPARE(rc, 0);
    QVERIFY(!Globals::m_pTestToolbar);
    QCOMPARE(storedRows(f), stored);
    QCOMPARE(stored.filter(u"test_"_s).size(), 2);

    rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
        main.OnButtonTest();
        QVERIFY(paperRow(main).startsWith(u"img/img_w.png|试卷1|2分|"_s));
    });
    QCOMPARE(rc, 0);
    QCOMPARE(storedRows(f), stored);
    QCOMPARE(f.rows(u"select count(*) from tb_op_login"_s), QStringList{u"2"_s});
}

void TestTestRoad::killedMidTestAndRestart()
{
    AppFixture f;
    TestPaper::Write(f);
    ChildProgram run(QString::fromLatin1(kKilledMidTest), f.path());
    QVERIFY2(run.waitForLine("mid-test"), run.output().constData());
    run.kill();
    const QStringList stored = storedRows(f);
    QCOMPARE(stored.filter(u"test_"_s).size(), 2);
    QCOMPARE(f.rows(u"select f_score from tb_st_test"_s), QStringList{u"2"_s});
    // Question 1001, left unfinished in the second test, was kept as it was
    // left; the ticked quick-test box when it was ticked.
    QCOMPARE(f.rows(u"select f_status from tb_st_tm where f_id = 1001"_s), QStringList{u"-1"_s});
    QCOMPARE(IniFile(f.read(u"cfg.ini"_s)).value(u"Test"_s, u"NeedLogin"_s), u"1"_s);

    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
        main.OnButtonTest();
        QVERIFY(paperRow(main).startsWith(u"img/img_w.png|试卷1|2分|"_s));
    });
    QCOMPARE(rc, 0);
    QCOMPARE(storedRows(f), stored);
}

// A program killed in the middle of a test is this executable started again
// as a child: it sits a test, leaves a second one in the middle, says so and
// waits to be killed.
QUILLON_TEST_ENTRY(TestTestRoad, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (ChildProgram::Scenario() == QLatin1String(kKilledMidTest)) {
        TestPaper::RegisterScripts();
        AppPaths::setExecutableDirForTest(ChildProgram::Folder());
        QTimer poll;
        bool ran = false;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            CQuillonDlg* main = CQuillonDlg::Main();
            if (ran || !main || !main->isVisible() || CSplashWnd::Current() ||
                main->View()->isLoading())
                return;
            ran = true;
            if (sitATestAndLeaveAnother(*main))
                ChildProgram::Say("mid-test");
            else
                main->close();
        });
        poll.start(100);
        return app.Run();
    }
    TestTestRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testroad.moc"
