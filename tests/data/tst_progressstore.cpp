#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "FaultFs.h"
#include "LockHolder.h"
#include "ReadMarksHeld.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CDbRow.h"
#include "data/CFieldLine.h"
#include "data/CKM.h"
#include "data/CProgressDb.h"
#include "data/CProgressMarks.h"
#include "data/CProgressStore.h"
#include "data/CSaveFailure.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

const QString kQuoted = u"it's 第二课.mp4 "_s;  // a quote and a trailing blank
constexpr qint64 kAfter2038 = Q_INT64_C(2147483648) + 100;

// A small course made the program's for the life of the object: subject 1
// (current) with questions 1001-1003, papers 1 and 2 and the videos "a.mp4" and
// kQuoted; subject 2 with paper 5 and the video "other.mp4".
class Course {
public:
    Course()
    {
        auto* km1 = addKM(1);
        for (int id : {1001, 1002, 1003}) {
            auto* tm = new CTM;
            tm->m_nID = id;
            tm->m_nKmid = 1;
            tm->m_nZjid = 2;
            tm->m_nZsdid = 3;
            Globals::m_arrTM.append(tm);
        }
        addTest(km1, 1);
        addTest(km1, 2);
        addVideo(km1, u"a.mp4"_s);
        addVideo(km1, kQuoted);
        auto* km2 = addKM(2);
        addTest(km2, 5);
        addVideo(km2, u"other.mp4"_s);
        Globals::m_pCurrentKM = km1;
    }
    ~Course()
    {
        qDeleteAll(Globals::m_arrTM);
        Globals::m_arrTM.clear();
        for (CKM* km : Globals::m_arrKM) {
            qDeleteAll(km->m_arrTest);
            qDeleteAll(km->m_arrVideo);
        }
        qDeleteAll(Globals::m_arrKM);
        Globals::m_arrKM.clear();
        Globals::m_pCurrentKM = nullptr;
    }

    static CTM* tm(int id)
    {
        for (CTM* tm : Globals::m_arrTM)
            if (tm->m_nID == id) return tm;
        return nullptr;
    }
    static CTest* test(int km, int id)
    {
        for (CTest* test : Globals::m_arrKM.at(km - 1)->m_arrTest)
            if (test->m_nID == id) return test;
        return nullptr;
    }
    static CVideo* video(int km, int index)
    {
        return Globals::m_arrKM.at(km - 1)->m_arrVideo.at(index);
    }

    static void loadAll()
    {
        Globals::loadVideoStatus();
        Globals::loadTMStatus();
        Globals::loadTestStatus();
    }
    static void saveAll()
    {
        Globals::saveTMStatus();
        Globals::saveVideoStatus();
        Globals::saveTestStatus();
    }

private:
    static CKM* addKM(int id)
    {
        auto* km = new CKM;
        km->m_nID = id;
        Globals::m_arrKM.append(km);
        return km;
    }
    static void addTest(CKM* km, int id)
    {
        auto* test = new CTest;
        test->m_nKmid = km->m_nID;
        test->m_nID = id;
        km->m_arrTest.append(test);
    }
    static void addVideo(CKM* km, const QString& name)
    {
        auto* video = new CVideo;
        video->m_nKmid = km->m_nID;
        video->m_nZjid = 2;
        video->m_strFileName = name;
        video->m_nLength = 600;
        km->m_arrVideo.append(video);
    }
};

// One form of the store, with what it holds read back in a form-neutral way.
class StoreForm {
public:
    explicit StoreForm(bool database) : m_bDatabase(database)
    {
        if (database) Globals::OpenConnection();
        MsgBox::clear();
    }
    ~StoreForm() { Globals::CloseConnection(); }
    bool database() const { return m_bDatabase; }

    // "id:status"
    QStringList tmRows() const
    {
        return rows(u"SELECT f_id,f_status FROM tb_st_tm ORDER BY rowid"_s,
                    {u"f_id"_s, u"f_status"_s}, u".tm.st"_s, {"<tmid:", "<status:"});
    }
    // "id:lastchange:timeused:score"
    QStringList testRows() const
    {
        return rows(u"SELECT * FROM tb_st_test ORDER BY rowid"_s,
                    {u"f_id"_s, u"f_lastchange"_s, u"f_timeused"_s, u"f_score"_s}, u".test.st"_s,
                    {"<id:", "<lastchange:", "<timeused:", "<score:"});
    }
    // "name:startpos:endpos:status"
    QStringList videoRows() const
    {
        return rows(u"SELECT * FROM tb_st_video ORDER BY rowid"_s,
                    {u"f_filename"_s, u"f_startpos"_s, u"f_endpos"_s, u"f_status"_s},
                    u".video.st"_s, {"<filename:", "<startpos:", "<endpos:", "<status:"});
    }

    // Writes stored state as an older run would have: database rows (values
    // bound in column order, NULL allowed) or text lines.
    void put(const QString& table, const QStringList& columns, const QList<QVariantList>& rows,
             const QString& file, const QByteArray& lines) const
    {
        if (!m_bDatabase) {
            TextFile::writeAtomic(Globals::DataPath(file), lines);
            return;
        }
        const QString marks = QStringList(columns.size(), u"?"_s).join(u','),
                      sql =
                          u"insert into %1(%2) values(%3)"_s.arg(table, columns.join(u','), marks);
        for (const QVariantList& row : rows) QVERIFY(Globals::ExecuteSQL(sql, row));
    }

private:
    QStringList rows(const QString& sql, const QStringList& columns, const QString& file,
                     const QList<QByteArray>& keys) const
    {
        QStringList out;
        if (m_bDatabase) {
            Globals::ReadSQL(sql, {}, [&](const CDbRow& row) {
                QStringList values;
                for (const QString& column : columns) values << row.Text(column);
                out << values.join(u':');
            });
            return out;
        }
        TextFile::readLines(Globals::DataPath(file), [&](QByteArrayView line) {
            QStringList values;
            for (const QByteArray& key : keys) {
                QByteArray value;
                CFieldLine::Find(line, key, &value);
                values << Gbk::decode(value);
            }
            out << values.join(u':');
        });
        return out;
    }

    bool m_bDatabase;
};

QString traceLog(const TempAppFolder& app)
{
    return Gbk::decode(app.read(u"pf_blue/qvm20261214-101500.txt"_s));
}

