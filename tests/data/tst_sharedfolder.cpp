#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "ChildProgram.h"
#include "LearnerAccounts.h"
#include "LockHolder.h"
#include "ProgressDbFixture.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestQuestion.h"
#include "data/CAppSession.h"
#include "data/CProgressDb.h"
#include "data/CProgressMarks.h"
#include "data/CProgressStore.h"
#include "data/CSaveFailure.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"

using namespace Qt::StringLiterals;

// Two learners' runs of one app folder, each as a real account of its own
// with the umask of a real login: what one finished is never lost to the
// other's run.
namespace sharedfolder {

// The learners' accounts (LearnerAccounts: two learners with groups of their
// own, both also in the group of the folder).
using Account = LearnerAccounts::Account;
constexpr auto learners = &LearnerAccounts::Make;
// The questions of the subject: 1-2 and 2-1, as the learners finish them,
// and 1-1, which one learner leaves failed and the other finishes.
constexpr int kFirst = 1002, kSecond = 1106, kBoth = 1001;
const QList<int> kQuestions = {kBoth, kFirst, kSecond};

// One learner's run of the program's progress code, in a process of its own
// as the learner's account, with the given umask: its start (the database
// opened, the progress loaded), then what the test tells it.
class LearnerRun {
public:
    LearnerRun(const Account& who, mode_t mask, const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QUILLON_TEST_CHILD"_s, u"learner"_s);
        env.insert(u"QUILLON_TEST_CHILD_FOLDER"_s, folder);
        env.insert(u"HOME"_s, folder);
        env.remove(u"XDG_RUNTIME_DIR"_s);
        TestGuard::HandDown(env);
        m_process.setProcessEnvironment(env);
        LearnerAccounts::BecomeAs(m_process, who, mask);
        m_process.start(QCoreApplication::applicationFilePath(), {});
    }
    ~LearnerRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

