/*
 * Runs one test on the sample paper through the real main window and checks what the learner sees
 * against what is stored. A row opens the test page or calls start(), then works the toolbar and
 * the question on the stage, and at the end reads the result page by script and the tables by SQL.
 * The clock tests share a FixedClock, which must exist before start() so that the end time is
 * counted from it; moving clock.now then makes time pass. Changes to the shared paper or to the
 * disk are undone by scope guards, because a failed check returns from the test at once.
 */
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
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
#include "platform/base/Clock.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

// The whole text of the box, heading included, because timeOutOnARealTick compares the complete
// message list and not just a part of it.
const QString kTimeOut = u"重要提示:考试结束时间已到，您不能再答题!"_s;

// Looks the toolbar up afresh at each call and uses it unchecked, so call it only while a test is
// running.
QString labelText()
{
    return qobject_cast<QLabel*>(TestPaper::Toolbar()->GetDlgItem(CTest4Dlg::IDC_TIME))->text();
}

// Needs a running test too, as labelText() does.
int barValue()
{
    return qobject_cast<QProgressBar*>(TestPaper::Toolbar()->GetDlgItem(CTest4Dlg::IDC_PROGRESS))
        ->value();
}

}  // namespace

// The road of a test on the paper: the test page and its checks, where the
// toolbar and the question stand, the start, the clock and the time-out, and
// the scores and the result page at the end.
class TestTestFlow : public TestPaperWindow {
    Q_OBJECT
private slots:
    // Qt Test finds these four by name. init and cleanup run around every data row, and cleanup
    // runs after a failed row too, so no row has to tidy up the windows it opened.
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanup() { endRow(); }
    void cleanupTestCase() { endCase(); }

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
    void scoreTexts_data();
    void scoreTexts();
    void resultPage_data();
    void resultPage();
    void resultPageCannotBeWritten();
};

// The cells are picture, name, score, time and minutes used, joined by "|". From 60 points the
// picture is img_r, at 59 it is img_w. Minutes are whole ones: 119 seconds give 1, 3000 give 50.
void TestTestFlow::testPage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("lastChange");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("timeUsed");
    QTest::addColumn<QString>("cells");  // "-" for the time of lastChange

    // This moment is 01:05:00 in UTC, so the expected 09:05:00 holds only where local time is
    // eight hours ahead.
    const qint64 when = 1346288700;  // 2012-08-30 09:05:00 here
    QTest::newRow("never taken") << 0 << qint64(0) << -1 << -1 << "|试卷1|||";
    // A negative time counts as no time: the score of 80 and the 200 seconds are set but must not
    // be shown.
    QTest::newRow("no time yet") << 0 << qint64(-5) << 80 << 200 << "|试卷1|||";
    QTest::newRow("random paper") << 2 << qint64(0) << -1 << -1 << "|随机试卷1|||";
    QTest::newRow("60 points, 119 seconds")
        << 0 << when << 60 << 119 << "img/img_r.png|试卷1|60分|2012-08-30 09:05:00|1分钟";
    QTest::newRow("59 points") << 0 << when << 59 << 3000
                               << "img/img_w.png|试卷1|59分|2012-08-30 09:05:00|50分钟";
}

// Writes the row's values straight into the paper object, then opens the test page, which has to
// show them.
void TestTestFlow::testPage()
{
    QFETCH(int, kind);
    QFETCH(qint64, lastChange);
    QFETCH(int, score);
    QFETCH(int, timeUsed);
    QFETCH(QString, cells);

    // The whole paper is copied before it is changed. The guard puts it back when a check fails as
    // well, or the next row would start from these values.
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
    // The number field comes filled with 1, the first paper.
    QCOMPARE(HtmlViewTester::evaluate(exam->View(), u"document.getElementById('seq').value"_s)
                 .toString(),
             "1");
}