void makeOuterDatabase(const QString& path, const QStringList& statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"maker"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        for (const QString& sql : statements) QVERIFY2(QSqlQuery(db).exec(sql), qPrintable(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase(u"maker"_s);
}

// --- Scenarios, each run on the database and on the text files ---

void firstSaveInsertsNextUpdates(StoreForm& store)
{
    const bool db = store.database();
    auto course = std::make_unique<Course>();
    Course::tm(1001)->m_nStatus = -1;
    Course::tm(1001)->m_bChanged = 1;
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
    QCOMPARE(store.testRows().size(), db ? 2 : 3);  // changed papers, or every paper
    QVERIFY(store.videoRows().contains(u"a.mp4:0:30:-1"_s));
    QCOMPARE(store.videoRows().size(), db ? 1 : 3);
    for (CTM* tm : Globals::m_arrTM) QCOMPARE(tm->m_bHasRow, db ? 1 : 0);
    QCOMPARE(paper->m_bHasRow, db ? 1 : 0);
    QCOMPARE(paper->m_bChanged, 1);  // the first insert leaves the update to the next save
    QCOMPARE(video->m_bChanged, db ? 0 : 1);
    QCOMPARE(QFile::exists(Globals::DataPath(u".tm.st"_s)), !db);  // never both forms

    Course::tm(1001)->m_nStatus = 2;
    Course::tm(1001)->m_bChanged = 1;
    paper->m_nStoredScore = 45;
    video->m_nPos = 60;
    video->m_bChanged = 1;
    Course::saveAll();
    QCOMPARE(store.tmRows(), QStringList({"1001:2", "1002:0", "1003:1"}));
    QVERIFY(store.testRows().contains(u"1:1781234567:1200:45"_s));
    QCOMPARE(store.testRows().size(), db ? 2 : 3);
    QVERIFY(store.videoRows().contains(u"a.mp4:0:60:-1"_s));
    QCOMPARE(store.videoRows().size(), db ? 1 : 3);
    if (db) {
        QCOMPARE(Course::tm(1001)->m_bChanged, 0);
        QCOMPARE(paper->m_bChanged, 0);
    }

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
    QCOMPARE(paper->m_bHasRow, db ? 1 : 0);
    QCOMPARE(Course::test(1, 2)->m_nStoredScore, -1);
    QCOMPARE(Course::test(2, 5)->m_nStoredScore, -1);  // only the current subject is loaded
    QCOMPARE(Course::video(1, 0)->m_nPos, 60);
    QCOMPARE(Course::video(1, 0)->m_nStatus, -1);
    QCOMPARE(Course::video(1, 0)->m_nTimeUsed, db ? 30 : 0);  // the text file has no time used
}

void repeatedEntryLaterWins(StoreForm& store)
{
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
        QCOMPARE(first->m_nTimeUsed, -1);
        QCOMPARE(first->m_nStoredScore, -1);
        QCOMPARE(second->m_nTimeUsed, -1);
        QCOMPARE(second->m_nStoredScore, -1);
        QCOMPARE(video->m_nStatus, 0);
    }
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
        Globals::saveTestStatus();
        Globals::saveTestStatus();
    }
    Course course;
    Globals::loadTestStatus();
    QCOMPARE(Course::test(1, 1)->m_tLastChange, kAfter2038);
}

using Scenario = void (*)(StoreForm&);

// The messages shown, for a child's report: one a line, line feeds escaped.
QByteArray messagesReport()
{
    QByteArray report;
    for (const MsgBox::Message& message : MsgBox::recorded())
        report += message.text.toUtf8().replace('\n', "\\n") + '\n';
    return report;
}

QStringList reportedMessages(const QByteArray& report)
{
    QStringList messages;
    for (const QByteArray& line : report.split('\n'))
        if (!line.isEmpty()) messages << QString::fromUtf8(QByteArray(line).replace("\\n", "\n"));
    return messages;
}

// What the three kinds of progress hold on disk, read as another program would.
QStringList storedRows(const TempAppFolder& app, bool database)
{
    if (!database) {
        QStringList files;
        for (const char* name : {".tm.st", ".test.st", ".video.st"})
            files << QString::fromLatin1(app.read(u"pf_blue/"_s + QLatin1String(name)));
        return files;
    }
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reader"_s);
        db.setDatabaseName(app.file(u"oprecord.db"_s));
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            for (const char* sql :
                 {"PRAGMA integrity_check", "SELECT f_id, f_status FROM tb_st_tm ORDER BY rowid",
                  "SELECT f_id, f_score FROM tb_st_test ORDER BY rowid",
                  "SELECT f_filename, f_endpos FROM tb_st_video ORDER BY rowid"}) {
                QSqlQuery query(db);
                query.exec(QString::fromLatin1(sql));
                while (query.next())
                    rows << query.value(0).toString() + u':' + query.value(1).toString();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"reader"_s);
    return rows;
}

// The progress a run changed after its first save: question 1002 finished,
// a paper scored and a video watched further.
void changeProgress()
{
    Course::tm(1002)->m_nStatus = 2;
    Course::tm(1002)->m_bChanged = 1;
    Course::test(1, 1)->m_nStoredScore = 80;
    Course::test(1, 1)->m_tLastChange = 1700000000;
    Course::test(1, 1)->m_bChanged = 1;
    Course::video(1, 0)->m_nPos = 20;
    Course::video(1, 0)->m_bChanged = 1;
}

void checkChangedProgress()
{
    QCOMPARE(Course::tm(1002)->m_nStatus, 2);
    QCOMPARE(Course::test(1, 1)->m_nStoredScore, 80);
    QCOMPARE(Course::test(1, 1)->m_tLastChange, 1700000000);
    QCOMPARE(Course::video(1, 0)->m_nPos, 20);
}

// One of two states of the progress of every kind: an earlier one or a later.
void setProgress(bool later)
{
    Course::tm(1002)->m_nStatus = later ? 2 : 1;
    Course::tm(1002)->m_bChanged = 1;
    CTest* paper = Course::test(1, 1);
    paper->m_nStoredScore = later ? 80 : 50;
    paper->m_tLastChange = later ? 1700000000 : 1600000000;
    paper->m_bChanged = 1;
    Course::video(1, 0)->m_nPos = later ? 20 : 10;
    Course::video(1, 0)->m_bChanged = 1;
}

