/*
 * Sits a test on a fixed four-slot paper in the running program and checks what presses and keys
 * do to the toolbar, the question and the stored rows. After start(), question 1001 of slot 1 is
 * on the stage; slot 2 holds 1002, slot 3 a question without a script, and slot 4 number 1099,
 * which has no record. A test then arranges a position, a frame or visit states, presses, and lets
 * the event loop run before it compares. A slot's m_nState is 0 when never visited, 1 when visited
 * and 2 when marked, and both the grid's colours and the questions asked at the end follow from
 * it.
 */
#include <QPlainTextEdit>
#include <QPointer>
#include <QtTest>

#include "AppFixture.h"
#include "HtmlViewTester.h"
#include "RunningQuestion.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "TestPaperWindow.h"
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
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "engine/CHelpDlg.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

// Caption and text joined by a colon, the form in which endQuestions() rebuilds each recorded
// message.
const QString kUnfinishedQuestion = u"重要提示:您还有题目未完成,您确定要交卷吗"_s;

}  // namespace

// The test toolbar while a question runs: its buttons and the question grid,
// the questions asked at the end, the operation hint and the small buttons,
// and the keys that reach the question.
class TestTestToolbar : public TestPaperWindow {
    Q_OBJECT
private slots:
    // QtTest finds these four by name: initTestCase() and cleanupTestCase() run once around the
    // whole case, init() and cleanup() around each data row.
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanup() { endRow(); }
    void cleanupTestCase() { endCase(); }

    void toolbarButtons_data();
    void toolbarButtons();
    void questionGrid();
    void endQuestions_data();
    void endQuestions();
    void operationHint_data();
    void operationHint();
    void smallButtons();
    void keysReachTheQuestion_data();
    void keysReachTheQuestion();
};

// Each row gives the position and frame before one press and everything expected after it. A
// refused move or a mark stores no attempt; leaving or redoing a running question does.
void TestTestToolbar::toolbarButtons_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("frame");  // stepped to before the press
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("endPosition");
    QTest::addColumn<int>("running");  // the question on the stage after it, 0 none
    // -1 when no question is on the stage, which goes with a running number of 0.
    QTest::addColumn<int>("endFrame");
    QTest::addColumn<QString>("message");
    // Number and result of each stored attempt. The result is 1 only if the question was left on
    // its last frame: 1001 is finished at frame 3 and 1002 at frame 2, so leaving 1001 at frame 2
    // gives "1001|0".
    QTest::addColumn<QStringList>("attempts");

    QTest::newRow("previous on the first") << 1 << 1 << int(CTest4Dlg::IDC_PREV) << 1 << 1001 << 1
                                           << "不能再向上一题:已经到第1题" << QStringList{};
    QTest::newRow("next") << 1 << 2 << int(CTest4Dlg::IDC_NEXT) << 2 << 1002 << 1 << ""
                          << QStringList{"1001|0"};
    QTest::newRow("previous") << 2 << 1 << int(CTest4Dlg::IDC_PREV) << 1 << 1001 << 1 << ""
                              << QStringList{"1002|0"};
    QTest::newRow("next to a question without a script")
        << 2 << 2 << int(CTest4Dlg::IDC_NEXT) << 3 << 0 << -1 << "" << QStringList{"1002|1"};
    // Slot 3 has nothing playing, so the failed load of slot 4 leaves the stage empty. The
    // position still moves on to 4.
    QTest::newRow("next to a slot without a record")
        << 3 << 0 << int(CTest4Dlg::IDC_NEXT) << 4 << 0 << -1
        << "题目1099不存在，请与技术支持联系！" << QStringList{};
    // The missing record leaves question 1 on the stage.
    QTest::newRow("next on the last") << 4 << 0 << int(CTest4Dlg::IDC_NEXT) << 4 << 1001 << 1
                                      << "不能再向下一题:已经到最后一题" << QStringList{};
    // Redo stores the attempt as it stands and starts the same question again at frame 1, so the
    // position does not change.
    QTest::newRow("redo, unfinished")
        << 1 << 2 << int(CTest4Dlg::IDC_REDO) << 1 << 1001 << 1 << "" << QStringList{"1001|0"};
    QTest::newRow("redo, finished")
        << 1 << 3 << int(CTest4Dlg::IDC_REDO) << 1 << 1001 << 1 << "" << QStringList{"1001|1"};
    QTest::newRow("mark") << 2 << 1 << int(CTest4Dlg::IDC_MARK) << 2 << 1002 << 1 << ""
                          << QStringList{};
}

