#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "DesktopStandIn.h"
#include "HtmlViewTester.h"
#include "PrivateDesktop.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "XKeyboard.h"
#include "app/CExamDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTest5Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "demodata/CDemoGenerator.h"
#include "engine/CEditEx.h"
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "engine/CHelpDlg.h"
#include "platform/base/Clock.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/desktop/XkbLayouts.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

const QString kTimeQuestion = u"考试时间询问:考试时间未到,您确定要交卷吗"_s;
const QString kUnfinishedQuestion = u"重要提示:您还有题目未完成,您确定要交卷吗"_s;
const QString kTimeOut = u"重要提示:考试结束时间已到，您不能再答题!"_s;

// What the input-method menu is given here: far beyond what the daemons and
// the X server take to answer on a loaded machine (milliseconds), so only a
// source that never answers runs out of it.
constexpr std::chrono::milliseconds kInputMethodDeadline{10000};

QStringList attemptRows()
{
    QStringList out;
    Globals::ReadSQL(
        u"select f_id, f_result from tb_op_tm order by rowid"_s, {},
        [&](const CDbRow& row) { out << row.Text(u"f_id"_s) + u'|' + row.Text(u"f_result"_s); });
    return out;
}

int testRows()
{
    int n = 0;
    Globals::ReadSQL(u"select * from tb_op_test"_s, {}, [&](const CDbRow&) { ++n; });
    return n;
}

QString labelText()
{
    return qobject_cast<QLabel*>(TestPaper::Toolbar()->GetDlgItem(CTest4Dlg::IDC_TIME))->text();
}

int barValue()
{
    return qobject_cast<QProgressBar*>(TestPaper::Toolbar()->GetDlgItem(CTest4Dlg::IDC_PROGRESS))
        ->value();
}

// A clock that stands still at a moment the test moves.
struct FixedClock {
    qint64 now = 0;
    FixedClock() : now(QDateTime::currentSecsSinceEpoch())
    {
        Clock::setNowForTest([this] { return now; });
    }
    ~FixedClock() { Clock::setNowForTest({}); }
};

}  // namespace

// One main window on the app folder of the four-slot paper, with an open
// database: the test page, the toolbar, the host page and the result page
// driven one behaviour at a time.
class TestTestFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void testPage_data();
    void testPage();
    void paperNumberRefused_data();
    void paperNumberRefused();
    void placement_data();
    void placement();
    void startSequence();
    void clockTable_data();
    void clockTable();
    void timeOutOnARealTick();
    void toolbarButtons_data();
    void toolbarButtons();
    void questionGrid();
    void endQuestions_data();
    void endQuestions();
    void operationHint_data();
    void operationHint();
    void smallButtons();
    void inputMethodMenu_data();
    void inputMethodMenu();
    void typedWithTheChoice();
    void ibusModuleAddress_data();
    void ibusModuleAddress();
    void keysReachTheQuestion_data();
    void keysReachTheQuestion();
    void scoreTexts_data();
    void scoreTexts();
    void resultPage_data();
    void resultPage();
    void resultPageCannotBeWritten();

private:
    CTest* paper() const { return m_main->m_pKM->m_arrTest.first(); }
    CTestPlayDlg* host() const { return m_main->m_pTestPlayDlg; }
    // A quick test on the paper, question 1 running.
    void start();
    // Ends the running test with Yes to every question.
    void end();

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
    QRect m_normal;
};

void TestTestFlow::initTestCase()
{
    m_fixture = new AppFixture;
    m_main = TestPaper::OpenMainWindow(*m_fixture);
    QVERIFY(m_main);
    m_normal = m_main->m_rcSaved;
    QCOMPARE(paper()->m_arrTestTM.size(), TestPaper::kSlots);
}

void TestTestFlow::init()
{
    MsgBox::clear();
    TestClickScript::keys().clear();
}

void TestTestFlow::cleanup()
{
    PopupMenu::SetTestHook({});
    InputMethods::Desktop::SetForTest(std::nullopt);
    Clock::setNowForTest({});
    MsgBox::clear();
    if (TestPaper::Toolbar()) end();
    Spin::until([] { return false; }, 50);
    for (CTest5Dlg* page : m_main->Client()->findChildren<CTest5Dlg*>()) delete page;
    if (Globals::m_pCurrentFrameMgr) m_main->m_pExerPlayDlg->OnButtonStop();
    m_main->m_pExamDlg->m_bShowHelp = 0;
    m_main->m_pExamDlg->m_bQuickTest = 0;
    QCOMPARE(CExamDlg::m_bTestBusy, 0);
    for (CTestTM* slot : std::as_const(paper()->m_arrTestTM)) slot->m_nState = 0;
    Globals::ExecuteSQL(u"delete from tb_op_tm"_s);
    Globals::ExecuteSQL(u"delete from tb_op_test"_s);
    MsgBox::clear();
}

void TestTestFlow::cleanupTestCase()
{
    delete m_main;
    QVERIFY(!Globals::m_pTestToolbar);
    Globals::CloseConnection();
    delete m_fixture;
}

void TestTestFlow::start()
{
    MsgBox::clear();
    m_main->m_pExamDlg->m_bTestBusy = 1;
    CExamDlg::StartTestSequence(paper());
    QVERIFY(TestPaper::Toolbar());
    QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; }));
}

void TestTestFlow::end()
{
    TestPaper::EndTest();
    QVERIFY(!TestPaper::Toolbar());
    QVERIFY(TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; }));
}

void TestTestFlow::testPage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("lastChange");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("timeUsed");
    QTest::addColumn<QString>("cells");  // "-" for the time of lastChange

    const qint64 when = 1346288700;  // 2012-08-30 09:05:00 here
    QTest::newRow("never taken") << 0 << qint64(0) << -1 << -1 << "|试卷1|||";
    QTest::newRow("no time yet") << 0 << qint64(-5) << 80 << 200 << "|试卷1|||";
    QTest::newRow("random paper") << 2 << qint64(0) << -1 << -1 << "|随机试卷1|||";
    QTest::newRow("60 points, 119 seconds")
        << 0 << when << 60 << 119 << "img/img_r.png|试卷1|60分|2012-08-30 09:05:00|1分钟";
    QTest::newRow("59 points") << 0 << when << 59 << 3000
                               << "img/img_w.png|试卷1|59分|2012-08-30 09:05:00|50分钟";
}

void TestTestFlow::testPage()
{
    QFETCH(int, kind);
    QFETCH(qint64, lastChange);
    QFETCH(int, score);
    QFETCH(int, timeUsed);
    QFETCH(QString, cells);

    CTest saved = *paper();
    const auto restore = qScopeGuard([&] { *paper() = saved; });
    paper()->m_nKind = kind;
    paper()->m_tLastChange = lastChange;
    paper()->m_nStoredScore = score;
    paper()->m_nTimeUsed = timeUsed;
    m_main->OnButtonTest();
    CExamDlg* exam = m_main->m_pExamDlg;
    QVERIFY(exam->isVisible());
    QVERIFY(HtmlViewTester::waitForLoaded(exam->View()));
    QCOMPARE(TestPaper::PaperRows(exam->View()), cells);
    QCOMPARE(HtmlViewTester::evaluate(exam->View(), u"document.getElementById('seq').value"_s)
                 .toString(),
             "1");
}

