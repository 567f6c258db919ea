#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QtTest>
#include <algorithm>

#include "FaultFs.h"
#include "LockHolder.h"
#include "ProgressDbFixture.h"
#include "SwapLoop.h"
#include "TempAppFolder.h"
#include "TestMain.h"
#include "data/CProgressDb.h"
#include "data/Globals.h"
#include "data/SqliteFolder.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"

using namespace Qt::StringLiterals;

namespace {

// What a file holds and who owns it, to tell it unchanged.
QByteArray fingerprint(const QString& path)
{
    QFile f(path);
    struct stat st;
    if (!f.open(QIODevice::ReadOnly) || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex() + ' ' +
           QByteArray::number(st.st_uid) + ' ' + QByteArray::number(st.st_mode, 8) + ' ' +
           QByteArray::number(st.st_nlink);
}

}  // namespace

class TestSqliteFolder : public QObject {
    Q_OBJECT
private slots:
    void filesBesideTheDatabase_data();
    void filesBesideTheDatabase();
    void linkSwappedInAfterTheWalk_data();
    void linkSwappedInAfterTheWalk();
    void anothersFilesRenamedOverTheSideFilesAtTheCloseStay();
    void filesBesideTheDatabaseOpenOnlyToItsWriters_data();
    void filesBesideTheDatabaseOpenOnlyToItsWriters();
};

void TestSqliteFolder::filesBesideTheDatabase_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("afterTheWalk");  // put there between the walk and SQLite's open
    QTest::addColumn<bool>("opened");
    for (const char* file : {"oprecord.db-wal", "oprecord.db-shm", "oprecord.db-journal"})
        QTest::addRow("%s, hard link to another's file", file)
            << file << "hard link" << false << false;
    QTest::newRow("database, hard link to another's database") << "oprecord.db"
                                                               << "hard link" << false << false;
    QTest::newRow("log, another's file") << "oprecord.db-wal"
                                         << "another's file" << false << false;
    QTest::newRow("log, own link to another's file") << "oprecord.db-wal"
                                                     << "own link" << false << false;
    QTest::newRow("shared memory, another's link to another's file")
        << "oprecord.db-shm"
        << "another's link" << false << false;
    QTest::newRow("journal, an empty one of our own") << "oprecord.db-journal"
                                                      << "own file" << false << true;
    // Past the walk's own look at the folder: SQLite's open alone finds them.
    for (const char* file : {"oprecord.db-wal", "oprecord.db-shm", "oprecord.db-journal"})
        QTest::addRow("%s, another's file put there after the walk", file)
            << file << "another's file" << true << false;
}

// An app folder learners can write, run by root: SQLite writes its log, shared
// memory and journal in place beside the database, so a hard link there (the
// kernel's protection may be off) or another's file would have root write into
// another user's file and make it root's. The database is then not opened, as
// for a file that is no regular one, and the other file stays as it was, in
// its place.

