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

// The methods as a learner meets them on a desktop of the test's own: the
// layout in use, typing with each choice of the menu, the switch through
// fcitx5's module; the desktop's daemons end with the test however it ends.
class TestInputMethods : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void layoutInUse();
    void typedWithTheChoice_data();
    void typedWithTheChoice();
    void switchThroughTheModule_data();
    void switchThroughTheModule();
    void desktopEndsWithItsTest();
};

void TestInputMethods::initTestCase()
{
    RegisterStandInTypes();
}

// A row ends once the workers it started have: one still in a daemon or an X
// server of the row would otherwise meet its end in a later row.
void TestInputMethods::cleanup()
{
    GUARDED_COMPARE(InputMethods::WorkersRunning(), 0);
}

// The layout marked in use is the group the X server has locked, whichever
// it is.
void TestInputMethods::layoutInUse()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us,de"_s));
    InputMethods methods({{}, {}, desktop.Display()});
    methods.SetDeadline(kListDeadline);
    QCOMPARE(inUse(methods.Methods()), u"0"_s);
    QVERIFY(XKeyboard::LockGroup(desktop.Display(), 1));
    QCOMPARE(inUse(methods.Methods()), u"1"_s);
}

void TestInputMethods::typedWithTheChoice_data()
{
    QTest::addColumn<QString>("module");  // QT_IM_MODULE of the program, empty for none
    QTest::newRow("fcitx5's module in the program") << u"fcitx"_s;
    QTest::newRow("no module: fcitx5 has no input context of the program") << QString();
}

// A program on a real X server with fcitx5's own module loaded into it, as
// on an fcitx5 desktop (each window with a method of its own): a window with
// a text box and a button, a toolbar window whose click opens a real menu of
// the methods, the one the box types with marked. Each method is chosen in
// turn, with the box focused or a control that takes no text focused; then
// the learner types the key of "y" into the box: keyboard-de types "z".
// Without the module fcitx5 has nothing to switch, and the switch fails.
void TestInputMethods::typedWithTheChoice()
{
    QFETCH(QString, module);

    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    QVERIFY(desktop.StartSessionBus());
    QVERIFY2(desktop.StartFcitx({u"keyboard-us"_s, u"keyboard-de"_s}, false),
             qPrintable(desktop.Log()));
    const InputMethods::Desktop where = desktop.Desktop();
    const QByteArray names[] = {"QT_QPA_PLATFORM", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                "QT_IM_MODULE"};
    const QByteArray values[] = {"xcb", where.display, where.sessionBus.toUtf8(), module.toUtf8()};
    QByteArray saved[4];
    for (int i = 0; i < 4; ++i) {
        saved[i] = qgetenv(names[i]);
        values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i]);
    }
    ChildProgram child(u"typing"_s, QString());
    for (int i = 0; i < 4; ++i)
        saved[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    QCOMPARE(child.finish(), 0);
    const QStringList lines = QString::fromUtf8(child.output()).split(u'\n', Qt::SkipEmptyParts);
    QStringList rounds, wrong;
    for (const QString& line : lines)
        if (line.startsWith(u"ROUND"_s)) rounds << line;
    QCOMPARE(rounds.size(), 5 * 2 * 2);
    // What the box types with before the first switch; without the module,
    // no window of the program has a method.
    QString typesWith = module.isEmpty() ? u"-"_s : u"keyboard-us"_s;
    for (const QString& line : std::as_const(rounds)) {
        // ROUND <n> <focused|unfocused> <method> <switched 0|1> <typed> <marked>
        const QStringList f = line.split(u' ');
        const bool switched = f.value(4) == u"1"_s;
        const QString typed = f.value(5);
        const QString expected = f.value(3) == u"keyboard-de"_s ? u"z"_s : u"y"_s;
        if (module.isEmpty() ? switched : (!switched || typed != expected)) wrong << line;
        if (f.value(6) != typesWith) wrong << line + u" (to be marked: "_s + typesWith + u')';
        if (switched) typesWith = f.value(3);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s) + u"\n"_s + child.errors()));
}

