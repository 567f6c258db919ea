#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QtTest>

#include "AppFixture.h"
#include "ChildProgram.h"
#include "HtmlViewTester.h"
#include "Pager.h"
#include "PrivateDesktop.h"
#include "ProgramRunner.h"
#include "RunningQuestion.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "TestPaper.h"
#include "WindowManagerStandIn.h"
#include "XKeyboard.h"
#include "XMouse.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "demodata/CDemoGenerator.h"
#include "engine/CFrameMgr.h"
#include "platform/base/Gbk.h"
#include "platform/base/Spin.h"
#include "platform/ui/AltF4Watch.h"

using namespace Qt::StringLiterals;

// Alt+F4 and the close requests of a window manager, on a real X server with
// real keys: the whole program, the window manager played by a stand-in that
// grabs Alt+F4 as window managers do and sends its close request late, once
// Alt is let go, as a busy or stopped one sends it; or by openbox itself,
// with Alt+F4 bound to nothing, as a kiosk binds it.
class TestAltF4 : public QObject {
    Q_OBJECT
private slots:
    void altF4NeverCloses_data();
    void altF4NeverCloses();
    void otherRequestsClose_data();
    void otherRequestsClose();
    void keyBoundToNothing_data();
    void keyBoundToNothing();
    void releaseKeepsItsClaim_data();
    void releaseKeepsItsClaim();

private:
    static void columns();
    // The program brought to `where`, the learner and the window manager
    // doing what `road` says; the child's result line. `claim` is the child's
    // claim of a press let go, but for openbox's rows, which keep the
    // program's own.
    static void play(const QString& where, const QString& road, const QByteArray& result,
                     std::chrono::milliseconds claim = std::chrono::hours(1));
};

namespace {

// A subject whose one question, 1004, is answered by Alt+F4, in the exercise
// list and on paper 1.
const char kCourse[] =
    "<type:km><id:1><name:演示文稿><version:1>\r\n"
    "<type:zj><kmid:1><zjid:1><name:基本操作>\r\n"
    "<type:zsd><kmid:1><zjid:1><id:1><require:1><desc:启动>\r\n"
    "<type:tm><tmid:1004><kmid:1><zjid:1><zsdid:1><diff:1><disabled:1><jifen:2>"
    "<zsddesc:启动><tmdesc:用键盘关闭程序。>\r\n"
    "<type:test><kmid:1><testid:1><tmindex:1><tmid:1004>\r\n";

constexpr int kF4 = 115;

// The child's claim of a press let go on a close request not stamped with a
// moment F4 was held, unless the program's own: the stand-in's request comes
// as late as a loaded machine makes it.
constexpr char kClaimVariable[] = "QUILLON_TEST_ALTF4_CLAIM_MS";

// openbox with Alt+F4 taken and bound to an action that changes nothing of an
// unshaded window, as a kiosk takes the key from the learner.
const char kKioskConfiguration[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
    "  <keyboard><keybind key=\"A-F4\"><action name=\"Unshade\"/></keybind></keyboard>\n"
    "</openbox_config>\n";

// The child's count of Alt+F4 handed to the running question.
int g_f4 = 0;
CFrameMgr::KeyCallback g_questionKey = nullptr;

int countingKey(int nChar, int nRepCnt, int nFlags)
{
    if (nChar == kF4) ++g_f4;
    const int result = g_questionKey ? g_questionKey(nChar, nRepCnt, nFlags) : 0;
    // A frame shown for the first time installs the question's callback again.
    CFrameMgr* run = Globals::m_pCurrentFrameMgr;
    if (run && run->m_pfnOnKeyDown != countingKey) {
        g_questionKey = run->m_pfnOnKeyDown;
        run->m_pfnOnKeyDown = countingKey;
    }
    return result;
}

// F12 marks the end of what the test did: it comes through the X server
// after everything before it. The child takes it for itself.
class EndMark : public QObject {
public:
    std::function<void()> onMark;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease &&
            e->type() != QEvent::ShortcutOverride)
            return false;
        if (static_cast<QKeyEvent*>(e)->key() != Qt::Key_F12) return false;
        if (e->type() == QEvent::KeyPress && e->spontaneous()) onMark();
        return true;
    }
};

