#include <QtTest>

#include "AppFixture.h"
#include "TestMain.h"
#include "data/CAppSession.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "video/CViewingRecord.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kUnitSecond = CViewingRecord::kUnitsPerSecond;
qint64 g_recordNow = 0;

}  // namespace

// The rules by which a lesson's viewing becomes its progress and its
// tb_op_video rows, on a real progress database.
class TestViewingRecord : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void tick_data();
    void tick();
    void lengthAndEnd();
    void stopCountsAndWrites();
    void closeWritesAndCounts_data();
    void closeWritesAndCounts();
    void noDatabaseNoRow();
    void roads_data();
    void roads();

private:
    QStringList rows() const
    {
        return m_fixture->rows(
            "select f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,f_filename,f_startpos,"
            "f_endpos,f_start,f_end,f_jifen,f_result,f_desc from tb_op_video order by rowid");
    }

    AppFixture* m_fixture = nullptr;
    CAppSession m_session;
    CVideo m_video;
};

void TestViewingRecord::initTestCase()
{
    m_fixture = new AppFixture;
    Globals::m_strAppDir = m_fixture->path();
    m_session.m_strSessionID = QStringLiteral("qvm20260101-080000");
    Globals::OpenConnection();
    QVERIFY(Globals::m_pConnection);
    Clock::setNowForTest([] { return g_recordNow; });
}

void TestViewingRecord::init()
{
    g_recordNow = 1'800'000'000;
    m_video = CVideo();
    m_video.m_nKmid = 1;
    m_video.m_nZjid = 2;
    m_video.m_nZsdid = 3;
    m_video.m_strFileName = QStringLiteral("第1课 it's.wmv");
    m_video.m_nLength = 600;
    m_video.m_nStartPos = 7;
    Globals::ExecuteSQL(QStringLiteral("delete from tb_op_video"));
}

void TestViewingRecord::cleanupTestCase()
{
    Clock::setNowForTest({});
    Globals::CloseConnection();
    delete m_fixture;
}

void TestViewingRecord::tick_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("before");  // an earlier tick of the stretch (-1: none)
    QTest::addColumn<qint64>("position");
    QTest::addColumn<int>("pos");  // -1: nothing changes
    QTest::addColumn<int>("status");
    QTest::newRow("597 of 600") << 600 << qint64(-1) << 597 * kUnitSecond << 597 << 1;
    QTest::newRow("596.99 of 600") << 600 << qint64(-1) << 597 * kUnitSecond - 1 << 596 << -1;
    QTest::newRow("the end") << 600 << qint64(-1) << 600 * kUnitSecond << 600 << 1;
    QTest::newRow("one second of a 2-second lesson")
        << 2 << qint64(-1) << 1 * kUnitSecond << 1 << 1;
    // Nothing has played yet: the ticks change nothing.
    QTest::newRow("the start") << 600 << qint64(-1) << qint64(0) << -1 << 0;
    QTest::newRow("a 2-second lesson at its start") << 2 << qint64(-1) << qint64(0) << -1 << 0;
    QTest::newRow("a part second of a 3-second lesson")
        << 3 << qint64(0) << kUnitSecond - 1 << -1 << 0;
    // Back at the start of a stretch that has played.
    QTest::newRow("the start after a second") << 600 << 1 * kUnitSecond << qint64(0) << 0 << -1;
}

void TestViewingRecord::tick()
{
    QFETCH(int, length);
    QFETCH(qint64, before);
    QFETCH(qint64, position);
    QFETCH(int, pos);
    QFETCH(int, status);
    m_video.m_nLength = length;
    // What an earlier sitting left; an earlier tick near the end counts for
    // nothing.
    m_video.m_nPos = 9;
    m_video.m_nStatus = 1;
    CViewingRecord::StartStretch(&m_video);
    if (before >= 0) CViewingRecord::Tick(&m_video, before);
    g_recordNow += 5;
    CViewingRecord::Tick(&m_video, position);
    if (pos < 0) {
        QCOMPARE(m_video.m_nPos, 9);
        QCOMPARE(m_video.m_nStatus, 1);
        QCOMPARE(m_video.m_bChanged, 0);
        QCOMPARE(m_video.m_tEnd, 0);
        QVERIFY(!CViewingRecord::Played(&m_video));
    } else {
        QCOMPARE(m_video.m_nPos, pos);
        QCOMPARE(m_video.m_nStatus, status);
        QCOMPARE(m_video.m_bChanged, 1);
        QCOMPARE(m_video.m_tEnd, g_recordNow);
        QVERIFY(CViewingRecord::Played(&m_video));
    }
    QCOMPARE(m_video.m_nStartPos, 7);
}

