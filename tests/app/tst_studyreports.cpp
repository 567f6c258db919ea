#include <QtTest>

#include <memory>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "ChildProgram.h"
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
#include "app/CStudyReport.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CSaveFailure.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CVideo.h"
#include "data/CZhangjie.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/base/TextFile.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

// The fixture's course with chapter 2 listed before chapter 1 (reports go by
// chapter id, not by place) and markup characters in the texts a report
// shows.
QString courseText()
{
    QString text = AppFixture::CourseText();
    text.replace(
        u"<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"
        "<type:zj><kmid:1><zjid:2><name:文本&\"编辑\">\r\n"_s,
        u"<type:zj><kmid:1><zjid:2><name:文本<i &\"编辑\">\r\n"
        "<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"_s);
    text.replace(u"<desc:编辑>"_s, u"<desc:编\"辑'<b>"_s);
    text.replace(u"<desc:第二课&说明>"_s, u"<desc:第二课<b 说明>"_s);
    return text;
}

// Three sessions: one across New Year (20 minutes), one of exactly an hour,
// one of 45 seconds whose id holds a quote. In them: video stretches (across
// New Year, 45 s, one of a chapter the course lacks), practice attempts (62
// minutes, 45 s), a test question's attempt (not practice) and tests (an hour,
// 45 s).
const char* const kRows[] = {
    "insert into tb_op_login values('qvm20251231-235000',1,'default','2025-12-31 23:50:00',"
    "'2026-01-01 00:10:00',1)",
    "insert into tb_op_login values('qvm20260105-090000',1,'default','2026-01-05 09:00:00',"
    "'2026-01-05 10:00:00',1)",
    "insert into tb_op_login values('qvm''20260110',1,'default','2026-01-10 08:00:00',"
    "'2026-01-10 08:00:45',1)",
    "insert into tb_op_video values('default','qvm20251231-235000','v1',1,1,0,'v.1-2.avi',0,600,"
    "'2025-12-31 23:55:00','2026-01-01 00:05:00',1,0,'')",
    "insert into tb_op_video values('default','qvm20260105-090000','v2',1,2,0,'a<i>&b.avi',0,45,"
    "'2026-01-05 09:00:00','2026-01-05 09:00:45',1,1,'')",
    "insert into tb_op_video values('default','qvm20260105-090000','v3',1,9,0,'x.avi',0,45,"
    "'2026-01-05 09:01:00','2026-01-05 09:59:00',1,1,'')",
    "insert into tb_op_tm values('default','qvm20260105-090000','op1',1,1,1,1001,"
    "'2026-01-05 09:10:00','2026-01-05 10:12:00',1,1)",
    "insert into tb_op_tm values('default','qvm20260105-090000','test_1_x_1001',1,1,1,1001,"
    "'2026-01-05 09:20:00','2026-01-05 09:30:00',1,1)",
    "insert into tb_op_tm values('default','qvm''20260110','op2',1,2,2,1002,"
    "'2026-01-10 08:00:00','2026-01-10 08:00:45',1,0)",
    "insert into tb_op_test values('qvm20260105-090000','t1',1000,'default',1,"
    "'2026-01-05 09:30:00','2026-01-05 10:30:00',85,1)",
    "insert into tb_op_test values('qvm''20260110','t2',1000,'default',1,"
    "'2026-01-10 08:00:00','2026-01-10 08:00:45',42,1)",
    "insert into tb_op_test values('qvm''20260110','t3',1000,'default',7,"
    "'2026-01-10 08:00:00','2026-01-10 08:09:00',0,1)",
};

// Rows of the tables a selector finds, cells by their text (a picture alone
// by its file) joined by '|', rows by ';'.
QString tableRows(HtmlView* view, const QString& selector)
{
    return HtmlViewTester::evaluate(
               view,
               u"Array.from(document.querySelectorAll(\"%1\")).map(function(r){"
               "return Array.from(r.cells).map(function(c){"
               "var t=c.textContent.replace(/\\s+/g,' ').trim();"
               "var i=c.querySelector('img');return (i&&!t)?i.getAttribute('src'):t;})"
               ".join('|');}).join(';')"_s.arg(selector))
        .toString();
}