    // The next line the child said that starts with prefix (or with the
    // other one given); null when it ended or the guard ran out first.
    QByteArray line(const QByteArray& prefix, const QByteArray& orPrefix = {},
                    std::source_location where = std::source_location::current())
    {
        TestGuard::Waiting waiting("the learner's line " + prefix, where);
        for (;;) {
            const QList<QByteArray> lines = m_output.split('\n');
            for (qsizetype i = m_seen; i + 1 < lines.size(); ++i) {
                if (lines[i].startsWith(prefix) ||
                    (!orPrefix.isEmpty() && lines[i].startsWith(orPrefix))) {
                    m_seen = i + 1;
                    return lines[i];
                }
            }
            if (TestGuard::Left() == 0 || m_process.state() == QProcess::NotRunning) return {};
            m_process.waitForReadyRead(200);
            m_output += m_process.readAllStandardOutput();
        }
    }
    void tell(const QByteArray& text)
    {
        m_process.write(text + '\n');
        m_process.waitForBytesWritten(TestGuard::Left());
    }
    int finish()
    {
        TestGuard::Waiting waiting("the learner's end");
        if (m_process.state() != QProcess::NotRunning) m_process.waitForFinished(TestGuard::Left());
        m_output += m_process.readAllStandardOutput();
        if (m_process.state() != QProcess::NotRunning ||
            m_process.exitStatus() != QProcess::NormalExit)
            return -1;
        return m_process.exitCode();
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    const QByteArray& output() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
    qsizetype m_seen = 0;
};

// What a run found at its start: how it keeps the progress ("database",
// "read-only", "text files") and the questions it shows as finished.
struct Start {
    QByteArray keeps;
    QList<int> finished;
};

std::optional<Start> started(LearnerRun& run)
{
    const QByteArray line = run.line("OPENED ");
    if (line.isNull()) return std::nullopt;
    const QList<QByteArray> parts = line.mid(7).split(' ');
    Start out{parts.value(0), {}};
    for (const QByteArray& id : parts.value(1).split(','))
        if (!id.isEmpty()) out.finished << id.toInt();
    return out;
}

// The learner's process: opens and loads as the program's start does, then
// finishes a question or leaves it failed ("finish ID", "start ID": kept at
// once as the player keeps it), writes a line to the trace log ("trace
// TEXT"), keeps a hint method used ("method ID"), saves as a checkpoint does
// ("save"), and closes as the program's exit does ("close": the exit save,
// the messages shown, the connection closed). It says "WAITING" each time it
// finds another run holding the progress files' lock; after "hold at note",
// its next save that has landed stops before it drops a file from the note,
// says "AT NOTE", and goes on at "go".
int learnerMain(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    CAppSession session;
    session.m_strSessionID = u"qvm20261217-080000"_s;
    Globals::m_strAppDir = ChildProgram::Folder();
    TestQuestion::AddSubject(1, QSize());
    for (int id : kQuestions) TestQuestion::AddRecord(id);
    Globals::OpenConnection();
    Globals::loadVideoStatus();
    Globals::loadTMStatus();
    Globals::loadTestStatus();
    const CProgressDb* db = Globals::m_pConnection;
    QByteArray finished;
    for (const CTM* tm : std::as_const(Globals::m_arrTM))
        if (tm->m_nStatus == 2)
            finished += (finished.isEmpty() ? "" : ",") + QByteArray::number(tm->m_nID);
    ChildProgram::Say("OPENED " +
                      QByteArray(!db                ? "text-files"
                                 : db->IsReadOnly() ? "read-only"
                                                    : "database") +
                      ' ' + finished);
    // Another run's lock is waited for as long as the test lets it be held.
    CProgressMarks::SetLockWait(TestGuard::Left());
    bool hold = false, go = false;
    CProgressMarks::setHook([&](CProgressMarks::Moment moment) {
        if (moment == CProgressMarks::Moment::LockBusy) ChildProgram::Say("WAITING");
        if (moment != CProgressMarks::Moment::BeforeNoteDrop || !std::exchange(hold, false)) return;
        ChildProgram::Say("AT NOTE");
        Spin::until([&] { return std::exchange(go, false); }, TestGuard::Left());
    });
    const auto save = [] {
        CSaveFailure::Begin();
        Globals::saveTMStatus();
        Globals::saveVideoStatus();
        Globals::saveTestStatus();
        CSaveFailure::End();
    };
    ChildProgram::OnLine(&app, [&](const QByteArray& line) {
        if (line == "hold at note") hold = true;
        if (line == "go") go = true;
        if (line == "save") {
            save();
            ChildProgram::Say("SAVED");
        }
        if (line.startsWith("finish ") || line.startsWith("start ")) {
            const bool finish = line.startsWith("finish ");
            const int id = line.mid(line.indexOf(' ') + 1).toInt();
            for (CTM* tm : std::as_const(Globals::m_arrTM)) {
                if (tm->m_nID != id) continue;
                tm->m_nStatus = finish ? 2 : -1;
                tm->m_bChanged = 1;
                CProgressStore::SaveTMState(*tm);
            }
            ChildProgram::Say((finish ? "FINISHED " : "STARTED ") + QByteArray::number(id));
        } else if (line.startsWith("trace ")) {
            Globals::WriteLog(QString::fromUtf8(line.mid(6)));
            ChildProgram::Say("TRACED");
        } else if (line.startsWith("method ")) {
            // The first hint method of the question's first step, as the
            // step completion keeps it.
            const int id = line.mid(7).toInt();
            ChildProgram::Say("METHODS " +
                              QByteArray::number(Globals::saveMethodStatus(id, {{1, 1}}).size()));
        } else if (line == "close") {
            save();
            Globals::CloseConnection();
            Globals::FreeCourseModel();
            ChildProgram::SayMessages();
            ChildProgram::Say("CLOSED");
            QCoreApplication::quit();
        }
    });
    return app.exec();
}

// The finished questions the database holds, read as another program would.
QList<int> finishedInDatabase(const QString& path)
{
    QList<int> finished;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"shared-reader"_s);
        db.setDatabaseName(path);
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(u"SELECT f_id FROM tb_st_tm WHERE f_status = 2 ORDER BY f_id"_s);
            while (query.next()) finished << query.value(0).toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"shared-reader"_s);
    return finished;
}

