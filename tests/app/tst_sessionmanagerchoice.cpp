#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QRandomGenerator>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "LinkedNetworks.h"
#include "SessionManagerFixture.h"
#include "TestMain.h"

namespace {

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

}  // namespace

// Which session manager the program uses: only one of the user's own account
// that answers. A session manager that does not answer, however it behaves,
// holds nothing, and one of another account is not obeyed: the program
// starts without it.
class TestSessionManagerChoice : public QObject {
    Q_OBJECT
private slots:
    void init();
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

void TestSessionManagerChoice::init()
{
    MsgBox::clear();
}

// A session manager that answers the first connection and leaves later ones
// in its listen queue: the program's one connection is the one it answered,
// and a checkpoint and its Die work over it.
void TestSessionManagerChoice::managerThatAnswersOneConnection()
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

void TestSessionManagerChoice::managerOfAnAccount_data()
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
void TestSessionManagerChoice::managerOfAnAccount()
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

void TestSessionManagerChoice::managerThatNeverAnswers_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("takes connections, never writes") << int(DeafManager::Silent);
    QTest::newRow("writes 4 KiB of random bytes") << int(DeafManager::Noise);
}

void TestSessionManagerChoice::managerThatNeverAnswers()
{
    startsWithout();
}

void TestSessionManagerChoice::managerThatNeverRegisters_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a manager of the tests'") << int(DeafManager::NeverRegisters);
    QTest::newRow("another account's, at a gone manager's name")
        << int(DeafManager::OthersNeverRegisters);
}

// One that sets up the connection and the protocol and never answers the
// registration.
void TestSessionManagerChoice::managerThatNeverRegisters()
{
    startsWithout();
}

void TestSessionManagerChoice::managerGoneOrOutOfReach_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("a gone manager's name, held by another account")
        << int(DeafManager::GoneAbstract);
    QTest::newRow("a TCP port whose queue is full") << int(DeafManager::FullQueue);
    QTest::newRow("no socket at its name") << int(DeafManager::MissingSocket);
}

void TestSessionManagerChoice::managerGoneOrOutOfReach()
{
    startsWithout();
}

// A session manager that does not answer, however it behaves, is not used
// (the trace says so once), the home page shows, and the program ends as it
// should. Nothing of the start waits for it: its own process registers, and
// is given up at the program's deadline.
void TestSessionManagerChoice::startsWithout()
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

void TestSessionManagerChoice::connectionEndsWithTheProgram_data()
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
void TestSessionManagerChoice::connectionEndsWithTheProgram()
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

QUILLON_TEST_ENTRY(TestSessionManagerChoice, argc, argv)
{
    return runSessionManagerTest<TestSessionManagerChoice>(argc, argv);
}

#include "tst_sessionmanagerchoice.moc"
