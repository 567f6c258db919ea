/*
 * Plays scripted runs of question 1020 and checks what they leave behind: the question's record,
 * two database tables, a text log, the finish window, the message posted to the host and the error
 * messages. A row of runs_data() holds the script and the expected traces; runs() sets up the
 * record and the connection, makes a fresh CFrameMgr for each run and reads the tables and files
 * once the last one is deleted. The second test goes the other way, from stored rows to the ticks
 * of the hint page. After a manager is deleted, the Globals pointers to it and its frame are
 * cleared by hand.
 */
#include <QtTest>

#include "QuestionHost.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/CDbRow.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFinishDlg.h"
#include "engine/CFrame.h"
#include "engine/CFrameInfo.h"
#include "engine/CFrameMgr.h"
#include "engine/CHelpDlg.h"
#include "engine/CHelpLine.h"
#include "engine/CTMFactory.h"
#include "engine/CreateTM.h"
#include "platform/base/Clock.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowLayer.h"

using namespace Qt::StringLiterals;

namespace {

// Adds nothing to CFrameMgr, so the traces checked here come from the base class; it exists to be
// registered under 1020 for CreateTM.
class CTM1020 : public CFrameMgr {};

// Joins the chosen columns of a row with dots in the order asked for, so kmid 7, frame 1, method 2
// reads "7.1.2". Callers split at the dots again, which works as long as no value contains one.
// The order of the rows is the query's.
QStringList readRows(const QString& sql, const QStringList& columns)
{
    QStringList out;
    Globals::ReadSQL(sql, {}, [&](const CDbRow& row) {
        QStringList values;
        for (const QString& c : columns) values << row.Text(c);
        out << values.join(u'.');
    });
    return out;
}

const qint64 kStartTime = 1765678500;  // 2025-12-14 10:15:00 in Shanghai

}  // namespace

class TestRecording : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void runs_data();
    void runs();
    void earlierMethodsShowAsUsedInTheHintPage();

private:
    std::unique_ptr<TempAppFolder> m_app;
    QuestionHost m_host;
};

void TestRecording::initTestCase()
{
    WindowLayer::Install();
    CTMFactory::Register(1020, &CTMFactory::Make<CTM1020>);
    QVERIFY(m_host.Open());
}

void TestRecording::init()
{
    m_app = std::make_unique<TempAppFolder>();
    // The subject is 9 while the record names 7, so the kmid in an expected row tells where it was
    // taken from.
    TestQuestion::AddSubject(9);
    TestQuestion::AddRecord(1020)->m_nKmid = 7;
    MsgBox::clear();
    m_host.finished = 0;
}

void TestRecording::cleanup()
{
    // The connection and the course model are let go while the app folder still exists.
    Globals::CloseConnection();
    Globals::FreeCourseModel();
    m_app.reset();
}