QString messageTexts()
{
    QStringList out;
    for (const MsgBox::Message& m : MsgBox::recorded()) out << m.text;
    return out.join(u';');
}

// The second a practising run's clock stands at (in its environment).
constexpr char kClockVariable[] = "QUILLON_TEST_CLOCK";

// A learner's whole run, in a process of its own: once the test says GO, it
// starts with its clock at the given second and says SHOWN; once told
// PRACTISE, it practises question 1001 as many times as its argument says
// (the first from the exercise list, then again by the player's redo),
// stops, closes, and says its session.
int practise()
{
    const qint64 second = qEnvironmentVariable(kClockVariable).toLongLong();
    Clock::setNowForTest([second] { return second; });
    TestClickScript::Register(1001);
    ChildProgram::Say("READY");
    char line[16];
    if (!fgets(line, sizeof line, stdin)) return 1;
    const int attempts = ChildProgram::Argument().toInt();
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        QObject lines;
        bool told = false;
        ChildProgram::OnLine(&lines, [&](const QByteArray& l) { told = told || l == "PRACTISE"; });
        ChildProgram::Say("SHOWN");
        CExerDlg* exer = main.m_pExerDlg;
        if (!TestGuard::Until([&] { return told; }) ||
            !HtmlViewTester::click(*main.View(), u"ButtonExer"_s) ||
            !TestGuard::Until([&] { return exer->isVisible(); }) ||
            !HtmlViewTester::clickPage(exer, u"btnStart"_s)) {
            ChildProgram::Say("FAILED: start");
            return;
        }
        for (int attempt = 1; attempt <= attempts; ++attempt) {
            if (!TestGuard::Until([] { return currentFrame() == 1; })) {
                ChildProgram::Say("FAILED: attempt " + QByteArray::number(attempt));
                return;
            }
            if (attempt < attempts) main.m_pExerPlayDlg->OnButtonRedo();
        }
        main.m_pExerPlayDlg->OnButtonStop();
    });
    ChildProgram::Say("SESSION " + CQuillonApp::Current()->m_strSessionID.toLatin1());
    ChildProgram::SayMessages();
    return rc;
}

}  // namespace

// The three study reports of the analysis menu, built from a database of
// known activity, opened by real clicks on the menu and read back from the
// page the right pane shows.
class TestStudyReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void durations_data();
    void durations();
    void timeReport_data();
    void timeReport();
    void activityReport();
    void progressReport();
    void questionStates_data();
    void questionStates();
    void databaseError();
    void withoutDatabase();
    void runsStartedInOneSecond();

private:
    // Opens the analysis menu and clicks its item; true once the right pane
    // shows the report with that title.
    bool openReport(const QString& item, const QString& title);
    HtmlView* report() { return m_main->m_pRightHtmlDlg->View(); }

    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

void TestStudyReports::initTestCase()
{
    m_fixture = new AppFixture;
    m_fixture->put(u"dat/tmdb/0000.dat"_s, Gbk::encode(courseText()));
    {
        CProgressDb db(m_fixture->file(u"oprecord.db"_s));
        QVERIFY(db.Open());
        for (const char* row : kRows) QVERIFY2(db.Execute(QString::fromUtf8(row)), row);
    }
    Globals::m_bNoVideo = 0;
    m_main = AppMainWindow::Open(*m_fixture, u"qvm20260201-080000"_s);
    QVERIFY(m_main);
}

void TestStudyReports::init()
{
    MsgBox::clear();
}

void TestStudyReports::cleanupTestCase()
{
    delete m_main;
    Globals::CloseConnection();
    Globals::m_bNoVideo = 0;
    delete m_fixture;
}