// The exit save: what cannot be kept is told in one message.
void exitSave()
{
    CSaveFailure::Begin();
    Course::saveAll();
    CSaveFailure::End();
}

// One record of a kind of progress, named by the kind's text file: the
// first or the second question (1001, 1003), paper (1, 2) or video of the
// current subject, and the value a run changes (a question's state, a
// paper's score, a video's end position).
struct Record {
    std::function<void(int)> set;  // marks the record changed too
    std::function<int()> value;
};

Record record(const QString& file, int which)
{
    if (file == u".tm.st"_s) {
        const int id = which == 0 ? 1001 : 1003;
        return {[id](int v) {
                    Course::tm(id)->m_nStatus = v;
                    Course::tm(id)->m_bChanged = 1;
                },
                [id] { return Course::tm(id)->m_nStatus; }};
    }
    if (file == u".test.st"_s) {
        const int id = which + 1;
        return {[id](int v) {
                    Course::test(1, id)->m_nStoredScore = v;
                    Course::test(1, id)->m_bChanged = 1;
                },
                [id] { return Course::test(1, id)->m_nStoredScore; }};
    }
    return {[which](int v) {
                Course::video(1, which)->m_nPos = v;
                Course::video(1, which)->m_bChanged = 1;
            },
            [which] { return Course::video(1, which)->m_nPos; }};
}

}  // namespace

Q_DECLARE_METATYPE(Scenario)

class TestProgressStore : public QObject {
    Q_OBJECT
private slots:
    void scenarios_data();
    void scenarios();
    void unusableDatabaseMeansTextFiles();
    void unwritableDatabaseIsReadAndFoldedInLater_data();
    void unwritableDatabaseIsReadAndFoldedInLater();
    void foldInKeepsWhatTheTextFilesDoNotCarry_data();
    void foldInKeepsWhatTheTextFilesDoNotCarry();
    void commitsWaitingInTheLogAreNeverSkipped();
    void saveUnderRealFaults_data();
    void saveUnderRealFaults();
    void killedDuringSave_data();
    void killedDuringSave();
    void failedInsertIsRetriedAtTheNextSave();
    void oneFailingRowDoesNotHoldBackTheOthers();
    void videoRowIsReplacedWholeOrNotAtAll();
    void interruptedTextSaveKeepsThePreviousFile_data();
    void interruptedTextSaveKeepsThePreviousFile();
    void failedReadShowsItsErrorAndEndsTheLoader();
    void refusedReadShowsTheTextFilesAndFoldsOnlyItsChanges();
    void secondRefusedRunKeepsTheFirstsChanges_data();
    void secondRefusedRunKeepsTheFirstsChanges();
    void hintMethods_data();
    void hintMethods();
    void lockHeldForGoodIsWaitedForOnce();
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
    TempAppFolder app;
    StoreForm store(database);
    QCOMPARE(Globals::m_pConnection != nullptr, database);
    scenario(store);
    if (!QTest::currentTestFailed()) {
        QCOMPARE(MsgBox::recorded().size(), 0);
        QVERIFY2(!traceLog(app).contains(u"failed"_s), qPrintable(traceLog(app)));
    }
}

void TestProgressStore::unusableDatabaseMeansTextFiles()
{
    TempAppFolder app;
    app.put(u"oprecord.db"_s,
            QByteArray("\0\1\0\0Standard Jet DB\0", 20).leftJustified(2048, '\0'));
    StoreForm store(true);
    QVERIFY(!Globals::m_pConnection);
    QVERIFY(traceLog(app).contains(u"打开题库oprecord.mdb失败"_s));
    Course course;
    Course::tm(1002)->m_nStatus = 1;
    Course::saveAll();
    QCOMPARE(
        app.read(u"pf_blue/.tm.st"_s),
        QByteArray("<tmid:1001><status:0>\r\n<tmid:1002><status:1>\r\n<tmid:1003><status:0>\r\n"));
    QVERIFY(QFile::exists(app.file(u"pf_blue/.test.st"_s)));
    QVERIFY(QFile::exists(app.file(u"pf_blue/.video.st"_s)));
}

void TestProgressStore::unwritableDatabaseIsReadAndFoldedInLater_data()
{
    QTest::addColumn<QString>("fault");
    // Permissions hold only for a user other than root: the child runs as
    // "nobody" when the test runs as root.
    QTest::newRow("read-only file") << u"read-only file"_s;
    QTest::newRow("file bound read-only") << u"bound read-only"_s;
    // The app folder's disk is read-only, so the database (in WAL mode) cannot
    // take its -shm beside it; the data folder has a disk of its own.
    QTest::newRow("read-only disk") << u"read-only disk"_s;
    QTest::newRow("full disk") << u"full disk"_s;
}

