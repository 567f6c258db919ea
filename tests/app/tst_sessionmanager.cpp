#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "ChildActivity.h"
#include "ChildProgram.h"
#include "FaultFs.h"
#include "LinkedNetworks.h"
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
#include "platform/desktop/SessionManagerClient.h"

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

// The program's client of the session manager, in a child.
SessionManagerClient* sessionClient()
{
    return qApp->findChild<SessionManagerClient*>();
}

// The child: the activity of the scenario, a setting changed that only the
// end writes back, READY; then it runs until the session manager or a signal
// ends it. It answers the parent's "state N" with "STATE N shown" or "STATE N
// gone" (the main window), says its process id first ("PID" and the
// number), at each save the session manager asks of the program's data, once
// the program has saved, the progress it holds ("HELD" and heldProgress
// joined by commas), "DIE" when the manager's Die comes, and "SM" and the
// client's state each time it changes (SM Registered, SM NotUsed, SM Lost),
// and at its end "ENDED", or "ENDED BY A GUARD" when a guard of the test's
// closed its window. The
// argument: "quit" ends it as the learner ends it after READY; "cannot save"
// makes every write of the process fail before READY (a file-size limit of
// 0), and the first message shown then says "TOLD" and its text and waits
// for the parent's "ok", as a box waits for the learner.
int runManagedChild()
{
    const QString scenario = ChildProgram::Scenario();
    QObject lines;
    bool ok = false;
    bool waitedInVain = false;
    ChildProgram::Say("PID " + QByteArray::number(QCoreApplication::applicationPid()));
    ChildProgram::OnLine(&lines, [&](const QByteArray& line) {
        if (line == "ok") ok = true;
        if (line.startsWith("state ")) {
            const CQuillonDlg* main = CQuillonDlg::Main();
            ChildProgram::Say("STATE " + line.mid(6) +
                              (main && main->isVisible() ? " shown" : " gone"));
        }
    });
    if (SessionManagerClient* client = sessionClient()) {
        // After the program's own handler, which was connected first.
        QObject::connect(client, &SessionManagerClient::saveYourself, &lines,
                         [] { ChildProgram::Say("HELD " + heldProgress().join(u',').toUtf8()); });
        QObject::connect(client, &SessionManagerClient::die, &lines,
                         [] { ChildProgram::Say("DIE"); });
        QObject::connect(
            client, &SessionManagerClient::stateChanged, &lines,
            [](SessionManagerClient::State state) {
                ChildProgram::Say(
                    QByteArray("SM ") +
                    QMetaEnum::fromType<SessionManagerClient::State>().valueToKey(state));
            });
    }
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
        waitedInVain = !Spin::until([&] { return !main.isVisible(); }, 600000);
    });
    // How it ended: not by a guard of the test's, which would close the
    // window of a program that went on running, with status 0 too.
    ChildProgram::Say(waitedInVain || ProgramRunner::GuardClosed() ? "ENDED BY A GUARD" : "ENDED");
    ChildProgram::SayMessages();
    return rc;
}

// The child "manager": a session manager of the test's own that behaves as
// its argument says ("never registers", "first connection only" or "dies at
// once", then perhaps a comma and the well-known port to listen at, a comma
// and "tcp" to listen on TCP too, and a comma and the address of a host of the
// test's own whose clients it takes too), for another account; says "ADDRESS"
// and its addresses, joined by commas, and works until it is ended.
int runManagerStandIn()
{
    // Never longer than the test, even one its watchdog ended.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 1;
    const QStringList words = ChildProgram::Argument().split(u',');
    if (!words.value(3).isEmpty()) XSessionManager::TakeClientsFrom(words.value(3).toLatin1());
    const XSessionManager::Behaviour behaviour =
        words.value(0) == u"never registers"         ? XSessionManager::NeverRegisters
        : words.value(0) == u"first connection only" ? XSessionManager::FirstConnectionOnly
        : words.value(0) == u"dies at once"          ? XSessionManager::DiesAtOnce
                                                     : XSessionManager::Answers;
    XSessionManager manager(behaviour, words.value(1).toLatin1(), words.value(2) == u"tcp");
    if (!manager.Listening()) {
        ChildProgram::Say("FAILED " + manager.Log().join(u"; "_s).toUtf8());
        return 1;
    }
    ChildProgram::Say("ADDRESS " + manager.Addresses().join(','));
    for (;;) manager.Serve(60000);
}

