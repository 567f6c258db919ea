#include <QDir>
#include <QtTest>

#include "AppFixture.h"
#include "HtmlViewTester.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "TestClickScript.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"

using namespace Qt::StringLiterals;

namespace {

// The app folder of the fixture with the packs of its two questions: 1001 of
// three frames (two methods on the first), 1002 of two.
void writePacks(const AppFixture& f)
{
    QVERIFY(TestQuestion::WritePack(f.path(), 1001, TestQuestion::FrameFile({2, 1, 0}),
                                    TestQuestion::Pictures(3)));
    QVERIFY(TestQuestion::WritePack(f.path(), 1002, TestQuestion::FrameFile({1, 0}),
                                    TestQuestion::Pictures(2)));
}

QString pageValue(CExerPlayDlg* player, const QString& script)
{
    HtmlViewTester::waitForLoaded(player->View());
    return HtmlViewTester::evaluate(player->View(), script).toString();
}

// A real press on the frame shown.
void clickFrame(const QPoint& at)
{
    QVERIFY(Globals::m_pCurrentFrame);
    QTest::mouseClick(Globals::m_pCurrentFrame, Qt::LeftButton, {}, at);
}

}  // namespace

// The exercise road through the whole program: the list starts a question,
// real presses on its frames complete it, the finish message moves on only
// with automatic advance, and the attempt and progress rows or files follow.
class TestExerFlow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void practiseTwoQuestions_data();
    void practiseTwoQuestions();
};

void TestExerFlow::initTestCase()
{
    TestClickScript::Register(1001);
    TestClickScript::Register(1002);
}

void TestExerFlow::init()
{
    MsgBox::clear();
}

void TestExerFlow::practiseTwoQuestions_data()
{
    QTest::addColumn<bool>("database");
    // Without a database the methods of the first run are forgotten, so the
    // second run of 1001 does not master it.
    QTest::addColumn<int>("secondRunState");
    QTest::newRow("database") << true << 2;
    QTest::newRow("no database") << false << 1;
}

