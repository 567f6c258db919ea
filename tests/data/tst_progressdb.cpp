/*
 * Runs the program's statements against real SQLite files in temporary app folders and checks the
 * rows, the trace and the recorded message boxes. Most tests prepare a TempAppFolder, open the
 * database in it through OpenDb, work through Globals::ExecuteSQL and Globals::ReadSQL, and may
 * then read the file again over a separate read-only connection. Files meant to be met at the open
 * have to be planted before OpenDb is made. The lock wait of CProgressDb and the hook of
 * SqliteFolder outlive a single call, so tests that set them put them back, and CSaveFailure is
 * reset where a message told once per run is counted.
 */
#include <fcntl.h>
#include <unistd.h>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "FaultFs.h"
#include "LockHolder.h"
#include "ProgressDbFixture.h"
#include "ReadMarksHeld.h"
#include "SleepProbe.h"
#include "TempAppFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "data/CDbRow.h"
#include "data/CProgressDb.h"
#include "data/CSaveFailure.h"
#include "data/Globals.h"
#include "data/SqliteFolder.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

QStringList tables()
{
    // Read over the program's own connection, so a database must be open. The result of ReadSQL is
    // dropped: a read that fails before its first row gives an empty list, like a database without
    // tables.
    QStringList names;
    Globals::ReadSQL(u"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"_s, {},
                     [&](const CDbRow& row) { names << row.Text(u"name"_s); });
    return names;
}

// A column of a query's rows, read through a connection of its own, as
// another program reads the file.
QStringList column(const QString& path, const QString& sql)
{
    QStringList values;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"outside"_s);
        db.setDatabaseName(path);
        // Opened read-only, the look from outside can neither create a missing file nor change the
        // rows it checks. An open that fails gives an empty list, just as a query without rows
        // does.
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery query(sql, db);
            while (query.next()) values << query.value(0).toString();
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed. The inner
    // block ends the life of both first, and the values are gathered outside it.
    QSqlDatabase::removeDatabase(u"outside"_s);
    return values;
}

// When another program lets go of the database.
enum Released { WhileItRuns, AsItCloses, Never };

}  // namespace

// Qt Test calls a test once for each row of its _data slot, and the tests that touch a database
// make their own TempAppFolder, so no rows or files pass from one run to the next. Only the test
// of Render does without a folder.
class TestProgressDb : public QObject {
    Q_OBJECT
private slots:
    void callersStatementsRunOnTheSchema_data();
    void callersStatementsRunOnTheSchema();
    void shippedDatabaseIsCopiedOnlyWhenMissing_data();
    void shippedDatabaseIsCopiedOnlyWhenMissing();
    void unusableFileLeavesNoConnection_data();
    void unusableFileLeavesNoConnection();
    void anotherProgramsLockKeepsRecordsWithoutAWait_data();
    void anotherProgramsLockKeepsRecordsWithoutAWait();
    void readMarksHeldAsTheRunOpens_data();
    void readMarksHeldAsTheRunOpens();
    void executeBindsValuesAndReportsFailures();
    void readShowsErrorsAndEndsTheRead_data();
    void readShowsErrorsAndEndsTheRead();
    void renderWritesValuesIn_data();
    void renderWritesValuesIn();
    void keepsARecordWhileAnotherWriterHoldsTheLog();
    void commitsGoToALogSyncedAtCheckpoints();
    void localVersionIsTheNewest();
};