// A database that can be read but not written: the run sees the stored
// progress, its own goes to the text files marked as newer, and the next run
// that can write the database takes it over from them.
void TestProgressStore::unwritableDatabaseIsReadAndFoldedInLater()
{
    QFETCH(QString, fault);
    TempAppFolder app;
    {
        // An earlier run stored question 1001 as finished, a paper's score
        // and a video's position.
        StoreForm store(true);
        Course course;
        Course::tm(1001)->m_nStatus = 2;
        Course::test(1, 1)->m_nStoredScore = 50;
        Course::test(1, 1)->m_bChanged = 1;
        Course::video(1, 0)->m_nPos = 10;
        Course::video(1, 0)->m_bChanged = 1;
        exitSave();
        QCOMPARE(store.tmRows(), QStringList({"1001:2", "1002:0", "1003:0"}));
    }

    std::unique_ptr<FaultFs::ReadOnlyFile> bound;
    std::unique_ptr<FaultFs::SmallFs> disk, data;
    if (fault == u"read-only file") {
        FaultFs::OpenToAll(app.path());
        QFile::setPermissions(app.file(u"oprecord.db"_s),
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    } else if (fault == u"bound read-only") {
        bound = std::make_unique<FaultFs::ReadOnlyFile>(app.file(u"oprecord.db"_s));
        if (!bound->ok()) QSKIP(qPrintable(bound->error()));
    } else {
        // Room for the database's logs once the fault is gone.
        disk = std::make_unique<FaultFs::SmallFs>(app.path(), 1 << 20);
        if (!disk->ok()) QSKIP(qPrintable(disk->error()));
        data = std::make_unique<FaultFs::SmallFs>(app.file(u"pf_blue"_s), 64 * 1024);
        QVERIFY2(data->ok(), qPrintable(data->error()));
        if (fault == u"full disk")
            disk->fill();
        else
            QVERIFY(disk->setReadOnly(true));
    }
    const QByteArray databaseBefore = app.read(u"oprecord.db"_s);

    const FaultFs::Child child =
        (fault == u"read-only file" ? FaultFs::RunUnprivileged
                                    : FaultFs::RunInChild)([](QByteArray& report) {
            StoreForm store(true);
            if (!Globals::m_pConnection) return 1;
            Course course;
            Course::loadAll();
            // The stored progress is there for the learner to see.
            if (Course::tm(1001)->m_nStatus != 2 || Course::test(1, 1)->m_nStoredScore != 50 ||
                Course::video(1, 0)->m_nPos != 10)
                return 2;
            // A question finished in the player is kept at once, the rest at
            // exit; nobody needs telling.
            changeProgress();
            if (!CProgressStore::SaveTMState(*Course::tm(1002))) return 3;
            exitSave();
            report = messagesReport();
            return 0;
        });
    if (child.exitCode == 77) QSKIP("no unprivileged user to run the child as");
    QCOMPARE(child.exitCode, 0);
    QCOMPARE(reportedMessages(child.report), QStringList());
    QCOMPARE(app.read(u"oprecord.db"_s), databaseBefore);
    QCOMPARE(app.read(u"pf_blue/.pending.st"_s),
             QByteArray("<file:.tm.st>\r\n<file:.video.st>\r\n<file:.test.st>\r\n"));
    QVERIFY(
        app.read(u"pf_blue/.tm.st"_s).contains("<tmid:1001><status:2>\r\n<tmid:1002><status:2>"));

    // The next run can write the database: it shows both runs' progress and
    // stores it there.
    bound.reset();
    if (fault == u"read-only file") {
        // The learner's run left its log and shared memory beside the
        // database. Root's run takes no file of another user there (a
        // learner's log could carry rows into a database they may not
        // write): it keeps to the text files until the files are gone.
        {
            StoreForm refused(true);
            QVERIFY(!Globals::m_pConnection);
        }
        for (const QString& beside : {u"oprecord.db-wal"_s, u"oprecord.db-shm"_s})
            QVERIFY(QFile::remove(app.file(beside)));
    }
    if (disk) {
        disk->setReadOnly(false);
        disk->drain();
    }
    StoreForm store(true);
    QVERIFY(Globals::m_pConnection);
    Course course;
    Course::loadAll();
    QCOMPARE(Course::tm(1001)->m_nStatus, 2);
    checkChangedProgress();
    exitSave();
    QCOMPARE(store.tmRows(), QStringList({"1001:2", "1002:2", "1003:0"}));
    QCOMPARE(store.testRows(), QStringList({"1:1700000000:-1:80"}));
    QCOMPARE(store.videoRows(), QStringList({"a.mp4:0:20:0"}));
    QVERIFY(!QFile::exists(app.file(u"pf_blue/.pending.st"_s)));
    QCOMPARE(MsgBox::recorded().size(), 0);
}

void TestProgressStore::foldInKeepsWhatTheTextFilesDoNotCarry_data()
{
    QTest::addColumn<int>("kmid");  // of the stored row
    QTest::addColumn<QString>("name");

    QTest::newRow("the lesson's row") << 1 << u"a.mp4"_s;
    // Rows the load does not take, which the save replaces all the same.
    QTest::newRow("its name in other case") << 1 << u"A.MP4"_s;
    QTest::newRow("another subject's row") << 7 << u"a.mp4"_s;
    // Taken by the load, which does not count the blanks: replaced too.
    QTest::newRow("its name with a trailing blank") << 1 << u"a.mp4 "_s;
    QTest::newRow("its name between blanks, in other case") << 1 << u"\t A.mp4 \r"_s;
}

// A run on a read-only database kept a lesson's state in the text file, which
// has no time used or last change: folded in, it never takes them lower than
// the database holds them.
void TestProgressStore::foldInKeepsWhatTheTextFilesDoNotCarry()
{
    QFETCH(int, kmid);
    QFETCH(QString, name);
    TempAppFolder app;
    StoreForm store(true);
    QVERIFY(Globals::m_pConnection);
    store.put(u"tb_st_video"_s,
              {u"f_userid"_s, u"f_kmid"_s, u"f_filename"_s, u"f_lastchange"_s, u"f_timeused"_s,
               u"f_startpos"_s, u"f_endpos"_s, u"f_status"_s},
              {{u"default"_s, kmid, name, 1700000000, 300, 0, 10, 1}}, {}, {});
    app.put(u"pf_blue/.video.st"_s, "<filename:a.mp4><startpos:0><endpos:20><status:1>\r\n");
    app.put(u"pf_blue/.pending.st"_s, "<file:.video.st>\r\n");

    Course course;
    Course::loadAll();
    QCOMPARE(Course::video(1, 0)->m_nPos, 20);
    exitSave();
    QStringList rows;
    Globals::ReadSQL(
        u"select f_kmid,f_filename,f_endpos,f_timeused,f_lastchange from tb_st_video"_s, {},
        [&](const CDbRow& row) {
            QStringList values;
            for (const char* c : {"f_kmid", "f_filename", "f_endpos", "f_timeused", "f_lastchange"})
                values << row.Text(QString::fromLatin1(c));
            rows << values.join(u'|');
        });
    QCOMPARE(rows, QStringList{u"1|a.mp4|20|300|1700000000"_s});
    QVERIFY(!QFile::exists(app.file(u"pf_blue/.pending.st"_s)));
    QCOMPARE(MsgBox::recorded().size(), 0);
}

// A database whose last commits wait in its log, as a killed program leaves
// them, on a read-only disk (no -shm can be made beside it, so the log cannot
// be read with it): it is never read without them, which would show the
// progress as it was before those commits.
void TestProgressStore::commitsWaitingInTheLogAreNeverSkipped()
{
    TempAppFolder app;
    {
        StoreForm store(true);
        Course course;
        Course::tm(1001)->m_nStatus = 1;
        exitSave();
    }
    const QString path = app.file(u"oprecord.db"_s);
    QTemporaryDir killed;
    {
        // A later run finished the question; its commit is still in the log.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"later"_s);
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(u"PRAGMA wal_autocheckpoint = 0"_s));
        QVERIFY(query.exec(u"update tb_st_tm set f_status = 2 where f_id = 1001"_s));
        QVERIFY(QFileInfo(path + u"-wal"_s).size() > 0);
        for (const char* suffix : {"", "-wal"})
            QVERIFY(QFile::copy(path + QLatin1String(suffix),
                                killed.filePath(u"oprecord.db"_s + QLatin1String(suffix))));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"later"_s);
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(path + QLatin1String(suffix));
    for (const char* suffix : {"", "-wal"})
        QVERIFY(QFile::copy(killed.filePath(u"oprecord.db"_s + QLatin1String(suffix)),
                            path + QLatin1String(suffix)));
    const QByteArray log = app.read(u"oprecord.db-wal"_s);

    FaultFs::SmallFs disk(app.path(), 1 << 20);
    if (!disk.ok()) QSKIP(qPrintable(disk.error()));
    FaultFs::SmallFs data(app.file(u"pf_blue"_s), 64 * 1024);
    QVERIFY2(data.ok(), qPrintable(data.error()));
    QVERIFY(disk.setReadOnly(true));
    {
        StoreForm store(true);
        Course course;
        Course::loadAll();
        // Read with the log, or not at all (the text files then).
        QVERIFY2(Course::tm(1001)->m_nStatus != 1, "the database was read without its log");
        if (Globals::m_pConnection) QCOMPARE(Course::tm(1001)->m_nStatus, 2);
    }
    QCOMPARE(app.read(u"oprecord.db-wal"_s), log);
}