// The number typed is a position counted from 1 in a list of one paper, so 0 and 2 are both just
// outside it. The accepted 1 shows that typing works at all, and the last row that the same 1 is
// refused when the list is empty.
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

    // The list holds pointers, so clearing it deletes no paper, and putting the copy back restores
    // everything.
    const QList<CTest*> papers = m_main->m_pKM->m_arrTest;
    const auto restore = qScopeGuard([&] { m_main->m_pKM->m_arrTest = papers; });
    // Must come before the test page is opened, since its table is expected to have no row for a
    // paper.
    if (withoutPapers) m_main->m_pKM->m_arrTest.clear();
    // A quick test goes straight to the toolbar. Without the flag a login pane would open first,
    // and the wait for a toolbar or a message below would see neither.
    m_main->m_pExamDlg->m_bQuickTest = 1;
    m_main->OnButtonTest();
    CExamDlg* exam = m_main->m_pExamDlg;
    HtmlView* view = exam->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    // The single row left is the table's own, not a paper's.
    if (withoutPapers)
        QCOMPARE(
            HtmlViewTester::evaluate(view, u"document.getElementById('examtable').rows.length"_s)
                .toInt(),
            1);
    QVERIFY(HtmlViewTester::type(*view, u"seq"_s, typed));
    QVERIFY(HtmlViewTester::click(*view, u"btnStart"_s));
    // Waits for either outcome, so a wrong one fails at the comparison below instead of running
    // into the time limit.
    QVERIFY(TestGuard::Until([] { return TestPaper::Toolbar() || !MsgBox::recorded().isEmpty(); }));
    QCOMPARE(bool(TestPaper::Toolbar()), started);
    if (started) {
        QVERIFY(MsgBox::recorded().isEmpty());
        return;
    }
    // Compares the joined texts of all messages, so a second box would fail here too.
    QCOMPARE(TestPaper::Messages(), u"错误！您输入的试卷不存在！"_s);
    // Nothing was hidden or started.
    QVERIFY(exam->isVisible() && m_main->m_pLeftHtmlDlg->isVisible());
    QCOMPARE(CExamDlg::m_bTestBusy, 0);
    QCOMPARE(m_main->geometry(), m_normal);
}

// The stage is 800x600 and normally centred: on 1024x768 it lies at (112, 84) and ends at (912,
// 684), where the toolbar's corner goes. A toolbar too big for that corner is pushed back to the
// screen's edge and takes the stage with it, but the stage never goes left of or above 0.
void TestTestFlow::placement_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("toolbar");
    QTest::addColumn<QPoint>("toolbarAt");
    QTest::addColumn<QPoint>("stageAt");

    QTest::newRow("1024x768, narrow and short")
        << QSize(1024, 768) << QSize(100, 80) << QPoint(912, 684) << QPoint(112, 84);
    // One pixel less than the 112 left beside the stage, so nothing moves.
    QTest::newRow("1024x768, 111 wide: beside the stage")
        << QSize(1024, 768) << QSize(111, 80) << QPoint(912, 684) << QPoint(112, 84);
    // The exact limit: 912 + 112 = 1024 still fits.
    QTest::newRow("1024x768, 112 wide: against the right edge")
        << QSize(1024, 768) << QSize(112, 80) << QPoint(912, 684) << QPoint(112, 84);
    // 1024 - 150 = 874 and 768 - 160 = 608 for the toolbar; the stage ends there, at 874 - 800 =
    // 74 and 608 - 600 = 8.
    QTest::newRow("1024x768, 150 wide and tall: the stage moves aside")
        << QSize(1024, 768) << QSize(150, 160) << QPoint(874, 608) << QPoint(74, 8);
    // Centred, the stage starts at (240, 212) and ends at (1040, 812). The toolbar then reaches to
    // (1260, 990), within the screen.
    QTest::newRow("1280x1024, the toolbar as built")
        << QSize(1280, 1024) << QSize(220, 178) << QPoint(1040, 812) << QPoint(240, 212);
    // The toolbar goes to 1024 - 230 = 794 and 600 - 200 = 400. The stage would need -6 and -200,
    // so it stays at 0 and the two overlap.
    QTest::newRow("no room beside the stage")
        << QSize(1024, 600) << QSize(230, 200) << QPoint(794, 400) << QPoint(0, 0);
}

// Both places are worked out from the two sizes alone, so no window has to be opened.
void TestTestFlow::placement()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, toolbar);
    QFETCH(QPoint, toolbarAt);
    QFETCH(QPoint, stageAt);
    QCOMPARE(CExamDlg::ToolbarPlace(screen, toolbar), toolbarAt);
    QCOMPARE(CExamDlg::StagePlace(screen, toolbar), stageAt);
}