// Every row runs on a fresh database with empty tables, so the updates and deletes match nothing
// and still have to succeed. What is checked is that the tables and columns named by the statement
// exist and that its values can be bound.
void TestProgressDb::callersStatementsRunOnTheSchema_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    const QString user = u"default"_s, session = u"qvm20261214-101500"_s;
    const QString start = u"2026-12-14 10:15:00"_s, end = u"2026-12-14 10:20:00"_s;
    // The numbers are written into the text by arg(), the user is bound. Here the statement ends
    // in values(?,1,2,3,1001,-1), leaving one mark for the one value in the list.
    QTest::newRow("question state insert")
        << u"insert into tb_st_tm(f_userid,f_kmid,f_zjid,f_zsdid,f_id,f_status) "
           "values(?,%1,%2,%3,%4,%5)"_s.arg(1)
               .arg(2)
               .arg(3)
               .arg(1001)
               .arg(-1)
        << QVariantList{user};
    QTest::newRow("question state update")
        << u"update tb_st_tm set f_status = ? where f_kmid = ? and f_id = ? and f_userid = ?"_s
        << QVariantList{1, 1, 1001, user};
    QTest::newRow("method state insert")
        << u"insert into tb_st_tmmethod(f_userid,f_kmid,f_id,f_fmindex,f_method) values "
           "(?,?,?,?,?)"_s
        << QVariantList{user, 1, 1001, 2, 1};
    QTest::newRow("method state read")
        << u"SELECT f_fmindex,f_method FROM tb_st_tmmethod where f_id = ? "_s << QVariantList{1001};
    // 4102444800 is above 2147483647, the largest 32-bit signed integer, so the value is bound as
    // a 64-bit one.
    QTest::newRow("paper state insert")
        << u"insert into tb_st_test(f_userid,f_kmid,f_id,f_lastchange,f_timeused,f_score) "
           "values (?,?,?,?,?,?)"_s
        << QVariantList{user, 1, 3, Q_INT64_C(4102444800), 1200, 40};
    QTest::newRow("paper state update")
        << u"update tb_st_test set f_lastchange=?,f_timeused = ?, f_score= ? where f_userid = ? "
           "and f_kmid = ? and f_id = ?"_s
        << QVariantList{Q_INT64_C(4102444800), 1300, 45, user, 1, 3};
    QTest::newRow("video state delete")
        << u"delete from  tb_st_video where f_filename =?"_s << QVariantList{u"a.mp4"_s};
    QTest::newRow("video state insert")
        << u"insert into tb_st_video(f_userid,f_kmid,f_zjid,f_zsdid,f_filename,f_lastchange,"
           "f_timeused,f_startpos,f_endpos,f_status) values (?,?,?,?,?,?,?,?,?,?)"_s
        << QVariantList{user, 1, 2, 0, u"a.mp4"_s, 0, 30, 0, 30, -1};
    QTest::newRow("login record")
        << u"insert into tb_op_login (f_sessionid,f_kmid,f_userid,f_start,f_end,f_jifen) "
           "values(?,?,?,?,?,?)"_s
        << QVariantList{session, 1, user, start, end, 1};
    QTest::newRow("attempt record")
        << u"insert into tb_op_tm (f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,f_id,"
           "f_start,f_end,f_jifen,f_result) values(?,?,?,?,?,?,?,?,?,?,?)"_s
        << QVariantList{user, session, u"op"_s + start, 1, 2, 3, 1001, start, end, 1, -1};
    QTest::newRow("method detail record")
        << u"insert into tb_op_tm_detail(f_userid,f_sessionid,f_opid,f_id,f_fmindex,f_method) "
           "values(?,?,?,?,?,?)"_s
        << QVariantList{user, session, u"op"_s + start, 1001, 2, 1};
    QTest::newRow("test record")
        << u"insert into tb_op_test (f_sessionid,f_opid,f_kmid,f_userid,f_id,f_start,f_end,"
           "f_score,f_jifen) values(?,?,?,?,?,?,?,?,?)"_s
        << QVariantList{session, u"test"_s + start, 1000, user, 3, start, end, 42, 1};
    QTest::newRow("video record")
        << u"insert into tb_op_video (f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,"
           "f_filename,f_startpos,f_endpos,f_start,f_end,f_jifen,f_result,f_desc) "
           "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?)"_s
        << QVariantList{user, session, u"video"_s + start, 1, 2, 0, u"a.mp4"_s, 0, 30, start, end,
                        1,    -1,      u"play video"_s};
    // All values are written in by arg(), giving values (1,13,1,1001,1) with nothing left to bind.
    // The semicolon and line break at the end are part of the statement and must be accepted too.
    QTest::newRow("random paper slot")
        << u"insert into tb_randomtest(f_kmid,f_testid,f_tmindex,f_tmid,f_jifen) "
           "values (%1,%2,%3,%4,1);\r\n"_s.arg(1)
               .arg(13)
               .arg(1)
               .arg(1001)
        << QVariantList{};
    QTest::newRow("instance record delete")
        << u"delete from tb_rawdata where f_id = 0"_s << QVariantList{};
    // The length 4 is given because the bytes contain zeros: without it QByteArray would stop at
    // the first zero and hold one byte.
    QTest::newRow("instance record insert") << u"insert into tb_rawdata(f_id,f_data) values(0,?)"_s
                                            << QVariantList{QByteArray("\x01\x00\x00\x04", 4)};
    QTest::newRow("instance record read")
        << u"SELECT * FROM tb_rawdata where f_id = 0"_s << QVariantList{};
    QTest::newRow("local versions read")
        << u"SELECT f_filename,f_version FROM tb_localversion"_s << QVariantList{};
}