void TestTestFlow::paperNumberRefused_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("withoutPapers");
    QTest::addColumn<bool>("started");

    QTest::newRow("0") << "0" << false << false;
    QTest::newRow("beyond the list") << "2" << false << false;
    QTest::newRow("letters") << "x" << false << false;
    QTest::newRow("1 typed by hand") << "1" << false << true;
    QTest::newRow("a subject without papers") << "1" << true << false;
}

void TestTestFlow::paperNumberRefused()
{
    QFETCH(QString, typed);
    QFETCH(bool, withoutPapers);
    QFETCH(bool, started);

    const QList<CTest*> papers = m_main->m_pKM->m_arrTest;
    const auto restore = qScopeGuard([&] { m_main->m_pKM->m_arrTest = papers; });
    if (withoutPapers) m_main->m_pKM->m_arrTest.clear();
    m_main->m_pExamDlg->m_bQuickTest = 1;
    m_main->OnButtonTest();
    CExamDlg* exam = m_main->m_pExamDlg;
    HtmlView* view = exam->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    if (withoutPapers)
        QCOMPARE(
            HtmlViewTester::evaluate(view, u"document.getElementById('examtable').rows.length"_s)
                .toInt(),
            1);
    QVERIFY(HtmlViewTester::type(*view, u"seq"_s, typed));
    QVERIFY(HtmlViewTester::click(*view, u"btnStart"_s));
    QVERIFY(TestGuard::Until([] { return TestPaper::Toolbar() || !MsgBox::recorded().isEmpty(); }));
    QCOMPARE(bool(TestPaper::Toolbar()), started);
    if (started) {
        QVERIFY(MsgBox::recorded().isEmpty());
        return;
    }
    QCOMPARE(TestPaper::Messages(), u"错误！您输入的试卷不存在！"_s);
    // Nothing was hidden or started.
    QVERIFY(exam->isVisible() && m_main->m_pLeftHtmlDlg->isVisible());
    QCOMPARE(CExamDlg::m_bTestBusy, 0);
    QCOMPARE(m_main->geometry(), m_normal);
}

void TestTestFlow::placement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("toolbar");
    QTest::addColumn<QPoint>("toolbarAt");
    QTest::addColumn<QPoint>("stageAt");

    QTest::newRow("1024x768, narrow and short")
        << QSize(1024, 768) << QSize(100, 80) << QPoint(912, 684) << QPoint(112, 84);
    QTest::newRow("1024x768, 111 wide: beside the stage")
        << QSize(1024, 768) << QSize(111, 80) << QPoint(912, 684) << QPoint(112, 84);
    QTest::newRow("1024x768, 112 wide: against the right edge")
        << QSize(1024, 768) << QSize(112, 80) << QPoint(912, 684) << QPoint(112, 84);
    QTest::newRow("1024x768, 150 wide and tall: the stage moves aside")
        << QSize(1024, 768) << QSize(150, 160) << QPoint(874, 608) << QPoint(74, 8);
    QTest::newRow("1280x1024, the toolbar as built")
        << QSize(1280, 1024) << QSize(220, 178) << QPoint(1040, 812) << QPoint(240, 212);
    QTest::newRow("no room beside the stage")
        << QSize(1024, 600) << QSize(230, 200) << QPoint(794, 400) << QPoint(0, 0);
}

void TestTestFlow::placement()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, toolbar);
    QFETCH(QPoint, toolbarAt);
    QFETCH(QPoint, stageAt);
    QCOMPARE(CExamDlg::ToolbarPlace(screen, toolbar), toolbarAt);
    QCOMPARE(CExamDlg::StagePlace(screen, toolbar), stageAt);
}

void TestTestFlow::startSequence()
{
    for (CTestTM* slot : std::as_const(paper()->m_arrTestTM))
        if (slot->m_pTM) slot->m_pTM->m_bDoneInTest = 1;
    FixedClock clock;
    start();
    CTest4Dlg* toolbar = TestPaper::Toolbar();

    // The main window covers the screen; its normal rectangle is kept, also
    // when the layout is entered again.
    QCOMPARE(m_main->geometry(), QRect(0, 0, 1280, 1024));
    QVERIFY(m_main->IsInTestPlayMode());
    m_main->EnterTestPlayMode();
    QCOMPARE(m_main->m_rcSaved, m_normal);
    QVERIFY(!m_main->m_pLeftHtmlDlg->isVisible());

    // The toolbar is a tool window of the main window, right of and below the
    // centred stage.
    QVERIFY(toolbar->isVisible());
    QCOMPARE(toolbar->parentWidget(), m_main);
    QVERIFY(toolbar->windowFlags().testFlag(Qt::Tool));
    const QSize size = toolbar->frameGeometry().size();
    QCOMPARE(toolbar->frameGeometry().topLeft(), CExamDlg::ToolbarPlace({1280, 1024}, size));
    QCOMPARE(host()->geometry(), QRect(CExamDlg::StagePlace({1280, 1024}, size), QSize(800, 600)));
    QVERIFY(host()->isVisible());
    QVERIFY(!host()->geometry().intersects(toolbar->frameGeometry()));

    // Minutes left, an empty bar, the first question's text, no caption yet.
    QCOMPARE(labelText(), u"剩余50分钟"_s);
    QCOMPARE(barValue(), 0);
    QCOMPARE(
        qobject_cast<QPlainTextEdit*>(toolbar->GetDlgItem(CTest4Dlg::IDC_TMTEXT))->toPlainText(),
        paper()->m_arrTestTM[0]->m_pTM->m_strNo + u"启动程序。"_s);
    // No caption: a blank one, since X11 shows the program's name for an empty title.
    QVERIFY(!toolbar->windowTitle().isEmpty());
    QVERIFY(toolbar->windowTitle().trimmed().isEmpty());
    QCOMPARE(toolbar->m_tEnd, clock.now + 3000);
    QVERIFY(toolbar->IsTimerRunning(IDT_EXAM_CLOCK));
    QCOMPARE(paper()->m_tStart, clock.now);
    for (const CTestTM* slot : std::as_const(paper()->m_arrTestTM))
        if (slot->m_pTM) QCOMPARE(slot->m_pTM->m_bDoneInTest, 0);

    // Question 1 runs on the stage in test mode, without help button.
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    QCOMPARE(run->m_bTestMode, 1);
    QCOMPARE(run->GetShowHelpButton(), 0);
    QCOMPARE(run->m_pOwner.data(), host());
    QCOMPARE(Globals::m_pCurrentFrame->parentWidget(), host());
    QCOMPARE(Globals::m_pCurrentFrame->geometry(), QRect(0, 0, 800, 600));
    QCOMPARE(paper()->m_arrTestTM[0]->m_nState, 1);

    // Reaching the last frame only marks the record.
    TestPaper::StepTo(3);
    Spin::until([] { return false; }, 100);
    QCOMPARE(TestPaper::CurrentNumber(), 1001);
    QCOMPARE(paper()->m_arrTestTM[0]->m_pTM->m_bDoneInTest, 1);
    QVERIFY(!Globals::m_pCurrentFrame->m_pFinishDlg ||
            !Globals::m_pCurrentFrame->m_pFinishDlg->isVisible());

    // The host page records nothing when nothing runs.
    host()->RunQuestion(CTestPlayDlg::kStopPosition);
    QCOMPARE(attemptRows(), QStringList{"1001|1"});
    host()->RunQuestion(CTestPlayDlg::kStopPosition);
    QCOMPARE(attemptRows(), QStringList{"1001|1"});
}