void TestExerFlow::practiseTwoQuestions()
{
    QFETCH(bool, database);
    QFETCH(int, secondRunState);

    AppFixture f;
    writePacks(f);
    // A folder where the database file should be: it cannot be opened.
    if (!database) QDir(f.path()).mkpath("oprecord.db");

    QStringList rowsAfterRedo, rowsAfterAdvance;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        QCOMPARE(bool(Globals::m_pConnection), database);
        // The exercise page lists both questions; its start button starts the
        // first.
        QVERIFY(HtmlViewTester::click(*main.View(), "ButtonExer"));
        CExerDlg* exer = main.m_pExerDlg;
        QVERIFY(TestGuard::Until([&] { return exer->isVisible(); }));
        QVERIFY(HtmlViewTester::waitForLoaded(exer->View()));
        QCOMPARE(
            HtmlViewTester::evaluate(exer->View(), "document.getElementById('tmtable').rows.length")
                .toInt(),
            3);
        QVERIFY(HtmlViewTester::click(*exer->View(), "btnStart"));
        CExerPlayDlg* player = main.m_pExerPlayDlg;
        QVERIFY(TestGuard::Until([&] { return player->isVisible() && currentFrame() == 1; }));
        QVERIFY(!exer->isVisible() && !main.m_pLeftHtmlDlg->isVisible());
        QCOMPARE(player->m_nReturnMode, 0);
        QCOMPARE(Globals::m_bExerRunning, 1);
        QCOMPARE(currentNumber(), 1001);

        // The frame covers the page from (0, 2); the page shows the position
        // and the requirement beside it.
        CFrame* frame = Globals::m_pCurrentFrame;
        QCOMPARE(frame->parentWidget(), player);
        QCOMPARE(frame->geometry(), QRect(0, 2, 800, 600));
        QCOMPARE(player->childAt(400, 300), frame);
        const CTM* first = player->m_arrPlayList.first();
        QCOMPARE(pageValue(player, "document.getElementById('tmno').value"), "1");
        QCOMPARE(pageValue(player, "document.getElementById('tmtotal').value"), "2");
        QCOMPARE(pageValue(player, "document.getElementById('tmdesc').innerText"),
                 first->m_strNo + u".启动程序。"_s);
        QCOMPARE(pageValue(player, "document.getElementById('autonext').checked"), "false");

        // A press beside the hot regions does nothing; the right ones step on.
        clickFrame({700, 50});
        QCOMPARE(currentFrame(), 1);
        clickFrame(TestClickScript::kMethod1.center());
        QCOMPARE(currentFrame(), 2);
        clickFrame(TestClickScript::kMethod1.center());
        QCOMPARE(currentFrame(), 3);
        QVERIFY(Globals::m_pCurrentFrame->m_pFinishDlg->isVisible());
        // Without automatic advance the finished question stays.
        Spin::until([] { return false; }, 300);
        QCOMPARE(currentNumber(), 1001);
        QCOMPARE(currentFrame(), 3);
        QCOMPARE(first->m_nStatus, 1);

        // Automatic advance on, then the question again from its start.
        QVERIFY(HtmlViewTester::click(*player->View(), "autonext"));
        QVERIFY(TestGuard::Until([&] { return player->m_bAutoNext == 1; }));
        QVERIFY(HtmlViewTester::click(*player->View(), "ButtonRedo"));
        QVERIFY(TestGuard::Until([] { return currentFrame() == 1; }));
        QCOMPARE(currentNumber(), 1001);
        QCOMPARE(pageValue(player, "document.getElementById('autonext').checked"), "true");
        rowsAfterRedo = f.rows("select f_id,f_status from tb_st_tm order by f_id");

        // Method 2 this time; the finish moves to the next question at once.
        clickFrame(TestClickScript::kMethod2.center());
        clickFrame(TestClickScript::kMethod1.center());
        QVERIFY(TestGuard::Until([] { return currentNumber() == 1002; }));
        QCOMPARE(player->m_nCurrent, 2);
        QCOMPARE(currentFrame(), 1);
        QCOMPARE(first->m_nStatus, secondRunState);
        QCOMPARE(pageValue(player, "document.getElementById('tmno').value"), "2");
        rowsAfterAdvance = f.rows("select f_id,f_status from tb_st_tm order by f_id");

        // The stop goes back to the exercise list.
        QVERIFY(HtmlViewTester::click(*player->View(), "ButtonStop"));
        QVERIFY(TestGuard::Until([&] { return exer->isVisible(); }));
        QVERIFY(!player->isVisible());
        QVERIFY(main.m_pLeftHtmlDlg->isVisible());
        QVERIFY(!Globals::m_pCurrentFrameMgr && !Globals::m_pCurrentFrame);
        QCOMPARE(Globals::m_bExerRunning, 0);
        QVERIFY(MsgBox::recorded().isEmpty() ||
                MsgBox::recorded().first().text.contains("默认语言不是中文"));
    });
    QCOMPARE(rc, 0);
    const QString session = CQuillonApp::Current()->m_strSessionID;

    // The attempt rows' SQL texts are in the trace, the stop's is not.
    QStringList traced;
    for (const QString& line : f.traceLines(session))
        if (line.startsWith("insert into tb_op_tm (")) traced << line;
    QCOMPARE(traced.size(), 2);
    QVERIFY(traced[0].contains(",1001,") && traced[0].endsWith(",1,1)"));
    QVERIFY(traced[1].contains(",1001,") && traced[1].endsWith(u",1,%1)"_s.arg(secondRunState)));

    if (!database) {
        // The exit routine keeps the states in the data folder.
        QCOMPARE(Gbk::decode(f.read("pf_blue/.tm.st")),
                 u"<tmid:1001><status:1>\r\n<tmid:1002><status:-1>\r\n"_s);
        return;
    }

    // The player's progress rows: inserted when 1001 was finished the first
    // time, updated when it was finished again; 1002 gets its row at the stop.
    QCOMPARE(rowsAfterRedo, QStringList{"1001|1"});
    QCOMPARE(rowsAfterAdvance, QStringList{"1001|2"});
    QCOMPARE(f.rows("select f_id,f_status,f_kmid,f_zjid,f_zsdid,f_userid from tb_st_tm "
                    "order by f_id"),
             (QStringList{"1001|2|1|1|1|default", "1002|-1|1|2|2|default"}));

    // One attempt row per question left: redo, advance, stop.
    const QStringList attempts = f.rows(
        "select f_userid,f_sessionid,f_kmid,f_zjid,f_zsdid,f_id,f_jifen,f_result,"
        "f_opid = 'op' || f_start, f_start <= f_end from tb_op_tm order by rowid");
    QCOMPARE(attempts, (QStringList{u"default|%1|1|1|1|1001|1|1|1|1"_s.arg(session),
                                    u"default|%1|1|1|1|1001|1|2|1|1"_s.arg(session),
                                    u"default|%1|1|2|2|1002|1|-1|1|1"_s.arg(session)}));
    // The trace holds the statements as they were executed.
    const QStringList written = f.rows(
        "select 'insert into tb_op_tm (f_userid,f_sessionid,f_opid,f_kmid,f_zjid,"
        "f_zsdid,f_id,f_start,f_end,f_jifen,f_result) values(''' || f_userid || ''',''' "
        "|| f_sessionid || ''',''' || f_opid || ''',' || f_kmid || ',' || f_zjid || ',' "
        "|| f_zsdid || ',' || f_id || ',''' || f_start || ''',''' || f_end || ''',' || "
        "f_jifen || ',' || f_result || ')' from tb_op_tm order by rowid limit 2");
    QCOMPARE(traced, written);
    // Every step's detail row belongs to an attempt of its run.
    QCOMPARE(f.rows("select f_id,f_fmindex,f_method from tb_op_tm_detail d where exists "
                    "(select 1 from tb_op_tm a where a.f_opid = d.f_opid and a.f_id = d.f_id) "
                    "order by rowid"),
             (QStringList{"1001|1|1", "1001|2|1", "1001|1|2", "1001|2|1"}));
}

QUILLON_TEST_ENTRY(TestExerFlow, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestExerFlow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exerflow.moc"
