#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDBusVirtualObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "ChildProgram.h"
#include "DesktopStandIn.h"
#include "FaultFs.h"
#include "InputMethodsFixture.h"
#include "PrivateDesktop.h"
#include "TempFolder.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "XKeyboard.h"
#include "platform/base/Spin.h"
#include "platform/desktop/IBusEngines.h"
#include "platform/desktop/InputMethods.h"

using namespace Qt::StringLiterals;

namespace {

// An engine description as IBus serialises it, with `attachments` where its
// map of attachments belongs.
QVariant ibusEngine(const QString& name, const QString& longName,
                    const QVariant& attachments = QVariant::fromValue(QVariantMap()))
{
    QDBusArgument real;
    real.beginStructure();
    real << u"IBusEngineDesc"_s;
    if (attachments.metaType() == QMetaType::fromType<QVariantMap>())
        real << attachments.value<QVariantMap>();
    else
        real << attachments.toString();
    real << name << longName << u"en"_s << u"GPL"_s << u"-"_s << u""_s << u"us"_s << 0u;
    real.endStructure();
    return QVariant::fromValue(QDBusVariant(QVariant::fromValue(real)));
}

// A socket that takes connections and never says a word: a hung or hostile
// bus.
class SilentSocket {
public:
    explicit SilentSocket(const QString& path)
    {
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
        m_ok = bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               listen(m_fd, 64) == 0;
        m_address = address;
    }
    // Fills its queue of connections: a connect then waits for ever.
    bool Fill()
    {
        if (listen(m_fd, 0) != 0) return false;
        for (int i = 0; i < 16; ++i) {
            const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            m_clients.push_back(client);
            if (::connect(client, reinterpret_cast<sockaddr*>(&m_address), sizeof m_address) != 0)
                return errno == EAGAIN;
        }
        return false;
    }
    ~SilentSocket()
    {
        for (int client : m_clients) close(client);
        close(m_fd);
    }
    bool ok() const { return m_ok; }

private:
    sockaddr_un m_address{};
    std::vector<int> m_clients;
    int m_fd = -1;
    bool m_ok = false;
};

// Runs `call` and says whether the interface thread handled an event posted
// before it while it was still under way: it waits for a source without
// holding the events up.
bool handledMeanwhile(const std::function<void()>& call)
{
    bool returned = false, meanwhile = false, handled = false;
    QTimer::singleShot(0, [&] {
        meanwhile = !returned;
        handled = true;
    });
    call();
    returned = true;
    TestGuard::Until([&] { return handled; });
    return meanwhile;
}

QStringList names(const QList<InputMethodSource::Method>& methods)
{
    QStringList out;
    for (const auto& m : methods) out << m.name;
    return out;
}

// A display of the test's own in front of a real X server: it passes each
// connection's setup through, then holds every answer of the server, and ends
// the connections when told, as a server that goes away does. Reached by its
// name in the abstract socket space, where clients look first.
class HeldDisplay {
public:
    explicit HeldDisplay(const QByteArray& real)
        : m_real("/tmp/.X11-unix/X" + real.mid(1).split('.').first())
    {
        // A number no X server has: its lock file keeps the next from taking it.
        for (int n = 500; n < 900 && m_listen < 0; ++n) {
            m_lock = "/tmp/.X" + QByteArray::number(n) + "-lock";
            const int lock = ::open(m_lock.constData(), O_CREAT | O_EXCL | O_WRONLY, 0444);
            if (lock < 0) continue;
            const QByteArray pid = QByteArray::number(getpid()).rightJustified(10) + '\n';
            const bool written = ::write(lock, pid.constData(), size_t(pid.size())) == pid.size();
            ::close(lock);
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(n);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
            if (written &&
                bind(fd, reinterpret_cast<sockaddr*>(&address),
                     socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0 &&
                listen(fd, 8) == 0) {
                m_listen = fd;
                m_name = ':' + QByteArray::number(n);
                break;
            }
            ::close(fd);
            ::unlink(m_lock.constData());
        }
        if (m_listen < 0 || pipe2(m_wake, O_CLOEXEC) != 0) return;
        m_thread = std::thread([this] { run(); });
    }
    ~HeldDisplay()
    {
        End();
        if (m_thread.joinable()) m_thread.join();
        for (int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0) ::close(fd);
        if (m_listen >= 0) ::unlink(m_lock.constData());
    }
    bool ok() const { return m_thread.joinable(); }
    QByteArray Name() const { return m_name; }
    // Whether a client, its setup done, sent a request and waits for the answer.
    bool Holding() const { return m_holding.load(); }
    // Ends every connection, as the server's end does.
    void End()
    {
        if (m_wake[1] >= 0 && !m_ended.exchange(true)) (void)!::write(m_wake[1], "x", 1);
    }

private:
    struct Pair {
        int client = -1, server = -1;
        QByteArray setup;  // the server's setup reply, until it is whole
        bool setupDone = false;
    };
    void run()
    {
        std::vector<Pair> pairs;
        for (;;) {
            std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const Pair& p : pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (poll(fds.data(), nfds_t(fds.size()), -1) < 0 && errno != EINTR) break;
            if (fds[0].revents) break;
            if (fds[1].revents & POLLIN) {
                Pair p;
                p.client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                p.server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                qstrncpy(address.sun_path, m_real.constData(), sizeof address.sun_path);
                if (p.client >= 0 &&
                    ::connect(p.server, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                    pairs.push_back(p);
                else
                    closePair(p);
            }
            for (size_t i = 0; i < pairs.size(); ++i) {
                Pair& p = pairs[i];
                char buffer[65536];
                if (fds[2 + 2 * i].revents) {
                    const ssize_t n = ::read(p.client, buffer, sizeof buffer);
                    if (n > 0 && p.setupDone) m_holding.store(true);
                    if (n <= 0 || ::write(p.server, buffer, size_t(n)) != n) closePair(p);
                }
                if (p.server >= 0 && fds[3 + 2 * i].revents) {
                    const ssize_t n = ::read(p.server, buffer, sizeof buffer);
                    if (n <= 0) {
                        closePair(p);
                    } else if (!p.setupDone) {
                        // The setup reply: eight bytes, then as many words as
                        // they say, in the byte order of this machine's
                        // clients; what follows it is held.
                        p.setup.append(buffer, n);
                        const auto b = reinterpret_cast<const uchar*>(p.setup.constData());
                        const qsizetype words = p.setup.size() < 8 ? -1
                                                : m_bigEndian      ? b[6] << 8 | b[7]
                                                                   : b[7] << 8 | b[6];
                        if (words >= 0 && p.setup.size() >= 8 + 4 * words) {
                            p.setupDone = true;
                            if (::write(p.client, b, size_t(8 + 4 * words)) != 8 + 4 * words)
                                closePair(p);
                        }
                    }
                }
            }
            std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
        }
        for (Pair& p : pairs) closePair(p);
    }
    static void closePair(Pair& p)
    {
        if (p.client >= 0) ::close(p.client);
        if (p.server >= 0) ::close(p.server);
        p.client = p.server = -1;
    }

    QByteArray m_real, m_lock, m_name;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    bool m_bigEndian = QSysInfo::ByteOrder == QSysInfo::BigEndian;
    std::atomic<bool> m_holding = false, m_ended = false;
    std::thread m_thread;
};

const QStringList kLayouts{u"English (US)"_s, u"German"_s};

}  // namespace

// Where the IBus daemon's bus is found: the address file it writes for the
// machine and the display; what the desktop's daemons answer, and a daemon
// that does not answer at all.
class TestInputMethodFaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void ibusAddress_data();
    void ibusAddress();
    void addressFileOfAnother_data();
    void addressFileOfAnother();
    void hungDaemon_data();
    void hungDaemon();
    void endWhileABusHolds();
    void xServerGoneWhileAsked();
    void hostileAnswers_data();
    void hostileAnswers();
};

void TestInputMethodFaults::initTestCase()
{
    RegisterStandInTypes();
}

// A row ends once the workers it started have: one still in a daemon or an X
// server of the row would otherwise meet its end in a later row.
void TestInputMethodFaults::cleanup()
{
    GUARDED_COMPARE(InputMethods::WorkersRunning(), 0);
}

void TestInputMethodFaults::ibusAddress_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("file");  // under ibus/bus, "fifo" for a FIFO there
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("address");