// The main window hidden: it closed.
class HideWatch : public QObject {
public:
    std::function<void()> onHide;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide) onHide();
        return false;
    }
};

// SYNCED once every event the X server sent before the word has come through
// the program's event filters: the server's note of a change the child makes
// to a property of a window of its own (unmapped, which no window manager
// looks at) comes after them on the same connection, and is handled after
// them.
class SyncMark : public QAbstractNativeEventFilter {
public:
    void Mark()
    {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c) return;
        if (!m_window) {
            const QByteArray name = "QUILLON_TEST_SYNC";
            xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
            if (r) m_atom = r->atom;
            std::free(r);
            m_window = xcb_generate_id(c);
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window,
                              xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                              &mask);
        }
        const uint32_t mark = ++m_marks;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_window, m_atom, XCB_ATOM_CARDINAL, 32, 1,
                            &mark);
        xcb_flush(c);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        // Each close request, for the report of a row that fails.
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            if (m->format == 32 && m->data.data32[0] == deleteAtom())
                ChildProgram::Say("CLOSE REQUEST at " + QByteArray::number(m->data.data32[1]));
        }
        if (!m_window || (e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        if (p->window != m_window || p->atom != m_atom) return false;
        ChildProgram::Say("SYNCED");
        return true;
    }

private:
    static xcb_atom_t deleteAtom()
    {
        static xcb_atom_t atom = 0;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (xcb_connection_t* c = x11 ? x11->connection() : nullptr; c && !atom) {
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 16, "WM_DELETE_WINDOW"), nullptr);
            if (r) atom = r->atom;
            std::free(r);
        }
        return atom;
    }

    xcb_window_t m_window = 0;
    xcb_atom_t m_atom = 0;
    uint32_t m_marks = 0;
};

bool rowStep(bool ok, const char* what)
{
    if (!ok) ChildProgram::Say(QByteArray("FAILED: ") + what);
    return ok;
}

// The child: the program brought to where the argument says (home, exercise,
// test, test toolbar), the window there focused; "READY <x> <y> <window>"
// with the quit button's centre on the screen and the main window's X id. Then "RESULT closed" once
// the main window has closed, or "RESULT open" at the end mark, with "f4=<n>" the Alt+F4 the
// question got and "frame=<n>" its frame (2 once 1004 took its one step; -1 with none running);
// each said after the events posted before it. "SYNC" from the parent is answered as the events
// before it are handled; each close request of the window manager is told as it comes.
int playRow()
{
    const QString where = ChildProgram::Argument();
    if (const qint64 claim = qEnvironmentVariable(kClaimVariable).toLongLong(); claim > 0)
        AltF4Watch::SetClaim(std::chrono::milliseconds(claim));
    SyncMark sync;
    QObject lines;
    ChildProgram::OnLine(&lines, [&](const QByteArray& line) {
        if (line == "SYNC") sync.Mark();
    });
    bool said = false;
    return ProgramRunner::Run(ChildProgram::Folder(), [&](CQuillonDlg& main) {
        qApp->installNativeEventFilter(&sync);
        QWidget* target = &main;
        if (where == u"exercise"_s) {
            CExerDlg* list = main.m_pExerDlg;
            if (!rowStep(HtmlViewTester::clickPage(&main, u"ButtonExer"_s) &&
                             TestGuard::Until([&] { return list->isVisible(); }) &&
                             HtmlViewTester::clickPage(list, u"btnStart"_s) &&
                             TestGuard::Until([] { return currentNumber() == 1004; }),
                         "exercise"))
                return;
        } else if (where.startsWith(u"test"_s)) {
            main.m_pExamDlg->m_bQuickTest = 1;
            CExamDlg::m_bTestBusy = 1;
            CExamDlg::StartTestSequence(main.m_pKM->m_arrTest.first());
            if (!rowStep(TestGuard::Until(
                             [] { return TestPaper::Toolbar() && currentNumber() == 1004; }),
                         "test"))
                return;
            if (where == u"test toolbar"_s) target = TestPaper::Toolbar();
        }
        target->activateWindow();
        if (!rowStep(TestGuard::Until(
                         [&] { return QGuiApplication::focusWindow() == target->windowHandle(); }),
                     "focus"))
            return;
        if (CFrameMgr* run = Globals::m_pCurrentFrameMgr) {
            g_questionKey = run->m_pfnOnKeyDown;
            run->m_pfnOnKeyDown = countingKey;
        }
        const auto result = [&](const char* state) {
            QMetaObject::invokeMethod(
                qApp,
                [&said, state] {
                    if (said) return;
                    said = true;
                    ChildProgram::Say(QByteArray("RESULT ") + state +
                                      " f4=" + QByteArray::number(g_f4) +
                                      " frame=" + QByteArray::number(currentFrame()));
                },
                Qt::QueuedConnection);
        };
        EndMark mark;
        mark.onMark = [&] { result("open"); };
        qApp->installEventFilter(&mark);
        HideWatch hidden;
        hidden.onHide = [&] { result("closed"); };
        main.installEventFilter(&hidden);
        main.repaint();
        const QPoint quit = main.m_rcQuit.center();
        ChildProgram::Say("READY " + QByteArray::number(quit.x()) + ' ' +
                          QByteArray::number(quit.y()) + ' ' + QByteArray::number(main.winId()));
        TestGuard::Until([&] { return said; });
        qApp->removeEventFilter(&mark);
        main.removeEventFilter(&hidden);
    });
}

}  // namespace

