#include <QtTest>
#include <optional>

#include "AppFixture.h"
#include "HtmlViewTester.h"
#include "ProgressNotKept.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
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
#include "data/CTest.h"
#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "platform/base/Clock.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

int rowsOf(const QString& sql)
{
    int n = 0;
    Globals::ReadSQL(sql, {}, [&](const CDbRow&) { ++n; });
    return n;
}

int toolbars()
{
    CQuillonDlg* main = CQuillonDlg::Main();
    int n = 0;
    for (CTest4Dlg* t : main->findChildren<CTest4Dlg*>(Qt::FindDirectChildrenOnly))
        n += !t->IsEnded();
    return n;
}

// Two real clicks in a row on an element, as a double click gives the page;
// returns once the page has seen both (or has gone) and the handlers have run.
bool doubleClick(HtmlView* pView, const QString& id)
{
    const QRect rect = HtmlViewTester::elementRect(pView, id);
    if (rect.isEmpty()) return false;
    HtmlViewTester::evaluate(
        pView,
        u"window.seen=0;document.getElementById('%1').addEventListener('click',"
        "function(){window.seen++;});"_s.arg(id));
    const QPointer<HtmlView> view(pView);
    QWidget* input = HtmlViewTester::inputWidget(view);
    QTest::mouseClick(input, Qt::LeftButton, {}, rect.center());
    QTest::mouseClick(input, Qt::LeftButton, {}, rect.center());
    const bool seen = TestGuard::Until([&] {
        return !view || HtmlViewTester::evaluate(view, u"window.seen"_s, 1000).toInt() == 2;
    });
    Spin::until([] { return false; }, 300);
    return seen;
}

}  // namespace

// The test ends once, whatever the order of the clock, the confirmations,
// the grid and double clicks; the toolbar and its popups go with the end and
// nothing uses them afterwards. Also built with AddressSanitizer.
class TestTestEnding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void clockEndsWhileAsked_data();
    void clockEndsWhileAsked();
    void clockEndsDuringAGridJump();
    void boxAsAQuestionOpens_data();
    void boxAsAQuestionOpens();
    void doubleClickOnStart_data();
    void doubleClickOnStart();
    void doubleClickOnResultButtons_data();
    void doubleClickOnResultButtons();
    void mainWindowGoesMidTest();

private:
    CTest* paper() const { return m_main->m_pKM->m_arrTest.first(); }
    void start();
    // While the message box holding that text is open, the clock passes the end
    // and the toolbar's clock ticks until the test has ended.
    void endByTheClockWhileShowing(const QString& text);

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
    qint64 m_now = 0;
};

void TestTestEnding::initTestCase()
{
    m_fixture = new AppFixture;
    m_main = TestPaper::OpenMainWindow(*m_fixture);
    QVERIFY(m_main);
}

void TestTestEnding::init()
{
    MsgBox::clear();
    m_now = QDateTime::currentSecsSinceEpoch();
    Clock::setNowForTest([this] { return m_now; });
}

void TestTestEnding::cleanup()
{
    MsgBox::setPresenter({});
    Clock::setNowForTest({});
    if (!m_main) return;
    TestPaper::EndTest();
    Spin::until([] { return false; }, 100);
    for (CTest5Dlg* page : m_main->Client()->findChildren<CTest5Dlg*>()) delete page;
    for (CHtmlDlg* pane : m_main->Client()->findChildren<CHtmlDlg*>())
        if (pane->m_bLoginPane) delete pane;
    if (Globals::m_pCurrentFrameMgr) m_main->m_pExerPlayDlg->OnButtonStop();
    CExamDlg::m_bTestBusy = 0;
    m_main->m_pExamDlg->m_bQuickTest = 0;
    Globals::ExecuteSQL(u"delete from tb_op_tm"_s);
    Globals::ExecuteSQL(u"delete from tb_op_test"_s);
    MsgBox::clear();
}

void TestTestEnding::cleanupTestCase()
{
    delete m_main;
    Globals::CloseConnection();
    delete m_fixture;
}

void TestTestEnding::start()
{
    CExamDlg::m_bTestBusy = 1;
    CExamDlg::StartTestSequence(paper());
    QVERIFY(TestPaper::Toolbar());
    QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; }));
}

void TestTestEnding::endByTheClockWhileShowing(const QString& text)
{
    MsgBox::setPresenter([this, text](const MsgBox::Message& m) {
        MsgBox::recorded().append(m);
        if (m.text.contains(text)) {
            m_now += CTest4Dlg::kTestSeconds + 1;
            // The clock's own timer, only faster; the box stays open meanwhile.
            if (CTest4Dlg* toolbar = TestPaper::Toolbar()) toolbar->SetTimer(IDT_EXAM_CLOCK, 20);
            TestGuard::Until([] { return TestPaper::ResultPage(); });
            // Whatever the end let go has gone before the box answers.
            Spin::until([] { return false; }, 100);
        }
        return MsgBox::defaultAnswer(m.buttons);
    });
}