void TestSqliteFolder::filesBesideTheDatabase()
{
    QFETCH(QString, file);
    QFETCH(QString, planted);
    QFETCH(bool, afterTheWalk);
    QFETCH(bool, opened);
    if (::geteuid() != 0) QSKIP("only root can give files to another user");
    TempAppFolder app;
    {
        OpenDb db;  // an earlier start's database
        QVERIFY(Globals::m_pConnection);
    }
    QTemporaryDir outside;
    const QString other = outside.filePath(u"other"_s);
    if (file == u"oprecord.db"_s)
        makeDatabase(other, {u"CREATE TABLE secret (f_id INTEGER)"_s});
    else
        QVERIFY(TextFile::writeAtomic(other, "another user's file\n"));
    QVERIFY(::chown(QFile::encodeName(other).constData(), 1, 1) == 0);
    const QString path = app.file(file);
    QFile::remove(path);
    QString why;
    const auto plant = [&] {
        if (planted == u"hard link"_s)
            return ::link(QFile::encodeName(other).constData(),
                          QFile::encodeName(path).constData()) == 0;
        if (planted == u"another's file"_s)
            return QFile::copy(other, path) &&
                   ::chown(QFile::encodeName(path).constData(), 1, 1) == 0;
        if (planted == u"own link"_s) return QFile::link(other, path);
        if (planted == u"another's link"_s) return FaultFs::PlantLink(other, path, &why);
        app.put(file, {});
        return true;
    };
    QByteArray plantedBefore;
    bool plantedOk = false;
    const auto unhook = qScopeGuard([] { SqliteFolder::setHook({}); });
    if (afterTheWalk) {
        SqliteFolder::setHook([&](SqliteFolder::Moment moment) {
            if (moment != SqliteFolder::Moment::BeforeOpen || plantedOk) return;
            plantedOk = plant();
            plantedBefore = fingerprint(path);
        });
    } else {
        plantedOk = plant();
        plantedBefore = fingerprint(path);
    }
    const QByteArray before = fingerprint(other);

    {
        OpenDb db;
        QVERIFY2(plantedOk, qPrintable(why));
        QCOMPARE(bool(Globals::m_pConnection), opened);
        if (!opened)
            QVERIFY2(log(app).contains(u"打开题库oprecord.mdb失败"_s), qPrintable(log(app)));
    }
    QCOMPARE(fingerprint(other), before);
    if (!opened) QCOMPARE(fingerprint(path), plantedBefore);
}

void TestSqliteFolder::linkSwappedInAfterTheWalk_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<int>("moment");     // of the one swap; -1: a loop of swaps
    QTest::addColumn<bool>("rollback");  // the database keeps a rollback journal so far
    QTest::addColumn<bool>("opened");
    const int beforeOpen = int(SqliteFolder::Moment::BeforeOpen);
    const int afterCheck = int(SqliteFolder::Moment::AfterCheck);
    const QString rootsLink = u"link to a database only root may write"_s;
    const QString othersLink = u"another's link to their own database"_s;
    const QString othersFile = u"another's own database"_s;
    // A hook between the walk to the file and SQLite's open swaps it once.
    QTest::newRow("once, between the walk and the open")
        << rootsLink << beforeOpen << false << false;
    QTest::newRow("another's database, once, between the walk and the open")
        << othersFile << beforeOpen << false << false;
    // Right after the check of the opened file, before the first write makes
    // the log (or, for a file without one so far, the journal of the switch
    // to the log): SQLite looks the database up again by its name then.
    QTest::newRow("another's link, once, after the check")
        << othersLink << afterCheck << false << true;
    QTest::newRow("another's link, once, after the check, journal first")
        << othersLink << afterCheck << true << true;
    QTest::newRow("another's database, once, after the check")
        << othersFile << afterCheck << false << true;
    // Another user swaps it back and forth as fast as they can.
    QTest::newRow("in a loop, over many opens") << rootsLink << -1 << false << false;
    QTest::newRow("another's link, in a loop, over many opens")
        << othersLink << -1 << false << false;
}

// An app folder learners can write, run by root: a learner swaps the database
// for their link to a database only root may write, for their link to their
// own, or for their own, while the program opens it. The database that is
// opened is the file the walk found, or none; the other is never written; and
// the files SQLite makes beside it are root's, with the access of the file it
// opened (less the others', who may not write it), never the other's.