bool TestStudyReports::openReport(const QString& item, const QString& title)
{
    if (!HtmlViewTester::click(*m_main->View(), u"ButtonKSDG"_s)) return false;
    // The menu shows the analysis help first; once it has, the menu's own page
    // is on its way (the old menu may still stand until then), and the report
    // replaces the help.
    if (!TestGuard::Until([&] {
            return !report()->isLoading() && report()->url().fileName() == u"help_ana.htm"_s;
        }))
        return false;
    HtmlView* left = m_main->m_pLeftHtmlDlg->View();
    if (!TestGuard::Until([&] {
            return !left->isLoading() && !HtmlViewTester::elementRect(left, item).isEmpty();
        }))
        return false;
    if (!HtmlViewTester::click(*left, item)) return false;
    return TestGuard::Until([&] {
        return !report()->isLoading() && report()->url().fileName() == u".analysis.htm"_s &&
               HtmlViewTester::evaluate(report(), u"document.querySelector('h3').textContent"_s)
                       .toString() == title;
    });
}

void TestStudyReports::durations_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("withSeconds");  // minutes as 分
    QTest::addColumn<QString>("noSeconds");    // minutes as 分钟
    QTest::addColumn<QString>("length");       // lengths of the progress report

    QTest::newRow("0") << qint64(0) << u""_s << u""_s << u""_s;
    QTest::newRow("30 s") << qint64(30) << u"30秒"_s << u""_s << u""_s;
    QTest::newRow("60 s") << qint64(60) << u"1分"_s << u"1分钟"_s << u""_s;
    QTest::newRow("61 s") << qint64(61) << u"1分1秒"_s << u"1分钟"_s << u"1分钟"_s;
    QTest::newRow("3600 s") << qint64(3600) << u"1小时"_s << u"1小时"_s << u""_s;
    QTest::newRow("3601 s") << qint64(3601) << u"1小时1秒"_s << u"1小时"_s << u"1小时"_s;
    QTest::newRow("3661 s") << qint64(3661) << u"1小时1分1秒"_s << u"1小时1分钟"_s
                            << u"1小时1分钟"_s;
    QTest::newRow("a day and 5 s") << qint64(86405) << u"1天5秒"_s << u"1天"_s << u"24小时"_s;
    QTest::newRow("negative") << qint64(-30) << u""_s << u""_s << u""_s;
}

void TestStudyReports::durations()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, withSeconds);
    QFETCH(QString, noSeconds);
    QFETCH(QString, length);
    QCOMPARE(CStudyReport::Duration(seconds, CStudyReport::Fen, true), withSeconds);
    QCOMPARE(CStudyReport::Duration(seconds, CStudyReport::Fenzhong, false), noSeconds);
    QCOMPARE(CStudyReport::Length(seconds), length);
    // 45 seconds in days is not exact; it comes back as 45, not 44.
    QCOMPARE(CStudyReport::Seconds(double(seconds) / 86400.0), seconds);
}

void TestStudyReports::timeReport_data()
{
    QTest::addColumn<int>("noVideo");
    QTest::addColumn<QString>("rows");

    // Chapter 2 comes first in the course; the test question's attempt and
    // the video of chapter 9 count nowhere, the test of paper 7 neither.
    QTest::newRow("videos") << 0
                            << u"章节|听课|练习|总计|考试|用时;"
                               "第2章|45秒|45秒|1分30秒|考卷1|1小时45秒;"
                               "第1章|10分|1小时2分|1小时12分||;"
                               "合计|10分45秒|1小时2分钟45秒|1小时13分30秒||1小时45秒"_s;
    QTest::newRow("no videos") << 1
                               << u"章节|练习|考试|用时;"
                                  "第2章|45秒|考卷1|1小时45秒;"
                                  "第1章|1小时2分||;"
                                  "合计|1小时2分钟45秒||1小时45秒"_s;
}