void TestProgressDb::callersStatementsRunOnTheSchema()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    TempAppFolder app;
    OpenDb db;
    QVERIFY(Globals::m_pConnection);
    // The comparison minds case: the rows that read begin with SELECT in capitals and the others
    // in small letters. A new row that reads must begin the same way, or it goes to ExecuteSQL.
    if (sql.startsWith(u"SELECT"_s))
        QVERIFY(Globals::ReadSQL(sql, values, [](const CDbRow&) {}));
    else
        QVERIFY2(Globals::ExecuteSQL(sql, values), qPrintable(log(app)));
    QCOMPARE(MsgBox::recorded().size(), 0);
}

void TestProgressDb::shippedDatabaseIsCopiedOnlyWhenMissing_data()
{
    QTest::addColumn<QString>("shipped");  // "sqlite", "other" or "none"
    QTest::addColumn<bool>("dbExists");
    QTest::addColumn<QString>("expectedTable");
    QTest::addColumn<QString>("absentTable");
    QTest::newRow("shipped SQLite copied") << "sqlite" << false << "shipped"
                                           << "mine";
    QTest::newRow("other format: fresh database") << "other" << false << "tb_st_tm"
                                                  << "shipped";
    QTest::newRow("nothing shipped: fresh database") << "none" << false << "tb_st_tm"
                                                     << "shipped";
    // Both files exist in this row, each with a table of its own name, so the names found
    // afterwards tell which file was opened.
    QTest::newRow("existing database kept") << "sqlite" << true << "mine"
                                            << "shipped";
    // Root's first start in a folder learners can write: the shipped file is
    // a learner's link to a database only root may read.
    QTest::newRow("another's link to a database: fresh database")
        << "another's link" << false << "tb_st_tm"
        << "secret";
}

void TestProgressDb::shippedDatabaseIsCopiedOnlyWhenMissing()
{
    QFETCH(QString, shipped);
    QFETCH(bool, dbExists);
    QFETCH(QString, expectedTable);
    QFETCH(QString, absentTable);
    TempAppFolder app;
    const QString shippedPath = app.file(u"dat/tmdb/0001.dat"_s);
    if (shipped == u"sqlite"_s) {
        makeDatabase(shippedPath, {u"CREATE TABLE shipped (f_id INTEGER)"_s});
        // The shipped file is made read-only because a plain copy would take over its permissions.
        // The check for WriteOwner further down thus shows that the copy in use can be written.
        QFile::setPermissions(shippedPath, QFile::ReadOwner | QFile::ReadGroup);
    } else if (shipped == u"other"_s) {
        // Four bytes, 15 letters and a closing zero make the 20 given as length; without it the
        // text would end at its first byte, which is zero.
        app.put(u"dat/tmdb/0001.dat"_s, QByteArray("\0\1\0\0Standard Jet DB\0", 20));
    } else if (shipped == u"another's link"_s) {
        const QString secret = app.file(u"secret.db"_s);
        makeDatabase(secret, {u"CREATE TABLE secret (f_id INTEGER)"_s});
        // Only the owner may read this database. Its table is called secret, so the absence of
        // that name later shows that the link's target was not copied.
        QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner);
        if (QString why; !FaultFs::PlantLink(secret, shippedPath, &why)) QSKIP(qPrintable(why));
    }
    if (dbExists) makeDatabase(app.file(u"oprecord.db"_s), {u"CREATE TABLE mine (f_id INTEGER)"_s});
    // Taken before the open, to show later that the program left the shipped file's bytes as they
    // were.
    const QByteArray shippedBefore = app.read(u"dat/tmdb/0001.dat"_s);

    OpenDb db;
    QVERIFY(Globals::m_pConnection);
    const QStringList names = tables();
    QVERIFY2(names.contains(expectedTable), qPrintable(names.join(u' ')));
    QVERIFY(!names.contains(absentTable));
    QVERIFY(names.contains(u"tb_op_video"_s));  // the progress tables are always made
    QVERIFY(QFile::permissions(app.file(u"oprecord.db"_s)) & QFile::WriteOwner);
    QCOMPARE(app.read(u"dat/tmdb/0001.dat"_s), shippedBefore);
    // The trace must be free of the word for failure in every row: starting with a fresh database
    // because nothing usable was shipped is an ordinary start.
    QVERIFY(!log(app).contains(u"失败"_s));
}

void TestProgressDb::unusableFileLeavesNoConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Padded to 4096 bytes. Neither row may be empty, as SQLite takes a file of no bytes for a new
    // database and would open it.
    QTest::newRow("old database format")
        << QByteArray("\0\1\0\0Standard Jet DB\0\0\0\0", 24).leftJustified(4096, '\x7f');
    QTest::newRow("text") << QByteArray("<tmid:1001><status:1>\r\n").repeated(200);
}