void TestSqliteFolder::linkSwappedInAfterTheWalk()
{
    QFETCH(QString, planted);
    QFETCH(int, moment);
    QFETCH(bool, rollback);
    QFETCH(bool, opened);
    if (::geteuid() != 0) QSKIP("only root can give files to another user");
    TempAppFolder app;
    const QString path = app.file(u"oprecord.db"_s), swapName = app.file(u"swap"_s);
    if (rollback) {
        makeDatabase(path, {u"CREATE TABLE mine (f_id INTEGER)"_s});
    } else {
        OpenDb db;
        QVERIFY(Globals::m_pConnection);
    }
    // A group of learners may write it: the files beside it are 0660.
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0664) == 0);
    struct stat walked;
    QVERIFY(::stat(QFile::encodeName(path).constData(), &walked) == 0);
    QTemporaryDir outside;
    const bool linked = planted != u"another's own database"_s;
    const QString decoy = linked ? outside.filePath(u"other.db"_s) : swapName;
    makeDatabase(decoy, {u"CREATE TABLE secret (f_id INTEGER)"_s});
    if (planted == u"link to a database only root may write"_s) {
        QFile::setPermissions(decoy, QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QVERIFY(::chown(QFile::encodeName(decoy).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(decoy).constData(), 0666) == 0);
    }
    if (QString why; linked && !FaultFs::PlantLink(decoy, swapName, &why)) QSKIP(qPrintable(why));
    // Followed by its descriptor wherever the swaps leave its name.
    QFile held(decoy);
    QVERIFY(held.open(QIODevice::ReadOnly));
    const QString decoyFile = u"/proc/self/fd/%1"_s.arg(held.handle());
    const QByteArray before = fingerprint(decoyFile);

    // The files beside the database, whenever they are there.
    QStringList seen, wrong;
    const auto look = [&] {
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            struct stat st;
            if (::lstat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) != 0)
                continue;
            const QString line = u"%1 uid %2 mode %3"_s.arg(QLatin1String(suffix))
                                     .arg(st.st_uid)
                                     .arg(st.st_mode & 0777, 0, 8);
            if (!seen.contains(QLatin1String(suffix))) seen << QLatin1String(suffix);
            if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0777) != 0660)
                wrong << line;
        }
    };
    const auto exchange = [&] {
        return ::renameat2(AT_FDCWD, QFile::encodeName(swapName).constData(), AT_FDCWD,
                           QFile::encodeName(path).constData(), RENAME_EXCHANGE) == 0;
    };
    const auto unhook = qScopeGuard([] { SqliteFolder::setHook({}); });

    if (moment >= 0) {
        bool swapped = false;
        SqliteFolder::setHook([&](SqliteFolder::Moment now) {
            if (now == SqliteFolder::Moment::BeforeRemove) look();
            if (int(now) == moment && !swapped) swapped = exchange();
        });
        {
            OpenDb open;
            QVERIFY(swapped);
            QVERIFY2(bool(Globals::m_pConnection) == opened, qPrintable(log(app)));
            if (opened) {
                QVERIFY2(Globals::ExecuteSQL(u"insert into tb_rawdata(f_id) values(1)"_s),
                         qPrintable(log(app)));
                look();
            } else {
                QVERIFY2(log(app).contains(u"打开题库oprecord.mdb失败"_s), qPrintable(log(app)));
            }
        }
        if (opened) QVERIFY2(seen.contains(u"-wal"_s), qPrintable(seen.join(u' ')));
        if (rollback) QVERIFY2(seen.contains(u"-journal"_s), qPrintable(seen.join(u' ')));
    } else {
        SqliteFolder::setHook([&](SqliteFolder::Moment now) {
            if (now == SqliteFolder::Moment::BeforeRemove) look();
        });
        SwapLoop loop(swapName, path);
        for (int i = 0; i < 300; ++i) {
            CProgressDb progress(path);
            if (!progress.Open()) continue;
            progress.Execute(u"insert into tb_rawdata(f_id,f_data) values(?,?)"_s, {i, {}});
            look();
        }
        loop.stop();
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
    QCOMPARE(fingerprint(decoyFile), before);
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden),
             linked ? QStringList{u"other.db"_s} : QStringList{});
}

// Another user renames their own file over the log or the shared memory
// just before SQLite removes it at the close: SQLite takes the name for its
// own file, but the file stays, as it was.