// The program in a child on the desktop's X server (where Qt would have a
// session manager of its own), with SESSION_MANAGER naming the one given,
// and how long its client is given to register: the program's own deadline
// (0), or, for a row where the manager is to be used, the row's: a test's
// manager answers only when the test's process gets its turn, which a loaded
// machine may give it late.
ChildProgram::Start managed(const PrivateDesktop& desktop, const QByteArray& sessionManager,
                            int deadlineMs = 0)
{
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Display()));
    start.environment.insert(u"SESSION_MANAGER"_s, QString::fromLatin1(sessionManager));
    if (deadlineMs > 0)
        start.environment.insert(u"QUILLON_TEST_SM_DEADLINE"_s, QString::number(deadlineMs));
    return start;
}

// An address in SESSION_MANAGER where nothing answers as a session manager
// would, each as a hung or hostile one was met.
class DeafManager {
public:
    enum Kind {
        Silent,               // a local socket that takes connections and never writes
        Noise,                // one that writes 4 KiB of random bytes and then nothing
        GoneAbstract,         // a gone manager's abstract socket name, held by another account
        FullQueue,            // a TCP port whose queue of connections is full
        MissingSocket,        // a socket's name where there is none
        NeverRegisters,       // a session manager that never answers RegisterClient
        OthersNeverRegisters  // the same run by another account at a gone manager's name
    };

