#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <QtTest>
#include <optional>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "ChildActivity.h"
#include "ChildProgram.h"
#include "FaultFs.h"
#include "PrivateDesktop.h"
#include "ProgramRunner.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "XSessionManager.h"
#include "app/CExamDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/desktop/SessionManagerProbe.h"

using namespace Qt::StringLiterals;

namespace {

// The progress that differs from a new learner's, one line per question or
// lesson, as the child holds it in memory or the database holds it.
QStringList heldProgress()
{
    QStringList out;
    for (const CTM* tm : std::as_const(Globals::m_arrTM))
        if (tm->m_nStatus != 0) out << u"tm %1|%2"_s.arg(tm->m_nID).arg(tm->m_nStatus);
    for (const CKM* km : std::as_const(Globals::m_arrKM))
        for (const CVideo* video : km->m_arrVideo)
            if (video->m_nStatus != 0 || video->m_nPos != 0)
                out << u"video %1|%2|%3"_s.arg(video->m_strFileName)
                           .arg(video->m_nStatus)
                           .arg(video->m_nPos);
    return out;
}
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

// The child: the activity of the scenario, a setting changed that only the
// end writes back, READY; then it runs until the session manager ends it.
// It answers the parent's "state N" with "STATE N shown" or "STATE N gone"
// (the main window), and says at each checkpoint, once the program has
// saved, the progress it holds ("HELD" and heldProgress joined by commas).
// The argument: "quit" ends it as the learner ends it after READY; "cannot
// save" makes every write of the process fail before READY (a file-size
// limit of 0), and the first message shown then says "TOLD" and its text and
// waits for the parent's "ok", as a box waits for the learner.
int runManagedChild()
{
    const QString scenario = ChildProgram::Scenario();
    QObject lines;
    bool ok = false;
    ChildProgram::OnLine(&lines, [&](const QByteArray& line) {
        if (line == "ok") ok = true;
        if (line.startsWith("state ")) {
            const CQuillonDlg* main = CQuillonDlg::Main();
            ChildProgram::Say("STATE " + line.mid(6) +
                              (main && main->isVisible() ? " shown" : " gone"));
        }
    });
    // After the program's own handler, which was connected first.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &lines,
                     [] { ChildProgram::Say("HELD " + heldProgress().join(u',').toUtf8()); });
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        if (!ChildActivity::Run(scenario, main)) return;
        main.m_pExamDlg->m_bQuickTest = 1;
        if (ChildProgram::Argument() == u"cannot save") {
            if (!ChildActivity::Step(
                    FaultFs::FailingWrites::Apply(FaultFs::FileSizeLimit, ChildProgram::Folder()),
                    "fault"))
                return;
            MsgBox::setPresenter([&](const MsgBox::Message& m) {
                MsgBox::recorded() << m;
                ChildProgram::Say("TOLD " + m.text.toUtf8().replace('\n', "\\n"));
                Spin::until([&] { return ok; }, 600000);
                return int(MsgBox::IdOk);
            });
        }
        ChildProgram::Say("READY");
        if (ChildProgram::Argument() == u"quit") ChildActivity::Quit(main);
        Spin::until([&] { return !main.isVisible(); }, 600000);
    });
    ChildProgram::SayMessages();
    return rc;
}

// An address in SESSION_MANAGER where nothing answers as a session manager
// would, each as a hung or hostile one was met.
class DeafManager {
public:
    enum Kind {
        Silent,        // a local socket that takes connections and never writes
        Noise,         // one that writes 4 KiB of random bytes and then nothing
        GoneAbstract,  // a gone manager's abstract socket name, held by another account
        FullQueue      // a TCP port whose queue of connections is full
    };

    explicit DeafManager(Kind kind)
    {
        if (kind == GoneAbstract) {
            holdGoneName();
        } else if (kind == FullQueue) {
            fillTcpQueue();
        } else {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(m_dir.filePath(u"sm"_s));
            qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
            m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                listen(m_fd, 16) != 0)
                return;
            m_address = "unix/" + QSysInfo::machineHostName().toLatin1() + ':' + path;
            m_acceptor = std::thread([this, noise = kind == Noise] { accept(noise); });
        }
    }
    ~DeafManager()
    {
        if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
        if (m_acceptor.joinable()) m_acceptor.join();
        for (int fd : m_clients) close(fd);
        if (m_fd >= 0) close(m_fd);
        if (m_holder > 0) {
            kill(m_holder, SIGKILL);
            waitpid(m_holder, nullptr, 0);
        }
    }
    DeafManager(const DeafManager&) = delete;
    DeafManager& operator=(const DeafManager&) = delete;

    // SESSION_MANAGER's value; empty when the socket could not be made.
    QByteArray Address() const { return m_address; }