// Follows a start from the window layout to the running question, then on to its last frame and to
// the record written when it is left.
void TestTestFlow::startSequence()
{
    // Set to 1 beforehand, so that finding 0 after the start proves the start cleared them. A slot
    // whose question has no record has a null m_pTM and is passed over.
    for (CTestTM* slot : std::as_const(paper()->m_arrTestTM))
        if (slot->m_pTM) slot->m_pTM->m_bDoneInTest = 1;
    // Must stand before start(), or the exact times compared below would come from another clock.
    FixedClock clock;
    start();
    CTest4Dlg* toolbar = TestPaper::Toolbar();

    // The main window covers the screen; its normal rectangle is kept, also
    // when the layout is entered again.
    QCOMPARE(m_main->geometry(), QRect(0, 0, 1280, 1024));
    QVERIFY(m_main->IsInTestPlayMode());
    // A second entry finds the window already covering the screen; saving that rectangle would
    // lose the normal one to go back to.
    m_main->EnterTestPlayMode();
    QCOMPARE(m_main->m_rcSaved, m_normal);
    QVERIFY(!m_main->m_pLeftHtmlDlg->isVisible());

    // The toolbar is a tool window of the main window, right of and below the
    // centred stage.
    QVERIFY(toolbar->isVisible());
    // As a child of the main window the toolbar is deleted along with it.
    QCOMPARE(toolbar->parentWidget(), m_main);
    QVERIFY(toolbar->windowFlags().testFlag(Qt::Tool));
    // The size with the window's frame counts, because the outer edges must clear the stage.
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
    // 3000 seconds are the 50 minutes on the label.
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
    // The condition never holds, so this waits its full time. A finish dialog or a move to the
    // next question would have shown by then, which the checks below rule out.
    Spin::until([] { return false; }, 100);
    QCOMPARE(TestPaper::CurrentNumber(), 1001);
    QCOMPARE(paper()->m_arrTestTM[0]->m_pTM->m_bDoneInTest, 1);
    // The dialog may not exist at all or may exist hidden; either is right in a test.
    QVERIFY(!Globals::m_pCurrentFrame->m_pFinishDlg ||
            !Globals::m_pCurrentFrame->m_pFinishDlg->isVisible());

    // The host page records nothing when nothing runs.
    host()->RunQuestion(CTestPlayDlg::kStopPosition);
    // The first stop leaves the running question 1001 and writes its one record.
    QCOMPARE(attemptRows(), QStringList{"1001|1"});
    // Now no question is running, so the same call must not add a second record.
    host()->RunQuestion(CTestPlayDlg::kStopPosition);
    QCOMPARE(attemptRows(), QStringList{"1001|1"});
}

// Minutes left are rounded up and the bar counts whole minutes gone: after 2990 seconds, 10 are
// left, which shows 1 minute, and 2990 / 60 gives 49.
void TestTestFlow::clockTable_data()
{
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("bar");

    QTest::newRow("start") << 0 << "剩余50分钟" << 0;
    QTest::newRow("a minute gone") << 60 << "剩余49分钟" << 1;
    QTest::newRow("10 s before the end") << 2990 << "剩余1分钟" << 49;
    // At exactly 3000 seconds the label is at 0 but the test still runs; only a later second ends
    // it.
    QTest::newRow("the end itself") << 3000 << "剩余0分钟" << 50;
    // With 3120 seconds left the label rises to 52 minutes, while the bar stops at 0 instead of
    // going negative.
    QTest::newRow("clock set back two minutes") << -120 << "剩余52分钟" << 0;
}

// The clock is moved after the start, so the end time stays put and only the time left changes.
// The new label must then come from a tick of the timer.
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
    // No row here passes the end, so the toolbar must still be there and no box may have come up.
    QVERIFY(TestPaper::Toolbar());
    QVERIFY(MsgBox::recorded().isEmpty());
}

