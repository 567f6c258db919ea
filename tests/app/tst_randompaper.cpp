/*
 * Drives the whole program through its web pages to check a random paper from the button that
 * makes it to the figures stored after it was sat. Helpers in the unnamed namespace open the test
 * page, make and sit a paper and read the study-time report; the test slots call them, or the same
 * clicks spelled out, inside a callback that ProgramRunner::Run gives the main dialog. Values
 * needed later are copied out of that callback, and the files and database rows are compared once
 * the run has ended. Page clicks take effect later, so a step that depends on one first waits for
 * a visible result: a loaded page, a longer paper list, a toolbar.
 */
#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include "AppFixture.h"
#include "HtmlViewTester.h"
#include "ProgramRunner.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "app/CExamDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTest5Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

// The test page shown by the home page's button, with its left menu.
bool openTestPage(CQuillonDlg& main)
{
    CExamDlg* exam = main.m_pExamDlg;
    HtmlView* left = main.m_pLeftHtmlDlg->View();
    // A failed click ends this at once, without the wait. The button's non-empty rectangle shows
    // that the left menu is laid out, so the click that follows has something to hit.
    return HtmlViewTester::click(*main.View(), u"ButtonTest"_s) && TestGuard::Until([&] {
               return exam->isVisible() && !exam->View()->isLoading() && !left->isLoading() &&
                      !HtmlViewTester::elementRect(left, u"btnRandom"_s).isEmpty();
           });
}

// Returns as soon as the click is delivered, not when the paper exists; callers wait for m_arrTest
// to grow or for a message. The left menu must already be loaded, which openTestPage sees to.
bool clickRandom(CQuillonDlg& main)
{
    return HtmlViewTester::click(*main.m_pLeftHtmlDlg->View(), u"btnRandom"_s);
}

// A new random paper made and sat as a quick test of the given minutes on
// the clock `now`, left through the result page; the paper, or null at the
// first step that fails.
CTest* sitNewRandomPaper(CQuillonDlg& main, qint64& now, int minutes)
{
    CExamDlg* exam = main.m_pExamDlg;
    // Counted before the click, so that growth by exactly one marks the new paper, however many
    // papers the program loaded at its start.
    const qsizetype papers = main.m_pKM->m_arrTest.size();
    if (!openTestPage(main) || !clickRandom(main) ||
        !TestGuard::Until([&] { return main.m_pKM->m_arrTest.size() == papers + 1; }))
        return nullptr;
    CTest* paper = main.m_pKM->m_arrTest.last();
    // The page takes a paper's place in the list, counted from 1, not its id. The new paper is
    // last: with one paper before it, "2" is typed.
    const QString number = QString::number(papers + 1);
    if (!TestGuard::Until([&] {
            return !exam->View()->isLoading() &&
                   TestPaper::PaperRows(exam->View()).contains(u"随机试卷"_s);
        }))
        return nullptr;
    // The quick-test box may be ticked from an earlier run.
    if (exam->View()->checkState(u"login"_s) != 1 &&
        !(HtmlViewTester::click(*exam->View(), u"login"_s) &&
          TestGuard::Until([&] { return exam->View()->checkState(u"login"_s) == 1; })))
        return nullptr;
    // The typed number is read back before the start button is pressed, so that the start cannot
    // see an older value. Comparing the toolbar's paper with the new one proves that the number
    // picked the right row.
    if (!HtmlViewTester::type(*exam->View(), u"seq"_s, number) ||
        !TestGuard::Until([&] { return exam->View()->value(u"seq"_s) == number; }) ||
        !HtmlViewTester::clickPage(exam, u"btnStart"_s) ||
        !TestGuard::Until([&] { return TestPaper::Toolbar(); }) ||
        TestPaper::Toolbar()->m_pTest != paper)
        return nullptr;
    // The clock moves while the paper is open, after its start and before the end button, so the
    // attempt lasts exactly this long: 10 minutes add 600 seconds.
    now += minutes * 60;
    if (!TestPaper::ClickToolbar(CTest4Dlg::IDC_END) || !TestPaper::ResultPage() ||
        !HtmlViewTester::clickPage(TestPaper::ResultPage(), u"ButtonExit"_s) ||
        !TestGuard::Until([&] { return exam->isVisible(); }))
        return nullptr;
    // The pointer comes from the running program's own list, so callers copy the id out within the
    // run's callback.
    return paper;
}

