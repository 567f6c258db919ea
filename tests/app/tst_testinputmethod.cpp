#include <QMenu>
#include <QPointer>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "DesktopStandIn.h"
#include "HtmlViewTester.h"
#include "PrivateDesktop.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "TestPaperWindow.h"
#include "XKeyboard.h"
#include "app/CExamDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTest5Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CDbRow.h"
#include "data/CKM.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "demodata/CDemoGenerator.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/desktop/XkbLayouts.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

// What the input-method menu is given here: far beyond what the daemons and
// the X server take to answer on a loaded machine (milliseconds), so only a
// source that never answers runs out of it.
constexpr std::chrono::milliseconds kInputMethodDeadline{10000};

}  // namespace

// The test toolbar's 输入法 menu: the methods it lists and marks, where they
// come from (fcitx5, IBus, the X keyboard layouts), and the method the
// learner then types with in the question.
class TestTestInputMethod : public TestPaperWindow {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanup() { endRow(); }
    void cleanupTestCase() { endCase(); }

    void inputMethodMenu_data();
    void inputMethodMenu();
    void typedWithTheChoice();
    void ibusModuleAddress_data();
    void ibusModuleAddress();
};

void TestTestInputMethod::inputMethodMenu_data()
{
    QTest::addColumn<QStringList>("running");  // x (layouts us and de), fcitx5, ibus
    QTest::addColumn<QString>("meanwhile");    // what changes while the menu is open
    QTest::addColumn<int>("choice");           // 1-based; 0 dismisses
    QTest::addColumn<QStringList>("listed");   // the method in use checked: "✓" before it
    QTest::addColumn<QString>("after");        // the source's input method or locked group
    QTest::addColumn<bool>("refused");

    const QStringList fcitx{u"✓Keyboard - English (US)"_s, u"Keyboard - German"_s};
    // IBus has no engine in use until one is chosen.
    const QStringList ibus{u"English (US)"_s, u"German"_s};
    const QStringList layouts{u"✓English (US)"_s, u"German"_s};
    const QStringList all{u"x"_s, u"fcitx5"_s};
    QTest::newRow("fcitx5's group comes before the layouts")
        << all << QString() << 2 << fcitx << u"keyboard-de"_s << false;
    QTest::newRow("fcitx5 dropped the method meanwhile")
        << all << u"fcitx5 drops it"_s << 2 << fcitx << u"keyboard-us"_s << true;
    // A hung daemon holds neither the toolbar nor the menu: the next source's
    // menu shows within the deadline while the interface thread goes on.
    QTest::newRow("fcitx5 hung: the layouts")
        << all << u"fcitx5 hangs first"_s << 2 << layouts << u"1"_s << false;
    // Names are text: no mnemonic, no shortcut column, no control characters.
    QTest::newRow("names as a framework gives them")
        << QStringList{u"x"_s, u"names"_s} << QString() << 0
        << QStringList{u"&&File"_s, u"✓TabName"_s, u"Control"_s} << QString() << false;
    QTest::newRow("fcitx5 ended meanwhile")
        << all << u"fcitx5 ends"_s << 2 << fcitx << QString() << true;
    QTest::newRow("IBus's engines come before the layouts")
        << QStringList{u"x"_s, u"ibus"_s} << QString() << 2 << ibus << u"xkb:de::deu"_s << false;
    QTest::newRow("IBus ended meanwhile")
        << QStringList{u"x"_s, u"ibus"_s} << u"ibus ends"_s << 2 << ibus << QString() << true;
    QTest::newRow("the X server's layouts")
        << QStringList{u"x"_s} << QString() << 2 << layouts << u"1"_s << false;
    QTest::newRow("the X server lost the layout meanwhile")
        << QStringList{u"x"_s} << u"one layout"_s << 2 << layouts << u"0"_s << true;
    QTest::newRow("dismissed") << QStringList{u"x"_s} << QString() << 0 << layouts << u"0"_s
                               << false;
    QTest::newRow("nothing to switch")
        << QStringList() << QString() << 0 << QStringList() << QString() << false;
}