void TestStudyReports::timeReport()
{
    QFETCH(int, noVideo);
    QFETCH(QString, rows);
    Globals::m_bNoVideo = noVideo;
    QVERIFY(openReport(u"1"_s, u"学习用时分析报告"_s));
    Globals::m_bNoVideo = 0;
    QCOMPARE(messageTexts(), QString());
    // First session 2025-12-31, last 2026-01-10: ten days; three starts that
    // ran 20 minutes, an hour and 45 seconds.
    QCOMPARE(HtmlViewTester::evaluate(report(),
                                      u"Array.from(document.querySelectorAll('u')).map(function(u){"
                                      "return u.textContent;}).join('|')"_s)
                 .toString(),
             u"2025-12-31|2026-01-10|10|3|1小时20分"_s);
    QCOMPARE(tableRows(report(), u"#table tr"_s), rows);
    // The spans stay in the course records.
    const CKM* km = Globals::m_pCurrentKM;
    QCOMPARE(km->m_arrZhangjie[1]->m_spanExer, 3720);
    QCOMPARE(km->m_arrTest[0]->m_spanTest, 3645);
}

void TestStudyReports::activityReport()
{
    QVERIFY(openReport(u"2"_s, u"学习活动记录"_s));
    QCOMPARE(messageTexts(), QString());
    QCOMPARE(tableRows(report(), u"table.chapter tr"_s),
             u"第1次|12-31 23:50 至 01-01 00:10|共计： 20分钟|详情;"
             "第2次|01-05 09:00 至 01-05 10:00|共计： 1小时|详情;"
             "第3次|01-10 08:00 至 01-10 08:00|共计：|详情"_s);
    const QString header = u"活动|开始|结束|用时;"_s;
    QCOMPARE(tableRows(report(), u"#action1 tr"_s),
             header + u"听课v.1-2.avi（部分）|2025-12-31 23:55:00|2026-01-01 00:05:00|10分"_s);
    QCOMPARE(tableRows(report(), u"#action2 tr"_s),
             header +
                 u"听课a<i>&b.avi（完成）|2026-01-05 09:00:00|2026-01-05 09:00:45|45秒;"
                 "听课x.avi（完成）|2026-01-05 09:01:00|2026-01-05 09:59:00|58分;"
                 "练习(1.1.1001)（正确）|2026-01-05 09:10:00|2026-01-05 10:12:00|1小时2分;"
                 "考试1（得分:85）|2026-01-05 09:30:00|2026-01-05 10:30:00|1小时"_s);
    // The session id with a quote finds its rows.
    QCOMPARE(tableRows(report(), u"#action3 tr"_s),
             header +
                 u"练习(2.2.1002)（错误）|2026-01-10 08:00:00|2026-01-10 08:00:45|45秒;"
                 "考试1（得分:42）|2026-01-10 08:00:00|2026-01-10 08:00:45|45秒;"
                 "考试7（得分:0）|2026-01-10 08:00:00|2026-01-10 08:09:00|9分"_s);

    // The details open and close by real clicks on their link.
    const auto state = [this] {
        return HtmlViewTester::evaluate(
                   report(),
                   u"getComputedStyle(document.getElementById('action2')).display+' '+"
                   "document.getElementById('pic_action2').getAttribute('src')"_s)
            .toString();
    };
    QCOMPARE(state(), u"none img/close.gif"_s);
    QVERIFY(HtmlViewTester::click(*report(), u"link_action2"_s));
    QVERIFY(TestGuard::Until([&] { return state() == u"block img/open.gif"_s; }));
    QVERIFY(!HtmlViewTester::elementRect(report(), u"action2"_s).isEmpty());
    QVERIFY(HtmlViewTester::click(*report(), u"link_action2"_s));
    QVERIFY(TestGuard::Until([&] { return state() == u"none img/close.gif"_s; }));
    QCOMPARE(report()->url().fileName(), u".analysis.htm"_s);
}