void TestProgressDb::unusableFileLeavesNoConnection()
{
    QFETCH(QByteArray, bytes);
    TempAppFolder app;
    app.put(u"oprecord.db"_s, bytes);
    // A usable shipped database lies ready as well, so the test shows that an unreadable file
    // already in place is not passed over in favour of a copy.
    makeDatabase(app.file(u"dat/tmdb/0001.dat"_s), {u"CREATE TABLE shipped (f_id INTEGER)"_s});
    OpenDb db;
    QVERIFY(!Globals::m_pConnection);
    QVERIFY2(log(app).startsWith(u"打开题库oprecord.mdb失败\r\n"_s), qPrintable(log(app)));
    QCOMPARE(app.read(u"oprecord.db"_s), bytes);  // neither changed nor replaced
    QCOMPARE(MsgBox::recorded().size(), 0);
    // Without a connection a statement is refused by its return value; nothing is thrown and no
    // message box is shown.
    QVERIFY(!Globals::ExecuteSQL(u"delete from tb_st_tm"_s));
}

void TestProgressDb::anotherProgramsLockKeepsRecordsWithoutAWait_data()
{
    QTest::addColumn<int>("user");  // LockHolder::User
    QTest::addColumn<int>("kind");  // LockHolder::Kind
    QTest::addColumn<bool>("beforeTheStart");
    QTest::addColumn<int>("released");  // Released

    QTest::newRow("another user's read lock, a folder shared with learners")
        << int(LockHolder::AnotherUser) << int(LockHolder::Read) << false << int(WhileItRuns);
    QTest::newRow("another program of this user writing")
        << int(LockHolder::ThisUser) << int(LockHolder::Write) << false << int(WhileItRuns);
    QTest::newRow("another program of this user writing, from before the start")
        << int(LockHolder::ThisUser) << int(LockHolder::Write) << true << int(WhileItRuns);
    // Another run's last save as this one ends.
    QTest::newRow("let go as the run closes")
        << int(LockHolder::ThisUser) << int(LockHolder::Write) << false << int(AsItCloses);
    QTest::newRow("held past the close")
        << int(LockHolder::ThisUser) << int(LockHolder::Write) << false << int(Never);
}

// Another program holds the lock every writer of the log takes while the
// learner goes from question to question: no statement waits for it (the
// interface thread asks for no sleep at all), the reads go on, the records
// are kept and land in their order once the lock goes, the close waiting for
// it as the open does; or, held past the close, each is traced and the
// learner told.