void TestTestFlow::clockTable_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("bar");

    QTest::newRow("start") << 0 << "剩余50分钟" << 0;
    QTest::newRow("a minute gone") << 60 << "剩余49分钟" << 1;
    QTest::newRow("10 s before the end") << 2990 << "剩余1分钟" << 49;
    QTest::newRow("the end itself") << 3000 << "剩余0分钟" << 50;
    QTest::newRow("clock set back two minutes") << -120 << "剩余52分钟" << 0;
}

void TestTestFlow::clockTable()
{
    QFETCH(int, elapsed);
    QFETCH(QString, label);
    QFETCH(int, bar);

    FixedClock clock;
    start();
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    clock.now += elapsed;
    // The real clock timer, only faster.
    toolbar->SetTimer(IDT_EXAM_CLOCK, 20);
    QVERIFY(TestGuard::Until([&] { return labelText() == label; }));
    QCOMPARE(barValue(), bar);
    QVERIFY(TestPaper::Toolbar());
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestTestFlow::timeOutOnARealTick()
{
    FixedClock clock;
    start();
    QPointer<CTest4Dlg> toolbar = TestPaper::Toolbar();
    TestPaper::StepTo(3);
    clock.now += 3001;
    // The first tick after the end ends the test, asking nothing.
    QVERIFY(TestGuard::Until([] { return TestPaper::ResultPage(); }));
    QCOMPARE(TestPaper::Messages(), kTimeOut + u";题目1099不存在"_s);
    QCOMPARE(MsgBox::recorded().first().icon, MsgBox::Information);
    QVERIFY(!Globals::m_pTestToolbar);
    QVERIFY(TestGuard::Until([&] { return !toolbar; }));
    QVERIFY(TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; }));
    QCOMPARE(m_main->geometry(), m_normal);
    QVERIFY(!host()->isVisible());
    QCOMPARE(paper()->m_nStoredScore, 2);
    QCOMPARE(paper()->m_nTimeUsed, 3001);
    QCOMPARE(testRows(), 1);
    QCOMPARE(attemptRows(), QStringList{"1001|1"});
    QCOMPARE(CExamDlg::m_bTestBusy, 0);
}

void TestTestFlow::toolbarButtons_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("frame");  // stepped to before the press
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("endPosition");
    QTest::addColumn<int>("running");  // the question on the stage after it, 0 none
    QTest::addColumn<int>("endFrame");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("attempts");

    QTest::newRow("previous on the first") << 1 << 1 << int(CTest4Dlg::IDC_PREV) << 1 << 1001 << 1
                                           << "不能再向上一题:已经到第1题" << QStringList{};
    QTest::newRow("next") << 1 << 2 << int(CTest4Dlg::IDC_NEXT) << 2 << 1002 << 1 << ""
                          << QStringList{"1001|0"};
    QTest::newRow("previous") << 2 << 1 << int(CTest4Dlg::IDC_PREV) << 1 << 1001 << 1 << ""
                              << QStringList{"1002|0"};
    QTest::newRow("next to a question without a script")
        << 2 << 2 << int(CTest4Dlg::IDC_NEXT) << 3 << 0 << -1 << "" << QStringList{"1002|1"};
    QTest::newRow("next to a slot without a record")
        << 3 << 0 << int(CTest4Dlg::IDC_NEXT) << 4 << 0 << -1
        << "题目1099不存在，请与技术支持联系！" << QStringList{};
    // The missing record leaves question 1 on the stage.
    QTest::newRow("next on the last") << 4 << 0 << int(CTest4Dlg::IDC_NEXT) << 4 << 1001 << 1
                                      << "不能再向下一题:已经到最后一题" << QStringList{};
    QTest::newRow("redo, unfinished")
        << 1 << 2 << int(CTest4Dlg::IDC_REDO) << 1 << 1001 << 1 << "" << QStringList{"1001|0"};
    QTest::newRow("redo, finished")
        << 1 << 3 << int(CTest4Dlg::IDC_REDO) << 1 << 1001 << 1 << "" << QStringList{"1001|1"};
    QTest::newRow("mark") << 2 << 1 << int(CTest4Dlg::IDC_MARK) << 2 << 1002 << 1 << ""
                          << QStringList{};
}

void TestTestFlow::toolbarButtons()
{
    QFETCH(int, position);
    QFETCH(int, frame);
    QFETCH(int, button);
    QFETCH(int, endPosition);
    QFETCH(int, running);
    QFETCH(int, endFrame);
    QFETCH(QString, message);
    QFETCH(QStringList, attempts);

    start();
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    if (position != 1) {
        toolbar->GoToQuestion(position);
        Spin::until([] { return false; }, 100);
    }
    if (frame > 0) TestPaper::StepTo(frame);
    Globals::ExecuteSQL(u"delete from tb_op_tm"_s);
    MsgBox::clear();

    QVERIFY(TestPaper::ClickToolbar(button));
    Spin::until([] { return false; }, 150);
    QCOMPARE(TestPaper::Messages(), message);
    if (!message.isEmpty())
        QCOMPARE(MsgBox::recorded().first().icon,
                 message.contains(u':') ? MsgBox::Error : MsgBox::NoIcon);
    QCOMPARE(toolbar->m_nCurrent, endPosition);
    QCOMPARE(TestPaper::CurrentNumber(), running);
    QCOMPARE(TestPaper::CurrentFrame(), endFrame);
    QCOMPARE(attemptRows(), attempts);
    const int state = paper()->m_arrTestTM[endPosition - 1]->m_nState;
    QCOMPARE(state, button == CTest4Dlg::IDC_MARK ? 2 : 1);
    if (!message.contains(u':')) QCOMPARE(toolbar->windowTitle(), u"第%1题"_s.arg(endPosition));
}

void TestTestFlow::questionGrid()
{
    start();
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_MARK));
    paper()->m_arrTestTM[1]->m_nState = 1;
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
    QPointer<CHtmlDlg> grid = toolbar->m_pGrid;
    QVERIFY(grid && grid->isVisible());
    QCOMPARE(grid->parentWidget(), toolbar);
    QCOMPARE(grid->size(), QSize(300, 167));
    QVERIFY(CQuillonDlg::ScreenRect().contains(grid->geometry()));
    HtmlView* view = grid->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    const auto buttons = [view] {
        return HtmlViewTester::evaluate(
                   view,
                   u"Array.from(document.getElementsByClassName('btnSelTM')).map(function(b){"
                   "return b.id+'='+b.value+':'+b.style.backgroundColor;}).join(' ')"_s)
            .toString();
    };
    // A button per slot of the paper, coloured by its visit state.
    QCOMPARE(buttons(), u"1=01:red 2=02:green 3=03:lightgray 4=04:lightgray"_s);

    // A click on a position goes there and closes the grid.
    QVERIFY(HtmlViewTester::click(*view, u"2"_s));
    QVERIFY(TestGuard::Until([&] { return !grid->isVisible(); }));
    QCOMPARE(toolbar->m_nCurrent, 2);
    QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1002; }));

    // Shown again it is the same window; the marked question visited again is
    // green, and its return button closes it.
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_PREV));
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
    QCOMPARE(toolbar->m_pGrid, grid);
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(buttons(), u"1=01:green 2=02:green 3=03:lightgray 4=04:lightgray"_s);
    QVERIFY(HtmlViewTester::click(*view, u"btnSelectTM"_s));
    QVERIFY(TestGuard::Until([&] { return !grid->isVisible(); }));
    QCOMPARE(toolbar->m_nCurrent, 1);

    // It goes with the toolbar.
    end();
    QVERIFY(TestGuard::Until([&] { return !grid; }));
}

