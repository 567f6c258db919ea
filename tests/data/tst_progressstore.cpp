/*
 * Saves study progress through Globals, loads it into a fresh model and compares the two, once
 * with a database and once with text files. Each scenario is a plain function given a StoreForm:
 * it seeds stored rows or changes a Course, saves or loads, then checks both the model and what is
 * stored. scenarios() runs the whole table in both forms, and branches on store.database() hold
 * the results that differ between them. The model is reached through global state, so scenarios
 * end one Course before building the next. hintMethods() checks used methods separately, because
 * they are passed as pairs rather than kept in the model.
 */
#include <QtTest>
#include <memory>

#include "FaultFs.h"
#include "ProgressCourse.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CProgressStore.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

// 2147483748 does not fit a signed 32-bit integer; cut to 32 bits it would read back as
// -2147483548, so a narrowing anywhere on the way to storage and back shows up.
constexpr qint64 kAfter2038 = Q_INT64_C(2147483648) + 100;

// --- Scenarios, each run on the database and on the text files ---

void firstSaveInsertsNextUpdates(StoreForm& store)
{
    const bool db = store.database();
    auto course = std::make_unique<Course>();
    Course::tm(1001)->m_nStatus = -1;
    Course::tm(1001)->m_bChanged = 1;
    // The changed flag is not set here, yet the first save must still store status 1: without a
    // row so far, a question is written whatever its flag says.
    Course::tm(1003)->m_nStatus = 1;
    CTest* paper = Course::test(1, 1);
    paper->m_bChanged = 1;
    paper->m_tLastChange = 1781234567;
    paper->m_nTimeUsed = 1200;
    paper->m_nStoredScore = 40;
    Course::test(2, 5)->m_bChanged = 1;
    Course::test(2, 5)->m_nStoredScore = 30;
    CVideo* video = Course::video(1, 0);
    video->m_bChanged = 1;
    video->m_nPos = 30;
    video->m_nStatus = -1;
    video->m_nTimeUsed = 30;

    Course::saveAll();
    QCOMPARE(store.tmRows(), QStringList({"1001:-1", "1002:0", "1003:1"}));
    QVERIFY(store.testRows().contains(u"1:1781234567:1200:40"_s));
    // Papers 1 and 5 are flagged, which gives two database rows; the text form writes the
    // unflagged paper 2 as well, which gives three lines.
    QCOMPARE(store.testRows().size(), db ? 2 : 3);  // changed papers, or every paper
    QVERIFY(store.videoRows().contains(u"a.mp4:0:30:-1"_s));
    QCOMPARE(store.videoRows().size(), db ? 1 : 3);
    for (CTM* tm : Globals::m_arrTM) QCOMPARE(tm->m_bHasRow, db ? 1 : 0);
    QCOMPARE(paper->m_bHasRow, db ? 1 : 0);
    QCOMPARE(paper->m_bChanged, 1);  // the first insert leaves the update to the next save
    // The video's flag is cleared by its very first database save, unlike the paper's above. The
    // text form leaves it set.
    QCOMPARE(video->m_bChanged, db ? 0 : 1);
    QCOMPARE(QFile::exists(Globals::DataPath(u".tm.st"_s)), !db);  // never both forms

    Course::tm(1001)->m_nStatus = 2;
    Course::tm(1001)->m_bChanged = 1;
    // The paper's flag is not set again: it is still 1 from the first save, and that is what
    // carries the 45 into the second one.
    paper->m_nStoredScore = 45;
    video->m_nPos = 60;
    video->m_bChanged = 1;
    Course::saveAll();
    QCOMPARE(store.tmRows(), QStringList({"1001:2", "1002:0", "1003:1"}));
    QVERIFY(store.testRows().contains(u"1:1781234567:1200:45"_s));
    // The same counts as after the first save show that the second one replaced entries instead of
    // adding to them.
    QCOMPARE(store.testRows().size(), db ? 2 : 3);
    QVERIFY(store.videoRows().contains(u"a.mp4:0:60:-1"_s));
    QCOMPARE(store.videoRows().size(), db ? 1 : 3);
    if (db) {
        QCOMPARE(Course::tm(1001)->m_bChanged, 0);
        QCOMPARE(paper->m_bChanged, 0);
    }

    // Resetting first destroys the old model before the new one is constructed. A plain assignment
    // from make_unique would build the second while the first still exists.
    course.reset();  // a fresh model, as at the next start
    course = std::make_unique<Course>();
    Course::loadAll();
    QCOMPARE(Course::tm(1001)->m_nStatus, 2);
    QCOMPARE(Course::tm(1003)->m_nStatus, 1);
    for (CTM* tm : Globals::m_arrTM) QCOMPARE(tm->m_bHasRow, 1);
    paper = Course::test(1, 1);
    QCOMPARE(paper->m_nStoredScore, 45);
    QCOMPARE(paper->m_nTimeUsed, 1200);
    QCOMPARE(paper->m_tLastChange, 1781234567);
    // Loading marks a paper as having a row only in the database form, whereas questions get the
    // mark in both forms.
    QCOMPARE(paper->m_bHasRow, db ? 1 : 0);
    QCOMPARE(Course::test(1, 2)->m_nStoredScore, -1);
    QCOMPARE(Course::test(2, 5)->m_nStoredScore, -1);  // only the current subject is loaded
    QCOMPARE(Course::video(1, 0)->m_nPos, 60);
    QCOMPARE(Course::video(1, 0)->m_nStatus, -1);
    QCOMPARE(Course::video(1, 0)->m_nTimeUsed, db ? 30 : 0);  // the text file has no time used
}

