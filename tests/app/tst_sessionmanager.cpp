#include <pwd.h>
#include <unistd.h>
#include <QProcess>
#include <QtTest>

#include "SessionManagerFixture.h"
#include "TestMain.h"
#include "platform/base/IniFile.h"

namespace {

// The progress that differs from a new learner's as the database holds it, in
// heldProgress's lines.
QStringList storedProgress(const AppFixture& f)
{
    QStringList out;
    for (const QString& row :
         f.rows(u"select f_id, f_status from tb_st_tm where f_status <> 0 order by f_id"_s))
        out << u"tm "_s + row;
    for (const QString& row : f.rows(u"select f_filename, f_status, f_endpos from tb_st_video "
                                     "where f_status <> 0 or f_endpos <> 0 order by f_filename"_s))
        out << u"video "_s + row;
    return out;
}

// xsm, the X session manager, on the desktop's X server, with a home of its
// own: the session it starts runs one command, which hands the address xsm
// gives its clients to the test. Its log (-verbose) is read line by line.
class Xsm {
public:
    bool Start(const QByteArray& display)
    {
        const QString told = m_home.filePath(u"address"_s);
        const QString script = m_home.filePath(u"tell"_s);
        QFile tell(script);
        if (!tell.open(QIODevice::WriteOnly) ||
            tell.write("#!/bin/sh\nprintf '%s' \"$SESSION_MANAGER\" > '" + QFile::encodeName(told) +
                       ".new' && mv '" + QFile::encodeName(told) + ".new' '" +
                       QFile::encodeName(told) + "'\n") < 0)
            return false;
        tell.close();
        tell.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile startup(m_home.filePath(u".xsmstartup"_s));
        if (!startup.open(QIODevice::WriteOnly) ||
            startup.write(QFile::encodeName(script) + '\n') < 0)
            return false;
        startup.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, QString::fromLatin1(display));
        env.insert(u"HOME"_s, m_home.path());
        env.insert(u"SM_SAVE_DIR"_s, m_home.path());
        env.insert(u"ICEAUTHORITY"_s, IceAuthority());
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Its log a line at a time, as it goes.
        m_process.start(u"stdbuf"_s, {u"-oL"_s, u"xsm"_s, u"-verbose"_s});
        return m_process.waitForStarted(60000);
    }
    ~Xsm()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }
    // The address its session's command was given; empty when none came in time.
    QByteArray WaitForAddress(int msecs)
    {
        QFile told(m_home.filePath(u"address"_s));
        Spin::until([&] { return told.exists() || m_process.state() == QProcess::NotRunning; },
                    msecs);
        return told.open(QIODevice::ReadOnly) ? told.readAll().trimmed() : QByteArray();
    }
    QString IceAuthority() const { return m_home.filePath(u".ICEauthority"_s); }
    // Until its log holds the line count times.
    bool WaitForLog(const QByteArray& line, int count, int msecs)
    {
        return Spin::until(
            [&] {
                m_log += m_process.readAll();
                return m_log.count(line) >= count;
            },
            msecs);
    }
    const QByteArray& Log() const { return m_log; }
    void Signal(int number) { ::kill(pid_t(m_process.processId()), number); }
    bool WaitForEnd(int msecs)
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(msecs);
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_log;
};

// The state of a process as the kernel shows it ('T' stopped).
char processState(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.read(4096);
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && end + 2 < text.size() ? text.at(end + 2) : 0;
}

}  // namespace

// The program registered with a session manager of the test's own (speaking
// the X session-management protocol as a desktop's does) or with xsm. A
// checkpoint (a saved session, or a logout that may yet be cancelled) writes
// what the end would and the program goes on; a logout's save and then the
// session manager's Die end it as its quit button does. Which manager is used
// at all: tst_sessionmanagerchoice.cpp.
class TestSessionManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sessionManager();
    void clientProperties();
    void savesThatComeTogether_data();
    void savesThatComeTogether();
    void checkpointAndLogoutWithXsm();
    void checkpointKeepsProgress_data();
    void checkpointKeepsProgress();
    void saveFailureToldAfterTheSave_data();
    void saveFailureToldAfterTheSave();
};