void TestAltF4::columns()
{
    QTest::addColumn<QString>("where");
    // What the learner and the window manager do:
    //   late: Alt+F4 pressed and let go, then the close request, stamped with
    //     the press's time;
    //   late, no stamp: the same with a close request that bears no time;
    //   late, F4 repeated: the same with a second close request, as a held F4
    //     repeats, stamped with a moment F4 was still down;
    //   late, then a close: the same, then a close request of the taskbar;
    //   late, another key, no stamp: the same with a key pressed before the
    //     close request comes;
    //   elsewhere, then a close: Alt+F4 in another program's window, answered
    //     there, then a close request with no time here;
    //   key, then a close: Alt+F4 that no window manager takes, then a close
    //     request with no time;
    //   close: only a close request (the taskbar's), stamped with its moment;
    //   close, no stamp: the same with no time;
    //   quit with Alt: a click on the caption's quit button with Alt held.
    QTest::addColumn<QString>("road");
    QTest::addColumn<QByteArray>("result");
}

void TestAltF4::altF4NeverCloses_data()
{
    columns();
    QTest::newRow("home page, late") << "home"
                                     << "late" << QByteArray("RESULT open f4=0 frame=-1");
    QTest::newRow("exercise question, late") << "exercise"
                                             << "late" << QByteArray("RESULT open f4=1 frame=2");
    QTest::newRow("test question, late") << "test"
                                         << "late" << QByteArray("RESULT open f4=1 frame=2");
    QTest::newRow("test toolbar focused, late") << "test toolbar"
                                                << "late" << QByteArray("RESULT open f4=1 frame=2");
    QTest::newRow("exercise question, late, no stamp")
        << "exercise"
        << "late, no stamp" << QByteArray("RESULT open f4=1 frame=2");
    // Each repeat of a held F4 is one more Alt+F4.
    QTest::newRow("exercise question, late, F4 repeated")
        << "exercise"
        << "late, F4 repeated" << QByteArray("RESULT open f4=2 frame=2");
}

void TestAltF4::altF4NeverCloses()
{
    QFETCH(QString, where);
    QFETCH(QString, road);
    QFETCH(QByteArray, result);
    play(where, road, result);
}