    const QByteArray text =
        "# written by the daemon\nIBUS_ADDRESS=unix:path=/run/ibus,guid=1\n"
        "IBUS_DAEMON_PID=42\n";
    const QString address = u"unix:path=/run/ibus,guid=1"_s;
    QTest::newRow("local display") << u":1"_s << u"m-unix-1"_s << text << address;
    QTest::newRow("screen left out") << u":1.0"_s << u"m-unix-1"_s << text << address;
    QTest::newRow("remote display") << u"host:10.0"_s << u"m-host-10"_s << text << address;
    QTest::newRow("no display") << QString() << u"m-unix-0"_s << text << address;
    QTest::newRow("another display's file") << u":2"_s << u"m-unix-1"_s << text << QString();
    QTest::newRow("no address in it")
        << u":1"_s << u"m-unix-1"_s << QByteArray("PID=1\n") << QString();
    QTest::newRow("a FIFO in its place") << u":1"_s << u"fifo"_s << text << QString();
    QTest::newRow("larger than an address file")
        << u":1"_s << u"m-unix-1"_s << QByteArray(8192, '#') + text << QString();
    // Only a local socket: another transport runs a command, reaches the
    // network or starts a bus.
    const auto with = [](const char* address) {
        return QByteArray("IBUS_ADDRESS=") + address + "\n";
    };
    QTest::newRow("an abstract socket")
        << u":1"_s << u"m-unix-1"_s << with("unix:abstract=/tmp/ibus-x,guid=2")
        << u"unix:abstract=/tmp/ibus-x,guid=2"_s;
    QTest::newRow("a command")
        << u":1"_s << u"m-unix-1"_s
        << with("unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=id%3e/tmp/owned") << QString();
    QTest::newRow("the network") << u":1"_s << u"m-unix-1"_s
                                 << with("tcp:host=203.0.113.1,port=4000") << QString();
    QTest::newRow("a bus started on demand")
        << u":1"_s << u"m-unix-1"_s << with("autolaunch:") << QString();
    QTest::newRow("a socket, then a command")
        << u":1"_s << u"m-unix-1"_s << with("unix:path=/run/ibus;unixexec:path=/bin/sh")
        << QString();
    QTest::newRow("a folder to listen in")
        << u":1"_s << u"m-unix-1"_s << with("unix:tmpdir=/tmp") << QString();
}

void TestInputMethodFaults::ibusAddress()
{
    QFETCH(QString, display);
    QFETCH(QString, file);
    QFETCH(QByteArray, text);
    QFETCH(QString, address);

    TempFolder config;
    if (file == u"fifo"_s) {
        config.put(u"ibus/bus/other"_s, {});
        QCOMPARE(mkfifo(QFile::encodeName(config.file(u"ibus/bus/m-unix-1"_s)).constData(), 0600),
                 0);
    } else {
        config.put(u"ibus/bus/"_s + file, text);
    }
    QCOMPARE(IBusEngines::Address(config.path(), "m", display), address);
}

void TestInputMethodFaults::addressFileOfAnother_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("another user's link to it") << u"link"_s;
    QTest::newRow("another user's file") << u"file"_s;
    // Anyone may have renamed a file of the user's with lines of theirs
    // (written by a program of the user's) to its name.
    QTest::newRow("the user's file in a folder others may write") << u"open folder"_s;
}