// One string in runs is one whole run with its own manager. The posted list needs an entry for
// each of them, as runs() indexes it by run number.
void TestRecording::runs_data()
{
    QTest::addColumn<bool>("database");
    QTest::addColumn<bool>("test");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QList<int>>("hintLines");
    QTest::addColumn<QStringList>("runs");  // "f.m" SaveMethod, "n" NextFrame, "jK" ShowFrame(K)
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("practice");
    QTest::addColumn<QStringList>("details");  // run.frame.method
    QTest::addColumn<QStringList>("stored");   // kmid.frame.method
    QTest::addColumn<QStringList>("log");      // kmid.frame.method
    QTest::addColumn<bool>("finishShown");
    QTest::addColumn<QList<int>>("posted");  // per run
    QTest::addColumn<int>("outOfRange");

    using S = QStringList;
    using L = QList<int>;
    // Frame 1 has two hint lines, frames 2 and 3 have one. The script "1.1 n 2.1 n" thus uses a
    // method in each frame before the last and ends on the last frame, which is what finishes a
    // run.
    const L shape{2, 1, 1};
    const S run1{u"1.1 n 2.1 n"_s};
    const S runs2{u"1.1 n 2.1 n"_s, u"1.2 n 2.1 n"_s};
    QTest::newRow("database: a first run finishes")
        << true << false << u"full"_s << shape << run1 << 1 << 1 << S{u"1.1.1"_s, u"1.2.1"_s}
        << S{u"7.1.1"_s, u"7.2.1"_s} << S{u"7.1.1"_s, u"7.2.1"_s} << true << L{1} << 0;
    // Together the runs use 1.1, 1.2 and 2.1, the hint lines of the frames before the last, and
    // that is enough for status 2 although 3.1 is not used. The second 2.1 adds a detail row but
    // no stored row and no log line.
    QTest::newRow("database: the other method in a later run masters")
        << true << false << u"full"_s << shape << runs2 << 2 << 2
        << S{u"1.1.1"_s, u"1.2.1"_s, u"2.1.2"_s, u"2.2.1"_s}
        << S{u"7.1.1"_s, u"7.2.1"_s, u"7.1.2"_s} << S{u"7.1.1"_s, u"7.2.1"_s, u"7.1.2"_s} << true
        << L{1, 1} << 0;
    // With no table to tell of the first run, 2.1 is logged again in the second and the status
    // stays at 1, though the practice count still reaches 2.
    QTest::newRow("no database: only the latest run counts")
        << false << false << u"full"_s << shape << runs2 << 1 << 2 << S{} << S{}
        << S{u"7.1.1"_s, u"7.2.1"_s, u"7.1.2"_s, u"7.2.1"_s} << true << L{1, 1} << 0;
    // Test mode still writes the detail, stored and log rows and posts to the host, but the
    // practice count stays 0 and the finish window hidden.
    QTest::newRow("test run") << true << true << u"full"_s << shape << run1 << 1 << 0
                              << S{u"1.1.1"_s, u"1.2.1"_s} << S{u"7.1.1"_s, u"7.2.1"_s}
                              << S{u"7.1.1"_s, u"7.2.1"_s} << false << L{1} << 0;
    QTest::newRow("unfinished run")
        << true << false << u"full"_s << shape << S{u"1.1 n"_s} << -1 << 0 << S{u"1.1.1"_s}
        << S{u"7.1.1"_s} << S{u"7.1.1"_s} << false << L{0} << 0;
    // The detail table takes a row per call; the stored table and the log take one per method.
    QTest::newRow("a method used twice in a run")
        << true << false << u"full"_s << shape << S{u"1.1 n 2.1 2.1 n"_s} << 1 << 1
        << S{u"1.1.1"_s, u"1.2.1"_s, u"1.2.1"_s} << S{u"7.1.1"_s, u"7.2.1"_s}
        << S{u"7.1.1"_s, u"7.2.1"_s} << true << L{1} << 0;
    // Coming to the last frame counts again: the second "n" and "j3" each post a message and add
    // to the practice count, making 2. After "j1" the status is -1, as for an unfinished run, and
    // the finish window is no longer visible.
    QTest::newRow("the last frame again, then the first")
        << true << false << u"full"_s << shape << S{u"1.1 n 2.1 n j3 j1"_s} << -1 << 2
        << S{u"1.1.1"_s, u"1.2.1"_s} << S{u"7.1.1"_s, u"7.2.1"_s} << S{u"7.1.1"_s, u"7.2.1"_s}
        << false << L{2} << 0;
    // The first frame is also the last, so StartQuestion alone posts the message, and with no
    // earlier frame there is no method left to use: status 2 at once.
    QTest::newRow("a one-frame question finishes at once")
        << true << false << u"full"_s << L{1} << S{u""_s} << 2 << 1 << S{} << S{} << S{} << true
        << L{1} << 0;
    // Each is reported and leaves its detail row, and nothing else.
    QTest::newRow("frames and methods the question lacks leave only their detail rows")
        << true << false << u"full"_s << shape << S{u"1.3 1.0 0.1 4.1 3.2 n 2.1 n"_s} << 1 << 1
        << S{u"1.1.3"_s, u"1.1.0"_s, u"1.0.1"_s, u"1.4.1"_s, u"1.3.2"_s, u"1.2.1"_s}
        << S{u"7.2.1"_s} << S{u"7.2.1"_s} << true << L{1} << 5;
    QTest::newRow("method 3 of a frame with two hint lines")
        << true << false << u"full"_s << shape << S{u"1.3"_s} << -1 << 0 << S{u"1.1.3"_s} << S{}
        << S{} << false << L{0} << 1;
    // The record checked is renumbered to 1999, so status 0 and practice 0 mean that it was left
    // alone; the kmid falls back to subject 9.
    QTest::newRow("no record: the current subject")
        << true << false << u"none"_s << shape << run1 << 0 << 0 << S{u"1.1.1"_s, u"1.2.1"_s}
        << S{u"9.1.1"_s, u"9.2.1"_s} << S{u"9.1.1"_s, u"9.2.1"_s} << true << L{1} << 0;
    // The kmid is still 7, so it has to come from the record's own m_nKmid and not through m_pKM.
    QTest::newRow("a record without subject")
        << true << false << u"no subject"_s << shape << run1 << 1 << 1 << S{u"1.1.1"_s, u"1.2.1"_s}
        << S{u"7.1.1"_s, u"7.2.1"_s} << S{u"7.1.1"_s, u"7.2.1"_s} << true << L{1} << 0;
}