void TestProgressDb::anotherProgramsLockKeepsRecordsWithoutAWait()
{
    QFETCH(int, user);
    QFETCH(int, kind);
    QFETCH(bool, beforeTheStart);
    QFETCH(int, released);
    TempAppFolder app;
    CSaveFailure::Reset();
    const QString path = app.file(u"oprecord.db"_s);
    {
        // Opening and closing once creates the file and its tables, so the later open meets an
        // existing database while the other program holds its lock.
        OpenDb earlier;
        QVERIFY(Globals::m_pConnection);
    }
    if (user == LockHolder::AnotherUser) {
        if (::geteuid() != 0) QSKIP("only root can run a process as another user");
        FaultFs::OpenToAll(app.path());
    }
    std::unique_ptr<LockHolder> holder;
    // In write-ahead mode SQLite keeps its locks on bytes of the -shm file, which goes away when
    // the last connection closes. So hold() may be called only while some connection is open:
    // after another->Open() for a lock from before the start, or else after OpenDb.
    const auto hold = [&] {
        holder = std::make_unique<LockHolder>(path + u"-shm"_s, kWriterLock, LockHolder::Kind(kind),
                                              LockHolder::User(user));
        return holder->error();
    };
    // Another program's connection keeps the shared memory from before the start.
    std::unique_ptr<CProgressDb> another;
    if (beforeTheStart) {
        another = std::make_unique<CProgressDb>(path);
        QVERIFY(another->Open());
        QCOMPARE(hold(), 0);
    }
    OpenDb db;
    QVERIFY2(Globals::m_pConnection && !Globals::m_pConnection->IsReadOnly(), qPrintable(log(app)));
    // The rows without a lock from before the start take it here, once the run's own connection
    // has brought the shared memory into being.
    if (!holder) QCOMPARE(hold(), 0);

    // 1001 comes twice and not in sorted order, so the comparison by rowid later fails if the kept
    // records are merged, sorted or written out of turn.
    const QStringList ids = {u"1001"_s, u"1002"_s, u"1001"_s, u"1003"_s};
    const QString start = u"2026-12-14 10:15:00"_s;
    qsizetype taken = 0;
    // Starts at -1 so that the 0 expected below proves that the row was handed over, and not
    // merely that nothing was read.
    int read = -1;
    qint64 waited = 0;
    {
        SleepProbe probe;
        for (const QString& id : ids)
            taken += Globals::ExecuteSQL(
                u"insert into tb_op_tm (f_userid,f_sessionid,f_opid,f_kmid,f_zjid,f_zsdid,f_id,"
                "f_start,f_end,f_jifen,f_result) values(?,?,?,?,?,?,?,?,?,?,?)"_s,
                {u"default"_s, u"qvm20261214-101500"_s, u"op"_s + start, 1, 1, 1, id.toInt(), start,
                 start, 1, -1});
        Globals::ReadSQL(u"select count(*) as n from tb_op_tm"_s, {},
                         [&](const CDbRow& row) { read = row.Int(u"n"_s); });
        // Taken while the probe still lives, right after the four inserts and the read, so the
        // checks that follow do not count towards it.
        waited = probe.microseconds();
    }
    QCOMPARE(waited, 0);
    // A record that is kept counts as taken: ExecuteSQL returns true for all four although nothing
    // has reached the file.
    QCOMPARE(taken, ids.size());
    // The read succeeds but sees the committed rows alone, so the kept records are not in its
    // count; the connection from outside finds none either.
    QCOMPARE(read, 0);
    QVERIFY(column(path, u"select f_id from tb_op_tm"_s).isEmpty());
    QVERIFY(MsgBox::recorded().isEmpty());
    QVERIFY2(log(app).contains(u"学习记录暂存"_s), qPrintable(log(app)));

    if (released == WhileItRuns) {
        holder->release();
        // Written by the retry: nothing else is asked of the database.
        GUARDED_COMPARE(column(path, u"select f_id from tb_op_tm order by rowid"_s), ids);
        QVERIFY(MsgBox::recorded().isEmpty());
        QVERIFY2(log(app).contains(u"暂存的学习记录已写入数据库：4 条"_s), qPrintable(log(app)));
    } else if (released == AsItCloses) {
        // Let go once the close waits, however long that takes here.
        CProgressDb::SetLockWait(TestGuard::Left(), [&] { holder->release(); });
        // The lock goes only when the close begins to wait, so this passes only if the close does
        // wait. The kept records are written by the time it returns, which is why the rows are
        // compared at once here.
        Globals::CloseConnection();
        // The setting outlasts the connection, so it goes back to 0 before the next test opens a
        // database.
        CProgressDb::SetLockWait(0);
        QCOMPARE(column(path, u"select f_id from tb_op_tm order by rowid"_s), ids);
        QVERIFY(MsgBox::recorded().isEmpty());
        QVERIFY2(log(app).contains(u"暂存的学习记录已写入数据库：4 条"_s), qPrintable(log(app)));
    } else {
        CProgressDb::SetLockWait(100);
        Globals::CloseConnection();
        CProgressDb::SetLockWait(0);
        // Each of the four lost records has its own line in the trace, so its values can be found
        // there, while the learner gets a single message with the file and the count.
        QCOMPARE(log(app).count(u"SQL failed: insert into tb_op_tm"_s), ids.size());
        QCOMPARE(MsgBox::recorded().size(), 1);
        const QString message = MsgBox::recorded().first().text;
        QVERIFY2(message.startsWith(u"学习记录无法保存"_s) && message.contains(path) &&
                     message.contains(u"4 条记录未能写入"_s),
                 qPrintable(message));
    }
}

void TestProgressDb::readMarksHeldAsTheRunOpens_data()
{
    // The try of the open at whose start the other program lets go; 0: not
    // before the open has given up waiting.
    QTest::addColumn<int>("releasedAt");
    // Tries are counted from 1: with 2 the first try meets the held marks and the second finds
    // them gone.
    QTest::newRow("for a moment: gone at the next try") << 2;
    QTest::newRow("for longer: gone after several tries") << 5;
    QTest::newRow("past the wait") << 0;
}

// Another program holds every read mark of the shared memory just as the run
// opens the database: the open waits for it, as SQLite's busy timeout waits
// at a statement, and the run then reads and writes the database as any
// other. Held past the wait, the run goes on with it as with one whose reads
// it refuses: the learner is told once, with the reason, and the session's
// record lands once the lock goes. Never a read-only run that says nothing
// and loses its records.