// The child of typedWithTheChoice.
int typeWithEachChoice()
{
    QWidget main;
    main.setGeometry(0, 0, 300, 200);
    auto* box = new QLineEdit(&main);
    box->setGeometry(10, 10, 200, 30);
    auto* button = new QPushButton(u"button"_s, &main);
    button->setGeometry(10, 60, 100, 30);
    QWidget toolbar(nullptr, Qt::Tool);
    toolbar.setGeometry(400, 0, 200, 100);
    auto* tool = new QPushButton(u"tool"_s, &toolbar);
    main.show();
    toolbar.show();
    const auto focusOn = [](QWidget* window) {
        window->activateWindow();
        return TestGuard::Until(
            [window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    };
    if (!focusOn(&main)) return 3;
    // fcitx5 has the window's input context, which the module makes as the
    // window first takes the focus, once it tells a method in use.
    box->setFocus();
    if (qgetenv("QT_IM_MODULE") == "fcitx" && !TestGuard::Until([] {
            InputMethods methods;
            methods.SetDeadline(kListDeadline);
            return inUse(methods.Methods()) != u"-"_s;
        }))
        return 5;
    for (int round = 0; round < 5; ++round) {
        for (const bool focused : {true, false}) {
            for (const QString& method : {u"keyboard-de"_s, u"keyboard-us"_s}) {
                focusOn(&main);
                (focused ? static_cast<QWidget*>(box) : button)->setFocus();
                Spin::until([] { return false; }, 50);
                // The click on the toolbar, its menu, the choice.
                focusOn(&toolbar);
                tool->setFocus();
                InputMethods methods;
                methods.SetDeadline(kListDeadline);
                const QList<InputMethodSource::Method> listed = methods.MethodsFor(&main);
                QMenu menu;
                for (const auto& m : listed) menu.addAction(m.name);
                QTimer::singleShot(100, &menu, &QMenu::close);
                menu.exec(toolbar.mapToGlobal(QPoint(10, 10)));
                const bool switched = methods.SwitchFor(&main, method);
                // The learner clicks into the box and types.
                focusOn(&main);
                box->setFocus();
                box->clear();
                Spin::until([] { return false; }, 100);
                if (!XKeyboard::Type(qgetenv("DISPLAY"), 'y')) return 4;
                TestGuard::Until([box] { return !box->text().isEmpty(); });
                ChildProgram::Say(
                    u"ROUND %1 %2 %3 %4 %5 %6"_s.arg(round)
                        .arg(focused ? u"focused"_s : u"unfocused"_s, method)
                        .arg(int(switched))
                        .arg(box->text().isEmpty() ? u"-"_s : box->text(), inUse(listed))
                        .toUtf8());
            }
        }
    }
    return 0;
}

void TestInputMethods::switchThroughTheModule_data()
{
    QTest::addColumn<QString>("meanwhile");  // what fcitx5 does between the list and the switch
    QTest::addColumn<bool>("switched");
    QTest::addColumn<QString>("inUse");  // what the next list marks as in use

    QTest::newRow("fcitx5 takes the method") << QString() << true << u"keyboard-de"_s;
    QTest::newRow("fcitx5 keeps its method") << u"drops it"_s << false << u"keyboard-us"_s;
    QTest::newRow("fcitx5 held past the deadline, then let go on")
        << u"held"_s << false << u"keyboard-de"_s;
}

// A program with fcitx5's own module loaded into it, the real fcitx5 on a
// private bus, its window's text box focused: it lists the methods, fcitx5
// changes meanwhile, it switches to keyboard-de for its window and lists
// again. A switch fcitx5 answers but does not take failed; one it carries out
// after the deadline failed too, and the next list shows it in use.
void TestInputMethods::switchThroughTheModule()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, switched);
    QFETCH(QString, inUse);

    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    QVERIFY(desktop.StartSessionBus());
    QVERIFY2(desktop.StartFcitx({u"keyboard-us"_s, u"keyboard-de"_s}, false),
             qPrintable(desktop.Log()));
    ChildProgram child(u"module"_s, QString(), {}, ChildProgram::SameUser,
                       {desktop.ProgramEnvironment(u"fcitx"_s)});
    QVERIFY2(child.waitForLine("READY"), qPrintable(child.errors()));
    // fcitx5 has the box's input context in focus.
    GUARDED_COMPARE(desktop.FcitxCurrent(), u"keyboard-us"_s);
    child.tell("LIST");
    QCOMPARE(child.waitForLineStarting("LISTED "), "LISTED keyboard-us");
    if (meanwhile == u"drops it"_s) QVERIFY(desktop.SetFcitxGroup({u"keyboard-us"_s}));
    if (meanwhile == u"held"_s) desktop.Signal(u"fcitx5"_s, SIGSTOP);
    child.tell("SWITCH");
    QCOMPARE(child.waitForLineStarting("SWITCHED "), switched ? "SWITCHED 1" : "SWITCHED 0");
    if (meanwhile == u"held"_s) {
        desktop.Signal(u"fcitx5"_s, SIGCONT);
        GUARDED_COMPARE(desktop.FcitxCurrent(), inUse);
    }
    child.tell("AGAIN");
    QCOMPARE(child.waitForLineStarting("AGAIN "), "AGAIN " + inUse.toUtf8());
    child.tell("END");
    QCOMPARE(child.finish(), 0);
}