void repeatedEntryLaterWins(StoreForm& store)
{
    // 1001 is stored twice with different statuses, and 4711 matches none of the questions in the
    // course, so the load has to pass over it without disturbing the others.
    store.put(u"tb_st_tm"_s, {u"f_userid"_s, u"f_kmid"_s, u"f_id"_s, u"f_status"_s},
              {{u"default"_s, 1, 1001, 1}, {u"default"_s, 1, 1001, 2}, {u"default"_s, 1, 4711, 1}},
              u".tm.st"_s,
              "<tmid:1001><status:1>\r\n<tmid:1001><status:2>\r\n<tmid:4711><status:1>\r\n");
    Course course;
    Globals::loadTMStatus();
    QCOMPARE(Course::tm(1001)->m_nStatus, 2);
    QCOMPARE(Course::tm(1001)->m_bHasRow, 1);
    QCOMPARE(Course::tm(1002)->m_nStatus, 0);
    QCOMPARE(Course::tm(1002)->m_bHasRow, 0);
}

void missingFieldsKeepInitialValues(StoreForm& store)
{
    const QStringList testColumns = {u"f_userid"_s,     u"f_kmid"_s,     u"f_id"_s,
                                     u"f_lastchange"_s, u"f_timeused"_s, u"f_score"_s};
    // Paper 1 lacks the last change and paper 2 the time used, so the gap falls once on the first
    // field and once in the middle. The text lines leave the field out where the database row
    // holds NULL.
    store.put(
        u"tb_st_test"_s, testColumns,
        {{u"default"_s, 1, 1, QVariant(), 100, 40}, {u"default"_s, 1, 2, 1000, QVariant(), 40}},
        u".test.st"_s, "<id:1><timeused:100><score:40>\r\n<id:2><lastchange:1000><score:40>\r\n");
    store.put(u"tb_st_video"_s,
              {u"f_userid"_s, u"f_kmid"_s, u"f_filename"_s, u"f_startpos"_s, u"f_endpos"_s,
               u"f_status"_s},
              {{u"default"_s, 1, u"a.mp4"_s, 5, QVariant(), 1}}, u".video.st"_s,
              "<filename:a.mp4><startpos:5><status:1>\r\n");
    Course course;
    Course::loadAll();
    const CTest* first = Course::test(1, 1);
    const CTest* second = Course::test(1, 2);
    const CVideo* video = Course::video(1, 0);
    if (store.database()) {  // each column counts unless it is NULL
        QCOMPARE(first->m_tLastChange, 0);
        QCOMPARE(first->m_nTimeUsed, 100);
        QCOMPARE(first->m_nStoredScore, 40);
        QCOMPARE(second->m_nTimeUsed, -1);
        QCOMPARE(second->m_nStoredScore, 40);
        QCOMPARE(video->m_nStatus, 1);
    } else {  // each field counts only after the one before it
        // For paper 1 the missing last change stops the reading at once, so 100 and 40 are both
        // dropped. For paper 2 the missing time used also costs it the score of 40 that follows.
        QCOMPARE(first->m_nTimeUsed, -1);
        QCOMPARE(first->m_nStoredScore, -1);
        QCOMPARE(second->m_nTimeUsed, -1);
        QCOMPARE(second->m_nStoredScore, -1);
        QCOMPARE(video->m_nStatus, 0);
    }
    // These values come before the gap, so both forms must deliver them.
    QCOMPARE(second->m_tLastChange, 1000);
    QCOMPARE(video->m_nStartPos, 5);
    QCOMPARE(video->m_nPos, 0);
}