void TestTestFlow::endQuestions_data()
{
    QTest::addColumn<QString>("states");  // visit states of the slots
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("ended");

    const QList<int> yes = {MsgBox::IdYes, MsgBox::IdYes};
    QTest::newRow("all visited, none marked") << "1111" << 10 << yes << kTimeQuestion << true;
    QTest::newRow("no to the time")
        << "1111" << 10 << QList<int>{MsgBox::IdNo} << kTimeQuestion << false;
    QTest::newRow("one marked") << "1121" << 10 << yes << kTimeQuestion + u';' + kUnfinishedQuestion
                                << true;
    QTest::newRow("one never visited, no")
        << "1110" << 10 << QList<int>{MsgBox::IdYes, MsgBox::IdNo}
        << kTimeQuestion + u';' + kUnfinishedQuestion << false;
    QTest::newRow("time up, no tick yet") << "1111" << 3001 << yes << "" << true;
    QTest::newRow("time up, one marked") << "2111" << 3001 << yes << kUnfinishedQuestion << true;
}

void TestTestFlow::endQuestions()
{
    QFETCH(QString, states);
    QFETCH(int, elapsed);
    QFETCH(QList<int>, answers);
    QFETCH(QString, asked);
    QFETCH(bool, ended);

    FixedClock clock;
    start();
    for (int i = 0; i < TestPaper::kSlots; ++i)
        paper()->m_arrTestTM[i]->m_nState = states[i].digitValue();
    clock.now += elapsed;
    for (int a : answers) MsgBox::queueAnswer(a);
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
    Spin::until([] { return false; }, 100);
    QStringList messages;
    for (const MsgBox::Message& m : MsgBox::recorded())
        if (!m.text.startsWith(u"题目1099"_s)) messages << m.caption + u':' + m.text;
    QCOMPARE(messages.join(u';'), asked);
    QCOMPARE(!TestPaper::Toolbar(), ended);
    QCOMPARE(bool(TestPaper::ResultPage()), ended);
    QCOMPARE(testRows(), ended ? 1 : 0);
    if (!ended) {
        // The test runs on unchanged.
        QCOMPARE(TestPaper::CurrentNumber(), 1001);
        QVERIFY(TestPaper::Toolbar()->IsTimerRunning(IDT_EXAM_CLOCK));
        QVERIFY(m_main->IsInTestPlayMode());
    }
}

void TestTestFlow::operationHint_data()
{
    QTest::addColumn<bool>("showHelp");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("presses");
    QTest::addColumn<bool>("blinking");

    QTest::newRow("notes") << false << 1 << 2 << false;
    QTest::newRow("step hint") << true << 1 << 1 << true;
    QTest::newRow("step hint, twice") << true << 1 << 2 << false;
    QTest::newRow("step hint on the last frame") << true << 3 << 1 << false;
}

void TestTestFlow::operationHint()
{
    QFETCH(bool, showHelp);
    QFETCH(int, frame);
    QFETCH(int, presses);
    QFETCH(bool, blinking);

    m_main->m_pExamDlg->m_bShowHelp = showHelp;
    start();
    TestPaper::StepTo(frame);
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    for (int i = 0; i < presses; ++i) QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_HINT));
    CFrame* f = Globals::m_pCurrentFrame;
    if (!showHelp) {
        // One notes popup, at the screen's bottom-right corner.
        QPointer<CHtmlDlg> notes = toolbar->m_pNotes;
        QVERIFY(notes && notes->isVisible());
        QCOMPARE(toolbar->findChildren<CHtmlDlg*>().size(), 1);
        QCOMPARE(notes->geometry(), QRect(1280 - 350, 1024 - 420, 350, 420));
        QVERIFY(HtmlViewTester::waitForLoaded(notes->View()));
        QCOMPARE(QFileInfo(notes->View()->url().toLocalFile()).fileName(), u"czts.htm"_s);
        QVERIFY(HtmlViewTester::click(*notes->View(), u"CZTSCancel"_s));
        QVERIFY(TestGuard::Until([&] { return !notes->isVisible(); }));
        QVERIFY(!f->IsTimerRunning(IDT_BLINK));
        return;
    }
    QVERIFY(!toolbar->m_pNotes);
    QCOMPARE(f->IsTimerRunning(IDT_BLINK), blinking);
    // The hint blinks on the frame; its window stays hidden.
    QVERIFY(!f->m_pHintDlg || !f->m_pHintDlg->isVisible());
    QCOMPARE(f->m_bHintShown, blinking ? 1 : 0);
    QCOMPARE(TestPaper::CurrentFrame(), frame);
}

void TestTestFlow::smallButtons()
{
    start();
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_CANDIDATE));
    const QList<MsgBox::Message>& shown = MsgBox::recorded();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, u"考试时显示考生信息"_s);
    // A close request leaves the toolbar where it is.
    toolbar->close();
    QVERIFY(toolbar->isVisible());
    QCOMPARE(TestPaper::Toolbar(), toolbar);
}

void TestTestFlow::inputMethodMenu_data()
{
    QTest::addColumn<QStringList>("running");  // x (layouts us and de), fcitx5, ibus
    QTest::addColumn<QString>("meanwhile");    // what changes while the menu is open
    QTest::addColumn<int>("choice");           // 1-based; 0 dismisses
    QTest::addColumn<QStringList>("listed");   // the method in use checked: "✓" before it
    QTest::addColumn<QString>("after");        // the source's input method or locked group
    QTest::addColumn<bool>("refused");

    const QStringList fcitx{u"✓Keyboard - English (US)"_s, u"Keyboard - German"_s};
    // IBus has no engine in use until one is chosen.
    const QStringList ibus{u"English (US)"_s, u"German"_s};
    const QStringList layouts{u"✓English (US)"_s, u"German"_s};
    const QStringList all{u"x"_s, u"fcitx5"_s};
    QTest::newRow("fcitx5's group comes before the layouts")
        << all << QString() << 2 << fcitx << u"keyboard-de"_s << false;
    QTest::newRow("fcitx5 dropped the method meanwhile")
        << all << u"fcitx5 drops it"_s << 2 << fcitx << u"keyboard-us"_s << true;
    // A hung daemon holds neither the toolbar nor the menu: the next source's
    // menu shows within the deadline while the interface thread goes on.
    QTest::newRow("fcitx5 hung: the layouts")
        << all << u"fcitx5 hangs first"_s << 2 << layouts << u"1"_s << false;
    // Names are text: no mnemonic, no shortcut column, no control characters.
    QTest::newRow("names as a framework gives them")
        << QStringList{u"x"_s, u"names"_s} << QString() << 0
        << QStringList{u"&&File"_s, u"✓TabName"_s, u"Control"_s} << QString() << false;
    QTest::newRow("fcitx5 ended meanwhile")
        << all << u"fcitx5 ends"_s << 2 << fcitx << QString() << true;
    QTest::newRow("IBus's engines come before the layouts")
        << QStringList{u"x"_s, u"ibus"_s} << QString() << 2 << ibus << u"xkb:de::deu"_s << false;
    QTest::newRow("IBus ended meanwhile")
        << QStringList{u"x"_s, u"ibus"_s} << u"ibus ends"_s << 2 << ibus << QString() << true;
    QTest::newRow("the X server's layouts")
        << QStringList{u"x"_s} << QString() << 2 << layouts << u"1"_s << false;
    QTest::newRow("the X server lost the layout meanwhile")
        << QStringList{u"x"_s} << u"one layout"_s << 2 << layouts << u"0"_s << true;
    QTest::newRow("dismissed") << QStringList{u"x"_s} << QString() << 0 << layouts << u"0"_s
                               << false;
    QTest::newRow("nothing to switch")
        << QStringList() << QString() << 0 << QStringList() << QString() << false;
}