void TestRecording::runs()
{
    QFETCH(bool, database);
    QFETCH(bool, test);
    QFETCH(QString, record);
    QFETCH(QList<int>, hintLines);
    QFETCH(QStringList, runs);
    QFETCH(int, status);
    QFETCH(int, practice);
    QFETCH(QStringList, details);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, log);
    QFETCH(bool, finishShown);
    QFETCH(QList<int>, posted);
    QFETCH(int, outOfRange);

    CTM* tm = Globals::m_arrTM.first();
    // Both changes come before CreateTM so that the run meets the record in that state; "full"
    // leaves it as init() made it.
    if (record == u"none") tm->m_nID = 1999;
    if (record == u"no subject") tm->m_pKM = nullptr;
    if (database) Globals::OpenConnection();
    // Also catches a connection left over from an earlier row, which would turn a row without a
    // database into one with it.
    QCOMPARE(Globals::m_pConnection != nullptr, database);
    QVERIFY(TestQuestion::WritePack(*m_app, 1020, TestQuestion::FrameFile(hintLines),
                                    TestQuestion::Pictures(hintLines.size()), QSize(80, 60)));

    QStringList opids;
    bool shown = false;
    for (int r = 0; r < runs.size(); ++r) {
        // The host's part of a run.
        CFrameMgr* mgr = CreateTM(&m_host, 0, 2, 1, 1020);
        QVERIFY(mgr);
        // Runs start an hour apart, the second at 11:15:00, so that their f_opid values differ and
        // a detail row can be traced to its run.
        mgr->m_tStart = kStartTime + 3600 * r;
        mgr->SetOwner(&m_host);
        mgr->SetShowHelpButton(1);
        if (test) {
            mgr->m_pTM = tm;
            mgr->m_bTestMode = 1;
        }
        opids << u"op"_s + Clock::localText(mgr->m_tStart);
        // Reset before StartQuestion, which already posts the message when the question has one
        // frame.
        m_host.finished = 0;
        mgr->StartQuestion();
        for (const QString& step : runs[r].split(u' ', Qt::SkipEmptyParts)) {
            // "1.2" becomes SaveMethod(1, 2) and "j3" becomes ShowFrame(3). SaveMethod has to
            // return 1 even for a frame or method the question lacks; such a step shows up in
            // outOfRange instead.
            if (step == u"n")
                mgr->NextFrame();
            else if (step.startsWith(u'j'))
                mgr->ShowFrame(step.mid(1).toInt());
            else
                QCOMPARE(mgr->SaveMethod(step.section(u'.', 0, 0).toInt(),
                                         step.section(u'.', 1, 1).toInt()),
                         1);
        }
        // Posted, not sent: nothing has arrived yet.
        QCOMPARE(m_host.finished, 0);
        QCoreApplication::processEvents();
        QCOMPARE(m_host.finished, posted[r]);
        // Read before the manager is deleted. The flag is overwritten in each run, so finishShown
        // speaks of the last one.
        CFinishDlg* finish = mgr->m_arrFrames.last()->m_pFrame->m_pFinishDlg;
        shown = finish->isVisible();
        delete mgr;
        Globals::m_pCurrentFrameMgr = nullptr;
        Globals::m_pCurrentFrame = nullptr;
    }

    QCOMPARE(tm->m_nStatus, status);
    // Status -1 counts as a change too.
    QCOMPARE(tm->m_bChanged, int(status != 0));
    QCOMPARE(tm->m_nPracticeCount, practice);
    QCOMPARE(tm->m_bDoneInTest, int(test));
    QCOMPARE(shown, finishShown);

    QStringList detailRows;
    if (database) {
        for (const QString& row : readRows(u"select * from tb_op_tm_detail order by rowid"_s,
                                           {u"f_userid"_s, u"f_sessionid"_s, u"f_opid"_s, u"f_id"_s,
                                            u"f_fmindex"_s, u"f_method"_s})) {
            const QStringList v = row.split(u'.');
            QCOMPARE(v.mid(0, 2), (QStringList{u"default"_s, u"qvm20261214-101500"_s}));
            QCOMPARE(v[3], u"1020"_s);
            QVERIFY(opids.contains(v[2]));
            // The place of the id in opids gives the run: frame 1, method 2 in the second run
            // becomes "2.1.2".
            detailRows << u"%1.%2.%3"_s.arg(opids.indexOf(v[2]) + 1).arg(v[4], v[5]);
        }
    }
    QCOMPARE(detailRows, details);
    QStringList storedRows;
    if (database) {
        for (const QString& row :
             readRows(u"select * from tb_st_tmmethod order by rowid"_s,
                      {u"f_userid"_s, u"f_id"_s, u"f_kmid"_s, u"f_fmindex"_s, u"f_method"_s})) {
            QVERIFY(row.startsWith(u"default.1020."_s));
            // "default.1020." is 13 characters long, so kmid.frame.method remains.
            storedRows << row.mid(13);
        }
    }
    QCOMPARE(storedRows, stored);

    QByteArray expectedLog;
    for (const QString& line : log) {
        const QStringList v = line.split(u'.');
        expectedLog +=
            u"<kmid:%1><tmid:1020><fmindex:%2><method:%3>\r\n"_s.arg(v[0], v[1], v[2]).toLatin1();
    }
    // The whole file is compared, so the order of the lines and their CR LF ends count too.
    QCOMPARE(m_app->read(u"pf_blue/tm1020method.dat"_s), expectedLog);

    int messages = 0;
    for (const MsgBox::Message& m : MsgBox::recorded()) {
        // A message with another text fails the test, not just a wrong number of them.
        QCOMPARE(m.text, u"SaveMethod 方法越界"_s);
        ++messages;
    }
    QCOMPARE(messages, outOfRange);
}