// An app folder (and its pf_blue) of the group, with the mode given (02775:
// set up for the group), in a base folder every account can enter.
bool makeFolder(const QTemporaryDir& base, gid_t group, mode_t mode, QString* pFolder)
{
    if (::chmod(QFile::encodeName(base.path()).constData(), 0755) != 0) return false;
    *pFolder = base.path() + u"/app"_s;
    for (const QString& dir : {*pFolder, *pFolder + u"/pf_blue"_s}) {
        if (!QDir().mkpath(dir) || ::chown(QFile::encodeName(dir).constData(), 0, group) != 0 ||
            ::chmod(QFile::encodeName(dir).constData(), mode) != 0)
            return false;
    }
    return true;
}

// A folder set up for the group whose database no run can open: one another
// program keeps unreadable, here a file of the old format the group may
// write.
bool makeFolderWithoutDatabase(const QTemporaryDir& base, gid_t group, QString* pFolder)
{
    if (!makeFolder(base, group, 02775, pFolder)) return false;
    const QString database = *pFolder + u"/oprecord.db"_s;
    QFile old(database);
    if (!old.open(QIODevice::WriteOnly)) return false;
    old.write(QByteArray("\0\1\0\0Standard Jet DB\0", 20).leftJustified(2048, '\0'));
    old.close();
    const QByteArray name = QFile::encodeName(database);
    return ::chown(name.constData(), 0, group) == 0 && ::chmod(name.constData(), 0664) == 0;
}

// Another program writing the database for the life of the object: every
// run's write fails as busy meanwhile, and goes to the text files.
class AnotherWriter {
public:
    explicit AnotherWriter(const QString& folder)
        : m_lock(folder + u"/oprecord.db-shm"_s, kWriterLock, LockHolder::Write,
                 LockHolder::ThisUser)
    {
    }
    bool writes() const { return m_lock.error() == 0; }

private:
    LockHolder m_lock;
};

// Closes a learner's run as the program's exit does: true when it ended well
// and told its learner nothing.
bool closeRun(LearnerRun& run)
{
    run.tell("close");
    if (run.line("CLOSED").isNull()) return false;
    const int rc = run.finish();
    if (rc != 0) qWarning("%s", qPrintable(run.errors()));
    return rc == 0 && !run.output().contains("\nMSG:");
}

// The learners' accounts and an app folder of their group set up for sharing
// (02775), for the life of the object; why() names what could not be had (a
// skip).
class GroupFolder {
public:
    GroupFolder()
    {
        m_who = learners(&m_group, &m_why);
        if (!m_who.empty() && !makeFolder(m_base, m_group, 02775, &m_folder))
            m_why = u"the app folder could not be made"_s;
    }
    const QString& why() const { return m_why; }
    const QString& folder() const { return m_folder; }
    // Learner 1's run of the folder, then learner 2's, each started as it
    // shows the progress kept in the database: 0, else 77 when an account
    // could not be taken, 1 when a run did not start so.
    int startBoth(std::unique_ptr<LearnerRun>& first, std::unique_ptr<LearnerRun>& second) const
    {
        for (const auto& [run, learner] : {std::pair{&first, 0}, std::pair{&second, 1}}) {
            *run = std::make_unique<LearnerRun>(m_who[size_t(learner)], 0002, m_folder);
            const auto opened = started(**run);
            if (!opened) return (*run)->finish() == 77 ? 77 : 1;
            if (opened->keeps != "database") return 1;
        }
        return 0;
    }
    std::unique_ptr<LearnerRun> start(int learner) const
    {
        return std::make_unique<LearnerRun>(m_who[size_t(learner)], 0002, m_folder);
    }

private:
    gid_t m_group = 0;
    QString m_why;
    std::vector<Account> m_who;
    QTemporaryDir m_base;
    QString m_folder;
};