void TestStudyReports::progressReport()
{
    CKM* km = m_main->m_pKM;
    for (CTM* tm : std::as_const(Globals::m_arrTM)) tm->m_nStatus = tm->m_nID == 1001 ? 2 : -1;
    for (CVideo* v : std::as_const(km->m_arrVideo)) {
        if (v->m_strFileName == u"v.1-2.avi"_s) v->m_nStatus = 1;
        if (v->m_strFileName == u"a.b.c.wmv"_s) {
            v->m_nStatus = -1;
            v->m_nPos = 40;
        }
    }
    CTest* paper = km->m_arrTest.first();
    paper->m_tLastChange = QDateTime(QDate(2026, 1, 5), QTime(10, 30)).toSecsSinceEpoch();
    paper->m_nStoredScore = 60;
    paper->m_nTimeUsed = 119;

    QVERIFY(openReport(u"3"_s, u"学习进度分析"_s));
    QCOMPARE(messageTexts(), QString());
    // Videos, then practice: chapters by their place in the course.
    QCOMPARE(tableRows(report(), u"table.chapter tr"_s),
             u"章节|总节数/时长|完成节数/时长|未完成节数/时长|;"
             "1.文本<i &\"编辑\"|1/10分钟|0/|1/10分钟|详情;"
             "2.基本操作|2/3分钟|1/1分钟|1/1分钟|详情;"
             "合计|3/13分钟|1/1分钟|2/11分钟|;"
             "章节|总数|未做|未完成|完成|掌握|;"
             "1.文本<i &\"编辑\"|1|0|1|0|0|详情;"
             "2.基本操作|1|0|0|0|1|详情;"
             "合计|2|0|1|0|1|"_s);
    QCOMPARE(tableRows(report(), u"#video1 tr"_s), u"状态|编号|内容;||第二课<b 说明"_s);
    QCOMPARE(tableRows(report(), u"#video2 tr"_s),
             u"状态|编号|内容;img/img_r.png|1-2|第一课;img/img_hr.png|b.c|第三课"_s);
    QCOMPARE(tableRows(report(), u"#exer1 tr"_s),
             u"img/img_w.png|%1|编辑|输入文字。"_s.arg(Globals::m_arrTM[1]->m_strNo));
    QCOMPARE(tableRows(report(), u"#exer2 tr"_s),
             u"img/img_r.png|%1|启动|启动程序。"_s.arg(Globals::m_arrTM[0]->m_strNo));
    QCOMPARE(HtmlViewTester::evaluate(report(), u"document.querySelector('#exer1 span').title"_s)
                 .toString(),
             u"编\"辑'<b"_s);
    QCOMPARE(
        tableRows(report(), u"#examtable tr"_s),
        u"状态|编号|上次得分|上次考试时间|上次用时;img/img_r.png|试卷1|60分|01-05 10:30|1分钟"_s);

    // The practice details open by a real click.
    QVERIFY(HtmlViewTester::click(*report(), u"link_exer2"_s));
    QVERIFY(TestGuard::Until(
        [&] { return !HtmlViewTester::elementRect(report(), u"exer2"_s).isEmpty(); }));
}

void TestStudyReports::questionStates_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("cell");  // the state cell's markup

    // The pictures of the question lists; a question never done (or of a
    // state the lists do not know) leaves the cell empty.
    QTest::newRow("-1") << -1 << u"<img src=\"img/img_w.png\">"_s;
    QTest::newRow("0") << 0 << u""_s;
    QTest::newRow("1") << 1 << u"<img src=\"img/img_hr.png\">"_s;
    QTest::newRow("2") << 2 << u"<img src=\"img/img_r.png\">"_s;
    QTest::newRow("3") << 3 << u""_s;
}