void TestProgressDb::readMarksHeldAsTheRunOpens()
{
    QFETCH(int, releasedAt);
    TempAppFolder app;
    CSaveFailure::Reset();
    const QString path = app.file(u"oprecord.db"_s);
    {
        // Makes the database and its tables beforehand, so the open under test has only the held
        // marks to contend with.
        OpenDb earlier;
        QVERIFY(Globals::m_pConnection);
    }
    // Another program's connection keeps the shared memory.
    LockHolder another(path, 0, LockHolder::Connection, LockHolder::ThisUser);
    QCOMPARE(another.error(), 0);
    auto marks = std::make_unique<ReadMarksHeld>(path);
    QVERIFY(marks->held());
    // The marks go at the try the row names, however long that takes here;
    // the last row does not wait long.
    CProgressDb::SetLockWait(releasedAt > 0 ? TestGuard::Left() : 200);
    int tries = 0;
    // The counter goes up only at BeforeOpen, since && skips the increment at other moments. With
    // 5 the marks go at the start of the fifth try, after four that met them held. With 0 the
    // comparison cannot hold, because the first count is 1, and the marks stay.
    SqliteFolder::setHook([&](SqliteFolder::Moment moment) {
        if (moment == SqliteFolder::Moment::BeforeOpen && ++tries == releasedAt) marks.reset();
    });
    OpenDb db;
    // The hook refers to locals of this test, so it must be gone before they are.
    SqliteFolder::setHook({});
    CProgressDb::SetLockWait(0);
    QVERIFY2(Globals::m_pConnection && !Globals::m_pConnection->IsReadOnly(), qPrintable(log(app)));
    // The open has to succeed at the very try that finds the marks gone: a larger count would mean
    // a further try was needed.
    if (releasedAt > 0) QCOMPARE(tries, releasedAt);

    // The run's start reads the database, and its end records the session.
    int read = -1;
    const bool readOk = Globals::ReadSQL(u"select count(*) as n from tb_op_login"_s, {},
                                         [&](const CDbRow& row) { read = row.Int(u"n"_s); });
    const QString session = u"qvm20261214-101500"_s;
    // Holds in both cases: with the marks gone the record is written at once, with the marks held
    // it is kept and taken all the same.
    QVERIFY(Globals::ExecuteSQL(
        u"insert into tb_op_login (f_sessionid,f_kmid,f_userid,f_start,f_end,f_jifen) "
        "values(?,?,?,?,?,?)"_s,
        {session, 1, u"default"_s, u"2026-12-14 10:15:00"_s, u"2026-12-14 10:45:00"_s, 1}));
    if (releasedAt > 0) {
        QVERIFY(readOk);
        QCOMPARE(read, 0);
        QCOMPARE(column(path, u"select f_sessionid from tb_op_login"_s), QStringList{session});
        QVERIFY(MsgBox::recorded().isEmpty());
    } else {
        // With every read mark held no read can start, so it fails and is what brings up the
        // single message; the record kept after it adds none.
        QVERIFY(!readOk);
        QCOMPARE(MsgBox::recorded().size(), 1);
        QCOMPARE(MsgBox::recorded().first().text,
                 TextFile::failureMessage(u"学习记录无法读取，显示的进度可能不是最新的！"_s, path,
                                          u"数据库正被另一个程序使用"_s));
        marks.reset();
        // Written by the retry: nothing else is asked of the database.
        GUARDED_COMPARE(column(path, u"select f_sessionid from tb_op_login"_s),
                        QStringList{session});
        // Still one: the late writing of the record tells the learner nothing more.
        QCOMPARE(MsgBox::recorded().size(), 1);
    }
    // The two texts say read-only in Chinese. Their absence from the trace shows that the open did
    // not settle for a connection that cannot write.
    QVERIFY2(!log(app).contains(u"只读"_s) && !log(app).contains(u"只能读取"_s),
             qPrintable(log(app)));
}

void TestProgressDb::executeBindsValuesAndReportsFailures()
{
    TempAppFolder app;
    {
        OpenDb db;
        // The quote, bracket and drop statement would end the literal and run if the name were
        // pasted into the SQL. Bound as a value it is plain text, and the read below gets it back
        // unchanged from a table that still exists.
        const QString name = u"it's 第一课'); drop table tb_st_video; --.mp4"_s;
        QVERIFY(Globals::ExecuteSQL(
            u"insert into tb_st_video(f_userid,f_kmid,f_filename) values(?,1,?)"_s,
            {u"default"_s, name}));
        // Fails on an unknown column; the next one fails on a missing comma. Each returns false
        // and leaves one line in the trace, which makes the count of 2 below, and neither shows a
        // message box.
        QVERIFY(!Globals::ExecuteSQL(u"insert into tb_st_video(f_userid,f_nothing) values(?,2)"_s,
                                     {u"o'brien"_s}));
        QVERIFY(!Globals::ExecuteSQL(u"insert into tb_st_video(f_userid f_kmid) values(?)"_s,
                                     {u"x"_s}));

        QStringList names;
        QVERIFY(Globals::ReadSQL(u"SELECT * FROM tb_st_video WHERE f_filename = ?"_s,
                                 {name.toUpper()},  // text compares without case
                                 [&](const CDbRow& row) { names << row.Text(u"f_filename"_s); }));
        QCOMPARE(names, QStringList{name});
        QCOMPARE(MsgBox::recorded().size(), 0);
        const QString trace = log(app);
        // The trace carries the statement with its values written in, the quote doubled as SQL
        // wants it: o'brien becomes 'o''brien'.
        QVERIFY2(
            trace.contains(u"insert into tb_st_video(f_userid,f_nothing) values('o''brien',2)"_s),
            qPrintable(trace));
        QVERIFY(trace.contains(u"f_nothing"_s));
        QCOMPARE(trace.count(u"SQL failed"_s), 2);
    }
    // OpenDb has gone out of scope, so no connection is left. The trace is compared as a whole to
    // show that the refused statement adds no line.
    const QString before = log(app);
    QVERIFY(!Globals::ExecuteSQL(u"delete from tb_st_video"_s));  // no database: nothing
    QCOMPARE(log(app), before);
}