private:
    void accept(bool noise)
    {
        for (;;) {
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            m_clients.push_back(client);
            if (!noise) continue;
            QByteArray bytes(4096, Qt::Uninitialized);
            QRandomGenerator random(4096);
            for (char& c : bytes) c = char(random.bounded(256));
            [[maybe_unused]] const ssize_t n = write(client, bytes.constData(), bytes.size());
        }
    }

    // The abstract name a session manager of the tests listened on, which
    // went; then a process of another account (when this one is root) binds
    // the name and never takes a connection.
    void holdGoneName()
    {
        QByteArray address;
        {
            XSessionManager gone;
            address = gone.Address();
        }
        const qsizetype at = address.indexOf(":@");
        if (!address.startsWith("local/") || at < 0 || address.contains(',')) return;
        const QByteArray name = address.mid(at + 2);
        int ready[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        m_holder = fork();
        if (m_holder == 0) {
            sockaddr_un abstract{};
            abstract.sun_family = AF_UNIX;
            memcpy(abstract.sun_path + 1, name.constData(),
                   qMin<size_t>(name.size(), sizeof abstract.sun_path - 1));
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            const char ok =
                FaultFs::BecomeUnprivileged() &&
                bind(fd, reinterpret_cast<sockaddr*>(&abstract),
                     socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0 &&
                listen(fd, 16) == 0;
            [[maybe_unused]] const ssize_t n = write(ready[1], &ok, 1);
            if (ok) pause();
            _exit(0);
        }
        close(ready[1]);
        char ok = 0;
        if (m_holder > 0 && read(ready[0], &ok, 1) == 1 && ok) m_address = address;
        close(ready[0]);
    }

    // A listening socket with room for no connection, filled by one that
    // was made: the next connect's first packet is dropped, again and again.
    void fillTcpQueue()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_fd, 0) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_clients.push_back(client);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        m_address = "tcp/127.0.0.1:" + QByteArray::number(ntohs(address.sin_port));
    }

    QTemporaryDir m_dir;
    QByteArray m_address;
    int m_fd = -1;
    std::vector<int> m_clients;
    std::thread m_acceptor;
    pid_t m_holder = 0;
};

// A child of the whole program on the desktop's X server, registered with
// the session manager through SESSION_MANAGER.
ChildProgram::Start onDesktop(const PrivateDesktop& desktop, const QByteArray& sessionManager)
{
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Display()));
    start.environment.insert(u"SESSION_MANAGER"_s, QString::fromLatin1(sessionManager));
    return start;
}

// The whole program in a child on an X server of the test's own, registered
// with a session manager of the test's own as it starts (it waits for the
// answer), its activity done and READY said.
class ManagedChild {
public:
    // A failure fails the running test function.
    void Start(const QString& activity, const QString& argument, const QDeadlineTimer& deadline)
    {
        QVERIFY(desktop.StartX(u"us"_s));
        QVERIFY2(manager.Listening(), qPrintable(manager.Log().join(u'\n')));
        ChildActivity::Prepare(f);
        child.emplace(activity, f.path(), argument, ChildProgram::SameUser,
                      onDesktop(desktop, manager.Address()));
        QVERIFY2(manager.WaitForClient(ChildProgram::Left(deadline)),
                 qPrintable(manager.Log().join(u'\n') + child->errors()));
        QVERIFY2(child->waitForLine("READY", ChildProgram::Left(deadline)),
                 ChildActivity::Report(*child, -1).constData());
    }

    PrivateDesktop desktop;
    XSessionManager manager;
    AppFixture f;
    std::optional<ChildProgram> child;
};

}  // namespace

// The program on an X display, registered with a session manager of the
// test's own (speaking the X session-management protocol as a desktop's
// does). A checkpoint (a saved session, or a logout that may yet be
// cancelled) writes what the end would and the program goes on; a logout's
// save and then the session manager's Die end it as its quit button does.
class TestSessionManager : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sessionManager();
    void checkpointKeepsProgress_data();
    void checkpointKeepsProgress();
    void saveFailureToldAfterTheSave_data();
    void saveFailureToldAfterTheSave();
    void managerThatNeverAnswers_data();
    void managerThatNeverAnswers();
    void managerGoneOrOutOfReach_data();
    void managerGoneOrOutOfReach();