void TestTestEnding::clockEndsWhileAsked_data()
{
    QTest::addColumn<QString>("open");
    QTest::addColumn<QStringList>("shown");  // every message, in order

    const QString time = u"考试时间未到,您确定要交卷吗"_s;
    const QString unfinished = u"您还有题目未完成,您确定要交卷吗"_s;
    const QString timeOut = u"考试结束时间已到，您不能再答题!"_s;
    const QString missing = u"题目1099不存在"_s;
    QTest::newRow("the time question") << time << QStringList{time, timeOut, missing};
    QTest::newRow("the unfinished question")
        << unfinished << QStringList{time, unfinished, timeOut, missing};
}

void TestTestEnding::clockEndsWhileAsked()
{
    QFETCH(QString, open);
    QFETCH(QStringList, shown);
    start();
    QPointer<CTest4Dlg> toolbar = TestPaper::Toolbar();
    QPointer<CHtmlDlg> grid;
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
    grid = toolbar->m_pGrid;
    QVERIFY(grid);
    endByTheClockWhileShowing(open);

    // Yes to the box that was open when the time ran out.
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
    GUARDED_VERIFY(!toolbar && !grid);
    QVERIFY(!Globals::m_pTestToolbar);
    QCOMPARE(TestPaper::ResultPages(), 1);
    QCOMPARE(rowsOf(u"select * from tb_op_test"_s), 1);
    QCOMPARE(rowsOf(u"select * from tb_op_tm"_s), 1);
    QStringList texts;
    for (const MsgBox::Message& m : MsgBox::recorded()) texts << m.text;
    QCOMPARE(texts, shown);
    QCOMPARE(CExamDlg::m_bTestBusy, 0);
}

void TestTestEnding::clockEndsDuringAGridJump()
{
    start();
    QPointer<CTest4Dlg> toolbar = TestPaper::Toolbar();
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
    QPointer<CHtmlDlg> grid = toolbar->m_pGrid;
    QVERIFY(HtmlViewTester::waitForLoaded(grid->View()));
    // The slot without a record shows its message; the test ends meanwhile,
    // taking the grid with it.
    endByTheClockWhileShowing(u"题目1099不存在，请与技术支持联系！"_s);
    QVERIFY(HtmlViewTester::click(*grid->View(), u"4"_s));
    QVERIFY(TestGuard::Until([&] { return !grid && !toolbar; }));
    QCOMPARE(TestPaper::ResultPages(), 1);
    QCOMPARE(rowsOf(u"select * from tb_op_test"_s), 1);
}

void TestTestEnding::boxAsAQuestionOpens_data()
{
    QTest::addColumn<QString>("road");  // why a box shows as question 2 opens
    QTest::addColumn<QString>("then");  // what comes as it closes
    QTest::newRow("its pack missing, the time runs out") << "missing"
                                                         << "clock";
    QTest::newRow("its pack missing, the previous question chosen") << "missing"
                                                                    << "previous";
    QTest::newRow("question 1 not kept, the time runs out") << "not kept"
                                                            << "clock";
    QTest::newRow("question 1 not kept, the previous question chosen") << "not kept"
                                                                       << "previous";
}