// The time the study-time report of the analysis menu gives a paper.
QString reportedTime(CQuillonDlg& main, int paperID)
{
    // The right-hand view shows the analysis start page first and the report afterwards. Both
    // waits check the file name as well as the loading state, since a view that has not yet begun
    // to move on also counts as not loading.
    HtmlView* report = main.m_pRightHtmlDlg->View();
    if (!HtmlViewTester::click(*main.View(), u"ButtonKSDG"_s) || !TestGuard::Until([&] {
            return !report->isLoading() && report->url().fileName() == u"help_ana.htm"_s;
        }))
        return u"no analysis menu"_s;
    // The menu entry for the report is the element whose id is "1"; it can be clicked once it has
    // a size on the page.
    HtmlView* left = main.m_pLeftHtmlDlg->View();
    if (!TestGuard::Until([&] {
            return !left->isLoading() && !HtmlViewTester::elementRect(left, u"1"_s).isEmpty();
        }) ||
        !HtmlViewTester::click(*left, u"1"_s) || !TestGuard::Until([&] {
            return !report->isLoading() && report->url().fileName() == u".analysis.htm"_s;
        }))
        return u"no report"_s;
    // Finds the cells whose whole text is 考卷 and the id, and takes the cell to the right of each.
    // Several matches are joined with '|', so a paper listed twice gives "3分|3分" and fails the
    // caller's comparison; no match gives an empty string.
    return HtmlViewTester::evaluate(
               report,
               u"Array.from(document.querySelectorAll('#table td')).filter(function(c){"
               "return c.textContent.trim()=='考卷%1';}).map(function(c){"
               "return c.nextElementSibling.textContent.trim();}).join('|')"_s.arg(paperID))
        .toString();
}

}  // namespace

// The random paper made by its button on the test page's left menu, listed,
// sat and scored, with the database and without.
class TestRandomPaperRoad : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void makeAndSit_data();
    void makeAndSit();
    void bank_data();
    void bank();
    void timeOfEachRun();
};

void TestRandomPaperRoad::initTestCase()
{
    TestPaper::RegisterScripts();
}

// Qt Test calls this before each data row too, so messages recorded in one row do not reach the
// next.
void TestRandomPaperRoad::init()
{
    MsgBox::clear();
}

void TestRandomPaperRoad::makeAndSit_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("database") << true;
    QTest::newRow("no database") << false;
}