void TestSessionManager::init()
{
    MsgBox::clear();
}

void TestSessionManager::sessionManager()
{
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    // What the same run ended by the quit button keeps.
    QStringList reference;
    {
        AppFixture f;
        ChildActivity::Prepare(f);
        ChildProgram child(u"question"_s, f.path(), u"quit"_s);
        QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
                 ChildActivity::Report(child, -1).constData());
        const int rc = child.finish(ChildProgram::Left(deadline));
        QVERIFY2(rc == 0 && !child.output().contains("FAILED"),
                 ChildActivity::Report(child, rc).constData());
        reference = ChildActivity::Kept(f);
    }
    ManagedChild run;
    run.Start(u"question"_s, {}, deadline);
    if (QTest::currentTestFailed()) return;
    XSessionManager& manager = run.manager;
    AppFixture& f = run.f;
    ChildProgram& child = *run.child;
    const auto needLogin = [&] {
        return IniFile(f.read(u"cfg.ini"_s)).value(u"Test"_s, u"NeedLogin"_s);
    };
    QCOMPARE(needLogin(), u"0"_s);

    QCOMPARE(manager.SaveYourself(false, ChildProgram::Left(deadline)), std::optional<bool>(true));
    QCOMPARE(needLogin(), u"1"_s);
    child.tell("state 1");
    QCOMPARE(child.waitForLineStarting("STATE 1 ", ChildProgram::Left(deadline)),
             QByteArray("STATE 1 shown"));

    QCOMPARE(manager.SaveYourself(true, ChildProgram::Left(deadline)), std::optional<bool>(true));
    child.tell("state 2");
    QCOMPARE(child.waitForLineStarting("STATE 2 ", ChildProgram::Left(deadline)),
             QByteArray("STATE 2 shown"));
    manager.Die();
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0 && !child.output().contains("FAILED"),
             ChildActivity::Report(child, rc).constData());
    VERIFY_ENDED_IN_ORDER(f, child);
    QCOMPARE(ChildActivity::Kept(f), reference);
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
    QVERIFY2(manager.WaitForClose(ChildProgram::Left(deadline)),
             qPrintable(manager.Log().join(u'\n')));
}