void TestViewingRecord::lengthAndEnd()
{
    CViewingRecord::SetLength(&m_video, 10 * kUnitSecond - 1);
    QCOMPARE(m_video.m_nLength, 9);
    // A stretch in which nothing has played does not reach the end.
    CViewingRecord::StartStretch(&m_video);
    CViewingRecord::ReachEnd(&m_video);
    QCOMPARE(m_video.m_nPos, 0);
    CViewingRecord::Tick(&m_video, 2 * kUnitSecond);
    QCOMPARE(m_video.m_nStatus, -1);
    CViewingRecord::ReachEnd(&m_video);
    QCOMPARE(m_video.m_nPos, 9);
    QCOMPARE(m_video.m_nStatus, -1);  // the last tick's
    // No video: nothing to do, nothing breaks.
    CViewingRecord::Tick(nullptr, kUnitSecond);
    CViewingRecord::EndStretch(nullptr);
    CViewingRecord::CloseStretch(nullptr);
}

void TestViewingRecord::stopCountsAndWrites()
{
    const qint64 start = g_recordNow;
    CViewingRecord::StartStretch(&m_video);
    g_recordNow += 25;
    CViewingRecord::Tick(&m_video, 42 * kUnitSecond + 5);
    g_recordNow += 5;
    m_video.m_nTimeUsed = 100;
    CViewingRecord::EndStretch(&m_video);
    QCOMPARE(m_video.m_nTimeUsed, 130);
    QCOMPARE(m_video.m_tStart, 0);
    QCOMPARE(m_video.m_tEnd, 0);
    const QString from = Clock::localText(start), to = Clock::localText(g_recordNow);
    QCOMPARE(rows(),
             QStringList{"default|qvm20260101-080000|video" + from + "|1|2|3|第1课 it's.wmv|7|42|" +
                         from + "|" + to + "|1|-1|play video"});

    // A stop with no stretch open counts nothing and writes nothing.
    g_recordNow += 60;
    CViewingRecord::EndStretch(&m_video);
    QCOMPARE(m_video.m_nTimeUsed, 130);
    QCOMPARE(rows().size(), 1);
}

void TestViewingRecord::closeWritesAndCounts_data()
{
    // Leaving a section or returning to the list: the row and the time
    // agree, both or neither.
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("played");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("timeUsed");
    QTest::newRow("open stretch") << true << true << true << 1 << 30;
    QTest::newRow("open stretch, nothing played") << true << false << true << 0 << 0;
    QTest::newRow("started, never ticked") << true << false << false << 0 << 0;
    QTest::newRow("no start") << false << true << true << 0 << 0;
}

void TestViewingRecord::closeWritesAndCounts()
{
    QFETCH(bool, started);
    QFETCH(bool, played);
    QFETCH(bool, ended);
    QFETCH(int, rows);
    QFETCH(int, timeUsed);
    const qint64 start = g_recordNow;
    if (started) CViewingRecord::StartStretch(&m_video);
    g_recordNow += 10;
    CViewingRecord::Tick(&m_video, played ? 2 * kUnitSecond : 0);
    m_video.m_tEnd = 0;
    m_video.m_bChanged = 0;
    g_recordNow += 20;
    if (ended) CViewingRecord::ExtendStretch(&m_video);
    g_recordNow += 40;  // the end is where the stretch got to, not the close
    CViewingRecord::CloseStretch(&m_video);
    QCOMPARE(this->rows().size(), rows);
    QCOMPARE(m_video.m_nTimeUsed, timeUsed);
    QCOMPARE(m_video.m_bChanged, rows);
    if (rows) {
        QCOMPARE(m_video.m_tStart, 0);
        QVERIFY(this->rows()[0].endsWith(u"|%1|%2|1|-1|play video"_s.arg(
            Clock::localText(start), Clock::localText(start + 30))));
    }
}