void TestSqliteFolder::anothersFilesRenamedOverTheSideFilesAtTheCloseStay()
{
    if (::geteuid() != 0) QSKIP("only root can give files to another user");
    TempAppFolder app;
    const QString path = app.file(u"oprecord.db"_s);
    const QStringList sideFiles = {path + u"-wal"_s, path + u"-shm"_s};
    QStringList planted;
    const auto plant = [&] {
        for (const QString& file : sideFiles) {
            const QString made = file + u".new"_s;
            if (!TextFile::writeAtomic(made, "another user's file\n") ||
                ::chown(QFile::encodeName(made).constData(), 65534, 65534) != 0 ||
                ::rename(QFile::encodeName(made).constData(),
                         QFile::encodeName(file).constData()) != 0)
                return;
            planted << fingerprint(file);
        }
    };
    const auto unhook = qScopeGuard([] { SqliteFolder::setHook({}); });
    {
        OpenDb db;
        QVERIFY(Globals::m_pConnection);
        QVERIFY(Globals::ExecuteSQL(u"insert into tb_st_tm(f_id) values(1)"_s));
        SqliteFolder::setHook([&](SqliteFolder::Moment now) {
            if (now == SqliteFolder::Moment::BeforeRemove && planted.isEmpty()) plant();
        });
    }
    QCOMPARE(planted.size(), 2);
    for (qsizetype i = 0; i < sideFiles.size(); ++i)
        QCOMPARE(fingerprint(sideFiles[i]), planted[i]);
}

void TestSqliteFolder::filesBesideTheDatabaseOpenOnlyToItsWriters_data()
{
    QTest::addColumn<int>("mode");   // the database's
    QTest::addColumn<int>("left");   // of a log and shared memory an earlier run left; 0: none
    QTest::addColumn<int>("bytes");  // in each of them
    QTest::addColumn<int>("expected");
    QTest::newRow("the owner's alone") << 0600 << 0 << 0 << 0600;
    QTest::newRow("read by all, written by its owner") << 0644 << 0 << 0 << 0600;
    QTest::newRow("read by the group") << 0640 << 0 << 0 << 0600;
    QTest::newRow("written by the group") << 0664 << 0 << 0 << 0660;
    QTest::newRow("written by all: a folder shared with learners") << 0666 << 0 << 0 << 0666;
    QTest::newRow("read by all, files left read by all") << 0644 << 0644 << 0 << 0600;
    QTest::newRow("written by the group, files left written by all") << 0664 << 0666 << 0 << 0660;
    // As a run that crashed leaves them: SQLite goes on with them as they are.
    QTest::newRow("read by all, files left read by all, 4 KiB in each")
        << 0644 << 0644 << 4096 << 0600;
    QTest::newRow("written by the group, files left written by all, 4 KiB in each")
        << 0664 << 0666 << 4096 << 0660;
}

// The log holds the newest rows, and any reader of the shared memory can
// hold a lock there that keeps every writer out: they are open to the users
// who may write the database, and to no one else.

void TestSqliteFolder::filesBesideTheDatabaseOpenOnlyToItsWriters()
{
    QFETCH(int, mode);
    QFETCH(int, left);
    QFETCH(int, bytes);
    QFETCH(int, expected);
    TempAppFolder app;
    const QString path = app.file(u"oprecord.db"_s);
    {
        OpenDb earlier;
        QVERIFY(Globals::m_pConnection);
    }
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(app.path()).constData(), 0755) == 0);
    if (left != 0) {
        for (const char* suffix : {"-wal", "-shm"}) {
            app.put(u"oprecord.db"_s + QLatin1String(suffix), QByteArray(bytes, '\0'));
            QVERIFY(::chmod(QFile::encodeName(path + QLatin1String(suffix)).constData(),
                            mode_t(left)) == 0);
        }
    }
    OpenDb db;
    QVERIFY(Globals::m_pConnection);
    QVERIFY(Globals::ExecuteSQL(u"insert into tb_st_tm(f_id) values(1)"_s));
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 0777, mode_t(expected));
    }
    if (::geteuid() != 0) return;
    // Another user can lock the shared memory only where they may write.
    LockHolder other(path + u"-shm"_s, kWriterLock, LockHolder::Read, LockHolder::AnotherUser);
    QCOMPARE(other.error(), (expected & 0004) ? 0 : EACCES);
}

QUILLON_TEST_GUILESS_MAIN(TestSqliteFolder)
#include "tst_sqlitefolder.moc"