void TestRandomPaperRoad::makeAndSit()
{
    QFETCH(bool, database);
    AppFixture f;
    TestPaper::Write(f);
    // A folder where the database file should be: it cannot be opened.
    if (!database) QDir(f.path()).mkpath(u"oprecord.db"_s);

    // Filled while the program runs and compared with the database after it has ended.
    QStringList slotRows;
    int randomId = 0;
    QString start;
    // A failed check inside the callback leaves just the callback; the checks after Run are still
    // reached.
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        MsgBox::clear();
        CExamDlg* exam = main.m_pExamDlg;
        QVERIFY(HtmlViewTester::click(*main.View(), u"ButtonTest"_s));
        QVERIFY(TestGuard::Until([&] { return exam->isVisible(); }));
        // PaperRows puts '|' between the cells of a row and ';' between rows. The first cell is
        // empty until the paper has a result picture, and the score follows the name.
        QCOMPARE(TestPaper::PaperRows(exam->View()), u"|试卷1|||"_s);

        // The button of the left menu makes the paper; the test page lists it
        // last.
        HtmlView* left = main.m_pLeftHtmlDlg->View();
        QVERIFY(HtmlViewTester::waitForLoaded(left));
        QVERIFY(HtmlViewTester::click(*left, u"btnRandom"_s));
        QVERIFY(TestGuard::Until([&] { return main.m_pKM->m_arrTest.size() == 2; }));
        CTest* random = main.m_pKM->m_arrTest.last();
        randomId = random->m_nID;
        // The fixed paper has id 1, so the new one gets the next id, 2.
        QCOMPARE(randomId, 2);
        QVERIFY(TestGuard::Until([&] {
            return !exam->View()->isLoading() &&
                   TestPaper::PaperRows(exam->View()) == u"|试卷1|||;|随机试卷2|||"_s;
        }));

        // The bank holds three questions: the paper has all three.
        QCOMPARE(random->m_nKind, 2);
        QCOMPARE(random->m_arrTestTM.size(), 3);
        // A set, because the order of the drawn questions is not checked here. Three slots and
        // three different ids together mean that no question was drawn twice.
        QSet<int> numbers;
        for (const CTestTM* slot : std::as_const(random->m_arrTestTM)) {
            numbers << slot->m_nTmid;
            // Built in the column order of the tb_randomtest query below: course, paper, slot
            // index, question, points. Question 1002 in slot 3 gives "1|2|3|1002|1".
            slotRows << u"1|2|%1|%2|1"_s.arg(slot->m_nIndex).arg(slot->m_nTmid);
        }
        QCOMPARE(numbers, (QSet<int>{1001, 1002, 1003}));

        // Sat as paper 2 of the list, without login.
        QVERIFY(HtmlViewTester::click(*exam->View(), u"login"_s));
        QVERIFY(HtmlViewTester::type(*exam->View(), u"seq"_s, u"2"_s));
        QVERIFY(TestGuard::Until([&] { return exam->View()->value(u"seq"_s) == u"2"_s; }));
        QVERIFY(HtmlViewTester::clickPage(exam, u"btnStart"_s));
        QVERIFY(TestGuard::Until([] { return TestPaper::Toolbar(); }));
        QCOMPARE(TestPaper::Toolbar()->m_pTest, random);
        QCOMPARE(main.m_pTestPlayDlg->m_pTest, random);
        // The recorded attempt's f_opid is "test" followed by this start time, so it is read while
        // the paper is at hand.
        start = Clock::localText(random->m_tStart);

        // Ended with nothing answered, hence the score of 0 in the list and in tb_op_test.
        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
        CTest5Dlg* result = TestPaper::ResultPage();
        QVERIFY(result);
        HtmlViewTester::waitForLoaded(result->View());
        // Four rows: a heading and the three questions.
        QCOMPARE(HtmlViewTester::evaluate(result->View(),
                                          u"document.getElementById('tmtable').rows.length"_s)
                     .toInt(),
                 4);
        QVERIFY(HtmlViewTester::clickPage(result, u"ButtonExit"_s));
        QVERIFY(TestGuard::Until([&] { return exam->isVisible(); }));
        // This run's list shows the result.
        QVERIFY(TestPaper::PaperRows(exam->View())
                    .startsWith(u"|试卷1|||;img/img_w.png|随机试卷2|0分|"_s));
    });
    QCOMPARE(rc, 0);

    // The generator files: one paper of 40 slots, the three questions coming
    // round again and again.
    const QStringList sql = Gbk::decode(f.read(u"pf_blue/.mnkc.sql"_s)).split(u"\r\n"_s);
    // One delete line, 40 slot lines and the empty piece after the last line break make 42. The
    // text file has no delete line and so splits into 41.
    QCOMPARE(sql.size(), 42);
    QCOMPARE(sql[0], u"delete from tb_test;"_s);
    QCOMPARE(sql[41], QString());
    const QStringList course = Gbk::decode(f.read(u"pf_blue/.mnkc.txt"_s)).split(u"\r\n"_s);
    QCOMPARE(course.size(), 41);
    // The third slot's line. The generator file numbers its paper 1, although the program lists it
    // as 2; the question may be any of the three.
    QVERIFY2(QRegularExpression(u"^<type:test><kmid:1><testid:1><tmindex:3 ><tmid:100[123]>"
                                "<jifen:1>$"_s)
                 .match(course[2])
                 .hasMatch(),
             qPrintable(course[2]));

    // Without a database there are no rows to query, so this case ends here, after checking that
    // the random paper added no line to .test.st.
    if (!database) {
        // The fixed paper's line only.
        QVERIFY(Gbk::decode(f.read(u"pf_blue/.test.st"_s)).startsWith(u"<id:1><lastchange:0>"_s));
        QCOMPARE(Gbk::decode(f.read(u"pf_blue/.test.st"_s)).count(u"<id:"_s), 1);
        return;
    }
    // Row order is insertion order, which must match the order of the paper's slots.
    QCOMPARE(f.rows(u"select f_kmid,f_testid,f_tmindex,f_tmid,f_jifen from tb_randomtest "
                    "order by rowid"_s),
             slotRows);
    // The attempt is recorded; the result is not kept among the papers'.
    QCOMPARE(f.rows(u"select f_opid,f_id,f_score from tb_op_test"_s),
             QStringList{u"test%1|2|0"_s.arg(start)});
    QCOMPARE(f.rows(u"select count(*) from tb_st_test"_s), QStringList{u"0"_s});
}