void TestProgressDb::readShowsErrorsAndEndsTheRead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("rowsHandled");
    QTest::addColumn<QString>("message");  // the reason, told with the file; or all of it
    QTest::newRow("no such table") << u"SELECT * FROM tb_nothing"_s << u"f_id"_s << true << 0
                                   << u"no such table: tb_nothing"_s;
    // The query itself is valid and the column is asked for by the handler, so the error arises
    // only while the first row is in hand.
    QTest::newRow("missing column ends after its row")
        << u"SELECT * FROM tb_st_tm ORDER BY f_id"_s << u"f_nothing"_s << true << 1
        << u"no such column: f_nothing"_s;
    QTest::newRow("no database") << u"SELECT * FROM tb_st_tm"_s << u"f_id"_s << false << 0
                                 << u"数据库未打开"_s;
}

void TestProgressDb::readShowsErrorsAndEndsTheRead()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(bool, open);
    QFETCH(int, rowsHandled);
    QFETCH(QString, message);
    TempAppFolder app;
    CSaveFailure::Reset();
    OpenDb db;
    // Three rows, so that a read which ends after its first row can be told from one that ran
    // through.
    for (int id : {1001, 1002, 1003})
        QVERIFY(Globals::ExecuteSQL(u"insert into tb_st_tm(f_userid,f_id) values('default',?)"_s,
                                    {id}));
    if (!open) Globals::CloseConnection();
    int handled = 0;
    QVERIFY(!Globals::ReadSQL(sql, {}, [&](const CDbRow& row) {
        // Asking for a missing column does not leave the handler: the count still rises to 1 for
        // 1001, and then the read ends without handing over 1002 and 1003.
        row.Value(column);
        ++handled;
    }));
    QCOMPARE(handled, rowsHandled);
    QCOMPARE(MsgBox::recorded().size(), 1);
    // Without a database the message is the bare text, with no file named, and the checks for a
    // message told once do not apply.
    if (!open) {
        QCOMPARE(MsgBox::recorded().first().text, message);
        return;
    }
    // In Chinese, with the file; once a run, however many reads fail.
    QCOMPARE(MsgBox::recorded().first().text,
             TextFile::failureMessage(u"学习记录无法读取，显示的进度可能不是最新的！"_s,
                                      app.file(u"oprecord.db"_s), message));
    // The second failure again returns false and is traced, giving two lines in all, but the
    // number of messages stays at one.
    QVERIFY(!Globals::ReadSQL(sql, {}, [&](const CDbRow& row) { row.Value(column); }));
    QCOMPARE(MsgBox::recorded().size(), 1);
    QCOMPARE(log(app).count(u"SQL read failed"_s), 2);
}

void TestProgressDb::renderWritesValuesIn_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("expected");
    QTest::newRow("texts quoted, numbers bare")
        << u"insert into t values(?,?,?)"_s << QVariantList{u"it's"_s, 42, Q_INT64_C(4102444800)}
        << u"insert into t values('it''s',42,4102444800)"_s;
    // The question mark inside the quoted text is not a place for a value: the 7 goes to the
    // second mark.
    QTest::newRow("marks inside literals stay")
        << u"select * from t where a like 'op?%' and b = ?"_s << QVariantList{7}
        << u"select * from t where a like 'op?%' and b = 7"_s;
    // A null becomes the bare word NULL, and bytes become a hex literal, two digits for each byte.
    QTest::newRow("null and bytes")
        << u"values(?,?)"_s << QVariantList{QVariant(), QByteArray("\x01\xff", 2)}
        << u"values(NULL,X'01ff')"_s;
    // A list that is too short is not an error: the marks it does not reach stay as they are.
    QTest::newRow("more marks than values")
        << u"values(?,?)"_s << QVariantList{1} << u"values(1,?)"_s;
}