// The input-method menu on a desktop of the test's own: real daemons on a
// private session bus and a real X server; the menu's choice is answered by
// the menu's hook, which also changes the desktop while the menu is open.
void TestTestFlow::inputMethodMenu()
{
    QFETCH(QStringList, running);
    QFETCH(QString, meanwhile);
    QFETCH(int, choice);
    QFETCH(QStringList, listed);
    QFETCH(QString, after);
    QFETCH(bool, refused);

    PrivateDesktop desktop;
    if (running.contains(u"x"_s)) QVERIFY(desktop.StartX(u"us,de"_s));
    QVERIFY(desktop.StartSessionBus());
    if (running.contains(u"fcitx5"_s))
        QVERIFY2(desktop.StartFcitx({u"keyboard-us"_s, u"keyboard-de"_s}),
                 qPrintable(desktop.Log()));
    if (running.contains(u"ibus"_s))
        QVERIFY2(desktop.StartIBus({u"xkb:us::eng"_s, u"no-such-engine"_s, u"xkb:de::deu"_s}),
                 qPrintable(desktop.Log()));
    // A program that took fcitx5's name on the bus, with names of its own.
    std::unique_ptr<DesktopStandIn> standIn;
    if (running.contains(u"names"_s)) {
        RegisterStandInTypes();
        standIn = std::make_unique<DesktopStandIn>(desktop.Desktop().sessionBus);
        standIn->answers[u"CurrentInputMethodGroup"_s] = [](const QDBusMessage&) {
            return QVariantList{u"Default"_s};
        };
        standIn->answers[u"InputMethodGroupInfo"_s] = [](const QDBusMessage&) {
            return QVariantList{u"us"_s, fcitxGroup({u"a"_s, u"b"_s, u"c"_s})};
        };
        standIn->answers[u"AvailableInputMethods"_s] = [](const QDBusMessage&) {
            return QVariantList{fcitxAvailable(
                {{u"a"_s, u"&File"_s}, {u"b"_s, u"Tab\tName"_s}, {u"c"_s, u"\u202EControl\n"_s}})};
        };
        standIn->answers[u"CurrentInputMethod"_s] = [](const QDBusMessage&) {
            return QVariantList{u"b"_s};
        };
        QVERIFY(standIn->Serve({u"org.fcitx.Fcitx5"_s}));
    }
    InputMethods::Desktop::SetForTest(desktop.Desktop());
    start();

    QStringList shown;
    std::optional<QPoint> shownAt;
    PopupMenu::SetTestHook([&](const PopupMenu& menu, const QPoint& at) {
        shownAt = at;
        for (const PopupMenu::Item& item : menu.Items())
            shown << (item.checked ? u"✓"_s : QString()) + item.caption;
        if (meanwhile == u"fcitx5 drops it"_s) desktop.SetFcitxGroup({u"keyboard-us"_s});
        if (meanwhile == u"fcitx5 ends"_s) desktop.Kill(u"fcitx5"_s);
        if (meanwhile == u"ibus ends"_s) desktop.Kill(u"ibus-daemon"_s);
        if (meanwhile == u"one layout"_s) desktop.SetLayouts(u"us"_s);
        return choice;
    });
    // A click on the toolbar gives it the focus, as a window manager does.
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    // Far beyond what the daemons and the X server take to answer on a loaded
    // machine: only a source that never answers runs out of it.
    toolbar->m_inputMethodDeadline = kInputMethodDeadline;
    toolbar->activateWindow();
    GUARDED_COMPARE(QGuiApplication::focusWindow(), toolbar->windowHandle());
    QWidget* button = toolbar->GetDlgItem(CTest4Dlg::IDC_INPUT_METHOD);
    if (meanwhile == u"fcitx5 hangs first"_s) desktop.Signal(u"fcitx5"_s, SIGSTOP);
    // The interface thread handles its events while the menu waits for the
    // hung daemon: one posted before the click is handled before it returns.
    bool clicked = false, handledMeanwhile = false;
    QTimer::singleShot(0, [&] { handledMeanwhile = !clicked; });
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_INPUT_METHOD));
    clicked = true;
    if (meanwhile == u"fcitx5 hangs first"_s)
        QVERIFY2(handledMeanwhile, "the toolbar stood while the menu waited");
    // A framework switches the window it gave the focus last: the switch is
    // made for the window the learner types in.
    if (choice != 0) QCOMPARE(QGuiApplication::focusWindow(), m_main->windowHandle());

    QCOMPARE(shown, listed);
    QCOMPARE(shownAt.has_value(), !listed.isEmpty());
    // At the cursor (the click's point), one pixel lower.
    if (shownAt) QCOMPARE(*shownAt, button->mapToGlobal(button->rect().center()) + QPoint(0, 1));
    if (!after.isEmpty()) {
        if (running.contains(u"fcitx5"_s) && meanwhile != u"fcitx5 hangs first"_s)
            QCOMPARE(desktop.FcitxCurrent(), after);
        else if (running.contains(u"ibus"_s))
            QCOMPARE(desktop.IBusGlobalEngine(), after);
        else
            QCOMPARE(XkbLayouts::LockedGroup(desktop.Display()), after.toInt());
    }
    QStringList messages;
    for (const MsgBox::Message& m : MsgBox::recorded()) messages << m.text;
    QCOMPARE(messages, refused ? QStringList{u"输入法切换失败!"_s} : QStringList());
}