void TestRecording::earlierMethodsShowAsUsedInTheHintPage()
{
    Globals::OpenConnection();
    QVERIFY(TestQuestion::WritePack(*m_app, 1020, TestQuestion::FrameFile({3, 1}),
                                    TestQuestion::Pictures(2), QSize(80, 60)));
    // Rows of other users and subjects count; rows the question lacks do not.
    for (const auto& [frame, method] :
         QList<std::pair<int, int>>{{1, 2}, {1, 4}, {2, 1}, {3, 1}, {0, 1}})
        QVERIFY(Globals::ExecuteSQL(
            u"insert into tb_st_tmmethod(f_userid,f_kmid,f_id,f_fmindex,f_method) values "
            "(?,?,?,?,?)"_s,
            {u"someone"_s, 3, 1020, frame, method}));

    // The flags are compared before StartQuestion, so CreateTM itself has to set them from the
    // stored rows.
    std::unique_ptr<CFrameMgr> mgr(CreateTM(&m_host, 0, 2, 1, 1020));
    QStringList flags;
    for (const CFrameInfo* info : mgr->m_arrFrames)
        for (const CHelpLine* line : info->m_helpInfo.m_arrLines)
            flags << u"%1%2"_s.arg(line->m_bUsed).arg(line->m_bStored);
    // One entry per hint line, m_bUsed before m_bStored, for 1.1, 1.2, 1.3 and 2.1. Rows 1.2 and
    // 2.1 match a line; 1.4, 3.1 and 0.1 match none.
    QCOMPARE(flags, (QStringList{u"00"_s, u"11"_s, u"00"_s, u"11"_s}));

    mgr->m_bAutoHelp = 1;
    mgr->StartQuestion();
    const QByteArray page = m_app->read(u"pf_blue/.help1.htm"_s);
    QVERIFY(
        page.endsWith("method 1.1<BR>method 1.2(<img height = 16px src=\"img/img_r.png\">)"
                      "<BR>method 1.3<BR></body></html>"));
    // Not recorded as a first use again.
    mgr->SaveMethod(1, 2);
    // Five rows were inserted above; a sixth would mean that the method was stored anew.
    QCOMPARE(readRows(u"select f_id from tb_st_tmmethod"_s, {u"f_id"_s}).size(), 5);
    QVERIFY(m_app->read(u"pf_blue/tm1020method.dat"_s).isEmpty());
    mgr.reset();
    Globals::m_pCurrentFrameMgr = nullptr;
    Globals::m_pCurrentFrame = nullptr;
}

QUILLON_TEST_MAIN(TestRecording)
#include "tst_recording.moc"