// The program's start and exit as root (the administrator), in this process.
struct RootRun {
    explicit RootRun(const QString& folder)
    {
        m_session.m_strSessionID = u"qvm20261217-090000"_s;
        Globals::m_strAppDir = folder;
        TestQuestion::AddSubject(1, QSize());
        for (int id : kQuestions) TestQuestion::AddRecord(id);
        Globals::OpenConnection();
        MsgBox::clear();
    }
    ~RootRun()
    {
        Globals::CloseConnection();
        Globals::FreeCourseModel();
        Globals::m_strAppDir.clear();
    }
    QList<int> loadFinished() const
    {
        Globals::loadVideoStatus();
        Globals::loadTMStatus();
        Globals::loadTestStatus();
        QList<int> finished;
        for (const CTM* tm : std::as_const(Globals::m_arrTM))
            if (tm->m_nStatus == 2) finished << tm->m_nID;
        return finished;
    }

private:
    CAppSession m_session;
};

}  // namespace sharedfolder

using namespace sharedfolder;

class TestSharedFolder : public QObject {
    Q_OBJECT
private slots:
    void twoLearnersKeepEveryFinishedQuestion_data();
    void twoLearnersKeepEveryFinishedQuestion();
    void runsWithoutTheDatabaseKeepEachOthersStates();
    void filesAMemberLeftBesideTheDatabase_data();
    void filesAMemberLeftBesideTheDatabase();
    void appendsTheNextLearnerGoesOn_data();
    void appendsTheNextLearnerGoesOn();
    void savesThatMeetLoseNothing();
    void aStateThatComesBackIsTakenOver();
};

void TestSharedFolder::twoLearnersKeepEveryFinishedQuestion_data()
{
    QTest::addColumn<int>("umask");
    QTest::addColumn<bool>("setgid");   // the folder set up for its group, as the README says
    QTest::addColumn<bool>("shipped");  // the database copied from the shipped empty one
    QTest::newRow("group's folder, umask 022") << 0022 << true << false;
    QTest::newRow("group's folder, umask 002") << 0002 << true << false;
    QTest::newRow("group's folder, umask 022, the shipped database") << 0022 << true << true;
    // Not set up for sharing: the files each learner makes are their own
    // group's, so the second learner's runs cannot write the database.
    QTest::newRow("group-writable folder without the setgid bit, umask 022")
        << 0022 << false << false;
}