void TestViewingRecord::noDatabaseNoRow()
{
    CProgressDb* db = Globals::m_pConnection;
    Globals::m_pConnection = nullptr;
    CViewingRecord::StartStretch(&m_video);
    CViewingRecord::Tick(&m_video, 60 * kUnitSecond);
    g_recordNow += 10;
    CViewingRecord::EndStretch(&m_video);
    Globals::m_pConnection = db;
    QCOMPARE(m_video.m_nTimeUsed, 10);
    QCOMPARE(m_video.m_tStart, 0);
    QVERIFY(rows().isEmpty());
}

void TestViewingRecord::roads_data()
{
    // What the player does on each road, one letter a call: o an opening or a
    // play, t a position tick (at a minute), z a tick at the start, p a pause,
    // s a stop, l leaving the section (another section, or the return to the
    // list before its stop); a number is that many seconds passing. A stretch
    // in which nothing played is not kept.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("timeUsed");
    QTest::newRow("reused lesson, left before load") << "o 5 t 5 l s 10 o 3 l" << 1 << 5;
    QTest::newRow("reused lesson, returned before load") << "o 5 t 5 l s 10 o 3 l s" << 1 << 5;
    QTest::newRow("reused lesson, paused before load") << "o 5 t 5 l s 10 o 3 p 4 l" << 1 << 5;
    QTest::newRow("reused lesson, stopped before load") << "o 5 t 5 l s 10 o 3 s" << 1 << 5;
    QTest::newRow("left before load") << "o 3 l" << 0 << 0;
    QTest::newRow("returned before load") << "o 3 l s" << 0 << 0;
    QTest::newRow("left after ticks") << "o 5 t 2 l" << 1 << 5;
    QTest::newRow("paused, then left") << "o 4 p 6 l" << 0 << 0;
    QTest::newRow("played, paused, then left") << "o 4 t 2 p 6 l" << 1 << 6;
    QTest::newRow("sitting at the start, stopped") << "o 4 z 2 z 3 s" << 0 << 0;
    QTest::newRow("sitting at the start, left") << "o 4 z 2 p 3 l" << 0 << 0;
    QTest::newRow("played, stopped, sitting at the start, stopped")
        << "o 2 t 3 s 4 o 5 z 6 s" << 1 << 5;
    QTest::newRow("stopped after ticks") << "o 5 t 5 s" << 1 << 10;
    QTest::newRow("stopped, paused, played again, left") << "o 2 t 1 s 4 p 5 o 3 l" << 1 << 3;
}

void TestViewingRecord::roads()
{
    QFETCH(QString, steps);
    QFETCH(int, rows);
    QFETCH(int, timeUsed);
    for (const QString& step : steps.split(u' ')) {
        if (step == "o")
            CViewingRecord::StartStretch(&m_video);
        else if (step == "t")
            CViewingRecord::Tick(&m_video, 60 * kUnitSecond);
        else if (step == "z")
            CViewingRecord::Tick(&m_video, 0);
        else if (step == "p")
            CViewingRecord::ExtendStretch(&m_video);
        else if (step == "s")
            CViewingRecord::EndStretch(&m_video);
        else if (step == "l")
            CViewingRecord::CloseStretch(&m_video);
        else
            g_recordNow += step.toInt();
    }
    const QStringList written =
        m_fixture->rows("select f_start,f_end from tb_op_video order by rowid");
    QCOMPARE(written.size(), rows);
    // No stretch ends before it starts (the reports subtract one from the
    // other), and the rows tell the time used.
    int told = 0;
    for (const QString& row : written) {
        QVERIFY2(row.section(u'|', 0, 0) <= row.section(u'|', 1), qPrintable(row));
        const auto at = [](const QString& text) {
            return QDateTime::fromString(text, u"yyyy-MM-dd hh:mm:ss"_s);
        };
        told += int(at(row.section(u'|', 0, 0)).secsTo(at(row.section(u'|', 1))));
    }
    QCOMPARE(told, timeUsed);
    QCOMPARE(m_video.m_nTimeUsed, timeUsed);
    QCOMPARE(m_video.m_tStart, 0);
}

QUILLON_TEST_GUILESS_MAIN(TestViewingRecord)
#include "tst_viewingrecord.moc"