void TestStudyReports::questionStates()
{
    QFETCH(int, status);
    QFETCH(QString, cell);
    CTM* tm = Globals::m_arrTM[0];
    const int kept = tm->m_nStatus;
    tm->m_nStatus = status;
    const bool opened = openReport(u"3"_s, u"学习进度分析"_s);
    tm->m_nStatus = kept;
    QVERIFY(opened);
    QCOMPARE(HtmlViewTester::evaluate(report(), u"document.querySelector('#exer2 td').innerHTML"_s)
                 .toString(),
             cell);
}

void TestStudyReports::databaseError()
{
    CSaveFailure::Reset();
    QVERIFY(Globals::m_pConnection->Execute(u"drop table tb_op_video"_s));
    const bool opened = openReport(u"2"_s, u"学习活动记录"_s);
    for (const QString& create : CProgressDb::Schema()) Globals::m_pConnection->Execute(create);
    QVERIFY(opened);
    // Each session's video read fails; the learner is told once, with the
    // file and the database's text, and the rest of the page is there.
    QCOMPARE(MsgBox::recorded().size(), 1);
    const QString told = MsgBox::recorded().first().text;
    QVERIFY2(told.startsWith(u"学习记录无法读取"_s) &&
                 told.contains(Globals::m_pConnection->Path()) &&
                 told.contains(u"no such table: tb_op_video"_s),
             qPrintable(told));
    QCOMPARE(tableRows(report(), u"#action3 tr"_s).count(u';'), 3);
    QCOMPARE(tableRows(report(), u"table.chapter tr"_s).count(u';'), 2);
}

void TestStudyReports::withoutDatabase()
{
    // A run whose database cannot be opened keeps its progress in the text
    // files; the progress report shows what they hold.
    Globals::CloseConnection();
    m_fixture->put(u"pf_blue/.tm.st"_s, "<tmid:1001><status:1>\r\n<tmid:1002><status:0>\r\n");
    m_fixture->put(u"pf_blue/.video.st"_s,
                   "<filename:lesson.avi><startpos:0><endpos:600><status:1>\r\n");
    m_fixture->put(u"pf_blue/.test.st"_s, "<id:1><lastchange:0><timeused:-1><score:-1>\r\n");
    Globals::loadTMStatus();
    Globals::loadVideoStatus();
    Globals::loadTestStatus();

    CHtmlDlg* left = m_main->m_pLeftHtmlDlg;
    left->OnBtnAna(u"3"_s);
    QVERIFY(TestGuard::Until([&] {
        return !report()->isLoading() &&
               HtmlViewTester::evaluate(report(), u"document.querySelector('h3').textContent"_s)
                       .toString() == u"学习进度分析"_s;
    }));
    QCOMPARE(messageTexts(), QString());
    QCOMPARE(tableRows(report(), u"table.chapter tr"_s).split(u';').mid(1, 2).join(u';'),
             u"1.文本<i &\"编辑\"|1/10分钟|1/10分钟|0/|详情;"
             "2.基本操作|2/3分钟|1/1分钟|1/1分钟|详情"_s);
    QCOMPARE(tableRows(report(), u"table.chapter tr"_s).split(u';').mid(5, 2).join(u';'),
             u"1.文本<i &\"编辑\"|1|1|0|0|0|详情;2.基本操作|1|0|0|1|0|详情"_s);
    QCOMPARE(tableRows(report(), u"#examtable tr"_s).section(u';', 1), u"|试卷1|||"_s);

    // The database reports say why they are empty, and still show.
    left->OnBtnAna(u"1"_s);
    QVERIFY(TestGuard::Until([&] {
        return !report()->isLoading() &&
               HtmlViewTester::evaluate(report(), u"document.querySelector('h3').textContent"_s)
                       .toString() == u"学习用时分析报告"_s;
    }));
    QCOMPARE(MsgBox::recorded().size(), 5);
    QCOMPARE(MsgBox::recorded().first().text, CProgressDb::NotOpenText());
    QVERIFY(tableRows(report(), u"#table tr"_s).startsWith(u"章节|听课|练习|总计|考试|用时;"_s));
}