// As two learners share a folder: learner 1 starts (the database is made),
// learner 2 starts while it runs; each finishes a question and both close.
// Then learner 1 again with learner 2 meanwhile, learner 2 alone, and
// learner 1 once more. No finished question vanishes: in a folder set up for
// its group each run writes the database and shows both; in any folder the
// database ends up with both.
void TestSharedFolder::twoLearnersKeepEveryFinishedQuestion()
{
    QFETCH(int, umask);
    QFETCH(bool, setgid);
    QFETCH(bool, shipped);
    gid_t group = 0;
    QString why;
    const std::vector<Account> who = learners(&group, &why);
    if (who.empty()) QSKIP(qPrintable(why));

    QTemporaryDir base;
    QString folder;
    QVERIFY(makeFolder(base, group, setgid ? 02775 : 0775, &folder));
    if (shipped) {
        // As an installation ships it: read by all, written by root.
        QVERIFY(QDir().mkpath(folder + u"/dat/tmdb"_s));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"shipped"_s);
            db.setDatabaseName(folder + u"/dat/tmdb/0001.dat"_s);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(u"CREATE TABLE tb_localversion (f_filename TEXT)"_s));
            db.close();
        }
        QSqlDatabase::removeDatabase(u"shipped"_s);
        QVERIFY(::chmod(QFile::encodeName(folder + u"/dat/tmdb/0001.dat"_s).constData(), 0644) ==
                0);
    }
    const auto start = [&](int learner) {
        return std::make_unique<LearnerRun>(who[size_t(learner)], mode_t(umask), folder);
    };
    const auto close = [](std::unique_ptr<LearnerRun>& run) {
        run->tell("close");
        if (run->line("CLOSED").isNull()) return false;
        const int rc = run->finish();
        if (rc != 0) qWarning("%s", qPrintable(run->errors()));
        return rc == 0;
    };
    const auto messages = [](const LearnerRun& run) {
        QList<QByteArray> out;
        for (const QByteArray& line : run.output().split('\n'))
            if (line.startsWith("MSG:")) out << line;
        return out;
    };
    // In a folder set up for its group both runs write the database: what
    // learner 2 left failed there, learner 1 finishes as well.
    const QList<int> both =
        setgid ? QList<int>{kBoth, kFirst, kSecond} : QList<int>{kFirst, kSecond};

    // Learner 1 starts; learner 2 starts while it runs; each finishes one.
    auto first = start(0);
    const auto firstStart = started(*first);
    if (!firstStart && first->finish() == 77) QSKIP("the learner's account could not be taken");
    QVERIFY2(firstStart, first->errors().toLocal8Bit());
    QCOMPARE(firstStart->keeps, QByteArray("database"));
    auto second = start(1);
    const auto secondStart = started(*second);
    QVERIFY2(secondStart, second->errors().toLocal8Bit());
    if (setgid) {
        QCOMPARE(secondStart->keeps, QByteArray("database"));
        // The group's files, written by the group, whatever the umask.
        struct stat st;
        for (const char* name : {"oprecord.db", "oprecord.db-wal", "oprecord.db-shm"}) {
            QVERIFY(::stat(QFile::encodeName(folder + u'/' + QLatin1String(name)).constData(),
                           &st) == 0);
            QCOMPARE(st.st_gid, group);
            QCOMPARE(st.st_mode & 0060, mode_t(0060));
            QCOMPARE(st.st_mode & 0002, mode_t(0));
        }
    }
    if (setgid) {
        // Loaded before learner 2 made its row: learner 1's finish is written
        // over it all the same.
        second->tell("start " + QByteArray::number(kBoth));
        QVERIFY(!second->line("STARTED").isNull());
        first->tell("finish " + QByteArray::number(kBoth));
        QVERIFY(!first->line("FINISHED").isNull());
    }
    first->tell("finish " + QByteArray::number(kFirst));
    QVERIFY(!first->line("FINISHED").isNull());
    second->tell("finish " + QByteArray::number(kSecond));
    QVERIFY(!second->line("FINISHED").isNull());
    QVERIFY(close(first));
    QVERIFY(close(second));

    // Learner 1 again, learner 2 while it runs.
    first = start(0);
    auto again = started(*first);
    QVERIFY(again);
    QCOMPARE(again->keeps, QByteArray("database"));
    QCOMPARE(again->finished, both);
    second = start(1);
    again = started(*second);
    QVERIFY(again);
    if (setgid) {
        QCOMPARE(again->keeps, QByteArray("database"));
        QCOMPARE(again->finished, both);
    }
    QVERIFY(close(second));
    QVERIFY(close(first));

    // Learner 2 alone, then learner 1.
    second = start(1);
    again = started(*second);
    QVERIFY(again);
    QCOMPARE(again->finished, both);
    if (setgid) QCOMPARE(again->keeps, QByteArray("database"));
    QVERIFY(close(second));
    first = start(0);
    again = started(*first);
    QVERIFY(again);
    if (setgid) {
        QCOMPARE(again->keeps, QByteArray("database"));
        QCOMPARE(again->finished, both);
    }
    QVERIFY(close(first));

    // Every progress was kept: nobody was told otherwise, and the database
    // holds both.
    QCOMPARE(messages(*first), QList<QByteArray>());
    QCOMPARE(messages(*second), QList<QByteArray>());
    QCOMPARE(finishedInDatabase(folder + u"/oprecord.db"_s), both);
}