// The input-method menu on a desktop of the test's own: real daemons on a
// private session bus and a real X server; the menu's choice is answered by
// the menu's hook, which also changes the desktop while the menu is open.
void TestTestInputMethod::inputMethodMenu()
{
    QFETCH(QStringList, running);
    QFETCH(QString, meanwhile);
    QFETCH(int, choice);
    QFETCH(QStringList, listed);
    QFETCH(QString, after);
    QFETCH(bool, refused);

    PrivateDesktop desktop;
    if (running.contains(u"x"_s)) QVERIFY(desktop.StartX(u"us,de"_s));
    QVERIFY(desktop.StartSessionBus());
    if (running.contains(u"fcitx5"_s))
        QVERIFY2(desktop.StartFcitx({u"keyboard-us"_s, u"keyboard-de"_s}),
                 qPrintable(desktop.Log()));
    if (running.contains(u"ibus"_s))
        QVERIFY2(desktop.StartIBus({u"xkb:us::eng"_s, u"no-such-engine"_s, u"xkb:de::deu"_s}),
                 qPrintable(desktop.Log()));
    // A program that took fcitx5's name on the bus, with names of its own.
    std::unique_ptr<DesktopStandIn> standIn;
    if (running.contains(u"names"_s)) {
        RegisterStandInTypes();
        standIn = std::make_unique<DesktopStandIn>(desktop.Desktop().sessionBus);
        standIn->answers[u"CurrentInputMethodGroup"_s] = [](const QDBusMessage&) {
            return QVariantList{u"Default"_s};
        };
        standIn->answers[u"InputMethodGroupInfo"_s] = [](const QDBusMessage&) {
            return QVariantList{u"us"_s, fcitxGroup({u"a"_s, u"b"_s, u"c"_s})};
        };
        standIn->answers[u"AvailableInputMethods"_s] = [](const QDBusMessage&) {
            return QVariantList{fcitxAvailable(
                {{u"a"_s, u"&File"_s}, {u"b"_s, u"Tab\tName"_s}, {u"c"_s, u"\u202EControl\n"_s}})};
        };
        standIn->answers[u"CurrentInputMethod"_s] = [](const QDBusMessage&) {
            return QVariantList{u"b"_s};
        };
        QVERIFY(standIn->Serve({u"org.fcitx.Fcitx5"_s}));
    }
    InputMethods::Desktop::SetForTest(desktop.Desktop());
    start();

    QStringList shown;
    std::optional<QPoint> shownAt;
    PopupMenu::SetTestHook([&](const PopupMenu& menu, const QPoint& at) {
        shownAt = at;
        for (const PopupMenu::Item& item : menu.Items())
            shown << (item.checked ? u"✓"_s : QString()) + item.caption;
        if (meanwhile == u"fcitx5 drops it"_s) desktop.SetFcitxGroup({u"keyboard-us"_s});
        if (meanwhile == u"fcitx5 ends"_s) desktop.Kill(u"fcitx5"_s);
        if (meanwhile == u"ibus ends"_s) desktop.Kill(u"ibus-daemon"_s);
        if (meanwhile == u"one layout"_s) desktop.SetLayouts(u"us"_s);
        return choice;
    });
    // A click on the toolbar gives it the focus, as a window manager does.
    CTest4Dlg* toolbar = TestPaper::Toolbar();
    // Far beyond what the daemons and the X server take to answer on a loaded
    // machine: only a source that never answers runs out of it.
    toolbar->m_inputMethodDeadline = kInputMethodDeadline;
    toolbar->activateWindow();
    GUARDED_COMPARE(QGuiApplication::focusWindow(), toolbar->windowHandle());
    QWidget* button = toolbar->GetDlgItem(CTest4Dlg::IDC_INPUT_METHOD);
    if (meanwhile == u"fcitx5 hangs first"_s) desktop.Signal(u"fcitx5"_s, SIGSTOP);
    // The interface thread handles its events while the menu waits for the
    // hung daemon: one posted before the click is handled before it returns.
    bool clicked = false, handledMeanwhile = false;
    QTimer::singleShot(0, [&] { handledMeanwhile = !clicked; });
    QVERIFY(TestPaper::ClickToolbar(CTest4Dlg::IDC_INPUT_METHOD));
    clicked = true;
    if (meanwhile == u"fcitx5 hangs first"_s)
        QVERIFY2(handledMeanwhile, "the toolbar stood while the menu waited");
    // A framework switches the window it gave the focus last: the switch is
    // made for the window the learner types in.
    if (choice != 0) QCOMPARE(QGuiApplication::focusWindow(), m_main->windowHandle());

    QCOMPARE(shown, listed);
    QCOMPARE(shownAt.has_value(), !listed.isEmpty());
    // At the cursor (the click's point), one pixel lower.
    if (shownAt) QCOMPARE(*shownAt, button->mapToGlobal(button->rect().center()) + QPoint(0, 1));
    if (!after.isEmpty()) {
        if (running.contains(u"fcitx5"_s) && meanwhile != u"fcitx5 hangs first"_s)
            QCOMPARE(desktop.FcitxCurrent(), after);
        else if (running.contains(u"ibus"_s))
            QCOMPARE(desktop.IBusGlobalEngine(), after);
        else
            QCOMPARE(XkbLayouts::LockedGroup(desktop.Display()), after.toInt());
    }
    QStringList messages;
    for (const MsgBox::Message& m : MsgBox::recorded()) messages << m.text;
    QCOMPARE(messages, refused ? QStringList{u"输入法切换失败!"_s} : QStringList());
}