void quotedVideoNameFindsItsProgress(StoreForm& store)
{
    {
        Course course;
        CVideo* video = Course::video(1, 1);
        QCOMPARE(video->m_strFileName, kQuoted);
        video->m_nPos = 597;
        video->m_nStatus = 1;
        // The first pass stores a new entry and the second has to find it again by its quoted
        // name. The count of 1 below would be missed if the name were stored or matched
        // differently the second time.
        for (int save = 0; save < 2; ++save) {
            video->m_bChanged = 1;
            Globals::saveVideoStatus();
        }
        QCOMPARE(video->m_bChanged, store.database() ? 0 : 1);
        QCOMPARE(store.videoRows().count(kQuoted + u":0:597:1"_s), 1);
    }
    Course course;
    Globals::loadVideoStatus();
    QCOMPARE(Course::video(1, 1)->m_nPos, 597);
    QCOMPARE(Course::video(1, 1)->m_nStatus, 1);
    QCOMPARE(Course::video(1, 0)->m_nPos, 0);
}

void noSubjectWritesNothing(StoreForm& store)
{
    {
        // The inner scope ends the course after one real save, so the calls below run with stored
        // data present but no model. With nothing stored, unchanged rows would prove little.
        Course course;
        Course::tm(1002)->m_nStatus = 1;
        Course::test(1, 1)->m_bChanged = 1;
        Course::video(1, 0)->m_bChanged = 1;
        Course::saveAll();
    }
    const QStringList tm = store.tmRows(), tests = store.testRows(), videos = store.videoRows();
    QVERIFY(!tm.isEmpty() && !tests.isEmpty() && !videos.isEmpty());
    Course::saveAll();  // no course model at all
    Course::loadAll();
    QCOMPARE(store.tmRows(), tm);
    QCOMPARE(store.testRows(), tests);
    QCOMPARE(store.videoRows(), videos);
    QCOMPARE(MsgBox::recorded().size(), 0);
}

void lastChangeAfter2038(StoreForm& store)
{
    store.put(
        u"tb_st_test"_s,
        {u"f_userid"_s, u"f_kmid"_s, u"f_id"_s, u"f_lastchange"_s, u"f_timeused"_s, u"f_score"_s},
        {{u"default"_s, 1, 2, -2147483000, 5, 10}}, u".test.st"_s,
        "<id:2><lastchange:-2147483000><timeused:5><score:10>\r\n");
    {
        Course course;
        Globals::loadTestStatus();
        // the low 32 bits an older version kept
        QCOMPARE(Course::test(1, 2)->m_tLastChange, Q_INT64_C(-2147483000) + (Q_INT64_C(1) << 32));
        Course::test(1, 1)->m_tLastChange = kAfter2038;
        Course::test(1, 1)->m_bChanged = 1;
        // Paper 1 has no row yet, so in the database the first call inserts it and leaves the flag
        // set, and the second updates it. The large value thus passes through both statements.
        Globals::saveTestStatus();
        Globals::saveTestStatus();
    }
    Course course;
    Globals::loadTestStatus();
    QCOMPARE(Course::test(1, 1)->m_tLastChange, kAfter2038);
}

using Scenario = void (*)(StoreForm&);

}  // namespace