void TestRandomPaperRoad::bank_data()
{
    QTest::addColumn<QString>("course");
    QTest::addColumn<QList<int>>("states");  // of the bank's questions, in course order
    QTest::addColumn<int>("slotCount");      // of the new paper; 0: no paper
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("listed");  // the fixed paper's row

    const QString paper1 = u"|试卷1|||"_s;
    QString empty = AppFixture::CourseText();
    // Takes out each question line with its line break and leaves the other lines of the course as
    // they are; [^\r]* keeps a match within one line.
    empty.remove(QRegularExpression(u"<type:tm>[^\r]*\r\n"_s));
    QTest::newRow("empty bank") << empty << QList<int>{} << 0
                                << u"错误！题库中没有题目，不能组卷！"_s << paper1;
    QTest::newRow("bank of 3") << TestPaper::CourseText() << QList<int>{0, -1, 0} << 3 << QString()
                               << paper1;
    // Finished questions are drawn when there are no others.
    QTest::newRow("every question finished")
        << TestPaper::CourseText() << QList<int>{1, 2, 1} << 3 << QString() << paper1;
    // No id is left above the fixed paper's.
    QTest::newRow("a paper of the largest id")
        << TestPaper::CourseText().replace(u"<testid:1>"_s, u"<testid:2147483647>"_s)
        << QList<int>{0, -1, 0} << 0 << u"错误！试卷编号已用完，不能组卷！"_s
        << u"|试卷2147483647|||"_s;
}

// Runs one course with given question states through the random button. A row with slotCount 0
// expects a refusal with a message; the others expect a second paper and no message.
void TestRandomPaperRoad::bank()
{
    QFETCH(QString, course);
    QFETCH(QList<int>, states);
    QFETCH(int, slotCount);
    QFETCH(QString, message);
    QFETCH(QString, listed);
    AppFixture f;
    TestPaper::Write(f);
    // Put after Write, so that this row's course is what the file holds when the program starts.
    f.put(u"dat/tmdb/0000.dat"_s, Gbk::encode(course));

    // The starting values match neither outcome: if the callback stops early, papers stays 0 and
    // fails the check for 1 as well as the one for 2.
    QString rowsBefore, rowsAfter, messages;
    int papers = 0, paperSlots = 0;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        // Also guards the loop below, which would index past the bank's end if the row listed more
        // states than there are questions.
        QCOMPARE(Globals::m_arrTM.size(), states.size());
        for (qsizetype i = 0; i < states.size(); ++i) Globals::m_arrTM[i]->m_nStatus = states[i];
        // Drops what was recorded during the start; otherwise the wait below could end on an old
        // message.
        MsgBox::clear();
        CExamDlg* exam = main.m_pExamDlg;
        QVERIFY(openTestPage(main));
        rowsBefore = TestPaper::PaperRows(exam->View());

        QVERIFY(clickRandom(main));
        // Either outcome ends the wait: the second paper, or the message that refuses it.
        QVERIFY(TestGuard::Until(
            [&] { return main.m_pKM->m_arrTest.size() == 2 || !MsgBox::recorded().isEmpty(); }));
        // The list is redrawn after the paper is made, so its row is waited for. After a refusal
        // there is no new row to wait for.
        if (main.m_pKM->m_arrTest.size() == 2)
            QVERIFY(TestGuard::Until([&] {
                return !exam->View()->isLoading() &&
                       TestPaper::PaperRows(exam->View()).contains(u"随机"_s);
            }));
        rowsAfter = TestPaper::PaperRows(exam->View());
        messages = TestPaper::Messages();
        papers = int(main.m_pKM->m_arrTest.size());
        if (papers == 2) paperSlots = int(main.m_pKM->m_arrTest.last()->m_arrTestTM.size());
    });
    QCOMPARE(rc, 0);
    QCOMPARE(messages, message);
    QCOMPARE(rowsBefore, listed);
    if (slotCount == 0) {
        // No paper, nothing listed, no generator file.
        QCOMPARE(papers, 1);
        QCOMPARE(rowsAfter, rowsBefore);
        // The refusal must come before the generator runs, so not even its file may exist.
        QVERIFY(!QFileInfo::exists(f.file(u"pf_blue/.mnkc.sql"_s)));
        QCOMPARE(f.rows(u"select count(*) from tb_randomtest"_s), QStringList{u"0"_s});
        return;
    }
    QCOMPARE(papers, 2);
    QCOMPARE(paperSlots, slotCount);
    QCOMPARE(rowsAfter, u"|试卷1|||;|随机试卷2|||"_s);
}