// The whole program on a real X server with fcitx5's own module loaded into
// it, as on an fcitx5 desktop (each window with a method of its own), a test
// running on question 1024 (its notes box takes typed text). Each method of
// the menu is chosen in turn by real clicks on 输入法 and on the menu's item,
// with the box focused or, after 重做本题, not; the menu marks the method the
// box types with. Then the learner clicks into the box and types the key of
// "y" through the X server: keyboard-de types "z".
void TestTestInputMethod::typedWithTheChoice()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    QVERIFY(desktop.StartSessionBus());
    QVERIFY2(desktop.StartFcitx({u"keyboard-us"_s, u"keyboard-de"_s}, false),
             qPrintable(desktop.Log()));
    AppFixture f;
    QString course = AppFixture::CourseText();
    course.replace(u"<type:test><kmid:1><testid:1><tmindex:1><tmid:1001>\r\n"_s,
                   u"<type:tm><tmid:1024><kmid:1><zjid:2><zsdid:2><diff:1><disabled:1>"
                   "<jifen:2><zsddesc:编辑><tmdesc:添加备注。>\r\n"
                   "<type:test><kmid:1><testid:1><tmindex:1><tmid:1024>\r\n"_s);
    f.put(u"dat/tmdb/0000.dat"_s, Gbk::encode(course));
    f.put(u"cfg.ini"_s, "[Home]\r\nCustomerID=2\r\n[Test]\r\nNeedLogin=0\r\n");
    QString error;
    QVERIFY2(CDemoGenerator::WriteCommonPacks(f.path(), &error) &&
                 CDemoGenerator::WriteQuestionPack(f.path(), 1024, &error),
             qPrintable(error));

    ChildProgram child(u"typing"_s, f.path(), {}, ChildProgram::SameUser,
                       {desktop.ProgramEnvironment(u"fcitx"_s)});
    const int rc = child.finish();
    const QString report = QString::fromUtf8(child.output()) + child.errors();
    QVERIFY2(rc == 0, qPrintable(report));
    QStringList rounds, wrong;
    for (const QString& line : QString::fromUtf8(child.output()).split(u'\n'))
        if (line.startsWith(u"ROUND"_s)) rounds << line;
    QVERIFY2(rounds.size() == 5 * 2 * 2, qPrintable(report));
    // Chosen with the box focused, then after 重做本题 with it not.
    QCOMPARE(rounds.filter(u" unfocused "_s).size(), 5 * 2);
    // The menu marks the method the box types with: at first fcitx5's first.
    QString typesWith = u"keyboard-us"_s;
    for (const QString& line : std::as_const(rounds)) {
        // ROUND <n> <focused|unfocused> <method> <typed> <marked>
        const QStringList w = line.split(u' ');
        if (w.value(4) != (w.value(3) == u"keyboard-de"_s ? u"z"_s : u"y"_s)) wrong << line;
        if (w.value(5) != typesWith) wrong << line + u" (to be marked: "_s + typesWith + u')';
        typesWith = w.value(3);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s) + u"\n"_s + report));
    QVERIFY2(!child.output().contains("MSG:"), qPrintable(report));
}

void TestTestInputMethod::ibusModuleAddress_data()
{
    QTest::addColumn<QString>("file");   // the daemon's, a command's, the daemon's of another user
    QTest::addColumn<QString>("found");  // through DISPLAY, WAYLAND_DISPLAY or IBUS_ADDRESS_FILE
    QTest::addColumn<bool>("reached");   // the module reached the daemon
    // The address in the environment (IBUS_ADDRESS), which Qt's module may
    // read; none: unset.
    QTest::addColumn<QString>("address");

    QTest::newRow("the daemon's own file") << u"daemon"_s << u"display"_s << true << QString();
    QTest::newRow("a command in the display's file")
        << u"command"_s << u"display"_s << false << QString();
    QTest::newRow("a command in the Wayland display's file")
        << u"command"_s << u"wayland"_s << false << QString();
    QTest::newRow("a command in the file IBUS_ADDRESS_FILE names")
        << u"command"_s << u"variable"_s << false << QString();
    QTest::newRow("the daemon's address in another user's file")
        << u"another's"_s << u"display"_s << false << QString();
    // The command runs nowhere; the daemon's own file still leads the module
    // to the daemon.
    QTest::newRow("a command in IBUS_ADDRESS, the daemon's own file")
        << u"daemon"_s << u"display"_s << true << u"command"_s;
}