    // Made within what is left of the deadline.
    DeafManager(Kind kind, const QDeadlineTimer& deadline)
    {
        if (kind == GoneAbstract) {
            holdGoneName();
        } else if (kind == FullQueue) {
            fillTcpQueue();
        } else if (kind == MissingSocket) {
            m_address = "local/" + QSysInfo::machineHostName().toLatin1() + ':' +
                        QFile::encodeName(m_dir.filePath(u"gone"_s));
        } else if (kind == NeverRegisters) {
            m_manager.emplace(XSessionManager::NeverRegisters);
            m_address = m_manager->Address();
            // Served while the test waits, on a thread of its own.
            m_serving = std::thread([this] {
                while (!m_stop) m_manager->Serve(200);
            });
        } else if (kind == OthersNeverRegisters) {
            runByAnother(deadline);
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
        m_stop = true;
        if (m_serving.joinable()) m_serving.join();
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

    // SESSION_MANAGER's value; empty when the manager could not be made, and
    // then why (Why).
    QByteArray Address() const { return m_address; }
    QString Why() const { return m_why; }
    // No account other than this one's to run it as.
    bool NoOtherAccount() const { return m_noOtherAccount; }
    // A silent one: until a connection has come, and until every one that
    // came has been closed by the other side.
    bool WaitForConnection(int msecs)
    {
        return Spin::until([this] { return m_connected.load() > 0; }, msecs);
    }
    bool WaitForClosed(int msecs)
    {
        return Spin::until(
            [this] {
                const std::lock_guard lock(m_mutex);
                for (const int fd : m_clients) {
                    // What the client sent is read (and dropped) first.
                    char data[512];
                    ssize_t n;
                    while ((n = recv(fd, data, sizeof data, MSG_DONTWAIT)) > 0) {
                    }
                    if (n != 0) return false;
                }
                return !m_clients.empty();
            },
            msecs);
    }

private:
    void accept(bool noise)
    {
        for (;;) {
            const int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            {
                const std::lock_guard lock(m_mutex);
                m_clients.push_back(client);
            }
            ++m_connected;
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

    // A session manager that never answers RegisterClient, run by another
    // account at the abstract name of one of the tests that went.
    void runByAnother(const QDeadlineTimer& deadline)
    {
        QByteArray port;
        {
            XSessionManager gone;
            port = XSessionManager::PortOf(gone.Address());
        }
        if (port.isEmpty()) {
            m_why = u"no local address"_s;
            return;
        }
        m_standIn.emplace(u"manager"_s, QString(),
                          u"never registers,"_s + QString::fromLatin1(port),
                          ChildProgram::Unprivileged);
        const QByteArray said =
            m_standIn->waitForLineStarting("ADDRESS ", ChildProgram::Left(deadline));
        for (const QByteArray& id : said.mid(8).split(','))
            if (id.startsWith("local/") && id.contains(":@")) m_address = id;
        if (!m_address.isEmpty()) return;
        m_noOtherAccount = said.isNull() && m_standIn->finish(30000) == 77;
        m_why = u"the other account's manager: "_s + QString::fromUtf8(m_standIn->output()) +
                m_standIn->errors();
    }

    QTemporaryDir m_dir;
    QByteArray m_address;
    QString m_why;
    bool m_noOtherAccount = false;
    int m_fd = -1;
    std::mutex m_mutex;
    std::vector<int> m_clients;
    std::atomic<int> m_connected{0};
    std::thread m_acceptor;
    pid_t m_holder = 0;
    std::optional<XSessionManager> m_manager;
    std::thread m_serving;
    std::atomic<bool> m_stop{false};
    std::optional<ChildProgram> m_standIn;
};

// The whole program in a child, registered with a session manager of the
// test's own as it starts, its activity done and READY said.
class ManagedChild {
public:
    explicit ManagedChild(XSessionManager::Behaviour behaviour = XSessionManager::Answers)
        : manager(behaviour)
    {
    }

    // A failure fails the running test function.
    void Start(const QString& activity, const QString& argument, const QDeadlineTimer& deadline)
    {
        QVERIFY(desktop.StartX(u"us"_s));
        QVERIFY2(manager.Listening(), qPrintable(manager.Log().join(u'\n')));
        ChildActivity::Prepare(f);
        child.emplace(activity, f.path(), argument, ChildProgram::SameUser,
                      managed(desktop, manager.Address(), ChildProgram::Left(deadline)));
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

// The trace lines of the folder's runs.
QStringList traceOf(const AppFixture& f)
{
    QStringList trace;
    for (const QFileInfo& log :
         QDir(f.file(u"pf_blue"_s)).entryInfoList({u"qvm*.txt"_s}, QDir::Files))
        trace += f.traceLines(log.completeBaseName());
    return trace;
}

// The program's end was the one a signal or a session manager's Die begins
// (traced), not the close of a guard of the child's (which ends a child left
// running, with status 0 too). Without its trace when the trace could not be
// written.
bool endedInOrder(const AppFixture& f, const ChildProgram& child, bool traced)
{
    return child.output().contains("\nENDED\n") &&
           (!traced || traceOf(f).join(u'\n').contains(u"CQuillonApp::EndInOrder()!"_s));
}
#define VERIFY_ENDED_IN_ORDER_TRACED(f, child, traced)                    \
    QVERIFY2(endedInOrder(f, child, traced),                              \
             (ChildActivity::Report(child, -1) + "\ntrace:\n" +           \
              traceOf(f).filter(u"CQuillonApp::"_s).join(u'\n').toUtf8()) \
                 .constData())
#define VERIFY_ENDED_IN_ORDER(f, child) VERIFY_ENDED_IN_ORDER_TRACED(f, child, true)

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
// session manager's Die end it as its quit button does. A session manager
// that does not answer, however it behaves, holds nothing, and one of another
// account is not obeyed: the program starts without it.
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
    void managerThatAnswersOneConnection();
    void managerOfAnAccount_data();
    void managerOfAnAccount();
    void managerThatNeverAnswers_data();
    void managerThatNeverAnswers();
    void managerThatNeverRegisters_data();
    void managerThatNeverRegisters();
    void managerGoneOrOutOfReach_data();
    void managerGoneOrOutOfReach();
    void connectionEndsWithTheProgram_data();
    void connectionEndsWithTheProgram();

private:
    // The row's deaf session manager is not used, and the program starts and
    // ends as without one.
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

// A session manager that answers the first connection and leaves later ones
// in its listen queue: the program's one connection is the one it answered,
// and a checkpoint and its Die work over it.
void TestSessionManager::managerThatAnswersOneConnection()
{
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    ManagedChild run(XSessionManager::FirstConnectionOnly);
    run.Start(u"question"_s, {}, deadline);
    if (QTest::currentTestFailed()) return;
    XSessionManager& manager = run.manager;
    ChildProgram& child = *run.child;
    QCOMPARE(manager.SaveYourself(false, ChildProgram::Left(deadline)), std::optional<bool>(true));
    const QByteArray line = child.waitForLineStarting("HELD ", ChildProgram::Left(deadline));
    QVERIFY2(line.contains("tm 1001|-1"), ChildActivity::Report(child, -1).constData());
    manager.Die();
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    VERIFY_ENDED_IN_ORDER(run.f, child);
    QVERIFY2(!traceOf(run.f).join(u'\n').contains(u"不用会话管理"_s),
             qPrintable(traceOf(run.f).join(u'\n')));
}

void TestSessionManager::managerOfAnAccount_data()
{
    QTest::addColumn<QByteArray>("transport");  // the start of the address's name
    QTest::addColumn<bool>("others");           // run by another account
    // The manager on another host, whose account this one cannot know: the
    // program and the manager each in a network of its own, linked.
    QTest::addColumn<bool>("elsewhere");
    QTest::newRow("another account's, at an abstract name")
        << QByteArray("local/") << true << false;
    QTest::newRow("another account's, at a socket's path") << QByteArray("unix/") << true << false;
    QTest::newRow("another account's, over TCP") << QByteArray("tcp/") << true << false;
    QTest::newRow("the user's own, at a socket's path") << QByteArray("unix/") << false << false;
    QTest::newRow("the user's own, over TCP") << QByteArray("tcp/") << false << false;
    QTest::newRow("the user's own, on another host") << QByteArray("tcp/") << false << true;
}

// A manager that tells its client to die as soon as it has registered it.
// Only one of the user's own account is used: another account's (one holding
// the address of a manager that has gone, say), or one on another host, whose
// account cannot be known, is not, and its Die never comes; the program
// starts, says so in its trace, and ends when it is told to. The user's own
// is used over any transport, and its Die obeyed.
void TestSessionManager::managerOfAnAccount()
{
    QFETCH(QByteArray, transport);
    QFETCH(bool, others);
    QFETCH(bool, elsewhere);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    std::optional<LinkedNetworks> hosts;
    ChildProgram::Start managerStart;
    QString argument = transport == "tcp/" ? u"dies at once,,tcp"_s : u"dies at once"_s;
    if (elsewhere) {
        hosts.emplace();
        if (!hosts->Ok()) QSKIP(qPrintable(hosts->Why()));
        managerStart.network = hosts->Namespace(1);
        argument += u',' + QString::fromLatin1(hosts->Address(0));
    }
    ChildProgram standIn(u"manager"_s, QString(), argument,
                         others ? ChildProgram::Unprivileged : ChildProgram::SameUser,
                         managerStart);
    const QByteArray said = standIn.waitForLineStarting("ADDRESS ", ChildProgram::Left(deadline));
    if (said.isNull() && others && standIn.finish(30000) == 77)
        QSKIP("no other account to run the manager as");
    QByteArray address;
    for (const QByteArray& id : said.mid(8).split(','))
        if (id.startsWith(transport) && (transport != "local/" || id.contains(":@"))) address = id;
    QVERIFY2(!address.isEmpty(), (said + standIn.output() + standIn.errors().toUtf8()).constData());
    // Reached at the manager's host's address.
    if (elsewhere) address = "tcp/" + hosts->Address(1) + address.mid(address.lastIndexOf(':'));
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    AppFixture f;
    ChildActivity::Prepare(f);
    // The row's deadline: the verdict is the client's, not a loaded machine's.
    ChildProgram::Start start = managed(desktop, address, ChildProgram::Left(deadline));
    if (elsewhere) start.network = hosts->Namespace(0);
    ChildProgram child(u"home"_s, f.path(), {}, ChildProgram::SameUser, start);
    const bool used = !others && !elsewhere;
    if (!used) {
        QVERIFY2(child.waitForLine("SM NotUsed", ChildProgram::Left(deadline)),
                 ChildActivity::Report(child, -1).constData());
        QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
                 ChildActivity::Report(child, -1).constData());
        child.tell("state 1");
        QCOMPARE(child.waitForLineStarting("STATE 1 ", ChildProgram::Left(deadline)),
                 QByteArray("STATE 1 shown"));
        child.sendSignal(SIGTERM);
    } else {
        QVERIFY2(child.waitForLine("SM Registered", ChildProgram::Left(deadline)),
                 ChildActivity::Report(child, -1).constData());
    }
    // Ended by the signal, or by the Die of the user's own manager.
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    VERIFY_ENDED_IN_ORDER(f, child);
    QCOMPARE(child.output().contains("\nDIE\n"), used);
    const QStringList notUsed = traceOf(f).filter(u"本次运行不用会话管理"_s);
    QVERIFY2(notUsed.size() == (used ? 0 : 1), qPrintable(traceOf(f).join(u'\n')));
    if (!used)
        QVERIFY2(notUsed.first().contains(others ? u"属于另一个用户"_s : u"的用户无法确认"_s),
                 qPrintable(notUsed.first()));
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

void TestSessionManager::managerThatNeverRegisters_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a manager of the tests'") << int(DeafManager::NeverRegisters);
    QTest::newRow("another account's, at a gone manager's name")
        << int(DeafManager::OthersNeverRegisters);
}

// One that sets up the connection and the protocol and never answers the
// registration.
void TestSessionManager::managerThatNeverRegisters()
{
    startsWithout();
}

void TestSessionManager::managerGoneOrOutOfReach_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a gone manager's name, held by another account")
        << int(DeafManager::GoneAbstract);
    QTest::newRow("a TCP port whose queue is full") << int(DeafManager::FullQueue);
    QTest::newRow("no socket at its name") << int(DeafManager::MissingSocket);
}

void TestSessionManager::managerGoneOrOutOfReach()
{
    startsWithout();
}

// A session manager that does not answer, however it behaves, is not used
// (the trace says so once), the home page shows, and the program ends as it
// should. Nothing of the start waits for it: its own process registers, and
// is given up at the program's deadline.
void TestSessionManager::startsWithout()
{
    QFETCH(int, kind);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    DeafManager deaf(DeafManager::Kind(kind), deadline);
    if (deaf.NoOtherAccount()) QSKIP("no other account to run the manager as");
    QVERIFY2(!deaf.Address().isEmpty(), qPrintable(deaf.Why()));
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram child(u"home"_s, f.path(), {}, ChildProgram::SameUser,
                       managed(desktop, deaf.Address()));
    QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    QVERIFY2(child.waitForLine("SM NotUsed", ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    child.sendSignal(SIGTERM);
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    VERIFY_ENDED_IN_ORDER(f, child);
    QCOMPARE(traceOf(f).filter(u"本次运行不用会话管理"_s).size(), 1);
}

void TestSessionManager::connectionEndsWithTheProgram_data()
{
    QTest::addColumn<int>("signal");      // 0: none, the program's deadline passes
    QTest::addColumn<int>("deadlineMs");  // the client's, 0: the program's own
    QTest::newRow("SIGKILL while it registers") << int(SIGKILL) << 600000;
    QTest::newRow("SIGTERM while it registers") << int(SIGTERM) << 600000;
    QTest::newRow("the deadline passes") << 0 << 0;
}

// The connection to a manager that never answers goes with the program, and
// once the program's deadline has passed: nothing of the program stays behind
// holding it (nor the program's output). A signal that comes while the
// program starts ends it in order, as soon as its main window runs (the end
// is the signal's, not the close of the child's guard).
void TestSessionManager::connectionEndsWithTheProgram()
{
    QFETCH(int, signal);
    QFETCH(int, deadlineMs);
    const QDeadlineTimer deadline = ChildProgram::FunctionDeadline();
    DeafManager deaf(DeafManager::Silent, deadline);
    QVERIFY(!deaf.Address().isEmpty());
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    AppFixture f;
    ChildActivity::Prepare(f);
    ChildProgram child(u"home"_s, f.path(), {}, ChildProgram::SameUser,
                       managed(desktop, deaf.Address(), deadlineMs));
    QVERIFY2(deaf.WaitForConnection(ChildProgram::Left(deadline)),
             ChildActivity::Report(child, -1).constData());
    if (signal != 0) child.sendSignal(signal);
    // Closed by the program's end, or at its deadline.
    QVERIFY2(deaf.WaitForClosed(TestGuard::StepLeft()),
             ChildActivity::Report(child, -1).constData());
    if (signal == SIGKILL) return;
    if (signal == 0) {
        // The program runs on without it.
        QVERIFY2(child.waitForLine("READY", ChildProgram::Left(deadline)),
                 ChildActivity::Report(child, -1).constData());
        child.tell("state 1");
        QCOMPARE(child.waitForLineStarting("STATE 1 ", ChildProgram::Left(deadline)),
                 QByteArray("STATE 1 shown"));
        child.sendSignal(SIGTERM);
    }
    const int rc = child.finish(TestGuard::StepLeft());
    QVERIFY2(rc == 0, ChildActivity::Report(child, rc).constData());
    VERIFY_ENDED_IN_ORDER(f, child);
    QCOMPARE(f.rows(u"select count(*) from tb_op_login"_s), QStringList{u"1"_s});
}

QUILLON_TEST_ENTRY(TestSessionManager, argc, argv)
{
    if (ChildProgram::Scenario() == u"manager") return runManagerStandIn();
    // The row's time for the program's client to register.
    if (const int ms = qEnvironmentVariableIntValue("QUILLON_TEST_SM_DEADLINE"); ms > 0)
        SessionManagerClient::SetDeadline(ms);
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