void TestProgressStore::saveUnderRealFaults_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<bool>("database");
    // The data folder lies on a disk of its own that still has room (for the
    // file-size limit: the limit lets the small text files through but not
    // the database's journal).
    QTest::addColumn<bool>("roomForText");
    QTest::addColumn<QString>("databaseReason");

    const int full = FaultFs::FullDisk, limit = FaultFs::FileSizeLimit,
              readOnly = FaultFs::ReadOnlyDisk;
    QTest::newRow("text files, full disk") << full << false << false << QString();
    QTest::newRow("text files, file-size limit") << limit << false << false << QString();
    QTest::newRow("text files, read-only disk") << readOnly << false << false << QString();
    QTest::newRow("database, full disk") << full << true << false << u"磁盘空间不足"_s;
    QTest::newRow("database, file-size limit") << limit << true << false << u"磁盘读写错误"_s;
    // (A disk cannot turn read-only under an open database; one read-only
    // from the start is read only, see unwritableDatabaseIsReadAndFoldedInLater.)
    QTest::newRow("database, full disk, room for text") << full << true << true << QString();
    QTest::newRow("database, file-size limit, room for text") << limit << true << true << QString();
}

// Saves at exit where writes really fail: the stored progress stays whole,
// and the new progress is either kept in the text files (and read back by the
// next run with the database) or the learner is told once, with the files
// and the reason. Once the fault is gone, saving works again.
void TestProgressStore::saveUnderRealFaults()
{
    QFETCH(int, fault);
    QFETCH(bool, database);
    QFETCH(bool, roomForText);
    QFETCH(QString, databaseReason);
    const auto kind = FaultFs::Kind(fault);

    TempAppFolder app;
    FaultFs::FailingWrites writes(kind, app.path());
    if (QString why; !writes.ready(&why)) QSKIP(qPrintable(why));
    std::unique_ptr<FaultFs::SmallFs> data;
    if (roomForText && kind == FaultFs::FullDisk) {
        data = std::make_unique<FaultFs::SmallFs>(app.file(u"pf_blue"_s), 64 * 1024);
        QVERIFY2(data->ok(), qPrintable(data->error()));
    }

    auto store = std::make_unique<StoreForm>(database);
    QCOMPARE(bool(Globals::m_pConnection), database);
    auto course = std::make_unique<Course>();
    Course::tm(1001)->m_nStatus = 1;
    Course::tm(1001)->m_bChanged = 1;
    Course::test(1, 1)->m_nStoredScore = 50;
    Course::test(1, 1)->m_bChanged = 1;
    Course::video(1, 0)->m_nPos = 10;
    Course::video(1, 0)->m_bChanged = 1;
    exitSave();
    QCOMPARE(MsgBox::recorded().size(), 0);
    const QStringList before = storedRows(app, database);
    changeProgress();

    const auto saveTwice = [](QByteArray& report) {
        MsgBox::clear();
        CSaveFailure::Reset();
        exitSave();
        exitSave();  // told once
        report = messagesReport();
        return 0;
    };
    FaultFs::Child child;
    if (kind == FaultFs::FileSizeLimit) {
        // The child opens a connection of its own before its files are limited.
        child = FaultFs::RunInChild([&](QByteArray& report) {
            if (database) {
                Globals::CloseConnection();
                Globals::OpenConnection();
                if (!Globals::m_pConnection) return 1;
            }
            if (!FaultFs::LimitFileSize(roomForText ? 4096 : 0)) return 2;
            return saveTwice(report);
        });
    } else {
        child = writes.Run(saveTwice);
    }
    QCOMPARE(child.exitCode, 0);
    const QStringList messages = reportedMessages(child.report);
    // The stored progress is whole.
    QCOMPARE(storedRows(app, database), before);

    if (roomForText) {
        // Kept in the text files, noted as newer than the database; nobody
        // needs telling.
        QCOMPARE(messages, QStringList());
        QCOMPARE(app.read(u"pf_blue/.pending.st"_s),
                 QByteArray("<file:.tm.st>\r\n<file:.video.st>\r\n<file:.test.st>\r\n"));
        QVERIFY(app.read(u"pf_blue/.tm.st"_s).contains("<tmid:1002><status:2>"));
        QVERIFY(traceLog(app).contains(u"已改存到"_s));
        // The next run reads them over the database and stores them there.
        course.reset();
        store.reset();
        store = std::make_unique<StoreForm>(true);
        QVERIFY(Globals::m_pConnection);
        course = std::make_unique<Course>();
        Course::loadAll();
        checkChangedProgress();
        QCOMPARE(Course::tm(1001)->m_nStatus, 1);
        QCOMPARE(Course::tm(1002)->m_bChanged, 1);
        QCOMPARE(Course::tm(1001)->m_bChanged, 0);
        Course::saveAll();
        QCOMPARE(store->tmRows(), QStringList({"1001:1", "1002:2", "1003:0"}));
        QCOMPARE(store->testRows(), QStringList({"1:1700000000:-1:80"}));
        QCOMPARE(store->videoRows(), QStringList({"a.mp4:0:20:0"}));
        QVERIFY(!QFile::exists(app.file(u"pf_blue/.pending.st"_s)));
        QCOMPARE(MsgBox::recorded().size(), 0);
        return;
    }

    // Told once, in one message, naming each file that could not be kept and
    // why. (The trace log lies on the same failing disk.)
    QCOMPARE(messages.size(), 1);
    const QString reason = FaultFs::FailingWrites::Reason(kind);
    QStringList expected = {u"学习进度无法保存，本次的更改没有保留！"_s};
    if (database)
        expected << u"文件："_s + app.file(u"oprecord.db"_s) << u"原因："_s + databaseReason;
    for (const char* name : {".tm.st", ".video.st", ".test.st"})
        expected << u"文件："_s + app.file(u"pf_blue/"_s + QLatin1String(name))
                 << u"原因："_s + reason;
    QCOMPARE(messages.first().split(u'\n'), expected);
    // With the fault gone the same save lands.
    MsgBox::clear();
    CSaveFailure::Reset();
    exitSave();
    QCOMPARE(MsgBox::recorded().size(), 0);
    course.reset();
    course = std::make_unique<Course>();
    Course::loadAll();
    checkChangedProgress();
}