// The whole program with Qt's own ibus module loaded into it (QT_IM_MODULE=
// ibus), as on an IBus desktop, a real ibus-daemon on the X server. The module
// reads the daemon's address file by itself: one that the menu would refuse
// reaches it no more than the menu, a command in it runs nowhere, and the
// program starts; the daemon's own file still leads the module to it.
void TestTestInputMethod::ibusModuleAddress()
{
    QFETCH(QString, file);
    QFETCH(QString, found);
    QFETCH(bool, reached);
    QFETCH(QString, address);
    if (file == u"another's"_s && geteuid() != 0)
        QSKIP("only root can give a file to another user");

    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    QVERIFY(desktop.StartSessionBus());
    QVERIFY2(desktop.StartIBus({u"xkb:us::eng"_s}), qPrintable(desktop.Log()));
    const QString machine = QString::fromLatin1(QDBusConnection::localMachineId());
    // Where the daemon wrote its address, for this machine and display.
    const QString daemonFile =
        desktop.ConfigHome() + u"/ibus/bus/%1-unix-%2"_s.arg(machine, desktop.Display().mid(1));
    GUARDED_VERIFY(QFile::exists(daemonFile));
    QTemporaryDir marker;
    QByteArray text;
    {
        QFile daemon(daemonFile);
        QVERIFY(daemon.open(QIODevice::ReadOnly));
        text = daemon.readAll();
    }
    QVERIFY2(text.contains("IBUS_ADDRESS=unix:"), text.constData());
    const QByteArray command = "unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20" +
                               QFile::encodeName(marker.filePath(u"ran"_s));
    if (file == u"command"_s)
        text = "IBUS_ADDRESS=" + command +
               "\nIBUS_DAEMON_PID=" + QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    QString path = daemonFile;
    ChildProgram::Start start{desktop.ProgramEnvironment(u"ibus"_s)};
    if (address == u"command"_s)
        start.environment.insert(u"IBUS_ADDRESS"_s, QString::fromUtf8(command));
    start.environment.insert(u"XDG_CONFIG_HOME"_s, desktop.ConfigHome());
    if (found == u"wayland"_s) {
        start.environment.insert(u"WAYLAND_DISPLAY"_s, u"wayland-7"_s);
        path = desktop.ConfigHome() + u"/ibus/bus/%1-unix-wayland-7"_s.arg(machine);
    } else if (found == u"variable"_s) {
        path = marker.filePath(u"address"_s);
        start.environment.insert(u"IBUS_ADDRESS_FILE"_s, path);
    }
    QVERIFY(QFile::remove(daemonFile));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    }
    if (file == u"another's"_s)
        QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);

    AppFixture f;
    ChildProgram child(u"ibus"_s, f.path(), {}, ChildProgram::SameUser, start);
    const QByteArray started = child.waitForLineStarting("STARTED ");
    const int rc = child.finish();
    const QString report = QString::fromUtf8(child.output()) + child.errors();
    QVERIFY2(!started.isEmpty() && rc == 0, qPrintable(report));
    QVERIFY2(!QFile::exists(marker.filePath(u"ran"_s)), "the address file's command ran");
    // What Qt's module reads of the environment names no command.
    const QByteArray inEnvironment = child.waitForLineStarting("ADDRESS ");
    QVERIFY2(!inEnvironment.isNull() && !inEnvironment.contains("unixexec"),
             inEnvironment.constData());
    QCOMPARE(started, reached ? "STARTED reached" : "STARTED alone");
    // A refusal is traced.
    const QString session =
        QString::fromUtf8(child.output()).section(u"SESSION "_s, 1, 1).section(u'\n', 0, 0);
    const QStringList refusals =
        f.traceLines(session).filter(address.isEmpty() ? u"Qt's ibus module reaches no daemon"_s
                                                       : u"IBUS_ADDRESS names no local socket"_s);
    QCOMPARE(refusals.size(), reached && address.isEmpty() ? 0 : 1);
}