// The whole program on a real X server with fcitx5's own module loaded into
// it, as on an fcitx5 desktop (each window with a method of its own), a test
// running on question 1024 (its notes box takes typed text). Each method of
// the menu is chosen in turn by real clicks on 输入法 and on the menu's item,
// with the box focused or, after 重做本题, not; the menu marks the method the
// box types with. Then the learner clicks into the box and types the key of
// "y" through the X server: keyboard-de types "z".
void TestTestFlow::typedWithTheChoice()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    QVERIFY(desktop.StartSessionBus());
    QVERIFY2(desktop.StartFcitx({u"keyboard-us"_s, u"keyboard-de"_s}, false),
             qPrintable(desktop.Log()));
    AppFixture f;
    QString course = AppFixture::CourseText();
    course.replace(u"<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n"_s,
                   u"<type:tm><tmid:1024><kmid:1><zjid:2><zsdid:2><diff:1><disabled:1>"
                   "<jifen:2><zsddesc:编辑><tmdesc:添加备注。>\r\n"
                   "<type:test><kmid:1><testid:1><tmindex:1><tmid:1024>\r\n"_s);
    f.put(u"dat/tmdb/0000.dat"_s, Gbk::encode(course));
    f.put(u"cfg.ini"_s, "[Home]\r\nCustomerID=2\r\n[Test]\r\nNeedLogin=0\r\n");
    QString error;
    QVERIFY2(CDemoGenerator::WriteCommonPacks(f.path(), &error) &&
                 CDemoGenerator::WriteQuestionPack(f.path(), 1024, &error),
             qPrintable(error));

    ChildProgram child(u"typing"_s, f.path(), {}, ChildProgram::SameUser,
                       {desktop.ProgramEnvironment(u"fcitx"_s)});
    const int rc = child.finish();
    const QString report = QString::fromUtf8(child.output()) + child.errors();
    QVERIFY2(rc == 0, qPrintable(report));
    QStringList rounds, wrong;
    for (const QString& line : QString::fromUtf8(child.output()).split(u'\n'))
        if (line.startsWith(u"ROUND"_s)) rounds << line;
    QVERIFY2(rounds.size() == 5 * 2 * 2, qPrintable(report));
    // Chosen with the box focused, then after 重做本题 with it not.
    QCOMPARE(rounds.filter(u" unfocused "_s).size(), 5 * 2);
    // The menu marks the method the box types with: at first fcitx5's first.
    QString typesWith = u"keyboard-us"_s;
    for (const QString& line : std::as_const(rounds)) {
        // ROUND <n> <focused|unfocused> <method> <typed> <marked>
        const QStringList w = line.split(u' ');
        if (w.value(4) != (w.value(3) == u"keyboard-de"_s ? u"z"_s : u"y"_s)) wrong << line;
        if (w.value(5) != typesWith) wrong << line + u" (to be marked: "_s + typesWith + u')';
        typesWith = w.value(3);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s) + u"\n"_s + report));
    QVERIFY2(!child.output().contains("MSG:"), qPrintable(report));
}

namespace {

// The child of typedWithTheChoice: a test on its paper, then the rounds, each
// said as "ROUND <n> <focused|unfocused> <method> <typed>", where "focused"
// says whether the box had the focus when 输入法 was clicked.
int typeInTheQuestion()
{
    const auto say = [](const QString& line) { ChildProgram::Say(line.toUtf8()); };
    const auto notes = [] {
        return Globals::m_pCurrentFrame ? Globals::m_pCurrentFrame->findChild<CEditEx*>() : nullptr;
    };
    const auto activate = [](QWidget* window) {
        window->activateWindow();
        return TestGuard::Until(
            [window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    };
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        main.m_pExamDlg->m_bQuickTest = 1;
        CExamDlg::m_bTestBusy = 1;
        CExamDlg::StartTestSequence(main.m_pKM->m_arrTest.first());
        if (!TestGuard::Until(
                [&] { return TestPaper::Toolbar() && currentNumber() == 1024 && notes(); }))
            return say(u"FAILED: the test on 1024"_s);
        TestPaper::Toolbar()->m_inputMethodDeadline = kInputMethodDeadline;
        const QStringList methods{u"keyboard-de"_s, u"keyboard-us"_s};
        const QStringList names{u"Keyboard - German"_s, u"Keyboard - English (US)"_s};
        for (int round = 0; round < 5; ++round) {
            for (const bool focused : {true, false}) {
                for (int m = 0; m < 2; ++m) {
                    activate(&main);
                    if (focused) {
                        QTest::mouseClick(notes()->Editor(), Qt::LeftButton);
                    } else {
                        // The new question's box has no focus yet. The old
                        // one goes with its question, and the new one may
                        // be made at the address it had.
                        const QPointer<CEditEx> old = notes();
                        TestPaper::ClickToolbar(CTest4Dlg::IDC_REDO);
                        TestGuard::Until([&] { return notes() && (!old || notes() != old); });
                    }
                    Spin::until([] { return false; }, 100);
                    const bool hadFocus = notes()->Editor()->hasFocus();
                    // The click on 输入法 gives the toolbar the focus, as a
                    // window manager does; the menu's item is clicked.
                    CTest4Dlg* toolbar = TestPaper::Toolbar();
                    activate(toolbar);
                    QTimer pick;
                    QString marked = u"-"_s;
                    QObject::connect(&pick, &QTimer::timeout, [&] {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        if (!menu) return;
                        for (QAction* action : menu->actions())
                            if (action->isChecked())
                                marked = marked == u"-"_s
                                             ? methods.value(names.indexOf(action->text()), u"?"_s)
                                             : u"+"_s;
                        for (QAction* action : menu->actions())
                            if (action->text() == names[m] &&
                                !menu->actionGeometry(action).isEmpty()) {
                                pick.stop();
                                QTest::mouseClick(menu, Qt::LeftButton, {},
                                                  menu->actionGeometry(action).center());
                                return;
                            }
                    });
                    pick.start(50);
                    TestPaper::ClickToolbar(CTest4Dlg::IDC_INPUT_METHOD);
                    pick.stop();
                    // The learner clicks into the box and types.
                    activate(&main);
                    CEditEx* box = notes();
                    QTest::mouseClick(box->Editor(), Qt::LeftButton);
                    box->SetWindowText({});
                    Spin::until([] { return false; }, 100);
                    if (!XKeyboard::Type(qgetenv("DISPLAY"), 'y')) return say(u"FAILED: no key"_s);
                    TestGuard::Until([box] { return !box->GetWindowText().isEmpty(); });
                    const QString typed = box->GetWindowText();
                    say(u"ROUND %1 %2 %3 %4 %5"_s.arg(round).arg(
                        hadFocus ? u"focused"_s : u"unfocused"_s, methods[m],
                        typed.isEmpty() ? u"-"_s : typed, marked));
                }
            }
        }
    });
    ChildProgram::SayMessages();
    return rc;
}

}  // namespace

void TestTestFlow::ibusModuleAddress_data()
{
    QTest::addColumn<QString>("file");   // the daemon's, a command's, the daemon's of another user
    QTest::addColumn<QString>("found");  // through DISPLAY, WAYLAND_DISPLAY or IBUS_ADDRESS_FILE
    QTest::addColumn<bool>("reached");   // the module reached the daemon
    // The address in the environment (IBUS_ADDRESS), which Qt's module may
    // read; none: unset.
    QTest::addColumn<QString>("address");

    QTest::newRow("the daemon's own file") << u"daemon"_s << u"display"_s << true << QString();
    QTest::newRow("a command in the display's file")
        << u"command"_s << u"display"_s << false << QString();
    QTest::newRow("a command in the Wayland display's file")
        << u"command"_s << u"wayland"_s << false << QString();
    QTest::newRow("a command in the file IBUS_ADDRESS_FILE names")
        << u"command"_s << u"variable"_s << false << QString();
    QTest::newRow("the daemon's address in another user's file")
        << u"another's"_s << u"display"_s << false << QString();
    // The command runs nowhere; the daemon's own file still leads the module
    // to the daemon.
    QTest::newRow("a command in IBUS_ADDRESS, the daemon's own file")
        << u"daemon"_s << u"display"_s << true << u"command"_s;
}