// Two learners' runs at once that cannot open the database: each keeps its
// states in the text files, the second to write takes over the first's, and
// the next run that can write a database takes both over.
void TestSharedFolder::runsWithoutTheDatabaseKeepEachOthersStates()
{
    gid_t group = 0;
    QString why;
    const std::vector<Account> who = learners(&group, &why);
    if (who.empty()) QSKIP(qPrintable(why));
    QTemporaryDir base;
    QString folder;
    QVERIFY(makeFolderWithoutDatabase(base, group, &folder));
    const QString database = folder + u"/oprecord.db"_s;

    auto first = std::make_unique<LearnerRun>(who[0], 0022, folder);
    const auto firstStart = started(*first);
    if (!firstStart && first->finish() == 77) QSKIP("the learner's account could not be taken");
    QVERIFY(firstStart);
    QCOMPARE(firstStart->keeps, QByteArray("text-files"));
    auto second = std::make_unique<LearnerRun>(who[1], 0022, folder);
    const auto secondStart = started(*second);
    QVERIFY(secondStart);
    QCOMPARE(secondStart->keeps, QByteArray("text-files"));
    // The second learner's finish is written first; the first learner's
    // rewrite comes after it, from a state loaded before it.
    second->tell("finish " + QByteArray::number(kSecond));
    QVERIFY(!second->line("FINISHED").isNull());
    first->tell("finish " + QByteArray::number(kFirst));
    QVERIFY(!first->line("FINISHED").isNull());
    for (auto* run : {first.get(), second.get()}) {
        run->tell("close");
        QVERIFY(!run->line("CLOSED").isNull());
        QCOMPARE(run->finish(), 0);
        QVERIFY2(!run->output().contains("MSG:"), run->output());
    }

    // The old file goes; the next run makes a database and shows both.
    QVERIFY(QFile::remove(database));
    RootRun next(folder);
    QVERIFY(Globals::m_pConnection);
    QCOMPARE(next.loadFinished(), QList<int>({kFirst, kSecond}));
    Globals::saveTMStatus();
    Globals::CloseConnection();
    QCOMPARE(finishedInDatabase(database), QList<int>({kFirst, kSecond}));
    QCOMPARE(MsgBox::recorded().size(), 0);
}

void TestSharedFolder::filesAMemberLeftBesideTheDatabase_data()
{
    QTest::addColumn<QString>("owner");  // of the files left: "member", "other"
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("databaseMode");
    QTest::addColumn<bool>("foldersGroup");  // the database's group, else another's
    QTest::addColumn<bool>("opened");
    QTest::newRow("a member's, the group's folder") << u"member"_s << 02775 << 0664 << true << true;
    QTest::newRow("a member's, a folder others may write too")
        << u"member"_s << 02777 << 0664 << true << false;
    QTest::newRow("a member's, a folder without the setgid bit")
        << u"member"_s << 0775 << 0664 << true << false;
    QTest::newRow("a member's, a database the group may not write")
        << u"member"_s << 02775 << 0644 << true << false;
    // The group that may write it is not the folder's: the member is not in it.
    QTest::newRow("a member's, a database of another group")
        << u"member"_s << 02775 << 0664 << false << false;
    // Where others may write the folder, an account outside the group may have
    // put them there.
    QTest::newRow("another account's, a folder others may write too")
        << u"other"_s << 02777 << 0664 << true << false;
}