void TestTestToolbar::toolbarButtons()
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
    // start() already stands at position 1, so only other positions need a move. The condition
    // below is never true, which makes the call wait out its whole time while events are handled.
    if (position != 1) {
        toolbar->GoToQuestion(position);
        Spin::until([] { return false; }, 100);
    }
    // Frame 0 marks rows whose stage may have no question to press on, so stepping is skipped.
    if (frame > 0) TestPaper::StepTo(frame);
    // The moves above can store an attempt for the question they leave. Without this, the row
    // "previous" would also find one for 1001 next to the expected "1002|0".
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
    // Positions count from 1 and the array from 0. A slot counts as visited even if its record is
    // missing: after the move to position 4, m_arrTestTM[3] has state 1.
    const int state = paper()->m_arrTestTM[endPosition - 1]->m_nState;
    QCOMPARE(state, button == CTest4Dlg::IDC_MARK ? 2 : 1);
    // A colon means the message has a caption, as the two refused moves do; the title is compared
    // only for the other rows. The message about 1099 has no caption, so its row still expects the
    // title of position 4.
    if (!message.contains(u':')) QCOMPARE(toolbar->windowTitle(), u"第%1题"_s.arg(endPosition));
}

void TestTestToolbar::questionGrid()
{
    start();
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_MARK));
    // Set directly, so that the grid shows marked, visited and never visited slots at once while
    // question 1 stays current.
    paper()->m_arrTestTM[1]->m_nState = 1;
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
    // A QPointer turns null when the window is deleted, which the last check of this test relies
    // on.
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
    // The grid may close before the new question is on the stage, so this is a wait of its own.
    QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1002; }));

    // Shown again it is the same window; the marked question visited again is
    // green, and its return button closes it.
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_PREV));
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
    // The view taken earlier is used again below, which holds only because the window is reused
    // and not rebuilt.
    QCOMPARE(toolbar->m_pGrid, grid);
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(buttons(), u"1=01:green 2=02:green 3=03:lightgray 4=04:lightgray"_s);
    QVERIFY(HtmlViewTester::click(*view, u"btnSelectTM"_s));
    QVERIFY(TestGuard::Until([&] { return !grid->isVisible(); }));
    // The return button only closes the grid; the position stays where the previous button put it.
    QCOMPARE(toolbar->m_nCurrent, 1);

    // It goes with the toolbar.
    end();
    QVERIFY(TestGuard::Until([&] { return !grid; }));
}

// The time question is asked only while time is left, the unfinished question when a slot has
// state 0 or 2. Each needs a Yes, and a No to either keeps the test running.
void TestTestToolbar::endQuestions_data()
{
    QTest::addColumn<QString>("states");  // visit states of the slots
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("ended");

    // Enough for both questions. Rows that ask fewer queue an answer that is not used; the asked
    // column is what checks how many appear.
    const QList<int> yes = {MsgBox::IdYes, MsgBox::IdYes};
    QTest::newRow("all visited, none marked") << "1111" << 10 << yes << kTimeQuestion << true;
    QTest::newRow("no to the time")
        << "1111" << 10 << QList<int>{MsgBox::IdNo} << kTimeQuestion << false;
    QTest::newRow("one marked") << "1121" << 10 << yes << kTimeQuestion + u';' + kUnfinishedQuestion
                                << true;
    QTest::newRow("one never visited, no")
        << "1110" << 10 << QList<int>{MsgBox::IdYes, MsgBox::IdNo}
        << kTimeQuestion + u';' + kUnfinishedQuestion << false;
    // The paper runs 50 minutes, or 3000 seconds, so 3001 is just past the end. The button has to
    // compare the clock itself, as no timer tick has yet noticed that time is up.
    QTest::newRow("time up, no tick yet") << "1111" << 3001 << yes << "" << true;
    QTest::newRow("time up, one marked") << "2111" << 3001 << yes << kUnfinishedQuestion << true;
}