// Sits one random paper in each of two program runs on a clock the test controls, then checks the
// reported and the stored durations.
void TestRandomPaperRoad::timeOfEachRun()
{
    AppFixture f;
    TestPaper::Write(f);
    // Each test lasts as long as the clock says: 10 minutes in the first run,
    // 3 in the second, a day later.
    qint64 now = QDateTime(QDate(2026, 3, 2), QTime(9, 0)).toSecsSinceEpoch();
    // Captured by reference, so the minutes that sitNewRandomPaper adds to `now` are what the
    // program reads next.
    Clock::setNowForTest([&] { return now; });
    // Runs on a failed check's early return too. Declared after `now`, it is destroyed first, so
    // the clock function is gone before the variable it refers to.
    const auto realClock = qScopeGuard([] { Clock::setNowForTest({}); });

    int firstID = 0;
    QCOMPARE(ProgramRunner::Run(f,
                                [&](CQuillonDlg& main) {
                                    const CTest* paper = sitNewRandomPaper(main, now, 10);
                                    QVERIFY(paper);
                                    firstID = paper->m_nID;
                                }),
             0);
    QCOMPARE(firstID, 2);

    // The first run left the clock at 9:10, so the second paper starts at 9:10 the next day.
    now += 24 * 3600;
    int secondID = 0;
    QString time;
    QCOMPARE(ProgramRunner::Run(f,
                                [&](CQuillonDlg& main) {
                                    const CTest* paper = sitNewRandomPaper(main, now, 3);
                                    QVERIFY(paper);
                                    secondID = paper->m_nID;
                                    // Asked for in the same run, since the report is read from the
                                    // running program's pages.
                                    time = reportedTime(main, secondID);
                                }),
             0);
    // The second paper's time is its own, and the first's stays the first's.
    QCOMPARE(time, u"3分"_s);
    // Report and rows are told apart by paper id, so a reused id would mix the two times.
    QVERIFY(secondID != firstID);
    // strftime('%s') gives whole seconds, so the differences are 10 * 60 = 600 and 3 * 60 = 180,
    // in the order the papers were sat.
    QCOMPARE(f.rows(u"select f_id, strftime('%s', f_end) - strftime('%s', f_start) "
                    "from tb_op_test order by rowid"_s),
             (QStringList{u"%1|600"_s.arg(firstID), u"%1|180"_s.arg(secondID)}));
}

QUILLON_TEST_ENTRY(TestRandomPaperRoad, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestRandomPaperRoad test;
    // The exit code is the number of failed tests, 0 when they pass.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_randompaper.moc"