void TestAltF4::otherRequestsClose_data()
{
    columns();
    // The press is taken by its own close; the next one closes.
    QTest::newRow("exercise question, late, then a close")
        << "exercise"
        << "late, then a close" << QByteArray("RESULT closed f4=1 frame=2");
    // A close request with no time pairs with a press no other has followed.
    QTest::newRow("exercise question, late, another key, no stamp")
        << "exercise"
        << "late, another key, no stamp" << QByteArray("RESULT closed f4=0 frame=1");
    // Presses count while a window of the program has the focus.
    QTest::newRow("exercise question, elsewhere, then a close")
        << "exercise"
        << "elsewhere, then a close" << QByteArray("RESULT closed f4=0 frame=1");
    // A click after the press is the learner's next act: the close request
    // is the click's.
    QTest::newRow("exercise question, unanswered, a click, then a close")
        << "exercise"
        << "unanswered, a click, then a close" << QByteArray("RESULT closed f4=0 frame=1");
    // A press the program got as a key is no window manager's.
    QTest::newRow("exercise question, key, then a close")
        << "exercise"
        << "key, then a close" << QByteArray("RESULT closed f4=1 frame=2");
    QTest::newRow("home page, close") << "home"
                                      << "close" << QByteArray("RESULT closed f4=0 frame=-1");
    QTest::newRow("exercise question, close, no stamp")
        << "exercise"
        << "close, no stamp" << QByteArray("RESULT closed f4=0 frame=1");
    // The quit button ends the program, Alt held or not.
    QTest::newRow("home page, quit with Alt")
        << "home"
        << "quit with Alt" << QByteArray("RESULT closed f4=0 frame=-1");
}

void TestAltF4::otherRequestsClose()
{
    QFETCH(QString, where);
    QFETCH(QString, road);
    QFETCH(QByteArray, result);
    play(where, road, result);
}

void TestAltF4::keyBoundToNothing_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("home page") << "home" << QByteArray("RESULT closed f4=0 frame=-1");
    QTest::newRow("exercise question") << "exercise" << QByteArray("RESULT closed f4=0 frame=1");
}

// openbox takes Alt+F4 and does nothing with it, as a kiosk binds it; a
// pager's close request after the press's claim has passed (the press heard,
// then the claim's time over) closes the program.
void TestAltF4::keyBoundToNothing()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, result);
    play(where, u"bound to nothing, then a pager's close"_s, result);
}

void TestAltF4::releaseKeepsItsClaim_data()
{
    columns();
    QTest::newRow("exercise question, late, no stamp")
        << "exercise"
        << "late, no stamp" << QByteArray("RESULT open f4=1 frame=2");
}

// A close request with no time pairs with a press let go for as long as the
// claim after the moment the release was heard. The row's claim is the time
// the steady clock had run since its epoch (the boot) as the row began: a
// release whose moment was not kept would count from the epoch and be over by
// the time the request comes, however long the machine has been up, while
// one kept holds for longer than any load delays the request.
void TestAltF4::releaseKeepsItsClaim()
{
    QFETCH(QString, where);
    QFETCH(QString, road);
    QFETCH(QByteArray, result);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    play(where, road, result, sinceEpoch);
}