void TestProgressStore::killedDuringSave_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("database") << true;
    QTest::newRow("text files") << false;
}

// A process saving over and over, between two states of the progress, killed
// by SIGKILL at moments spread over a save and the next: whatever the moment,
// each stored question, paper and video holds the one state or the other
// (never a cut file or a broken database), and the next run reads it and
// saves again.
void TestProgressStore::killedDuringSave()
{
    QFETCH(bool, database);
    TempAppFolder app;
    auto store = std::make_unique<StoreForm>(database);
    auto course = std::make_unique<Course>();
    // Each state saved once: what it looks like stored, and how long a save
    // takes here.
    std::array<QStringList, 2> states;
    QElapsedTimer clock;
    clock.start();
    for (const bool later : {true, false}) {
        setProgress(later);
        exitSave();
        states[later] = storedRows(app, database);
    }
    const qint64 saveUsecs = qMax<qint64>(clock.nsecsElapsed() / 2000, 100);
    QCOMPARE(MsgBox::recorded().size(), 0);
    QVERIFY(states[0] != states[1]);
    store.reset();

    // Where saves are quick, more rounds for the same time.
    clock.restart();
    for (int round = 0; round < 24 || (round < 400 && clock.elapsed() < 2000); ++round) {
        const qint64 delay =
            saveUsecs * (round % 24) / 8 + QRandomGenerator::global()->bounded(saveUsecs / 8 + 1);
        const FaultFs::Child child =
            FaultFs::KillInChild(delay, [&](const std::function<void()>& started) -> int {
                StoreForm saving(database);
                if (bool(Globals::m_pConnection) != database) return 1;
                started();
                for (bool later = true;; later = !later) {
                    setProgress(later);
                    exitSave();
                }
            });
        QCOMPARE(child.signal, SIGKILL);

        // Opened as the next run opens it (a broken save rolled back).
        StoreForm next(database);
        QCOMPARE(bool(Globals::m_pConnection), database);
        const QStringList stored = storedRows(app, database);
        QCOMPARE(stored.size(), states[0].size());
        for (qsizetype i = 0; i < stored.size(); ++i)
            QVERIFY2(stored[i] == states[0][i] || stored[i] == states[1][i],
                     qPrintable(u"after %1 us: %2"_s.arg(delay).arg(stored[i])));
    }

    // The next run reads what is stored and saves again.
    store = std::make_unique<StoreForm>(database);
    course.reset();
    course = std::make_unique<Course>();
    Course::loadAll();
    const bool later = Course::tm(1002)->m_nStatus == 2;
    QCOMPARE(Course::tm(1002)->m_nStatus, later ? 2 : 1);
    setProgress(!later);
    exitSave();
    QCOMPARE(MsgBox::recorded().size(), 0);
    QCOMPARE(storedRows(app, database), states[!later]);
    QVERIFY2(!traceLog(app).contains(u"failed"_s), qPrintable(traceLog(app)));
}

void TestProgressStore::failedInsertIsRetriedAtTheNextSave()
{
    TempAppFolder app;
    StoreForm store(true);
    Course course;
    CTest* paper = Course::test(1, 1);
    paper->m_bChanged = 1;
    paper->m_nStoredScore = 40;
    CVideo* video = Course::video(1, 0);
    video->m_bChanged = 1;

    QVERIFY(Globals::ExecuteSQL(u"PRAGMA query_only = 1"_s));  // the database refuses writes
    Course::saveAll();
    for (CTM* tm : Globals::m_arrTM) QCOMPARE(tm->m_bHasRow, 0);
    QCOMPARE(paper->m_bHasRow, 0);
    QCOMPARE(video->m_bChanged, 1);
    QVERIFY(traceLog(app).contains(u"SQL failed: insert into tb_st_tm"_s));
    QCOMPARE(MsgBox::recorded().size(), 0);

    QVERIFY(Globals::ExecuteSQL(u"PRAGMA query_only = 0"_s));
    Course::saveAll();
    QCOMPARE(store.tmRows(), QStringList({"1001:0", "1002:0", "1003:0"}));
    for (CTM* tm : Globals::m_arrTM) QCOMPARE(tm->m_bHasRow, 1);
    QCOMPARE(store.testRows(), QStringList{u"1:0:-1:40"_s});
    QCOMPARE(paper->m_bHasRow, 1);
    QCOMPARE(store.videoRows(), QStringList{u"a.mp4:0:0:0"_s});
    QCOMPARE(video->m_bChanged, 0);
}

