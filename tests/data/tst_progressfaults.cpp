#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>

#include "FaultFs.h"
#include "ProgressCourse.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CProgressDb.h"
#include "data/CProgressStore.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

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

}  // namespace

class TestProgressFaults : public QObject {
    Q_OBJECT
private slots:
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
};

void TestProgressFaults::commitsWaitingInTheLogAreNeverSkipped()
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

void TestProgressFaults::saveUnderRealFaults_data()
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

void TestProgressFaults::saveUnderRealFaults()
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

void TestProgressFaults::killedDuringSave_data()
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

void TestProgressFaults::killedDuringSave()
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

void TestProgressFaults::failedInsertIsRetriedAtTheNextSave()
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

void TestProgressFaults::oneFailingRowDoesNotHoldBackTheOthers()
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

void TestProgressFaults::videoRowIsReplacedWholeOrNotAtAll()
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

void TestProgressFaults::interruptedTextSaveKeepsThePreviousFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("questions") << u".tm.st"_s;
    QTest::newRow("papers") << u".test.st"_s;
    QTest::newRow("videos") << u".video.st"_s;
}

void TestProgressFaults::interruptedTextSaveKeepsThePreviousFile()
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

QUILLON_TEST_ENTRY(TestProgressFaults, argc, argv)
{
    FaultFs::Prepare();
    QCoreApplication app(argc, argv);
    TestProgressFaults test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_progressfaults.moc"