// The whole program with Qt's own ibus module loaded into it (QT_IM_MODULE=
// ibus), as on an IBus desktop, a real ibus-daemon on the X server. The module
// reads the daemon's address file by itself: one that the menu would refuse
// reaches it no more than the menu, a command in it runs nowhere, and the
// program starts; the daemon's own file still leads the module to it.
void TestTestFlow::ibusModuleAddress()
{
    QFETCH(QString, file);
    QFETCH(QString, found);
    QFETCH(bool, reached);
    QFETCH(QString, address);
    if (file == u"another's"_s && geteuid() != 0)
        QSKIP("only root can give a file to another user");

    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    QVERIFY(desktop.StartSessionBus());
    QVERIFY2(desktop.StartIBus({u"xkb:us::eng"_s}), qPrintable(desktop.Log()));
    const QString machine = QString::fromLatin1(QDBusConnection::localMachineId());
    // Where the daemon wrote its address, for this machine and display.
    const QString daemonFile =
        desktop.ConfigHome() + u"/ibus/bus/%1-unix-%2"_s.arg(machine, desktop.Display().mid(1));
    GUARDED_VERIFY(QFile::exists(daemonFile));
    QTemporaryDir marker;
    QByteArray text;
    {
        QFile daemon(daemonFile);
        QVERIFY(daemon.open(QIODevice::ReadOnly));
        text = daemon.readAll();
    }
    QVERIFY2(text.contains("IBUS_ADDRESS=unix:"), text.constData());
    const QByteArray command = "unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20" +
                               QFile::encodeName(marker.filePath(u"ran"_s));
    if (file == u"command"_s)
        text = "IBUS_ADDRESS=" + command +
               "\nIBUS_DAEMON_PID=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    QString path = daemonFile;
    ChildProgram::Start start{desktop.ProgramEnvironment(u"ibus"_s)};
    if (address == u"command"_s)
        start.environment.insert(u"IBUS_ADDRESS"_s, QString::fromUtf8(command));
    start.environment.insert(u"XDG_CONFIG_HOME"_s, desktop.ConfigHome());
    if (found == u"wayland"_s) {
        start.environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-7"_s);
        path = desktop.ConfigHome() + u"/ibus/bus/%1-unix-wayland-7"_s.arg(machine);
    } else if (found == u"variable"_s) {
        path = marker.filePath(u"address"_s);
        start.environment.insert(u"IBUS_ADDRESS_FILE"_s, path);
    }
    QVERIFY(QFile::remove(daemonFile));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    }
    if (file == u"another's"_s)
        QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    AppFixture f;
    ChildProgram child(u"ibus"_s, f.path(), {}, ChildProgram::SameUser, start);
    const QByteArray started = child.waitForLineStarting("STARTED ");
    const int rc = child.finish();
    const QString report = QString::fromUtf8(child.output()) + child.errors();
    QVERIFY2(!started.isEmpty() && rc == 0, qPrintable(report));
    QVERIFY2(!QFile::exists(marker.filePath(u"ran"_s)), "the address file's command ran");
    // What Qt's module reads of the environment names no command.
    const QByteArray inEnvironment = child.waitForLineStarting("ADDRESS ");
    QVERIFY2(!inEnvironment.isNull() && !inEnvironment.contains("unixexec"),
             inEnvironment.constData());
    QCOMPARE(started, reached ? "STARTED reached" : "STARTED alone");
    // A refusal is traced.
    const QString session =
        QString::fromUtf8(child.output()).section(u"SESSION "_s, 1, 1).section(u'\n', 0, 0);
    const QStringList refusals =
        f.traceLines(session).filter(address.isEmpty() ? u"Qt's ibus module reaches no daemon"_s
                                                       : u"IBUS_ADDRESS names no local socket"_s);
    QCOMPARE(refusals.size(), reached && address.isEmpty() ? 0 : 1);
}

void TestTestFlow::keysReachTheQuestion_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("forwarded");

    QTest::newRow("F5 in the stage's page") << "page" << int(Qt::Key_F5) << QList<int>{116};
    QTest::newRow("a letter on the frame") << "frame" << int(Qt::Key_A) << QList<int>{65};
    QTest::newRow("Enter on the toolbar") << "toolbar" << int(Qt::Key_Return) << QList<int>{13};
    QTest::newRow("Escape on the toolbar") << "toolbar" << int(Qt::Key_Escape) << QList<int>{27};
    QTest::newRow("a letter on the toolbar") << "toolbar" << int(Qt::Key_B) << QList<int>{66};
}

void TestTestFlow::keysReachTheQuestion()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(QList<int>, forwarded);

    start();
    QVERIFY(HtmlViewTester::waitForLoaded(host()->View()));
    QWidget* target = where == "page"    ? HtmlViewTester::inputWidget(host()->View())
                      : where == "frame" ? static_cast<QWidget*>(Globals::m_pCurrentFrame)
                                         : static_cast<QWidget*>(TestPaper::Toolbar());
    QTest::keyClick(target, Qt::Key(key));
    Spin::until([] { return false; }, 100);
    QCOMPARE(TestClickScript::keys(), forwarded);
    // Nothing reloaded the stage or ended anything.
    QVERIFY(!host()->View()->isLoading());
    QVERIFY(TestPaper::Toolbar() && TestPaper::Toolbar()->isVisible());
    QCOMPARE(TestPaper::CurrentNumber(), 1001);
}

void TestTestFlow::scoreTexts_data()
{
    QTest::addColumn<int>("correct");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << "本次考试得分为: 0 分";
    QTest::newRow("one") << 1 << "本次考试得分为: 2.5 分";
    QTest::newRow("17") << 17 << "本次考试得分为: 42.5 分";
    QTest::newRow("all 40") << 40 << "本次考试得分为: 100 分";
}

void TestTestFlow::scoreTexts()
{
    QFETCH(int, correct);
    QFETCH(QString, text);
    QCOMPARE(CTest5Dlg::ScoreText(correct), text);
    QCOMPARE(CTest5Dlg::TimeText(59), u"用时:59秒"_s);
    QCOMPARE(CTest5Dlg::TimeText(60), u"用时:1分"_s);
    QCOMPARE(CTest5Dlg::TimeText(61), u"用时:1分"_s);
}

void TestTestFlow::resultPage_data()
{
    QTest::addColumn<QString>("done");  // done flags of 1001, 1002, 1003
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("score");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QStringList>("review");  // the player's list; empty: no review button

    const QString r = u"img/img_r.png"_s, w = u"img/img_w.png"_s;
    QTest::newRow("none done, 59 seconds")
        << "000" << 59 << u"%1 第01题;%1 第02题;%1 第03题"_s.arg(w) << "本次考试得分为: 0 分" << 0
        << "用时:59秒" << QStringList{"1001", "1002", "1003"};
    QTest::newRow("one done, 61 seconds")
        << "010" << 61 << u"%1 第01题;%2 第02题;%1 第03题"_s.arg(w, r) << "本次考试得分为: 2.5 分"
        << 2 << "用时:1分" << QStringList{"1001", "1003"};
    QTest::newRow("every record done")
        << "111" << 1200 << u"%1 第01题;%1 第02题;%1 第03题"_s.arg(r) << "本次考试得分为: 7.5 分"
        << 7 << "用时:20分" << QStringList{};
}