void TestProgressDb::renderWritesValuesIn()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QString, expected);
    QCOMPARE(CProgressDb::Render(sql, values), expected);
}

// A writer of this process holds the log for a moment: the record is kept,
// and a read after it lets go finds it.

void TestProgressDb::keepsARecordWhileAnotherWriterHoldsTheLog()
{
    TempAppFolder app;
    OpenDb db;
    QVERIFY(Globals::m_pConnection);
    const QString path = Globals::m_pConnection->Path();
    // Holds the main thread back until the other one has its transaction open, so the insert does
    // not run before the lock is taken.
    std::promise<void> locked;
    std::thread other([&] {
        {
            // Qt allows a connection to be used only in the thread that created it, so this one is
            // added, used and removed in the same thread.
            QSqlDatabase writer = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
            writer.setDatabaseName(path);
            writer.open();
            // IMMEDIATE takes the write lock at once; a plain BEGIN would wait with it until the
            // first write.
            QSqlQuery(writer).exec(u"BEGIN IMMEDIATE"_s);
            QSqlQuery(writer).exec(u"insert into tb_st_tm(f_id) values(1)"_s);
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QSqlQuery(writer).exec(u"COMMIT"_s);
            writer.close();
        }
        QSqlDatabase::removeDatabase(u"writer"_s);
    });
    locked.get_future().wait();
    const bool ok = Globals::ExecuteSQL(u"insert into tb_st_tm(f_id) values(2)"_s);
    // Joined before the check: QVERIFY2 returns from the test when it fails, and destroying a
    // thread that was not joined ends the whole program.
    other.join();
    QVERIFY2(ok, qPrintable(log(app)));
    int rows = 0;
    Globals::ReadSQL(u"SELECT * FROM tb_st_tm"_s, {}, [&](const CDbRow&) { ++rows; });
    QCOMPARE(rows, 2);
}

// A commit appends to the write-ahead log without a sync; closing copies the
// log back, so the file alone holds every row for the next reader.

void TestProgressDb::commitsGoToALogSyncedAtCheckpoints()
{
    TempAppFolder app;
    const QString path = app.file(u"oprecord.db"_s);
    {
        OpenDb db;
        QVERIFY(Globals::m_pConnection);
        QString mode;
        int synchronous = -1;
        Globals::ReadSQL(u"PRAGMA journal_mode"_s, {},
                         [&](const CDbRow& row) { mode = row.Text(u"journal_mode"_s); });
        Globals::ReadSQL(u"PRAGMA synchronous"_s, {},
                         [&](const CDbRow& row) { synchronous = row.Int(u"synchronous"_s); });
        QCOMPARE(mode, u"wal"_s);
        // With a write-ahead log, NORMAL syncs at checkpoints and not at each commit, so a commit
        // costs no wait for the disk.
        QCOMPARE(synchronous, 1);  // NORMAL
        QVERIFY(Globals::ExecuteSQL(u"insert into tb_st_tm(f_id) values(7)"_s));
        // The row just committed is in the log, which has to be looked at while the connection is
        // open.
        QVERIFY(QFileInfo(path + u"-wal"_s).size() > 0);
    }
    // The last connection to close copies the log into the database and removes it. The reader
    // below therefore gets the 7 from the file itself.
    QVERIFY(!QFile::exists(path + u"-wal"_s));
    QSqlDatabase reader = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"reader"_s);
    reader.setDatabaseName(path);
    reader.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
    QVERIFY(reader.open());
    {
        QSqlQuery query(u"SELECT f_id FROM tb_st_tm"_s, reader);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toInt(), 7);
    }
    reader.close();
    // Closing does not give up the handle. Assigning an empty one drops the last reference, as
    // removeDatabase needs; the query ended with its own block.
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"reader"_s);
}

void TestProgressDb::localVersionIsTheNewest()
{
    TempAppFolder app;
    OpenDb db;
    // An empty table gives 0, not an error.
    QCOMPARE(Globals::LoadLocalVersion(), 0);
    for (const auto& [name, version] :
         {std::pair{u"AutoUpdate.exe"_s, 20110101}, std::pair{u"quillon"_s, 20130301}})
        QVERIFY(Globals::ExecuteSQL(
            u"insert into tb_localversion(f_filename,f_path,f_version) values(?,'',?)"_s,
            {name, version}));
    // The version is looked for over all file names: of 20110101 and 20130301 the larger is
    // returned.
    QCOMPARE(Globals::LoadLocalVersion(), 20130301);
}

QUILLON_TEST_GUILESS_MAIN(TestProgressDb)
#include "tst_progressdb.moc"