// Leaves the timer at its own pace, unlike clockTable(), and follows the time-out through to the
// stored result.
void TestTestFlow::timeOutOnARealTick()
{
    FixedClock clock;
    start();
    QPointer<CTest4Dlg> toolbar = TestPaper::Toolbar();
    // The last frame marks question 1 as done, which gives the one correct answer scored below.
    TestPaper::StepTo(3);
    // The first second past the end, as 3000 itself would not end the test.
    clock.now += 3001;
    // The first tick after the end ends the test, asking nothing.
    QVERIFY(TestGuard::Until([] { return TestPaper::ResultPage(); }));
    // The time-out box comes first, then the message about the slot without a record. No question
    // about handing in stands between them.
    QCOMPARE(TestPaper::Messages(), kTimeOut + u";题目1099不存在"_s);
    QCOMPARE(MsgBox::recorded().first().icon, MsgBox::Information);
    QVERIFY(!Globals::m_pTestToolbar);
    // The global pointer is already cleared, but the toolbar itself may go a little later, so its
    // deletion is waited for. The running question below is treated likewise.
    QVERIFY(TestGuard::Until([&] { return !toolbar; }));
    QVERIFY(TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; }));
    QCOMPARE(m_main->geometry(), m_normal);
    QVERIFY(!host()->isVisible());
    // One correct answer is worth 2.5 points and is stored as a whole number, cut to 2.
    QCOMPARE(paper()->m_nStoredScore, 2);
    // The time used is what really passed, not capped at the 3000 seconds allowed.
    QCOMPARE(paper()->m_nTimeUsed, 3001);
    QCOMPARE(testRows(), 1);
    QCOMPARE(attemptRows(), QStringList{"1001|1"});
    QCOMPARE(CExamDlg::m_bTestBusy, 0);
}

// Each correct answer gives 2.5 points, so 17 give 42.5 and 40 give 100. Whole scores show no
// decimal.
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
    // Below a minute the seconds are shown; from 60 on only whole minutes, so 61 seconds read the
    // same as 60.
    QCOMPARE(CTest5Dlg::TimeText(59), u"用时:59秒"_s);
    QCOMPARE(CTest5Dlg::TimeText(60), u"用时:1分"_s);
    QCOMPARE(CTest5Dlg::TimeText(61), u"用时:1分"_s);
}

// Each done flag decides a row's picture, adds 2.5 points and keeps its question out of the review
// list. The fourth slot has no record and gets no row.
void TestTestFlow::resultPage_data()
{
    QTest::addColumn<QString>("done");  // done flags of 1001, 1002, 1003
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("score");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QStringList>("review");  // the player's list; empty: no review button

    // arg() replaces every %1 in the text, so one picture name can serve several rows.
    const QString r = u"img/img_r.png"_s, w = u"img/img_w.png"_s;
    QTest::newRow("none done, 59 seconds")
        << "000" << 59 << u"%1 第01题;%1 第02题;%1 第03题"_s.arg(w) << "本次考试得分为: 0 分" << 0
        << "用时:59秒" << QStringList{"1001", "1002", "1003"};
    // 2.5 points are shown but 2 stored. Question 1002 is done, so the review holds 1001 and 1003.
    QTest::newRow("one done, 61 seconds")
        << "010" << 61 << u"%1 第01题;%2 第02题;%1 第03题"_s.arg(w, r) << "本次考试得分为: 2.5 分"
        << 2 << "用时:1分" << QStringList{"1001", "1003"};
    // 3 x 2.5 = 7.5 is stored as 7. With nothing left to review, the page has no review button.
    QTest::newRow("every record done")
        << "111" << 1200 << u"%1 第01题;%1 第02题;%1 第03题"_s.arg(r) << "本次考试得分为: 7.5 分"
        << 7 << "用时:20分" << QStringList{};
}