// The child of switchThroughTheModule: a window whose text box has the focus,
// "READY" once it has; then as the parent asks, a list said as "LISTED" or
// "AGAIN" and the method in use, the switch as "SWITCHED <0|1>".
int listAndSwitchInAWindow()
{
    QWidget main;
    main.setGeometry(0, 0, 300, 200);
    auto* box = new QLineEdit(&main);
    box->setGeometry(10, 10, 200, 30);
    main.show();
    main.activateWindow();
    if (!TestGuard::Until([&] { return QGuiApplication::focusWindow() == main.windowHandle(); }))
        return 3;
    box->setFocus();
    InputMethods methods;
    methods.SetDeadline(kListDeadline);
    QEventLoop loop;
    ChildProgram::OnLine(&main, [&](const QByteArray& line) {
        if (line == "LIST" || line == "AGAIN")
            ChildProgram::Say((line == "LIST" ? "LISTED " : "AGAIN ") +
                              inUse(methods.Methods()).toUtf8());
        if (line == "SWITCH")
            ChildProgram::Say("SWITCHED " +
                              QByteArray::number(methods.SwitchFor(&main, u"keyboard-de"_s)));
        if (line == "END") loop.quit();
    });
    ChildProgram::Say("READY");
    loop.exec();
    return 0;
}

// A test that its guard ends (Qt Test's watchdog aborts it, and no destructor
// runs) leaves no daemon of its desktop behind: the X server and the session
// bus end with it.
void TestInputMethods::desktopEndsWithItsTest()
{
    ChildProgram child(u"aborted"_s, QString());
    const QByteArray said = child.waitForLineStarting("DAEMONS ");
    QVERIFY2(!said.isNull(), qPrintable(child.errors()));
    QCOMPARE(child.finish(), -1);
    QCOMPARE(child.signal(), SIGABRT);
    const QList<QByteArray> ids = said.mid(8).split(' ');
    QCOMPARE(ids.size(), 2);
    for (const QByteArray& id : ids) {
        const int pidfd = int(syscall(SYS_pidfd_open, pid_t(id.toLongLong()), 0));
        if (pidfd < 0) {
            QCOMPARE(errno, ESRCH);
            continue;
        }
        pollfd ended{pidfd, POLLIN, 0};
        const int ready = poll(&ended, 1, TestGuard::StepLeft());
        close(pidfd);
        QVERIFY2(ready == 1, "a daemon of the ended test runs on: " + id);
    }
}

// The child of desktopEndsWithItsTest: an X server and a session bus of its
// own, their processes said as "DAEMONS <id> <id>", then the end a guard
// gives a test.
int abortWithADesktop()
{
    PrivateDesktop desktop;
    if (!desktop.StartX(u"us"_s) || !desktop.StartSessionBus()) return 3;
    QByteArray ids;
    for (const qint64 id : desktop.ProcessIds()) ids += ' ' + QByteArray::number(id);
    ChildProgram::Say("DAEMONS" + ids);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    abort();
}

QUILLON_TEST_ENTRY(TestInputMethods, argc, argv)
{
    QApplication app(argc, argv);
    if (ChildProgram::Scenario() == u"aborted"_s) return abortWithADesktop();
    if (ChildProgram::Scenario() == u"typing"_s) return typeWithEachChoice();
    if (ChildProgram::Scenario() == u"module"_s) return listAndSwitchInAWindow();
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestInputMethods test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputmethods.moc"