void TestAltF4::play(const QString& where, const QString& road, const QByteArray& result,
                     std::chrono::milliseconds claim)
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s, u"1280x1024x24"_s));
    const QByteArray display = desktop.Display();
    const bool kiosk = road.startsWith(u"bound to nothing"_s);
    Pager pager(display);
    if (kiosk) {
        QVERIFY(desktop.StartOpenbox(kKioskConfiguration));
        QVERIFY2(pager.WaitForWindowManager(), qPrintable(desktop.Log()));
    }
    WindowManagerStandIn wm(display, road.startsWith(u"late"_s) ||
                                         road.startsWith(u"elsewhere"_s) ||
                                         road.startsWith(u"unanswered"_s));
    QVERIFY(wm.Ok());
    AppFixture f;
    f.put(u"dat/tmdb/0000.dat"_s, Gbk::encode(QString::fromUtf8(kCourse)));
    f.put(u"cfg.ini"_s, "[Home]\r\nCustomerID=2\r\n[Test]\r\nNeedLogin=0\r\n");
    QString error;
    QVERIFY2(CDemoGenerator::WriteCommonPacks(f.path(), &error) &&
                 CDemoGenerator::WriteQuestionPack(f.path(), 1004, &error),
             qPrintable(error));

    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(display));
    // An hour unless the row says: the claim of a press on a request that came
    // late is no verdict on how late.
    if (!kiosk)
        start.environment.insert(QString::fromLatin1(kClaimVariable),
                                 QString::number(claim.count()));
    ChildProgram child(u"row"_s, f.path(), where, ChildProgram::SameUser, start);
    const QByteArray ready = child.waitForLineStarting("READY ");
    QVERIFY2(!ready.isNull(), qPrintable(QString::fromUtf8(child.output()) + child.errors()));

    const auto altF4 = [&] {
        return XKeyboard::Press(display, XK_Alt_L) && XKeyboard::Press(display, XK_F4) &&
               XKeyboard::Press(display, XK_F4, false) &&
               XKeyboard::Press(display, XK_Alt_L, false);
    };
    if (road.startsWith(u"late"_s)) {
        QVERIFY(altF4());
        if (road.contains(u"another key"_s)) QVERIFY(XKeyboard::Type(display, XK_a));
        const bool repeated = road.endsWith(u"repeated"_s);
        QCOMPARE(wm.AnswerPresses(!road.endsWith(u"no stamp"_s), repeated), repeated ? 2 : 1);
        if (road == u"late, then a close"_s) QVERIFY(wm.Close(true));
    } else if (road == u"elsewhere, then a close"_s) {
        QVERIFY(wm.FocusElsewhere(true));
        QVERIFY(altF4());
        QCOMPARE(wm.AnswerPresses(), 1);
        QVERIFY(wm.FocusElsewhere(false));
        QVERIFY(wm.Close(false));
    } else if (road == u"unanswered, a click, then a close"_s) {
        QVERIFY(altF4());
        // The caption's middle, where a click does nothing.
        const QList<QByteArray> at = ready.split(' ');
        XMouse mouse(display);
        QVERIFY(mouse.MoveTo(QPoint(at.value(1).toInt() - 400, at.value(2).toInt())) &&
                mouse.Button(1, true) && mouse.Button(1, false));
        QVERIFY(wm.Close(true));
    } else if (kiosk) {
        QVERIFY(altF4());
        // The press heard, then its claim over by the clocks of the program
        // and the X server alike.
        child.tell("SYNC");
        QVERIFY2(!child.waitForLineStarting("SYNCED").isNull(),
                 qPrintable(QString::fromUtf8(child.output()) + child.errors()));
        QTest::qSleep(int(AltF4Watch::kClaim.count()) + 100);
        QVERIFY(pager.Close(ready.split(' ').value(3).toULong()));
        // The window manager's request, which comes through it, has reached
        // the program before the end mark does.
        QVERIFY2(!child.waitForLineStarting("CLOSE REQUEST").isNull(),
                 qPrintable(QString::fromUtf8(child.output()) + child.errors()));
    } else if (road.startsWith(u"close"_s)) {
        QVERIFY(wm.Close(road == u"close"_s));
    } else if (road == u"key, then a close"_s) {
        QVERIFY(altF4());
        QVERIFY(wm.Close(false));
    } else if (road == u"quit with Alt"_s) {
        const QList<QByteArray> at = ready.split(' ');
        XMouse mouse(display);
        QVERIFY(XKeyboard::Press(display, XK_Alt_L));
        QVERIFY(mouse.MoveTo(QPoint(at.value(1).toInt(), at.value(2).toInt())) &&
                mouse.Button(1, true) && mouse.Button(1, false));
        QVERIFY(XKeyboard::Press(display, XK_Alt_L, false));
    }
    // A window still open takes the end mark; a closed one said so already.
    XKeyboard::Type(display, XK_F12);
    const QByteArray said = child.waitForLineStarting("RESULT ");
    const QString report = QString::fromUtf8(child.output()) + child.errors();
    QVERIFY2(!said.isNull(), qPrintable(report));
    QVERIFY2(said == result,
             qPrintable(QString::fromUtf8(said + " where " + result + " was expected\n") + report));
    QVERIFY2(child.finish() == 0, qPrintable(report));
}

QUILLON_TEST_ENTRY(TestAltF4, argc, argv)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    if (ChildProgram::Scenario() == u"row"_s) return playRow();
    TestAltF4 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_altf4.moc"