// Two learners' runs started in one second by their clocks (as on a shared
// app folder, each on an account and a display of its own: neither finds
// the other's window), practising at once: each is a session of its own,
// with a trace file of its own, and the activity record shows each one's
// attempts under it alone.
void TestStudyReports::runsStartedInOneSecond()
{
    AppFixture f;
    QVERIFY(TestQuestion::WritePack(f.path(), 1001, TestQuestion::FrameFile({1, 0}),
                                    TestQuestion::Pictures(2)));
    f.put(u"cfg.ini"_s, "[ExerPlay]\r\nAutoNext=0\r\n");
    const qint64 second = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).toSecsSinceEpoch();
    QTemporaryDir runtimes[2];
    std::unique_ptr<ChildProgram> runs[2];
    for (int i = 0; i < 2; ++i) {
        ChildProgram::Start start;
        start.environment.insert(u"XDG_RUNTIME_DIR"_s, runtimes[i].path());
        start.environment.insert(QString::fromLatin1(kClockVariable), QString::number(second));
        runs[i] = std::make_unique<ChildProgram>(u"practise"_s, f.path(), QString::number(i + 1),
                                                 ChildProgram::SameUser, start);
    }
    // The second starts as the first shows: in the same second by their
    // clocks, but not opening the database at the same moment.
    for (auto& run : runs) {
        QVERIFY(run->waitForLine("READY"));
        run->tell("GO");
        QVERIFY2(run->waitForLine("SHOWN"), run->output().constData());
    }
    for (auto& run : runs) run->tell("PRACTISE");
    QMap<QString, int> attempts;  // by the session each run said
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(runs[i]->finish(), 0);
        QVERIFY2(!runs[i]->output().contains("FAILED"), runs[i]->output().constData());
        const QByteArray said = runs[i]->waitForLineStarting("SESSION ");
        attempts.insert(QString::fromLatin1(said.mid(8)), i + 1);
    }
    QCOMPARE(attempts.keys(), QStringList({u"qvm20260301-080000"_s, u"qvm20260301-080001"_s}));

    // Each session's row, its attempts and its trace, started once.
    QCOMPARE(f.rows(u"select f_sessionid from tb_op_login order by f_sessionid"_s),
             attempts.keys());
    for (auto it = attempts.cbegin(); it != attempts.cend(); ++it) {
        QCOMPARE(f.rows(u"select count(*) from tb_op_tm where f_sessionid = '%1'"_s.arg(it.key())),
                 QStringList{QString::number(*it)});
        const QStringList trace = f.traceLines(it.key());
        QCOMPARE(trace.count(u"CQuillonApp::CQuillonApp exited ok!"_s), 1);
        // The attempt left for the redo is traced, the stopped one is not.
        QCOMPARE(trace.filter(u"tb_op_tm"_s).size(), *it - 1);
    }

    // The activity record: two sessions, each one's details its own attempts.
    delete std::exchange(m_main, nullptr);
    Globals::CloseConnection();
    m_main = AppMainWindow::Open(f, u"qvm20260301-090000"_s);
    QVERIFY(m_main);
    QVERIFY(openReport(u"2"_s, u"学习活动记录"_s));
    QCOMPARE(tableRows(report(), u"table.chapter tr"_s).count(u"详情"_s), 2);
    QList<int> practised;
    for (int i : {1, 2})
        practised << tableRows(report(), u"#action%1 tr"_s.arg(i)).count(u"练习(1.1.1001)"_s);
    std::sort(practised.begin(), practised.end());
    QCOMPARE(practised, QList<int>({1, 2}));
}

QUILLON_TEST_ENTRY(TestStudyReports, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (ChildProgram::Scenario() == u"practise"_s) return practise();
    TestStudyReports test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_studyreports.moc"
