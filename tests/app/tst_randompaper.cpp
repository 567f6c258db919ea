#include <QDir>
#include <QRegularExpression>
#include <QtTest>

#include "AppFixture.h"
#include "HtmlViewTester.h"
#include "ProgramRunner.h"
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
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

bool clickPage(HtmlDialog* page, const QString& id)
{
    return page->View()->waitForLoaded() && HtmlViewTester::click(*page->View(), id);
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
};

void TestRandomPaperRoad::initTestCase()
{
    TestPaper::RegisterScripts();
}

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

    QStringList slotRows;
    int randomId = 0;
    QString start;
    const int rc = ProgramRunner::Run(f, [&](CQuillonDlg& main) {
        MsgBox::clear();
        CExamDlg* exam = main.m_pExamDlg;
        QVERIFY(HtmlViewTester::click(*main.View(), u"ButtonTest"_s));
        QVERIFY(HtmlView::spinUntil([&] { return exam->isVisible(); }));
        QCOMPARE(TestPaper::PaperRows(exam->View()), u"|试卷1|||"_s);

        // The button of the left menu makes the paper; the test page lists it
        // last.
        HtmlView* left = main.m_pLeftHtmlDlg->View();
        QVERIFY(left->waitForLoaded());
        QVERIFY(HtmlViewTester::click(*left, u"btnRandom"_s));
        QVERIFY(HtmlView::spinUntil([&] { return main.m_pKM->m_arrTest.size() == 2; }));
        CTest* random = main.m_pKM->m_arrTest.last();
        randomId = random->m_nID;
        QCOMPARE(randomId, 2);
        QVERIFY(HtmlView::spinUntil([&] {
            return !exam->View()->isLoading() &&
                   TestPaper::PaperRows(exam->View()) == u"|试卷1|||;|随机试卷2|||"_s;
        }));

        // The bank holds three questions: the paper has all three.
        QCOMPARE(random->m_nKind, 2);
        QCOMPARE(random->m_arrTestTM.size(), 3);
        QSet<int> numbers;
        for (const CTestTM* slot : std::as_const(random->m_arrTestTM)) {
            numbers << slot->m_nTmid;
            slotRows << u"1|2|%1|%2|1"_s.arg(slot->m_nIndex).arg(slot->m_nTmid);
        }
        QCOMPARE(numbers, (QSet<int>{1001, 1002, 1003}));

        // Sat as paper 2 of the list, without login.
        QVERIFY(HtmlViewTester::click(*exam->View(), u"login"_s));
        QVERIFY(HtmlViewTester::type(*exam->View(), u"seq"_s, u"2"_s));
        QVERIFY(HtmlView::spinUntil([&] { return exam->View()->value(u"seq"_s) == u"2"_s; }));
        QVERIFY(clickPage(exam, u"btnStart"_s));
        QVERIFY(HtmlView::spinUntil([] { return TestPaper::Toolbar(); }));
        QCOMPARE(TestPaper::Toolbar()->m_pTest, random);
        QCOMPARE(main.m_pTestPlayDlg->m_pTest, random);
        start = Clock::localText(random->m_tStart);

        QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_END));
        CTest5Dlg* result = TestPaper::ResultPage();
        QVERIFY(result);
        result->View()->waitForLoaded();
        QCOMPARE(
            result->View()->evaluate(u"document.getElementById('tmtable').rows.length"_s).toInt(),
            4);
        QVERIFY(clickPage(result, u"ButtonExit"_s));
        QVERIFY(HtmlView::spinUntil([&] { return exam->isVisible(); }));
        // This run's list shows the result.
        QVERIFY(TestPaper::PaperRows(exam->View())
                    .startsWith(u"|试卷1|||;img/img_w.png|随机试卷2|0分|"_s));
    });
    QCOMPARE(rc, 0);

    // The generator files: one paper of 40 slots, the three questions coming
    // round again and again.
    const QStringList sql = Gbk::decode(f.read(u"pf_blue/.mnkc.sql"_s)).split(u"\r\n"_s);
    QCOMPARE(sql.size(), 42);
    QCOMPARE(sql[0], u"delete from tb_test;"_s);
    QCOMPARE(sql[41], QString());
    const QStringList course = Gbk::decode(f.read(u"pf_blue/.mnkc.txt"_s)).split(u"\r\n"_s);
    QCOMPARE(course.size(), 41);
    QVERIFY2(QRegularExpression(u"^<type:test><kmid:1><testid:1><tmindex:3 ><tmid:100[123]>"
                                "<jifen:1>$"_s)
                 .match(course[2])
                 .hasMatch(),
             qPrintable(course[2]));

    if (!database) {
        // The fixed paper's line only.
        QVERIFY(Gbk::decode(f.read(u"pf_blue/.test.st"_s)).startsWith(u"<id:1><lastchange:0>"_s));
        QCOMPARE(Gbk::decode(f.read(u"pf_blue/.test.st"_s)).count(u"<id:"_s), 1);
        return;
    }
    QCOMPARE(f.rows(u"select f_kmid,f_testid,f_tmindex,f_tmid,f_jifen from tb_randomtest "
                    "order by rowid"_s),
             slotRows);
    // The attempt is recorded; the result is not kept among the papers'.
    QCOMPARE(f.rows(u"select f_opid,f_id,f_score from tb_op_test"_s),
             QStringList{u"test%1|2|0"_s.arg(start)});
    QCOMPARE(f.rows(u"select count(*) from tb_st_test"_s), QStringList{u"0"_s});
}

QUILLON_TEST_ENTRY(TestRandomPaperRoad, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestRandomPaperRoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_randompaper.moc"