// Ends the test by hand with chosen done flags, then compares the page, the paper, the two tables
// and the way out with the row.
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
    // Has to follow start(), which clears the done flags.
    for (int i = 0; i < 3; ++i) {
        paper()->m_arrTestTM[i]->m_pTM->m_bDoneInTest = done[i] == u'1';
        // With state 1 on every slot none counts as unfinished, so ending asks only about the time
        // and one queued answer is enough.
        paper()->m_arrTestTM[i]->m_nState = 1;
    }
    // The slot without a record has a state too, but no m_pTM to mark as done.
    paper()->m_arrTestTM[3]->m_nState = 1;
    clock.now += seconds;
    // Queued before the click, because the box needs its answer while the click is still being
    // handled.
    MsgBox::queueAnswer(MsgBox::IdYes);
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
    CTest5Dlg* page = TestPaper::ResultPage();
    QVERIFY(page);
    QCOMPARE(TestPaper::Messages(), kTimeQuestion + u";题目1099不存在"_s);
    QCOMPARE(page->size(), QSize(1280, 1024));
    HtmlView* view = page->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    // Skips the table's first row and joins picture and title of each other row, in the form used
    // by the rows column.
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
    // The page counts the clicks it has received and this counter follows. A click is over only
    // when both agree, so the marks are never read too early.
    int clicks = 0;
    const auto clickRow = [&](int row) {
        return HtmlViewTester::clickElement(
                   *view, u"document.getElementById('tmtable').rows[%1].cells[1]"_s.arg(row)) &&
               TestGuard::Until([&] {
                   return HtmlViewTester::evaluate(view, "window.clicks").toInt() == clicks + 1;
               }) &&
               ++clicks;
    };
    // The first row has no class, which is why the joined text begins with an empty part.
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
    // The row marked before changes to bgOut, while the row never clicked keeps its plain class.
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
            // Fields of all rows go into one list, so a second test row would make it longer and
            // fail the comparison.
            for (const char* c :
                 {"f_opid", "f_kmid", "f_id", "f_score", "f_jifen", "f_start", "f_end"})
                row << r.Text(QString::fromLatin1(c));
        });
    const QString start = Clock::localText(paper()->m_tStart);
    // f_opid is "test" followed by the start time as local text, the same text that f_start holds.
    QCOMPARE(row, (QStringList{u"test"_s + start, "1000", "1", QString::number(stored), "1", start,
                               Clock::localText(clock.now)}));
    QStringList progress;
    Globals::ReadSQL(
        u"select f_score, f_timeused, f_lastchange from tb_st_test"_s, {}, [&](const CDbRow& r) {
            progress << u"%1|%2|%3"_s.arg(r.Text(u"f_score"_s), r.Text(u"f_timeused"_s),
                                          r.Text(u"f_lastchange"_s));
        });
    // Here the time of the last change is stored as plain seconds, not as local text like f_end.
    QCOMPARE(progress, QStringList{u"%1|%2|%3"_s.arg(stored).arg(seconds).arg(clock.now)});

    if (review.isEmpty()) {
        QVERIFY(HtmlViewTester::click(*view, u"ButtonExit"_s));
        QVERIFY(TestGuard::Until([&] { return m_main->m_pExamDlg->isVisible(); }));
        return;
    }
    QVERIFY(HtmlViewTester::click(*view, u"ButtonReview"_s));
    CExerPlayDlg* player = m_main->m_pExerPlayDlg;
    // Visible alone is not enough: the list is read only once the player is at its first question.
    QVERIFY(TestGuard::Until([&] { return player->isVisible() && player->m_nCurrent == 1; }));
    QStringList listed;
    for (const CTM* tm : std::as_const(player->m_arrPlayList)) listed << QString::number(tm->m_nID);
    QCOMPARE(listed, review);
    // This mode makes the stop below lead back to the test page.
    QCOMPARE(player->m_nReturnMode, int(CExerPlayDlg::ReturnToTests));
    QVERIFY(!m_main->m_pLeftHtmlDlg->isVisible());
    player->OnButtonStop();
    QVERIFY(m_main->m_pExamDlg->isVisible());
}

void TestTestFlow::resultPageCannotBeWritten()
{
    // A folder where the page should be written: it cannot be.
    QFile::remove(Globals::DataPath(u".testresult.htm"_s));
    // A folder cannot be made where a file has that name, so a page left by an earlier test is
    // removed first.
    QVERIFY(QDir().mkpath(Globals::DataPath(u".testresult.htm"_s)));
    // Later tests need to write their page under this name, so the folder must go even after a
    // failed check.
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
    // The score and the test row must be kept although the page could not be written.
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

// The screen is set to 1280x1024 before the application object is created; the geometry checks
// above rely on that size. The number of failed tests becomes the exit code.
QUILLON_TEST_ENTRY(TestTestFlow, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestTestFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testflow.moc"
