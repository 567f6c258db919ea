#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>

#include "FaultFs.h"
#include "LockHolder.h"
#include "ProgressCourse.h"
#include "ReadMarksHeld.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CProgressDb.h"
#include "data/CProgressMarks.h"
#include "data/CProgressStore.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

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

class TestProgressMarks : public QObject {
    Q_OBJECT
private slots:
    void unusableDatabaseMeansTextFiles();
    void unwritableDatabaseIsReadAndFoldedInLater_data();
    void unwritableDatabaseIsReadAndFoldedInLater();
    void foldInKeepsWhatTheTextFilesDoNotCarry_data();
    void foldInKeepsWhatTheTextFilesDoNotCarry();
    void failedReadShowsItsErrorAndEndsTheLoader();
    void refusedReadShowsTheTextFilesAndFoldsOnlyItsChanges();
    void secondRefusedRunKeepsTheFirstsChanges_data();
    void secondRefusedRunKeepsTheFirstsChanges();
    void lockHeldForGoodIsWaitedForOnce();
};

void TestProgressMarks::unusableDatabaseMeansTextFiles()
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

void TestProgressMarks::unwritableDatabaseIsReadAndFoldedInLater_data()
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

void TestProgressMarks::unwritableDatabaseIsReadAndFoldedInLater()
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

void TestProgressMarks::foldInKeepsWhatTheTextFilesDoNotCarry_data()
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

void TestProgressMarks::foldInKeepsWhatTheTextFilesDoNotCarry()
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

void TestProgressMarks::failedReadShowsItsErrorAndEndsTheLoader()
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

void TestProgressMarks::refusedReadShowsTheTextFilesAndFoldsOnlyItsChanges()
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

void TestProgressMarks::secondRefusedRunKeepsTheFirstsChanges_data()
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

void TestProgressMarks::secondRefusedRunKeepsTheFirstsChanges()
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

void TestProgressMarks::lockHeldForGoodIsWaitedForOnce()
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

QUILLON_TEST_ENTRY(TestProgressMarks, argc, argv)
{
    FaultFs::Prepare();
    QCoreApplication app(argc, argv);
    TestProgressMarks test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_progressmarks.moc"