// Whoever can write the folder could point the program at a bus of theirs.
void TestInputMethodFaults::addressFileOfAnother()
{
    QFETCH(QString, how);
    if (geteuid() != 0) QSKIP("only root can give a file to another user");
    TempFolder config;
    config.put(u"real"_s, "IBUS_ADDRESS=unix:path=/run/ibus\n");
    config.put(u"ibus/bus/other"_s, {});
    const QString file = config.file(u"ibus/bus/m-unix-1"_s);
    if (how == u"link"_s) {
        QString why;
        if (!FaultFs::PlantLink(config.file(u"real"_s), file, &why)) QSKIP(qPrintable(why));
    } else if (how == u"open folder"_s) {
        QVERIFY(QFile::copy(config.file(u"real"_s), file));
        QCOMPARE(chmod(QFile::encodeName(config.file(u"ibus/bus"_s)).constData(), 01777), 0);
    } else {
        QVERIFY(QFile::copy(config.file(u"real"_s), file));
        QCOMPARE(chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
    }
    QCOMPARE(IBusEngines::Address(config.path(), "m", u":1"_s), QString());
    // The same file the user's own, in a folder of the user's alone, is taken.
    QCOMPARE(chmod(QFile::encodeName(config.file(u"ibus/bus"_s)).constData(), 0700), 0);
    QVERIFY(QFile::remove(file));
    QVERIFY(QFile::copy(config.file(u"real"_s), file));
    QCOMPARE(IBusEngines::Address(config.path(), "m", u":1"_s), u"unix:path=/run/ibus"_s);
}

void TestInputMethodFaults::hungDaemon_data()
{
    QTest::addColumn<QString>("hung");  // what does not answer
    QTest::addColumn<QString>("when");  // at the list, or at the switch after it
    QTest::newRow("fcitx5 stopped") << u"fcitx5"_s << u"list"_s;
    QTest::newRow("IBus stopped") << u"ibus-daemon"_s << u"list"_s;
    QTest::newRow("fcitx5 stopped before the switch") << u"fcitx5"_s << u"switch"_s;
    QTest::newRow("IBus stopped before the switch") << u"ibus-daemon"_s << u"switch"_s;
    QTest::newRow("a session bus that never answers") << u"session bus"_s << u"list"_s;
    QTest::newRow("an IBus bus that never answers") << u"ibus bus"_s << u"list"_s;
}

// A hung daemon or bus holds neither the interface thread nor the menu: its
// events go on being handled, the next source answers within the deadline,
// and a switch it does not confirm in time failed.
void TestInputMethodFaults::hungDaemon()
{
    QFETCH(QString, hung);
    QFETCH(QString, when);

    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us,de"_s));
    QVERIFY(desktop.StartSessionBus());
    QTemporaryDir sockets;
    SilentSocket silent(sockets.filePath(u"silent"_s));
    QVERIFY(silent.ok());
    const QString silentAddress = u"unix:path="_s + sockets.filePath(u"silent"_s);
    InputMethods::Desktop where = desktop.Desktop();
    QStringList before = kLayouts;  // what the switch row lists before the daemon stops
    if (hung == u"fcitx5"_s) {
        QVERIFY2(desktop.StartFcitx({u"keyboard-us"_s, u"keyboard-de"_s}),
                 qPrintable(desktop.Log()));
        where = desktop.Desktop();
        before = {u"Keyboard - English (US)"_s, u"Keyboard - German"_s};
    } else if (hung == u"ibus-daemon"_s) {
        QVERIFY2(desktop.StartIBus({u"xkb:us::eng"_s, u"xkb:de::deu"_s}),
                 qPrintable(desktop.Log()));
        where = desktop.Desktop();
        where.sessionBus.clear();
        before = {u"English (US)"_s, u"German"_s};
    } else if (hung == u"session bus"_s) {
        where.sessionBus = silentAddress;
    } else {
        where.ibusBus = silentAddress;
    }

    InputMethods methods(where);
    methods.SetDeadline(kListDeadline);
    if (when == u"switch"_s) {
        const QList<InputMethodSource::Method> listed = methods.Methods();
        QCOMPARE(names(listed), before);
        desktop.Signal(hung, SIGSTOP);
        // Nothing else answers a switch: the program's own deadline ends it.
        methods.SetDeadline(InputMethods::kDeadline);
        bool switched = true;
        QVERIFY2(handledMeanwhile([&] { switched = methods.Switch(listed.at(1).key); }),
                 "the interface thread stood while the switch waited");
        QVERIFY(!switched);
        // Let go on, the daemon carries the switch out late: the next list
        // marks that method as the one in use.
        desktop.Signal(hung, SIGCONT);
        const QString key = listed.at(1).key;
        GUARDED_COMPARE(hung == u"fcitx5"_s ? desktop.FcitxCurrent() : desktop.IBusGlobalEngine(),
                        key);
        methods.SetDeadline(kListDeadline);
        QCOMPARE(inUse(methods.Methods()), key);
        return;
    }
    if (hung == u"fcitx5"_s || hung == u"ibus-daemon"_s) desktop.Signal(hung, SIGSTOP);
    // The hung source, still hung when the list comes, was given up at the
    // deadline; the layouts, known long before it, are listed.
    QList<InputMethodSource::Method> listed;
    QVERIFY2(handledMeanwhile([&] { listed = methods.Methods(); }),
             "the interface thread stood while the menu waited");
    QCOMPARE(names(listed), kLayouts);
}

// A connect to a bus whose queue is full waits for ever: the menu goes on
// without it, and the program still ends at once, the worker left behind.
void TestInputMethodFaults::endWhileABusHolds()
{
    QTemporaryDir sockets;
    SilentSocket full(sockets.filePath(u"full"_s));
    QVERIFY(full.ok());
    QVERIFY(full.Fill());
    qputenv("QUILLON_TEST_BUS", "unix:path=" + QFile::encodeName(sockets.filePath(u"full"_s)));
    ChildProgram child(u"held"_s, QString());
    qunsetenv("QUILLON_TEST_BUS");
    // A program that waited for its worker would wait as long as the queue
    // stays full: until the guard ends the wait.
    QCOMPARE(child.finish(), 0);
    QVERIFY(child.output().contains("LISTED 0"));
}

// The X server goes away while the keyboard-layout worker waits for its
// answer: only the worker's connection ends, the program goes on, and the
// layouts count as none.
void TestInputMethodFaults::xServerGoneWhileAsked()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us,de"_s));
    HeldDisplay held(desktop.Display());
    QVERIFY(held.ok());
    InputMethods methods({{}, {}, held.Name()});
    QCOMPARE(names(methods.Methods()), QStringList());
    GUARDED_VERIFY(held.Holding());
    held.End();
    GUARDED_COMPARE(InputMethods::WorkersRunning(), 0);
    // Still here; the server itself answers as before.
    InputMethods again({{}, {}, desktop.Display()});
    again.SetDeadline(kListDeadline);
    QCOMPARE(names(again.Methods()), kLayouts);
}