void TestProgressStore::oneFailingRowDoesNotHoldBackTheOthers()
{
    TempAppFolder app;
    StoreForm store(true);
    Course course;
    QVERIFY(
        Globals::ExecuteSQL(u"CREATE TRIGGER refuse BEFORE INSERT ON tb_st_tm WHEN NEW.f_id = 1002 "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
    Globals::saveTMStatus();
    QCOMPARE(store.tmRows(), QStringList({"1001:0", "1003:0"}));
    QCOMPARE(Course::tm(1001)->m_bHasRow, 1);
    QCOMPARE(Course::tm(1002)->m_bHasRow, 0);
    QCOMPARE(Course::tm(1003)->m_bHasRow, 1);

    QVERIFY(Globals::ExecuteSQL(u"DROP TRIGGER refuse"_s));
    Globals::saveTMStatus();
    QCOMPARE(store.tmRows(), QStringList({"1001:0", "1003:0", "1002:0"}));
    QCOMPARE(Course::tm(1002)->m_bHasRow, 1);
}

void TestProgressStore::videoRowIsReplacedWholeOrNotAtAll()
{
    TempAppFolder app;
    StoreForm store(true);
    Course course;
    CVideo* video = Course::video(1, 0);
    video->m_nPos = 30;
    video->m_bChanged = 1;
    Globals::saveVideoStatus();
    QVERIFY(
        Globals::ExecuteSQL(u"CREATE TRIGGER refuse BEFORE INSERT ON tb_st_video "
                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));
    video->m_nPos = 60;
    video->m_bChanged = 1;
    Globals::saveVideoStatus();
    QCOMPARE(store.videoRows(), QStringList{u"a.mp4:0:30:0"_s});  // the delete was undone
    QCOMPARE(video->m_bChanged, 1);

    QVERIFY(Globals::ExecuteSQL(u"DROP TRIGGER refuse"_s));
    Globals::saveVideoStatus();
    QCOMPARE(store.videoRows(), QStringList{u"a.mp4:0:60:0"_s});
    QCOMPARE(video->m_bChanged, 0);
}

void TestProgressStore::interruptedTextSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("questions") << u".tm.st"_s;
    QTest::newRow("papers") << u".test.st"_s;
    QTest::newRow("videos") << u".video.st"_s;
}

void TestProgressStore::interruptedTextSaveKeepsThePreviousFile()
{
    QFETCH(QString, file);
    TempAppFolder app;
    StoreForm store(false);
    Course course;
    Course::saveAll();
    const QByteArray before = app.read(u"pf_blue/"_s + file);
    QVERIFY(!before.isEmpty());
    Course::tm(1001)->m_nStatus = 1;
    Course::test(1, 1)->m_nStoredScore = 50;
    Course::video(1, 0)->m_nPos = 10;
    const std::map<QString, void (*)()> savers = {{u".tm.st"_s, Globals::saveTMStatus},
                                                  {u".test.st"_s, Globals::saveTestStatus},
                                                  {u".video.st"_s, Globals::saveVideoStatus}};
    TextFile::failNextAtomicWriteAfter(10);  // as on a full disk
    savers.at(file)();
    QCOMPARE(app.read(u"pf_blue/"_s + file), before);
    savers.at(file)();
    QVERIFY(app.read(u"pf_blue/"_s + file) != before);
}

void TestProgressStore::failedReadShowsItsErrorAndEndsTheLoader()
{
    TempAppFolder app;
    makeOuterDatabase(app.file(u"oprecord.db"_s),
                      {u"CREATE TABLE tb_st_tm (f_userid TEXT, f_kmid INTEGER, f_id INTEGER)"_s,
                       u"INSERT INTO tb_st_tm VALUES ('default', 1, 1001)"_s,
                       u"INSERT INTO tb_st_tm VALUES ('default', 1, 1002)"_s,
                       u"CREATE TABLE tb_st_test (f_userid TEXT, f_kmid INTEGER, f_id INTEGER, "
                       "f_lastchange INTEGER, f_timeused INTEGER, f_score INTEGER)"_s,
                       u"INSERT INTO tb_st_test VALUES ('default', 1, 1, 5, 6, 7)"_s});
    StoreForm store(true);
    QVERIFY(Globals::m_pConnection);
    Course course;
    Course::loadAll();
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(MsgBox::recorded().first().text,
             TextFile::failureMessage(u"学习记录无法读取，显示的进度可能不是最新的！"_s,
                                      app.file(u"oprecord.db"_s), u"no such column: f_status"_s));
    for (CTM* tm : Globals::m_arrTM) QCOMPARE(tm->m_bHasRow, 0);
    QCOMPARE(Course::test(1, 1)->m_nStoredScore, 7);  // the next loader still runs
}

// Another program holds every read mark of the database's shared memory, so
// that no read is let in: the run shows the states the text files hold, and
// says once, in the learner's words, that the database could not be read.
// What it changes goes to the text files, marked; the next run that can read
// the database takes only those changes over its rows, which an older text
// file would otherwise carry back.
void TestProgressStore::refusedReadShowsTheTextFilesAndFoldsOnlyItsChanges()
{
    TempAppFolder app;
    {
        // The database's own states, newer than the text file an earlier run
        // without it left (question 1001 unfinished then, 1003 finished).
        StoreForm store(true);
        Course course;
        Course::tm(1001)->m_nStatus = 2;
        Course::tm(1002)->m_nStatus = 1;
        exitSave();
    }
    QVERIFY(TextFile::writeAtomic(Globals::DataPath(u".tm.st"_s),
                                  "<tmid:1001><status:1>\r\n<tmid:1003><status:2>\r\n"));
    const QString path = app.file(u"oprecord.db"_s);
    {
        StoreForm store(true);
        QVERIFY(Globals::m_pConnection);
        ReadMarksHeld marks(path);
        QVERIFY(marks.held());
        Course course;
        Course::loadAll();
        QCOMPARE(MsgBox::recorded().size(), 1);
        QCOMPARE(MsgBox::recorded().first().text,
                 TextFile::failureMessage(u"学习记录无法读取，显示的进度可能不是最新的！"_s, path,
                                          u"数据库正被另一个程序使用"_s));
        QCOMPARE(Course::tm(1001)->m_nStatus, 1);
        QCOMPARE(Course::tm(1003)->m_nStatus, 2);
        // A question's methods are read as it starts: traced, not told again.
        CProgressStore::LoadMethodStatus(1002, [](int, int) {});
        Course::tm(1002)->m_nStatus = 2;
        Course::tm(1002)->m_bChanged = 1;
        QVERIFY(CProgressStore::SaveTMState(*Course::tm(1002)));
        exitSave();
        QCOMPARE(MsgBox::recorded().size(), 1);
        QVERIFY2(traceLog(app).count(u"SQL read failed"_s) >= 4, qPrintable(traceLog(app)));
    }
    QVERIFY(app.read(u"pf_blue/.pending.st"_s).contains("<file:.tm.st>"));
    QVERIFY(app.read(u"pf_blue/.tm.st"_s).contains("<tmid:1002><status:2><changed:1>"));

    // The next run reads the database: the change lands over its rows, and
    // the older states of the text file do not.
    MsgBox::clear();
    StoreForm store(true);
    Course course;
    Course::loadAll();
    QCOMPARE(Course::tm(1001)->m_nStatus, 2);
    QCOMPARE(Course::tm(1002)->m_nStatus, 2);
    QCOMPARE(Course::tm(1003)->m_nStatus, 0);
    exitSave();
    QCOMPARE(store.tmRows(), QStringList({"1001:2", "1002:2", "1003:0"}));
    QVERIFY(!QFile::exists(app.file(u"pf_blue/.pending.st"_s)));
    QCOMPARE(MsgBox::recorded().size(), 0);
}

void TestProgressStore::secondRefusedRunKeepsTheFirstsChanges_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("before");  // the database's value
    QTest::addColumn<int>("after");   // what the refused runs made of it
    QTest::newRow("questions") << u".tm.st"_s << 1 << 2;
    QTest::newRow("papers") << u".test.st"_s << 40 << 90;
    QTest::newRow("videos") << u".video.st"_s << 10 << 30;
}