private:
    // The row's deaf session manager costs the start a few seconds at most.
    static void startsWithout();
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
    const int rc = child.finish(ChildProgram::Left(deadline));
    QVERIFY2(rc == 0 && !child.output().contains("FAILED"),
             ChildActivity::Report(child, rc).constData());
    QCOMPARE(ChildActivity::Kept(f), reference);
    QCOMPARE(f.rows(u"pragma integrity_check"_s), QStringList{u"ok"_s});
    QVERIFY2(manager.WaitForClose(10000), qPrintable(manager.Log().join(u'\n')));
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
    QTest::newRow("checkpoint") << false;
    QTest::newRow("logout") << true;
}

// A checkpoint (or a logout's save) that cannot keep the settings and the
// progress answers the session manager at once and then tells the learner:
// a box shown inside the session manager's request would hold its save (and
// the logout) until the learner closed it. The program goes on; the session
// manager's Die still ends it.
void TestSessionManager::saveFailureToldAfterTheSave()
{
    QFETCH(bool, shutdown);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    ManagedChild run;
    run.Start(u"question"_s, u"cannot save"_s, deadline);
    if (QTest::currentTestFailed()) return;
    XSessionManager& manager = run.manager;
    ChildProgram& child = *run.child;

    // Answered while the learner has not yet closed the message.
    QCOMPARE(manager.SaveYourself(shutdown, ChildProgram::Left(deadline)),
             std::optional<bool>(true));
    const QByteArray told = child.waitForLineStarting("TOLD ", ChildProgram::Left(deadline));
    QVERIFY2(told.contains("设置无法保存") && told.contains("学习进度无法保存"),
             ChildActivity::Report(child, -1).constData());
    child.tell("ok");
    child.tell("state 1");
    QCOMPARE(child.waitForLineStarting("STATE 1 ", ChildProgram::Left(deadline)),
             QByteArray("STATE 1 shown"));
    manager.Die();
    const int rc = child.finish(ChildProgram::Left(deadline));
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
}

void TestSessionManager::managerThatNeverAnswers_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("takes connections, never writes") << int(DeafManager::Silent);
    QTest::newRow("writes 4 KiB of random bytes") << int(DeafManager::Noise);
}

void TestSessionManager::managerThatNeverAnswers()
{
    startsWithout();
}

void TestSessionManager::managerGoneOrOutOfReach_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a gone manager's name, held by another account")
        << int(DeafManager::GoneAbstract);
    QTest::newRow("a TCP port whose queue is full") << int(DeafManager::FullQueue);
}

void TestSessionManager::managerGoneOrOutOfReach()
{
    startsWithout();
}

// A session manager that never answers costs the start a few seconds: the
// home page shows about as soon as without one, the program runs without
// session management and says so in its trace, and it ends as it should.
void TestSessionManager::startsWithout()
{
    QFETCH(int, kind);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    // How long a start takes here, with no session manager; once.
    static qint64 control = -1;
    QElapsedTimer clock;
    if (control < 0) {
        AppFixture f;
        ChildActivity::Prepare(f);
        clock.start();
        ChildProgram child(u"home"_s, f.path(), {}, ChildProgram::SameUser, onDesktop(desktop, {}));
        QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
                 ChildActivity::Report(child, -1).constData());
        control = clock.elapsed();
    }

    DeafManager deaf{DeafManager::Kind(kind)};
    QVERIFY(!deaf.Address().isEmpty());
    AppFixture f;
    ChildActivity::Prepare(f);
    clock.start();
    ChildProgram child(u"home"_s, f.path(), {}, ChildProgram::SameUser,
                       onDesktop(desktop, deaf.Address()));
    QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    const qint64 started = clock.elapsed();
    // Twice the control and then some: a loaded machine may take longer for
    // one start than for another, not a hang's minutes.
    QVERIFY2(started <= 2 * control + SessionManagerProbe::kDeadlineMs + 15000,
             qPrintable(u"%1 ms, without a session manager %2 ms"_s.arg(started).arg(control)));
    child.sendSignal(SIGTERM);
    const int rc = child.finish(ChildProgram::Left(deadline));
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    QStringList trace;
    for (const QFileInfo& log :
         QDir(f.file(u"pf_blue"_s)).entryInfoList({u"qvm*.txt"_s}, QDir::Files))
        trace += f.traceLines(log.completeBaseName());
    QCOMPARE(trace.filter(u"本次运行不用会话管理"_s).size(), 1);
}

QUILLON_TEST_ENTRY(TestSessionManager, argc, argv)
{
    FaultFs::Prepare();
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestPaper::RegisterScripts();
    if (!ChildProgram::Scenario().isEmpty()) return runManagedChild();
    TestSessionManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessionmanager.moc"