void TestTestToolbar::endQuestions()
{
    QFETCH(QString, states);
    QFETCH(int, elapsed);
    QFETCH(QList<int>, answers);
    QFETCH(QString, asked);
    QFETCH(bool, ended);

    // In place before start(), so that the start time and the time added later come from the same
    // clock.
    FixedClock clock;
    start();
    // One digit per slot, written after start() so that these values replace the ones it set. The
    // stage still shows 1001.
    for (int i = 0; i < TestPaper::kSlots; ++i)
        paper()->m_arrTestTM[i]->m_nState = states[i].digitValue();
    clock.now += elapsed;
    // Queued before the click, because the questions come up while the press is being handled.
    for (int a : answers) MsgBox::queueAnswer(a);
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
    Spin::until([] { return false; }, 100);
    QStringList messages;
    // Ending a test also reports the missing record of slot 4. That message is no question, so it
    // is left out of the comparison.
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

// With help on, presses toggle the blinking: one starts it, a second stops it. The last frame, 3
// for question 1001, has no blinking. With help off the button opens the notes page instead.
void TestTestToolbar::operationHint_data()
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

void TestTestToolbar::operationHint()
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
    // Fetched after the stepping, so that it is the frame the hint acts on.
    CFrame* f = Globals::m_pCurrentFrame;
    if (!showHelp) {
        // One notes popup, at the screen's bottom-right corner.
        QPointer<CHtmlDlg> notes = toolbar->m_pNotes;
        QVERIFY(notes && notes->isVisible());
        // Two presses must still leave a single popup. The count can be exact because the grid,
        // also a child of the toolbar, was not opened here.
        QCOMPARE(toolbar->findChildren<CHtmlDlg*>().size(), 1);
        // The popup's corner is 1280 - 350 = 930 and 1024 - 420 = 604, which depends on the screen
        // size set at the program's start.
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

void TestTestToolbar::smallButtons()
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

// Expected values are Windows virtual-key codes, not Qt's: F5 must arrive as 116 and Return as 13.
// Letters have the same value in both, A being 65.
void TestTestToolbar::keysReachTheQuestion_data()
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

void TestTestToolbar::keysReachTheQuestion()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(QList<int>, forwarded);

    start();
    QVERIFY(HtmlViewTester::waitForLoaded(host()->View()));
    // The page takes keys through an inner widget of its view. The casts give the other two
    // branches a common type, since a frame and a toolbar are different classes.
    QWidget* target = where == "page"    ? HtmlViewTester::inputWidget(host()->View())
                      : where == "frame" ? static_cast<QWidget*>(Globals::m_pCurrentFrame)
                                         : static_cast<QWidget*>(TestPaper::Toolbar());
    QTest::keyClick(target, Qt::Key(key));
    Spin::until([] { return false; }, 100);
    // keyClick() sends a press and a release, yet the list must hold the key exactly once.
    QCOMPARE(TestClickScript::keys(), forwarded);
    // Nothing reloaded the stage or ended anything.
    QVERIFY(!host()->View()->isLoading());
    // F5 would normally reload a web page, and Escape would normally close a dialog; the test has
    // to survive both.
    QVERIFY(TestPaper::Toolbar() && TestPaper::Toolbar()->isVisible());
    QCOMPARE(TestPaper::CurrentNumber(), 1001);
}

// The screen and process settings come before the application object is built. The message
// presenter is left empty; tests queue their answers and read the recorded messages instead.
QUILLON_TEST_ENTRY(TestTestToolbar, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestTestToolbar test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testtoolbar.moc"