void TestTestEnding::boxAsAQuestionOpens()
{
    // A message box shown as the next question opens runs the event loop:
    // the clock may end the test meanwhile, or the learner choose another
    // question as it closes. The question left is recorded once, and nothing
    // of the one that was opening is built or run after the box.
    QFETCH(QString, road);
    QFETCH(QString, then);
    const QString pack = m_fixture->file(u"dat/tmdb/1002.dat"_s);
    if (road == u"missing"_s) QVERIFY(QFile::rename(pack, pack + u".moved"_s));
    const auto restore = qScopeGuard([&] { QFile::rename(pack + u".moved"_s, pack); });
    std::optional<QScopeGuard<std::function<void()>>> notKept;
    if (road == u"not kept"_s)
        notKept.emplace(progressNotKept(u"tb_st_tm"_s, m_fixture->file(u"pf_blue/.tm.st"_s)));
    const QString shown =
        road == u"missing"_s ? u"1002.dat 不存在，请与技术支持联系！"_s : u"学习进度无法保存"_s;
    start();
    if (then == u"clock"_s) {
        endByTheClockWhileShowing(shown);
    } else {
        MsgBox::setPresenter([shown](const MsgBox::Message& m) {
            MsgBox::recorded().append(m);
            if (m.text.contains(shown) && TestPaper::ClickToolbar(CTest4Dlg::IDC_PREV))
                // What the box's loop takes as it closes.
                QCoreApplication::sendPostedEvents();
            return MsgBox::defaultAnswer(m.buttons);
        });
    }
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_NEXT));
    Spin::until([] { return false; }, 300);
    QStringList texts;
    for (const MsgBox::Message& m : MsgBox::recorded()) texts << m.text;
    QVERIFY2(!texts.isEmpty() && texts[0].contains(shown), qPrintable(texts.join(u';')));
    if (then == u"clock"_s) {
        QCOMPARE(texts.mid(1),
                 (QStringList{u"考试结束时间已到，您不能再答题!"_s, u"题目1099不存在"_s}));
        QCOMPARE(TestPaper::ResultPages(), 1);
        QVERIFY(!Globals::m_pCurrentFrameMgr);
        QCOMPARE(rowsOf(u"select * from tb_op_test"_s), 1);
    } else {
        QCOMPARE(texts.size(), 1);
        QCOMPARE(TestPaper::Toolbar()->m_nCurrent, 1);
        QCOMPARE(TestPaper::CurrentNumber(), 1001);
        QCOMPARE(TestPaper::CurrentFrame(), 1);
        QVERIFY(Globals::m_pCurrentFrame && Globals::m_pCurrentFrame->isVisible());
    }
    // Question 1, left once.
    QCOMPARE(rowsOf(u"select * from tb_op_tm where f_id = 1001"_s), 1);
    QCOMPARE(rowsOf(u"select * from tb_op_tm where f_id <> 1001"_s), 0);
}

void TestTestEnding::doubleClickOnStart_data()
{
    QTest::addColumn<bool>("quick");
    QTest::newRow("quick test") << true;
    QTest::newRow("with login") << false;
}

void TestTestEnding::doubleClickOnStart()
{
    QFETCH(bool, quick);
    CExamDlg* exam = m_main->m_pExamDlg;
    exam->m_bQuickTest = quick;
    m_main->OnButtonTest();
    QVERIFY(HtmlViewTester::waitForLoaded(exam->View()));
    QVERIFY(doubleClick(exam->View(), u"btnStart"_s));
    const auto panes = [this] {
        int n = 0;
        for (CHtmlDlg* pane : m_main->Client()->findChildren<CHtmlDlg*>()) n += pane->m_bLoginPane;
        return n;
    };
    // The first click's start is waited for; the second's, had it started
    // anything, would have by the end of the double click's wait.
    GUARDED_VERIFY(toolbars() + panes() > 0);
    // A start that arrives once more finds the test under way.
    QCOMPARE(exam->StartExam(), 1);
    QCOMPARE(toolbars(), quick ? 1 : 0);
    QCOMPARE(panes(), quick ? 0 : 1);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestTestEnding::doubleClickOnResultButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("review") << "ButtonReview";
    QTest::newRow("exit") << "ButtonExit";
}

void TestTestEnding::doubleClickOnResultButtons()
{
    QFETCH(QString, button);
    start();
    MsgBox::queueAnswer(MsgBox::IdYes);
    MsgBox::queueAnswer(MsgBox::IdYes);
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
    QPointer<CTest5Dlg> result = TestPaper::ResultPage();
    QVERIFY(result);
    QVERIFY(TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; }));
    Globals::ExecuteSQL(u"delete from tb_op_tm"_s);
    QVERIFY(HtmlViewTester::waitForLoaded(result->View()));
    QVERIFY(doubleClick(result->View(), button));
    QVERIFY(TestGuard::Until([&] { return !result; }));
    CExerPlayDlg* player = m_main->m_pExerPlayDlg;
    if (button == u"ButtonReview"_s) {
        // The player started its first question once: nothing was left yet.
        QVERIFY(player->isVisible());
        QCOMPARE(TestPaper::CurrentNumber(), 1001);
        QCOMPARE(rowsOf(u"select * from tb_op_tm"_s), 0);
    } else {
        QVERIFY(m_main->m_pExamDlg->isVisible());
        QVERIFY(!player->isVisible());
    }
}

void TestTestEnding::mainWindowGoesMidTest()
{
    start();
    QPointer<CTest4Dlg> toolbar = TestPaper::Toolbar();
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_GRID));
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_HINT));
    QPointer<CHtmlDlg> grid = toolbar->m_pGrid, notes = toolbar->m_pNotes;
    QVERIFY(grid && notes);
    // As the program's end does: the window goes, then the running question.
    delete m_main;
    m_main = nullptr;
    QVERIFY(!toolbar && !grid && !notes);
    QVERIFY(!Globals::m_pTestToolbar);
    delete Globals::m_pCurrentFrameMgr;
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
    Spin::until([] { return false; }, 200);
}

QUILLON_TEST_ENTRY(TestTestEnding, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestTestEnding test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testending.moc"