// Root runs the program in a folder its learners share: the log and shared
// memory a member's run left beside the database are no attack where the
// group may write the database and only root, the folder's owner and
// members can put a file there. Where others too could have put them, or
// the group may not write the database, they keep the run on the text files
// and stay as they were.
void TestSharedFolder::filesAMemberLeftBesideTheDatabase()
{
    QFETCH(QString, owner);
    QFETCH(int, folderMode);
    QFETCH(int, databaseMode);
    QFETCH(bool, foldersGroup);
    QFETCH(bool, opened);
    gid_t group = 0;
    QString why;
    const std::vector<Account> who = learners(&group, &why);
    if (who.empty()) QSKIP(qPrintable(why));
    QTemporaryDir base;
    QString folder;
    QVERIFY(makeFolder(base, group, mode_t(folderMode), &folder));
    const QString database = folder + u"/oprecord.db"_s;
    {
        RootRun earlier(folder);  // makes the database
        QVERIFY(Globals::m_pConnection);
    }
    // Another group: learner 1's own, which the member is not in.
    const gid_t databaseGroup = foldersGroup ? group : who[0].gid;
    QVERIFY(databaseGroup != group || foldersGroup);
    QVERIFY(std::find(who[1].groups.begin(), who[1].groups.end(), databaseGroup) ==
                who[1].groups.end() ||
            foldersGroup);
    QVERIFY(::chown(QFile::encodeName(database).constData(), 0, databaseGroup) == 0);
    QVERIFY(::chmod(QFile::encodeName(database).constData(), mode_t(databaseMode)) == 0);
    const uid_t uid = owner == u"member"_s ? who[1].uid : 65534;
    QList<QByteArray> before;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(database + QLatin1String(suffix));
        QFile file(QString::fromLocal8Bit(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(::chown(path.constData(), uid, group) == 0);
        QVERIFY(::chmod(path.constData(), 0660) == 0);
        struct stat st;
        QVERIFY(::stat(path.constData(), &st) == 0);
        before << QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(st.st_uid);
    }

    {
        RootRun run(folder);
        QCOMPARE(bool(Globals::m_pConnection), opened);
        if (opened) QVERIFY(Globals::ExecuteSQL(u"insert into tb_st_tm(f_id) values(1)"_s));
    }
    if (opened) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat st;
        const QByteArray path = QFile::encodeName(database + QLatin1String(suffix));
        QVERIFY(::stat(path.constData(), &st) == 0);
        QCOMPARE(QByteArray::number(quint64(st.st_ino)) + ' ' + QByteArray::number(st.st_uid),
                 before.takeFirst());
        QCOMPARE(st.st_size, off_t(0));
    }
}

void TestSharedFolder::appendsTheNextLearnerGoesOn_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("umask 022") << 0022;
    QTest::newRow("umask 002") << 0002;
    QTest::newRow("umask 077") << 0077;
}

// Files a learner's run makes by appending in a folder set up for its group
// (the trace log of a session, the hint methods kept without a database)
// are the group's to write, whatever the learner's umask: the next learner's
// run appends its own lines to them.
void TestSharedFolder::appendsTheNextLearnerGoesOn()
{
    QFETCH(int, umask);
    gid_t group = 0;
    QString why;
    const std::vector<Account> who = learners(&group, &why);
    if (who.empty()) QSKIP(qPrintable(why));
    QTemporaryDir base;
    QString folder;
    // No database: the hint methods go to the text file.
    QVERIFY(makeFolderWithoutDatabase(base, group, &folder));
    const QString trace = folder + u"/pf_blue/qvm20261217-080000.txt"_s;
    const QString methods = folder + u"/pf_blue/.method.st"_s;

    for (int learner : {0, 1}) {
        LearnerRun run(who[size_t(learner)], mode_t(umask), folder);
        const auto start = started(run);
        if (!start && run.finish() == 77) QSKIP("the learner's account could not be taken");
        QVERIFY2(start, run.errors().toLocal8Bit());
        QCOMPARE(start->keeps, QByteArray("text-files"));
        run.tell("trace learner " + QByteArray::number(learner + 1));
        QVERIFY(!run.line("TRACED").isNull());
        run.tell("method " + QByteArray::number(learner == 0 ? kFirst : kSecond));
        QCOMPARE(run.line("METHODS "), QByteArray("METHODS 1"));
        run.tell("close");
        QVERIFY(!run.line("CLOSED").isNull());
        QCOMPARE(run.finish(), 0);
    }
    QFile log(trace);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray traced = log.readAll();
    QVERIFY2(traced.contains("learner 1\r\n") && traced.contains("learner 2\r\n"),
             traced.constData());
    QFile kept(methods);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("10020101\r\n11060101\r\n"));
    for (const QString& path : {trace, methods}) {
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QCOMPARE(st.st_gid, group);
        QCOMPARE(st.st_mode & 0060, mode_t(0060));
    }
}