// QVariant needs the type declared before a test column can hold the function pointer, and the
// macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Scenario)

class TestProgressStore : public QObject {
    Q_OBJECT
private slots:
    void scenarios_data();
    void scenarios();
    void hintMethods_data();
    void hintMethods();
};

void TestProgressStore::scenarios_data()
{
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<bool>("database");
    const QList<std::pair<const char*, Scenario>> scenarios = {
        {"first save inserts, next updates", firstSaveInsertsNextUpdates},
        {"repeated entry: the later wins", repeatedEntryLaterWins},
        {"missing fields keep initial values", missingFieldsKeepInitialValues},
        {"video name with a quote and a blank", quotedVideoNameFindsItsProgress},
        {"no subject: nothing written", noSubjectWritesNothing},
        {"last change after 2038", lastChangeAfter2038},
    };
    for (const auto& [name, scenario] : scenarios) {
        QTest::addRow("%s (database)", name) << scenario << true;
        QTest::addRow("%s (text files)", name) << scenario << false;
    }
}

void TestProgressStore::scenarios()
{
    QFETCH(Scenario, scenario);
    QFETCH(bool, database);
    // The folder is declared before the store, so it is destroyed after it and outlives whatever
    // the store keeps in it.
    TempAppFolder app;
    StoreForm store(database);
    QCOMPARE(Globals::m_pConnection != nullptr, database);
    scenario(store);
    // A failed check inside a scenario returns only from that function, so control still arrives
    // here. Asking first avoids a second failure that would hide the real one.
    if (!QTest::currentTestFailed()) {
        QCOMPARE(MsgBox::recorded().size(), 0);
        QVERIFY2(!traceLog(app).contains(u"failed"_s), qPrintable(traceLog(app)));
    }
}

void TestProgressStore::hintMethods_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("database") << true;
    QTest::newRow("text files") << false;
}

void TestProgressStore::hintMethods()
{
    QFETCH(bool, database);
    TempAppFolder app;
    StoreForm store(database);
    using Pairs = QList<std::pair<int, int>>;
    const Pairs used = {{2, 1}, {3, 2}};
    // The pairs are frame and method, and the call returns the ones it stored; equality means none
    // was refused.
    QCOMPARE(Globals::saveMethodStatus(1001, used), used);
    if (database) {  // rows of any subject and user count, other questions not
        QVERIFY(
            Globals::ExecuteSQL(u"insert into tb_st_tmmethod(f_userid,f_kmid,f_id,f_fmindex,"
                                "f_method) values('other',9,1001,4,1),('default',1,1002,1,1)"_s));
    }
    Pairs loaded;
    Globals::loadMethodStatus(1001, [&](int frame, int method) { loaded.append({frame, method}); });
    if (database) {
        // The pair {4, 1} comes from the row of user "other" in subject 9, while the row of
        // question 1002 stays out.
        QCOMPARE(loaded, Pairs({{2, 1}, {3, 2}, {4, 1}}));
        // Starting from 0 makes a row that was never written fail the comparison too.
        int kmid = 0;
        Globals::ReadSQL(u"SELECT f_kmid FROM tb_st_tmmethod WHERE f_id = 1001 AND f_fmindex = 2"_s,
                         {}, [&](const CDbRow& row) { kmid = row.Int(u"f_kmid"_s); });
        QCOMPARE(kmid, 1);
    } else {
        QVERIFY(loaded.isEmpty());  // used methods are not loaded back without a database
        // Each line joins the question number with frame and method in two digits each: 1001, 02
        // and 01 give 10010201.
        QCOMPARE(app.read(u"pf_blue/.method.st"_s), QByteArray("10010201\r\n10010302\r\n"));
    }
}

// Another program keeps the progress files' lock for good (a run that hangs,
// or a learner's program): the run waits for it a bounded time once, then
// goes on without it, each save at once, and keeps the progress all the same;
// the trace says so once.

QUILLON_TEST_ENTRY(TestProgressStore, argc, argv)
{
    FaultFs::Prepare();
    QCoreApplication app(argc, argv);
    TestProgressStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_progressstore.moc"