// What the client tells the manager of the program: the protocol's
// properties, among them that it is never to be restarted (a client with no
// hint is restarted at the next login), and the program's process, which a
// manager may signal or wait for.
void TestSessionManager::clientProperties()
{
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    ManagedChild run;
    run.Start(u"home"_s, {}, deadline);
    if (QTest::currentTestFailed()) return;
    XSessionManager& manager = run.manager;
    ChildProgram& child = *run.child;
    const QByteArray pid = child.waitForLineStarting("PID ", ChildProgram::Left(deadline)).mid(4);
    QVERIFY(!pid.isEmpty());
    // The client sets them all before it tells the program it has registered:
    // by then they have come.
    QVERIFY2(child.waitForLine("SM Registered", ChildProgram::Left(deadline)),
             ChildActivity::Report(*run.child, -1).constData());
    manager.TakeWhatCame();
    // SmRestartStyleHint: SmRestartNever (3), one CARD8.
    QCOMPARE(manager.Property("RestartStyleHint"), QList<QByteArray>{QByteArray(1, char(3))});
    QCOMPARE(manager.Property("ProcessID"), QList<QByteArray>{pid});
    const QByteArray program =
        QFile::encodeName(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    for (const QByteArray name : {"Program", "RestartCommand", "CloneCommand"})
        QCOMPARE(manager.Property(name), QList<QByteArray>{program});
    const passwd* user = getpwuid(getuid());
    QVERIFY(user);
    QCOMPARE(manager.Property("UserID"), QList<QByteArray>{QByteArray(user->pw_name)});
    manager.Die();
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    VERIFY_ENDED_IN_ORDER(run.f, child);
}

void TestSessionManager::savesThatComeTogether_data()
{
    QTest::addColumn<int>("before");  // saves that come before the answer
    QTest::addColumn<int>("after");   // and after it, before the manager has read it
    QTest::newRow("all while the first is written") << 100 << 0;
    QTest::newRow("most once the answer has gone") << 1 << 49;
}

// A manager that asks for many saves at once, none waiting for the answer to
// the one before: those that come while the program writes its data for the
// first are that save's, which one answer ends, not a checkpoint each, and
// so are those that come after the answer, until the manager ends the save:
// it sent them before it read the answer. The program is stopped while the
// first ones come, so that all of them find the first being answered.
void TestSessionManager::savesThatComeTogether()
{
    QFETCH(int, before);
    QFETCH(int, after);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    ManagedChild run;
    run.Start(u"question"_s, {}, deadline);
    if (QTest::currentTestFailed()) return;
    XSessionManager& manager = run.manager;
    ChildProgram& child = *run.child;
    const qint64 pid =
        child.waitForLineStarting("PID ", ChildProgram::Left(deadline)).mid(4).toLongLong();
    QVERIFY(pid > 0);
    child.sendSignal(SIGSTOP);
    QVERIFY(Spin::until([&] { return processState(pid) == 'T'; }, ChildProgram::Left(deadline)));
    QCOMPARE(manager.SaveYourselfMany(
                 before, ChildProgram::Left(deadline), [&] { child.sendSignal(SIGCONT); }, after),
             std::optional<bool>(true));
    // A checkpoint asked for by the saves after the answer would come before
    // the program's end.
    manager.Die();
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    VERIFY_ENDED_IN_ORDER(run.f, child);
    QCOMPARE(traceOf(run.f).filter(u"CQuillonApp::Checkpoint()!"_s).size(), 1);
    QCOMPARE(child.output().count("\nHELD "), 1);
}

// xsm's checkpoint (SIGUSR1: a save of the session's state) is answered and
// the program goes on; its logout (SIGTERM: a save with shutdown, then Die)
// ends the program as its quit button does, and xsm with it.
void TestSessionManager::checkpointAndLogoutWithXsm()
{
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    Xsm xsm;
    QVERIFY(xsm.Start(desktop.Display()));
    const QByteArray address = xsm.WaitForAddress(ChildProgram::Left(deadline));
    QVERIFY2(!address.isEmpty(), xsm.Log().constData());

    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram::Start start = managed(desktop, address, ChildProgram::Left(deadline));
    start.environment.insert(u"ICEAUTHORITY"_s, xsm.IceAuthority());
    ChildProgram child(u"question"_s, f.path(), {}, ChildProgram::SameUser, start);
    QVERIFY2(child.waitForLine("SM Registered", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());

    xsm.Signal(SIGUSR1);
    QVERIFY2(
        xsm.WaitForLog("All clients issued SAVE YOURSELF DONE", 1, ChildProgram::Left(deadline)),
        xsm.Log().constData());
    QVERIFY2(xsm.Log().contains("received SAVE YOURSELF DONE [Success = True]"),
             xsm.Log().constData());
    child.tell("state 1");
    QCOMPARE(child.waitForLineStarting("STATE 1 ", ChildProgram::Left(deadline)),
             QByteArray("STATE 1 shown"));

    xsm.Signal(SIGTERM);
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0 && !child.output().contains("FAILED"),
             ChildActivity::Report(child, rc).constData());
    QVERIFY2(xsm.WaitForLog("sent DIE", 1, ChildProgram::Left(deadline)), xsm.Log().constData());
    QVERIFY2(xsm.WaitForEnd(ChildProgram::Left(deadline)), xsm.Log().constData());
    VERIFY_ENDED_IN_ORDER(f, child);
    // What the end keeps: the step's question, the session's row.
    QVERIFY2(storedProgress(f).contains(u"tm 1001|-1"_s), qPrintable(storedProgress(f).join(u',')));
    QCOMPARE(f.rows(u"select count(*) from tb_op_login"_s), QStringList{u"1"_s});
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
}

void TestSessionManager::checkpointKeepsProgress_data()
{
    QTest::addColumn<QString>("activity");
    // What the activity leaves in memory only, until a save.
    QTest::addColumn<QString>("held");
    QTest::newRow("lesson") << "lesson"
                            << "video v.1-2.avi|-1|";
    QTest::newRow("question") << "question"
                              << "tm 1001|-1";
}

// A checkpoint keeps the progress held in memory, the activity under way
// included: a program killed right after it (a power cut, before any end)
// finds it stored.
void TestSessionManager::checkpointKeepsProgress()
{
    QFETCH(QString, activity);
    QFETCH(QString, held);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    ManagedChild run;
    run.Start(activity, {}, deadline);
    if (QTest::currentTestFailed()) return;
    XSessionManager& manager = run.manager;
    AppFixture& f = run.f;
    ChildProgram& child = *run.child;
    QVERIFY2(!storedProgress(f).join(u',').contains(held),
             qPrintable(storedProgress(f).join(u',')));

    QCOMPARE(manager.SaveYourself(false, ChildProgram::Left(deadline)), std::optional<bool>(true));
    const QByteArray line = child.waitForLineStarting("HELD ", ChildProgram::Left(deadline));
    QVERIFY2(line.contains(held.toUtf8()), ChildActivity::Report(child, -1).constData());
    child.kill();
    QCOMPARE(storedProgress(f).join(u','), QString::fromUtf8(line.mid(5)));
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
}

void TestSessionManager::saveFailureToldAfterTheSave_data()
{
    QTest::addColumn<bool>("shutdown");
    QTest::addColumn<bool>("again");  // a checkpoint after it
    QTest::newRow("checkpoint") << false << false;
    QTest::newRow("logout") << true << false;
    QTest::newRow("checkpoint, then another") << false << true;
}

// A checkpoint (or a logout's save) that cannot keep the settings and the
// progress answers the session manager at once, with a failure, and then
// tells the learner: a box shown inside the session manager's request would
// hold its save (and the logout) until the learner closed it. The program
// goes on; the session manager's Die still ends it. A later checkpoint that
// keeps nothing either fails too, without telling the learner again.
void TestSessionManager::saveFailureToldAfterTheSave()
{
    QFETCH(bool, shutdown);
    QFETCH(bool, again);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    ManagedChild run;
    run.Start(u"question"_s, u"cannot save"_s, deadline);
    if (QTest::currentTestFailed()) return;
    XSessionManager& manager = run.manager;
    ChildProgram& child = *run.child;

    // Answered while the learner has not yet closed the message.
    QCOMPARE(manager.SaveYourself(shutdown, ChildProgram::Left(deadline)),
             std::optional<bool>(false));
    const QByteArray told = child.waitForLineStarting("TOLD ", ChildProgram::Left(deadline));
    QVERIFY2(told.contains("设置无法保存") && told.contains("学习进度无法保存"),
             ChildActivity::Report(child, -1).constData());
    child.tell("ok");
    child.tell("state 1");
    QCOMPARE(child.waitForLineStarting("STATE 1 ", ChildProgram::Left(deadline)),
             QByteArray("STATE 1 shown"));
    if (again) {
        QCOMPARE(manager.SaveYourself(false, ChildProgram::Left(deadline)),
                 std::optional<bool>(false));
        child.tell("state 2");
        QCOMPARE(child.waitForLineStarting("STATE 2 ", ChildProgram::Left(deadline)),
                 QByteArray("STATE 2 shown"));
    }
    manager.Die();
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    QVERIFY2(child.output().count("\nTOLD ") == 1, ChildActivity::Report(child, rc).constData());
    // Its trace could not be written either.
    VERIFY_ENDED_IN_ORDER_TRACED(run.f, child, false);
}

QUILLON_TEST_ENTRY(TestSessionManager, argc, argv)
{
    return runSessionManagerTest<TestSessionManager>(argc, argv);
}

#include "tst_sessionmanager.moc"