void TestTestFlow::resultPage()
{
    QFETCH(QString, done);
    QFETCH(int, seconds);
    QFETCH(QString, rows);
    QFETCH(QString, score);
    QFETCH(int, stored);
    QFETCH(QString, time);
    QFETCH(QStringList, review);

    FixedClock clock;
    start();
    for (int i = 0; i < 3; ++i) {
        paper()->m_arrTestTM[i]->m_pTM->m_bDoneInTest = done[i] == u'1';
        paper()->m_arrTestTM[i]->m_nState = 1;
    }
    paper()->m_arrTestTM[3]->m_nState = 1;
    clock.now += seconds;
    MsgBox::queueAnswer(MsgBox::IdYes);
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
    CTest5Dlg* page = TestPaper::ResultPage();
    QVERIFY(page);
    QCOMPARE(TestPaper::Messages(), kTimeQuestion + u";题目1099不存在"_s);
    QCOMPARE(page->size(), QSize(1280, 1024));
    HtmlView* view = page->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    const QString shown = HtmlViewTester::evaluate(
                              view,
                              u"Array.from(document.getElementById('tmtable').rows).slice(1).map("
                              "function(r){return r.querySelector('img').getAttribute('src')+' '+"
                              "r.cells[1].innerText;}).join(';')"_s)
                              .toString();
    QCOMPARE(shown, rows);
    QCOMPARE(
        HtmlViewTester::evaluate(view, u"document.getElementById('score').innerText"_s).toString(),
        score);
    QCOMPARE(HtmlViewTester::evaluate(view, u"document.getElementById('timeused').innerText"_s)
                 .toString(),
             time);
    QCOMPARE(
        HtmlViewTester::evaluate(view, u"!!document.getElementById('ButtonReview')"_s).toBool(),
        !review.isEmpty());
    // Rows are marked as the lists' are: a row clicked twice stays marked.
    HtmlViewTester::evaluate(
        view,
        "window.clicks=0;document.addEventListener('click',function(){++window.clicks;},true);");
    int clicks = 0;
    const auto clickRow = [&](int row) {
        return HtmlViewTester::clickElement(
                   *view, u"document.getElementById('tmtable').rows[%1].cells[1]"_s.arg(row)) &&
               TestGuard::Until([&] {
                   return HtmlViewTester::evaluate(view, "window.clicks").toInt() == clicks + 1;
               }) &&
               ++clicks;
    };
    const auto marks = [&] {
        return HtmlViewTester::evaluate(view,
                                        u"Array.from(document.getElementById('tmtable').rows).map("
                                        "function(r){return r.className;}).join('|')"_s)
            .toString();
    };
    QVERIFY(clickRow(1));
    QVERIFY(clickRow(1));
    QCOMPARE(marks(), u"|row bgSelect|row|row"_s);
    QVERIFY(clickRow(2));
    QCOMPARE(marks(), u"|row bgOut|row bgSelect|row"_s);

    // Stored in the paper, the test row and the progress.
    QCOMPARE(paper()->m_nScore, stored);
    QCOMPARE(paper()->m_nStoredScore, stored);
    QCOMPARE(paper()->m_nTimeUsed, seconds);
    QCOMPARE(paper()->m_tLastChange, clock.now);
    QStringList row;
    Globals::ReadSQL(
        u"select f_opid, f_kmid, f_id, f_score, f_jifen, f_start, f_end from "
        "tb_op_test"_s,
        {}, [&](const CDbRow& r) {
            for (const char* c :
                 {"f_opid", "f_kmid", "f_id", "f_score", "f_jifen", "f_start", "f_end"})
                row << r.Text(QString::fromLatin1(c));
        });
    const QString start = Clock::localText(paper()->m_tStart);
    QCOMPARE(row, (QStringList{u"test"_s + start, "1000", "1", QString::number(stored), "1", start,
                               Clock::localText(clock.now)}));
    QStringList progress;
    Globals::ReadSQL(
        u"select f_score, f_timeused, f_lastchange from tb_st_test"_s, {}, [&](const CDbRow& r) {
            progress << u"%1|%2|%3"_s.arg(r.Text(u"f_score"_s), r.Text(u"f_timeused"_s),
                                          r.Text(u"f_lastchange"_s));
        });
    QCOMPARE(progress, QStringList{u"%1|%2|%3"_s.arg(stored).arg(seconds).arg(clock.now)});

    if (review.isEmpty()) {
        QVERIFY(HtmlViewTester::click(*view, u"ButtonExit"_s));
        QVERIFY(TestGuard::Until([&] { return m_main->m_pExamDlg->isVisible(); }));
        return;
    }
    QVERIFY(HtmlViewTester::click(*view, u"ButtonReview"_s));
    CExerPlayDlg* player = m_main->m_pExerPlayDlg;
    QVERIFY(TestGuard::Until([&] { return player->isVisible() && player->m_nCurrent == 1; }));
    QStringList listed;
    for (const CTM* tm : std::as_const(player->m_arrPlayList)) listed << QString::number(tm->m_nID);
    QCOMPARE(listed, review);
    QCOMPARE(player->m_nReturnMode, int(CExerPlayDlg::ReturnToTests));
    QVERIFY(!m_main->m_pLeftHtmlDlg->isVisible());
    player->OnButtonStop();
    QVERIFY(m_main->m_pExamDlg->isVisible());
}

void TestTestFlow::resultPageCannotBeWritten()
{
    // A folder where the page should be written: it cannot be.
    QFile::remove(Globals::DataPath(u".testresult.htm"_s));
    QVERIFY(QDir().mkpath(Globals::DataPath(u".testresult.htm"_s)));
    const auto restore = qScopeGuard([] { QDir().rmdir(Globals::DataPath(u".testresult.htm"_s)); });
    HtmlPage::resetTold();
    start();
    TestPaper::StepTo(3);
    end();
    // The result is kept; the learner is told, and the result page shows
    // from memory, whose exit leads back to the test page.
    QVERIFY2(
        TestPaper::Messages().endsWith(u"文件创建失败!\n文件：%1\n原因：同名的文件夹已存在"_s.arg(
            Globals::DataPath(u".testresult.htm"_s))),
        qPrintable(TestPaper::Messages()));
    QCOMPARE(paper()->m_nStoredScore, 2);
    QCOMPARE(testRows(), 1);
    CTest5Dlg* page = TestPaper::ResultPage();
    QVERIFY(page);
    QVERIFY(HtmlViewTester::waitForLoaded(page->View()));
    QCOMPARE(HtmlViewTester::evaluate(page->View(), u"document.getElementById('score').innerText"_s)
                 .toString(),
             u"本次考试得分为: 2.5 分"_s);
    QVERIFY(HtmlViewTester::click(*page->View(), u"ButtonExit"_s));
    QVERIFY(TestGuard::Until([&] { return m_main->m_pExamDlg->isVisible(); }));
    QCOMPARE(m_main->geometry(), m_normal);
    QCOMPARE(CExamDlg::m_bTestBusy, 0);
}

QUILLON_TEST_ENTRY(TestTestFlow, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (ChildProgram::Scenario() == u"typing"_s) return typeInTheQuestion();
    if (ChildProgram::Scenario() == u"ibus"_s) {
        // The child of ibusModuleAddress: says, once the home page shows,
        // the IBus address Qt's ibus module finds in the environment and
        // whether the module is connected to a daemon.
        return ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg&) {
            ChildProgram::Say("SESSION " + app.m_strSessionID.toUtf8());
            ChildProgram::Say("ADDRESS " + qgetenv("IBUS_ADDRESS"));
            ChildProgram::Say(QDBusConnection(u"QIBusProxy"_s).isConnected() ? "STARTED reached"
                                                                             : "STARTED alone");
        });
    }
    TestTestFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testflow.moc"