// Learner 1's save lands while learner 2's cannot (another program writes
// the database for the moment): learner 2's finished question goes to the
// text file, which the note must name until a run takes it over. Learner 1's
// run is stopped just as it is about to drop the note, having found nothing
// new in the text file; learner 2's run writes its finish meanwhile, or waits
// for the progress files' lock until learner 1's run has dropped the note,
// and names the file again. The next run shows both finishes, and the
// database ends up with both.
void TestSharedFolder::savesThatMeetLoseNothing()
{
    const GroupFolder shared;
    if (!shared.why().isEmpty()) QSKIP(qPrintable(shared.why()));
    const QString folder = shared.folder();
    std::unique_ptr<LearnerRun> first, second;
    const int rc = shared.startBoth(first, second);
    if (rc == 77) QSKIP("the learner's account could not be taken");
    QCOMPARE(rc, 0);

    // Learner 1 finished a question as another program wrote the database:
    // the text file holds it, named in the note.
    {
        AnotherWriter writer(folder);
        QVERIFY(writer.writes());
        first->tell("finish " + QByteArray::number(kFirst));
        QVERIFY(!first->line("FINISHED").isNull());
    }
    QFile noted(folder + u"/pf_blue/.pending.st"_s);
    QVERIFY(noted.open(QIODevice::ReadOnly) && noted.readAll().contains("<file:.tm.st>"));

    // Learner 1's next save lands; as it is about to drop the note, learner
    // 2 finishes a question, which another program keeps out of the database.
    first->tell("hold at note");
    first->tell("save");
    QVERIFY(!first->line("AT NOTE").isNull());
    AnotherWriter writer(folder);
    QVERIFY(writer.writes());
    second->tell("finish " + QByteArray::number(kSecond));
    const QByteArray said = second->line("WAITING", "FINISHED");
    QVERIFY(!said.isNull());
    first->tell("go");
    QVERIFY(!first->line("SAVED").isNull());
    if (said == "WAITING") QVERIFY(!second->line("FINISHED").isNull());
    // Learner 2 ends while the other program still writes: its exit save
    // too goes to the text file.
    QVERIFY(closeRun(*second));
    QVERIFY(closeRun(*first));

    first = shared.start(0);
    const auto again = started(*first);
    QVERIFY(again);
    QCOMPARE(again->finished, QList<int>({kFirst, kSecond}));
    QVERIFY(closeRun(*first));
    QCOMPARE(finishedInDatabase(folder + u"/oprecord.db"_s), QList<int>({kFirst, kSecond}));
}

// Learner 2's run cannot write the database (another program writes it each
// time): it finishes a question, starts it again, and finishes it again,
// each time in the text file. Learner 1's run saves after each change and
// takes it over into the database: the last finish too, whose line is the
// same as the first's.
void TestSharedFolder::aStateThatComesBackIsTakenOver()
{
    const GroupFolder shared;
    if (!shared.why().isEmpty()) QSKIP(qPrintable(shared.why()));
    const QString folder = shared.folder();
    std::unique_ptr<LearnerRun> first, second;
    const int rc = shared.startBoth(first, second);
    if (rc == 77) QSKIP("the learner's account could not be taken");
    QCOMPARE(rc, 0);
    for (const QByteArray change : {"finish ", "start ", "finish "}) {
        {
            AnotherWriter writer(folder);
            QVERIFY(writer.writes());
            second->tell(change + QByteArray::number(kSecond));
            QVERIFY(!second->line(change == "finish " ? "FINISHED" : "STARTED").isNull());
        }
        first->tell("save");
        QVERIFY(!first->line("SAVED").isNull());
    }
    {
        // Learner 2 ends as another program writes the database.
        AnotherWriter writer(folder);
        QVERIFY(writer.writes());
        QVERIFY(closeRun(*second));
    }
    QVERIFY(closeRun(*first));
    QCOMPARE(finishedInDatabase(folder + u"/oprecord.db"_s), QList<int>{kSecond});

    first = shared.start(0);
    const auto again = started(*first);
    QVERIFY(again);
    QCOMPARE(again->finished, QList<int>{kSecond});
    QVERIFY(closeRun(*first));
}

QUILLON_TEST_ENTRY(TestSharedFolder, argc, argv)
{
    if (ChildProgram::Scenario() == u"learner"_s) return learnerMain(argc, argv);
    QUILLON_TEST_MAIN_BODY(TestSharedFolder, QTEST_QAPP_SETUP(QCoreApplication))
}

#include "tst_sharedfolder.moc"
