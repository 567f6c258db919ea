#include <QPlainTextEdit>
#include <QtTest>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "TestClickScript.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "TestQuestion.h"
#include "app/CExamDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTest5Dlg.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CTest.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture's subject with knowledge point 3 in chapter 2, question 1004 of
// chapter 2 and knowledge point 3 (subject, chapter, knowledge point and
// number all differ), and two papers: 1004 first, then 1001; and 1005, a
// question with a pack but no course record, first, then 1001.
QString attemptCourse()
{
    QString text = AppFixture::CourseText();
    text.replace(u"<type:tm><tmid:1001>"_s,
                 u"<type:zsd><kmid:1><zjid:2><id:3><require:1><desc:版式>\r\n"
                 "<type:tm><tmid:1004><kmid:1><zjid:2><zsdid:3><diff:1><disabled:1><jifen:2>"
                 "<zsddesc:版式><tmdesc:更换版式。>\r\n"
                 "<type:tm><tmid:1001>"_s);
    text.replace(u"<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n"_s,
                 u"<type:test><kmid:1><testid:1><tmindex:1><tmid:1004>\r\n"
                 "<type:test><kmid:1><testid:1><tmindex:2><tmid:1001>\r\n"
                 "<type:test><kmid:1><testid:2><tmindex:1><tmid:1005>\r\n"
                 "<type:test><kmid:1><testid:2><tmindex:2><tmid:1001>\r\n"_s);
    return text;
}

QString toolbarText()
{
    return qobject_cast<QPlainTextEdit*>(TestPaper::Toolbar()->GetDlgItem(CTest4Dlg::IDC_TMTEXT))
        ->toPlainText();
}

}  // namespace

// The attempt row a test writes for the question left, read back from the
// database field by field.
class TestAttemptRow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void firstQuestionLeft_data();
    void firstQuestionLeft();

private:
    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

void TestAttemptRow::initTestCase()
{
    m_fixture = new AppFixture;
    m_fixture->put(u"dat/tmdb/0000.dat"_s, Gbk::encode(attemptCourse()));
    for (int number : {1001, 1004, 1005}) {
        QVERIFY(TestQuestion::WritePack(m_fixture->path(), number, TestQuestion::FrameFile({1, 0}),
                                        TestQuestion::Pictures(2)));
        TestClickScript::Register(number);
    }
    m_main = AppMainWindow::Open(*m_fixture);
    QVERIFY(m_main);
    QCOMPARE(m_main->m_pKM->m_arrTest.size(), 2);
}

void TestAttemptRow::init()
{
    MsgBox::clear();
}

void TestAttemptRow::cleanup()
{
    TestPaper::EndTest();
    QVERIFY(TestGuard::Until([] { return !Globals::m_pCurrentFrameMgr; }));
    for (CTest5Dlg* page : m_main->Client()->findChildren<CTest5Dlg*>()) delete page;
    Globals::ExecuteSQL(u"delete from tb_op_tm"_s);
    MsgBox::clear();
}

void TestAttemptRow::cleanupTestCase()
{
    delete m_main;
    Globals::CloseConnection();
    delete m_fixture;
}

void TestAttemptRow::firstQuestionLeft_data()
{
    QTest::addColumn<int>("paper");          // position in the subject's list
    QTest::addColumn<int>("number");         // of the first slot's question
    QTest::addColumn<QString>("text");       // the toolbar's question text at the start
    QTest::addColumn<QString>("ids");        // f_kmid|f_zjid|f_zsdid|f_id of the row
    QTest::addColumn<int>("result");         // its last frame reached
    QTest::addColumn<QString>("backAgain");  // messages of 上一题 from slot 2
    QTest::addColumn<int>("runningAfter");   // the question then running

    QTest::newRow("chapter apart from its knowledge point")
        << 0 << 1004 << u"2-1更换版式。"_s << u"1|2|3|1004"_s << 1 << QString() << 1004;
    // The start runs the first slot all the same; the row has the question's
    // number and no course ids, and nothing was done on a record. The toolbar
    // refuses the slot later on.
    QTest::newRow("first slot without a course record")
        << 1 << 1005 << QString() << u"0|0|0|1005"_s << 0 << u"题目1005不存在，请与技术支持联系！"_s
        << 1001;
}

void TestAttemptRow::firstQuestionLeft()
{
    QFETCH(int, paper);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, ids);
    QFETCH(int, result);
    QFETCH(QString, backAgain);
    QFETCH(int, runningAfter);
    CTest* test = m_main->m_pKM->m_arrTest[paper];

    CExamDlg::m_bTestBusy = 1;
    CExamDlg::StartTestSequence(test);
    QVERIFY(TestPaper::Toolbar());
    QVERIFY(TestGuard::Until([&] { return TestPaper::CurrentNumber() == number; }));
    QCOMPARE(TestPaper::Messages(), QString());
    QCOMPARE(toolbarText(), text);
    const QString start = Clock::localText(test->m_tStart);

    // Done to its last frame by real presses, then left by the next button.
    TestPaper::StepTo(2);
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_NEXT));
    QVERIFY(TestGuard::Until([] { return TestPaper::CurrentNumber() == 1001; }));

    QStringList rows;
    Globals::ReadSQL(u"select * from tb_op_tm order by rowid"_s, {}, [&](const CDbRow& row) {
        QStringList fields;
        for (const char* name : {"f_userid", "f_sessionid", "f_opid", "f_kmid", "f_zjid", "f_zsdid",
                                 "f_id", "f_jifen", "f_result"})
            fields << row.Text(QString::fromLatin1(name));
        // Local times as text compare as times.
        const QString from = row.Text(u"f_start"_s), to = row.Text(u"f_end"_s);
        fields << (from >= start && to >= from ? u"in order"_s : from + u" to "_s + to);
        rows << fields.join(u'|');
    });
    const QString expected =
        u"default|%1|test_%2_%3_%4|%5|1|%6|in order"_s.arg(CQuillonApp::Current()->m_strSessionID)
            .arg(test->m_nID)
            .arg(start)
            .arg(number)
            .arg(ids)
            .arg(result);
    QCOMPARE(rows, QStringList{expected});

    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_PREV));
    QVERIFY(TestGuard::Until([&] { return TestPaper::CurrentNumber() == runningAfter; }));
    QCOMPARE(TestPaper::Messages(), backAgain);
    QCOMPARE(TestPaper::Toolbar()->m_nCurrent, 1);
}

QUILLON_TEST_ENTRY(TestAttemptRow, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestAttemptRow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_attemptrow.moc"