// Two runs in a row cannot read the database: the second shows the first's
// changes from the text file and, when it saves, keeps them marked as changes
// beside its own, so that the next run that reads the database takes both
// over its older rows.
void TestProgressStore::secondRefusedRunKeepsTheFirstsChanges()
{
    QFETCH(QString, file);
    QFETCH(int, before);
    QFETCH(int, after);
    TempAppFolder app;
    const QString path = app.file(u"oprecord.db"_s);
    {
        StoreForm store(true);
        Course course;
        record(file, 0).set(before);
        record(file, 1).set(before);
        exitSave();
    }
    for (int run = 1; run <= 2; ++run) {
        CSaveFailure::Reset();  // a new run tells again
        StoreForm store(true);
        QVERIFY(Globals::m_pConnection);
        ReadMarksHeld marks(path);
        QVERIFY(marks.held());
        Course course;
        Course::loadAll();
        QCOMPARE(MsgBox::recorded().size(), 1);  // the refused read
        // The first run changes the first record, the second the other.
        if (run == 2) QCOMPARE(record(file, 0).value(), after);
        record(file, run - 1).set(after);
        exitSave();
        QCOMPARE(MsgBox::recorded().size(), 1);
    }
    QVERIFY(app.read(u"pf_blue/.pending.st"_s).contains("<file:" + file.toLatin1() + ">"));

    MsgBox::clear();
    StoreForm store(true);
    {
        Course course;
        Course::loadAll();
        QCOMPARE(record(file, 0).value(), after);
        QCOMPARE(record(file, 1).value(), after);
        exitSave();
    }
    QVERIFY(!QFile::exists(app.file(u"pf_blue/.pending.st"_s)));
    // Stored in the database: read from it alone now.
    Course course;
    Course::loadAll();
    QCOMPARE(record(file, 0).value(), after);
    QCOMPARE(record(file, 1).value(), after);
    QCOMPARE(MsgBox::recorded().size(), 0);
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
    QCOMPARE(Globals::saveMethodStatus(1001, used), used);
    if (database) {  // rows of any subject and user count, other questions not
        QVERIFY(
            Globals::ExecuteSQL(u"insert into tb_st_tmmethod(f_userid,f_kmid,f_id,f_fmindex,"
                                "f_method) values('other',9,1001,4,1),('default',1,1002,1,1)"_s));
    }
    Pairs loaded;
    Globals::loadMethodStatus(1001, [&](int frame, int method) { loaded.append({frame, method}); });
    if (database) {
        QCOMPARE(loaded, Pairs({{2, 1}, {3, 2}, {4, 1}}));
        int kmid = 0;
        Globals::ReadSQL(u"SELECT f_kmid FROM tb_st_tmmethod WHERE f_id = 1001 AND f_fmindex = 2"_s,
                         {}, [&](const CDbRow& row) { kmid = row.Int(u"f_kmid"_s); });
        QCOMPARE(kmid, 1);
    } else {
        QVERIFY(loaded.isEmpty());  // used methods are not loaded back without a database
        QCOMPARE(app.read(u"pf_blue/.method.st"_s), QByteArray("10010201\r\n10010302\r\n"));
    }
}

// Another program keeps the progress files' lock for good (a run that hangs,
// or a learner's program): the run waits for it a bounded time once, then
// goes on without it, each save at once, and keeps the progress all the same;
// the trace says so once.
void TestProgressStore::lockHeldForGoodIsWaitedForOnce()
{
    TempAppFolder app;
    app.put(u"pf_blue/.pending.lock"_s, {});
    LockHolder holder(app.file(u"pf_blue/.pending.lock"_s), 0, LockHolder::Whole,
                      LockHolder::ThisUser);
    QCOMPARE(holder.error(), 0);
    StoreForm store(false);
    Course course;
    CProgressMarks::SetLockWait(100);
    int waits = 0;
    CProgressMarks::setHook([&](CProgressMarks::Moment moment) {
        if (moment == CProgressMarks::Moment::LockBusy) ++waits;
    });
    for (const int status : {1, 2}) {
        Course::tm(1002)->m_nStatus = status;
        exitSave();
    }
    CProgressMarks::setHook({});
    CProgressMarks::SetLockWait(0);
    QCOMPARE(waits, 1);
    QCOMPARE(store.tmRows(), QStringList({"1001:0", "1002:2", "1003:0"}));
    QCOMPARE(traceLog(app).count(u"未等其写完"_s), 1);
    QCOMPARE(MsgBox::recorded().size(), 0);
}

QUILLON_TEST_ENTRY(TestProgressStore, argc, argv)
{
    FaultFs::Prepare();
    QCoreApplication app(argc, argv);
    TestProgressStore test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_progressstore.moc"