void TestInputMethodFaults::hostileAnswers_data()
{
    QTest::addColumn<QString>("answers");  // how the stand-in answers
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("switched");  // to the second method listed, when there is one

    const QStringList fcitx{u"Keyboard - English (US)"_s, u"Keyboard - German"_s};
    // Other names than the X server's layouts, to tell which source answered.
    const QStringList ibus{u"US keyboard"_s, u"German keyboard"_s};
    QTest::newRow("fcitx5 as it answers") << u"fcitx5"_s << fcitx << true;
    QTest::newRow("fcitx5 keeps its method") << u"fcitx5 keeps"_s << fcitx << false;
    QTest::newRow("the group's name as a number") << u"group number"_s << kLayouts << false;
    QTest::newRow("the group's items as numbers") << u"group (s, ai)"_s << kLayouts << false;
    QTest::newRow("the methods as pairs") << u"available a(ss)"_s << kLayouts << false;
    QTest::newRow("a controller that never answers") << u"fcitx5 silent"_s << kLayouts << false;
    QStringList plain{u"&File"_s, u"TabName"_s, u"Control"_s, QString(64, u'x')};
    QTest::newRow("names to show as text") << u"names"_s << plain << true;
    QStringList hundred;
    for (int i = 0; i < 100; ++i) hundred << u"Name %1"_s.arg(i);
    QTest::newRow("more methods than a menu lists") << u"many"_s << hundred << true;
    QTest::newRow("IBus as it answers") << u"ibus"_s << ibus << true;
    QTest::newRow("IBus keeps its engine") << u"ibus keeps"_s << ibus << false;
    QTest::newRow("a string where the attachments belong")
        << u"ibus attachments"_s << kLayouts << false;
    QTest::newRow("the engines as strings") << u"ibus as"_s << kLayouts << false;
    QTest::newRow("the learner's engines as one string") << u"ibus preload"_s << kLayouts << false;
    QTest::newRow("IBus's bus as a command") << u"ibus command"_s << kLayouts << false;
}