namespace {

// The child of typedWithTheChoice: a test on its paper, then the rounds, each
// said as "ROUND <n> <focused|unfocused> <method> <typed>", where "focused"
// says whether the box had the focus when 输入法 was clicked.
int typeInTheQuestion()
{
    const auto say = [](const QString& line) { ChildProgram::Say(line.toUtf8()); };
    const auto notes = [] {
        return Globals::m_pCurrentFrame ? Globals::m_pCurrentFrame->findChild<CEditEx*>() : nullptr;
    };
    const auto activate = [](QWidget* window) {
        window->activateWindow();
        return TestGuard::Until(
            [window] { return QGuiApplication::focusWindow() == window->windowHandle(); });
    };
    const int rc = ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        main.m_pExamDlg->m_bQuickTest = 1;
        CExamDlg::m_bTestBusy = 1;
        CExamDlg::StartTestSequence(main.m_pKM->m_arrTest.first());
        if (!TestGuard::Until(
                [&] { return TestPaper::Toolbar() && currentNumber() == 1024 && notes(); }))
            return say(u"FAILED: the test on 1024"_s);
        TestPaper::Toolbar()->m_inputMethodDeadline = kInputMethodDeadline;
        const QStringList methods{u"keyboard-de"_s, u"keyboard-us"_s};
        const QStringList names{u"Keyboard - German"_s, u"Keyboard - English (US)"_s};
        for (int round = 0; round < 5; ++round) {
            for (const bool focused : {true, false}) {
                for (int m = 0; m < 2; ++m) {
                    activate(&main);
                    if (focused) {
                        QTest::mouseClick(notes()->Editor(), Qt::LeftButton);
                    } else {
                        // The new question's box has no focus yet. The old
                        // one goes with its question, and the new one may
                        // be made at the address it had.
                        const QPointer<CEditEx> old = notes();
                        TestPaper::ClickToolbar(CTest4Dlg::IDC_REDO);
                        TestGuard::Until([&] { return notes() && (!old || notes() != old); });
                    }
                    Spin::until([] { return false; }, 100);
                    const bool hadFocus = notes()->Editor()->hasFocus();
                    // The click on 输入法 gives the toolbar the focus, as a
                    // window manager does; the menu's item is clicked.
                    CTest4Dlg* toolbar = TestPaper::Toolbar();
                    activate(toolbar);
                    QTimer pick;
                    QString marked = u"-"_s;
                    QObject::connect(&pick, &QTimer::timeout, [&] {
                        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        if (!menu) return;
                        for (QAction* action : menu->actions())
                            if (action->isChecked())
                                marked = marked == u"-"_s
                                             ? methods.value(names.indexOf(action->text()), u"?"_s)
                                             : u"+"_s;
                        for (QAction* action : menu->actions())
                            if (action->text() == names[m] &&
                                !menu->actionGeometry(action).isEmpty()) {
                                pick.stop();
                                QTest::mouseClick(menu, Qt::LeftButton, {},
                                                  menu->actionGeometry(action).center());
                                return;
                            }
                    });
                    pick.start(50);
                    TestPaper::ClickToolbar(CTest4Dlg::IDC_INPUT_METHOD);
                    pick.stop();
                    // The learner clicks into the box and types.
                    activate(&main);
                    CEditEx* box = notes();
                    QTest::mouseClick(box->Editor(), Qt::LeftButton);
                    box->SetWindowText({});
                    Spin::until([] { return false; }, 100);
                    if (!XKeyboard::Type(qgetenv("DISPLAY"), 'y')) return say(u"FAILED: no key"_s);
                    TestGuard::Until([box] { return !box->GetWindowText().isEmpty(); });
                    const QString typed = box->GetWindowText();
                    say(u"ROUND %1 %2 %3 %4 %5"_s.arg(round).arg(
                        hadFocus ? u"focused"_s : u"unfocused"_s, methods[m],
                        typed.isEmpty() ? u"-"_s : typed, marked));
                }
            }
        }
    });
    ChildProgram::SayMessages();
    return rc;
}

}  // namespace

QUILLON_TEST_ENTRY(TestTestInputMethod, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (ChildProgram::Scenario() == u"typing"_s) return typeInTheQuestion();
    if (ChildProgram::Scenario() == u"ibus"_s) {
        // The child of ibusModuleAddress: says, once the home page shows,
        // the IBus address Qt's ibus module finds in the environment and
        // whether the module is connected to a daemon.
        return ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg&) {
            ChildProgram::Say("SESSION " + app.m_strSessionID.toUtf8());
            ChildProgram::Say("ADDRESS " + qgetenv("IBUS_ADDRESS"));
            ChildProgram::Say(QDBusConnection(u"QIBusProxy"_s).isConnected() ? "STARTED reached"
                                                                             : "STARTED alone");
        });
    }
    TestTestInputMethod test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_testinputmethod.moc"