// What a program that owns the frameworks' names on the bus answers, in any
// shape: one out of shape lists nothing (the next source answers), a name is
// shown as text, a list is bounded, and a switch the framework answers but
// does not take failed.
void TestInputMethodFaults::hostileAnswers()
{
    QFETCH(QString, answers);
    QFETCH(QStringList, listed);
    QFETCH(bool, switched);

    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us,de"_s));
    QVERIFY(desktop.StartSessionBus());
    InputMethods::Desktop where = desktop.Desktop();
    DesktopStandIn standIn(where.sessionBus);
    auto& table = standIn.answers;
    auto current = std::make_shared<QString>();
    const bool isIBus = answers.startsWith(u"ibus"_s);
    QVERIFY(standIn.Serve(
        isIBus ? QStringList{u"org.freedesktop.IBus"_s, u"org.freedesktop.IBus.Config"_s}
               : QStringList{u"org.fcitx.Fcitx5"_s}));
    const bool takes = !answers.endsWith(u"keeps"_s);
    const auto set = [current, takes](const QDBusMessage& call) {
        if (takes) *current = call.arguments().value(0).toString();
        return QVariantList();
    };
    QTemporaryDir marker;
    if (!isIBus) {
        QStringList group{u"keyboard-us"_s, u"keyboard-de"_s};
        QList<std::pair<QString, QString>> available{
            {u"pinyin"_s, u"Pinyin"_s},
            {u"keyboard-us"_s, u"Keyboard - English (US)"_s},
            {u"keyboard-de"_s, u"Keyboard - German"_s}};
        if (answers == u"names"_s) {
            group = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
            available = {{u"a"_s, u"&File"_s},
                         {u"b"_s, u"Tab\tName"_s},
                         {u"c"_s, u"\u0001Con\u202Etrol\n"_s},
                         {u"d"_s, QString(1000, u'x')}};
        } else if (answers == u"many"_s) {
            group.clear();
            available.clear();
            for (int i = 0; i < 150; ++i) {
                group << u"m%1"_s.arg(i);
                available.append({u"m%1"_s.arg(i), u"Name %1"_s.arg(i)});
            }
        }
        *current = group.first();
        table[u"CurrentInputMethodGroup"_s] = [&](const QDBusMessage&) {
            return answers == u"group number"_s ? QVariantList{42} : QVariantList{u"Default"_s};
        };
        table[u"InputMethodGroupInfo"_s] = [&, group](const QDBusMessage&) {
            if (answers == u"group (s, ai)"_s)
                return QVariantList{u"us"_s, QVariant::fromValue(QList<int>{1, 2})};
            return QVariantList{u"us"_s, fcitxGroup(group)};
        };
        table[u"AvailableInputMethods"_s] = [&, available, group](const QDBusMessage&) {
            if (answers == u"available a(ss)"_s) return QVariantList{fcitxGroup(group)};
            return QVariantList{fcitxAvailable(available)};
        };
        table[u"SetCurrentIM"_s] = set;
        table[u"CurrentInputMethod"_s] = [current](const QDBusMessage&) {
            return QVariantList{*current};
        };
        // As fcitx5 answers when no program has an input context at it.
        table[u"State"_s] = [](const QDBusMessage&) { return QVariantList{0}; };
        if (answers == u"fcitx5 silent"_s) table.clear();
    } else {
        where.ibusBus = where.sessionBus;
        *current = u"xkb:us::eng"_s;
        const QVariant attachments = answers == u"ibus attachments"_s
                                         ? QVariant(u"x"_s)
                                         : QVariant::fromValue(QVariantMap());
        table[u"GetValue"_s] = [&](const QDBusMessage&) {
            if (answers == u"ibus preload"_s)
                return QVariantList{QVariant::fromValue(QDBusVariant(u"xkb:us::eng"_s))};
            return QVariantList{
                QVariant::fromValue(QDBusVariant(QStringList{u"xkb:us::eng"_s, u"xkb:de::deu"_s}))};
        };
        table[u"GetEnginesByNames"_s] = [&, attachments](const QDBusMessage&) {
            if (answers == u"ibus as"_s)
                return QVariantList{QStringList{u"xkb:us::eng"_s, u"xkb:de::deu"_s}};
            return QVariantList{QVariant::fromValue(QList<QDBusVariant>{
                ibusEngine(u"xkb:us::eng"_s, u"US keyboard"_s, attachments).value<QDBusVariant>(),
                ibusEngine(u"xkb:de::deu"_s, u"German keyboard"_s, attachments)
                    .value<QDBusVariant>()})};
        };
        table[u"SetGlobalEngine"_s] = set;
        table[u"Get"_s] = [current](const QDBusMessage&) {
            return QVariantList{ibusEngine(*current, u"-"_s)};
        };
        if (answers == u"ibus command"_s)
            where.ibusBus = u"unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20"_s +
                            marker.filePath(u"ran"_s);
    }

    InputMethods methods(where);
    methods.SetDeadline(kListDeadline);
    const QList<InputMethodSource::Method> got = methods.Methods();
    QCOMPARE(names(got), listed);
    QVERIFY(!QFile::exists(marker.filePath(u"ran"_s)));
    if (listed == kLayouts) return;
    QCOMPARE(inUse(got), got.at(0).key);
    QCOMPARE(methods.Switch(got.at(1).key), switched);
    // The next list marks the method in use as the framework tells it.
    QCOMPARE(inUse(methods.Methods()), got.at(switched ? 1 : 0).key);
}

QUILLON_TEST_ENTRY(TestInputMethodFaults, argc, argv)
{
    QApplication app(argc, argv);
    if (ChildProgram::Scenario() == u"held"_s) {
        InputMethods methods({qEnvironmentVariable("QUILLON_TEST_BUS"), {}, {}});
        ChildProgram::Say("LISTED " + QByteArray::number(methods.Methods().size()));
        return 0;
    }
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInputMethodFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputmethodfaults.moc"
