#include <QAbstractButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleHints>
#include <QWebEngineView>
#include <QtTest>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "HtmlViewTester.h"
#include "MainWindowTest.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "engine/CStaticTrans.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoPlayDlg.h"

using namespace Qt::StringLiterals;

namespace {

const char kScreenProbe[] = "QUILLON_TEST_SCREEN";

QList<int> g_keys;
int onKey(int nChar, int, int)
{
    g_keys << nChar;
    return 0;
}

}  // namespace

// The main window itself: its size on each screen, its caption, frame and
// dragging, the players over its client area, the keys a running question
// gets and the close requests, the help popup and the check of the fonts.
class TestMainWindowFrame : public MainWindowTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

    void fullScreenPlayerLayout();
    void playersCoverTheLeftEdge_data();
    void playersCoverTheLeftEdge();
    void keysReachTheRunningQuestion_data();
    void keysReachTheRunningQuestion();
    void captionButtonsAndDragging();
    void onlyUncoveredPointsDragAfterAMove_data();
    void onlyUncoveredPointsDragAfterAMove();
    void helpPopup_data();
    void helpPopup();
    void windowSizes_data();
    void windowSizes();
    void chineseFontCheck_data();
    void chineseFontCheck();
    // Last: a close request that is not the question's hides the window.
    void closeRequestWithAltHeld_data();
    void closeRequestWithAltHeld();

private:
    // Runs this test program as a probe of the main window on a screen of
    // that size; its output lines.
    static QString probe(const QSize& screen, const QProcessEnvironment& extra = {});
    // What the last probe wrote on its error output.
    static inline QString m_probeErrors;
};

void TestMainWindowFrame::fullScreenPlayerLayout()
{
    const QRect normal(m_main->pos(), m_main->size());
    m_main->EnterTestPlayMode();
    QCOMPARE(m_main->m_rcSaved, normal);
    // The window takes the screen; its client area covers it, without caption.
    QCOMPARE(m_main->geometry(), QRect(0, 0, 1280, 1024));
    QCOMPARE(m_main->Client()->geometry(), QRect(0, 0, 1280, 1024));
    QVERIFY(HtmlViewTester::waitForLoaded(m_main->View()));
    QCOMPARE(fileName(m_main->View()->url()).toLower(), "testplay.htm");

    m_main->LeaveTestPlayMode();
    QCOMPARE(QRect(m_main->pos(), m_main->size()), normal);
    QCOMPARE(m_main->Client()->geometry(), QRect(3, 50, normal.width() - 6, normal.height() - 53));
    QVERIFY(m_main->isVisible());
    QVERIFY(HtmlViewTester::waitForLoaded(m_main->View()));
    QCOMPARE(fileName(m_main->View()->url()), ".home.htm");
}

void TestMainWindowFrame::playersCoverTheLeftEdge_data()
{
    QTest::addColumn<QString>("player");
    QTest::newRow("lesson player") << "m_pVideoPlayDlg";
    QTest::newRow("exercise player") << "m_pExerPlayDlg";
}

void TestMainWindowFrame::playersCoverTheLeftEdge()
{
    // A player stands 4 pixels in from the client's left edge: nothing of the
    // home page (its header's rule, its blue) shows beside it, but the frame's
    // colour, down the player's whole height.
    QFETCH(QString, player);
    QWidget* page = player == "m_pVideoPlayDlg" ? static_cast<QWidget*>(m_main->m_pVideoPlayDlg)
                                                : static_cast<QWidget*>(m_main->m_pExerPlayDlg);
    const auto home = qScopeGuard([this] { m_main->ShowPage(nullptr); });
    m_main->ShowPage(page);
    QVERIFY(page->isVisible());
    QWidget* client = m_main->Client();
    QCOMPARE(page->x(), 4);
    const QRect strip(0, qMax(0, page->y()), page->x(), page->height() - qMax(0, -page->y()));
    for (const int y : {strip.top(), strip.center().y(), strip.bottom()}) {
        for (int x = 0; x < strip.width(); ++x) {
            QWidget* at = client->childAt(x, y);
            QVERIFY2(at && at != m_main->View() && !m_main->View()->isAncestorOf(at),
                     qPrintable(u"%1,%2: %3"_s.arg(x).arg(y).arg(at ? at->metaObject()->className()
                                                                    : "nothing")));
        }
    }
    const QImage drawn = client->grab(strip).toImage();
    for (const QPoint p : {QPoint(0, 0), QPoint(strip.width() - 1, strip.height() / 2),
                           QPoint(0, strip.height() - 1)})
        QCOMPARE(drawn.pixelColor(p), QColor(8, 90, 192));
    // The home page again: nothing stays over its edge.
    m_main->ShowPage(nullptr);
    QWidget* at = client->childAt(1, strip.center().y());
    QVERIFY(at == m_main->View() || m_main->View()->isAncestorOf(at));
}

void TestMainWindowFrame::keysReachTheRunningQuestion_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("forwarded");

    const int ctrl = Qt::ControlModifier;
    QTest::newRow("F5 in the home page") << "home" << int(Qt::Key_F5) << 0 << QList<int>{116};
    QTest::newRow("Ctrl+P in the home page") << "home" << int(Qt::Key_P) << ctrl << QList<int>{80};
    QTest::newRow("Enter in the home page") << "home" << int(Qt::Key_Return) << 0 << QList<int>{13};
    QTest::newRow("Escape in the home page")
        << "home" << int(Qt::Key_Escape) << 0 << QList<int>{27};
    QTest::newRow("a letter in the left pane") << "left" << int(Qt::Key_A) << 0 << QList<int>{65};
    QTest::newRow("Alt+F4 anywhere")
        << "home" << int(Qt::Key_F4) << int(Qt::AltModifier) << QList<int>{115};
}

void TestMainWindowFrame::keysReachTheRunningQuestion()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, forwarded);

    m_main->OnButtonHelp();
    CFrameMgr run;
    run.m_pfnOnKeyDown = onKey;
    Globals::m_pCurrentFrameMgr = &run;
    const auto stop = qScopeGuard([] { Globals::m_pCurrentFrameMgr = nullptr; });
    g_keys.clear();

    HtmlView* view = where == "home" ? m_main->View() : m_main->m_pLeftHtmlDlg->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QTest::keyClick(HtmlViewTester::inputWidget(view), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    Spin::until([] { return false; }, 100);
    if (g_keys.startsWith(17)) g_keys.removeFirst();  // the Ctrl press itself
    if (g_keys.startsWith(18)) g_keys.removeFirst();  // the Alt press itself
    QCOMPARE(g_keys, forwarded);
    // No key ends the main window.
    QVERIFY(m_main->isVisible());
}

void TestMainWindowFrame::captionButtonsAndDragging()
{
    const QPoint start = m_main->pos();
    // Dragging the caption moves the window.
    const QPoint grip(300, 20);
    QTest::mousePress(m_main, Qt::LeftButton, {}, grip);
    QTest::mouseMove(m_main, grip + QPoint(40, 25));
    QTest::mouseRelease(m_main, Qt::LeftButton, {}, grip + QPoint(40, 25));
    QCOMPARE(m_main->pos(), start + QPoint(40, 25));

    // The minimise button.
    m_main->repaint();
    QVERIFY(m_main->m_rcMin.isValid());
    QCOMPARE(m_main->m_rcMin.top() - m_main->pos().y(), 3 + 3);
    QCOMPARE(m_main->m_rcQuit.right() + 1 - m_main->pos().x(), 1017 - 3 - 6);
    QTest::mouseClick(m_main, Qt::LeftButton, {}, m_main->mapFromGlobal(m_main->m_rcMin.center()));
    QVERIFY(m_main->isMinimized());
    m_main->showNormal();
    m_main->move(start);
}

void TestMainWindowFrame::onlyUncoveredPointsDragAfterAMove_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("moves");

    // Drag: pressed, moved well past the drag distance, let go. Nudge: moved
    // less than the drag distance. Click: pressed and let go at once, the
    // pointer moved afterwards. Lost release: pressed, then the pointer moves
    // with no button down (the release went elsewhere, as when a touchpad tap
    // is taken for a move).
    for (const char* place :
         {"caption", "frame", "lesson picture", "lesson label", "lesson player"}) {
        const bool uncovered = QByteArray(place) == "caption" || QByteArray(place) == "frame";
        for (const char* gesture : {"drag", "nudge", "click", "lost release"})
            QTest::addRow("%s, %s", place, gesture)
                << QString::fromLatin1(place) << QString::fromLatin1(gesture)
                << (uncovered && QByteArray(gesture) == "drag");
    }
}

// The main window is dragged by the points of it no child covers (its caption
// and frame; the pages and the lesson player's picture and labels cover the
// rest), and only once the pointer has gone the drag distance with the button
// down: a click never leaves it following the pointer.
void TestMainWindowFrame::onlyUncoveredPointsDragAfterAMove()
{
    QFETCH(QString, place);
    QFETCH(QString, gesture);
    QFETCH(bool, moves);

    CVideoPlayDlg* lesson = m_main->m_pVideoPlayDlg;
    if (place.startsWith(u"lesson")) {
        m_main->ShowPage(lesson);
        QVERIFY(lesson->isVisible());
    }
    const auto home = qScopeGuard([this] { m_main->OnButtonVideo(); });
    QWidget* covering = place == u"lesson picture" ? lesson->m_pPlayer
                        : place == u"lesson label" ? static_cast<QWidget*>(lesson->m_staticPlayTime)
                        : place == u"lesson player" ? static_cast<QWidget*>(lesson)
                                                    : nullptr;
    if (covering) QVERIFY(covering->isVisible());
    // Points of the main window; the lesson player's is one beside its
    // controls.
    QPoint at = place == u"caption" ? QPoint(300, 20)
                : place == u"frame" ? QPoint(1, 300)
                                    : covering->mapTo(m_main, covering->rect().center());
    if (place == u"lesson player") {
        at = {};
        for (int y = 0; at.isNull() && y < lesson->height(); y += 8)
            for (int x = lesson->width() - 80; at.isNull() && x > 0; x -= 8)
                if (m_main->childAt(lesson->mapTo(m_main, QPoint(x, y))) == lesson)
                    at = lesson->mapTo(m_main, QPoint(x, y));
    }
    QCOMPARE(m_main->childAt(at) == nullptr, covering == nullptr);
    if (place == u"lesson player") QCOMPARE(m_main->childAt(at), lesson);

    QWindow* window = m_main->windowHandle();
    const QPoint start = m_main->pos();
    const QPoint pressed = m_main->mapToGlobal(at);
    // The pointer at a point of the screen, wherever the window is by then.
    const auto local = [&](const QPoint& global) { return global - m_main->pos(); };
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const QPoint far(40, 25);
    const QPoint near(distance / 2, 0);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    if (gesture == u"drag" || gesture == u"nudge") {
        const QPoint by = gesture == u"drag" ? far : near;
        // A few steps, as a hand moves.
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(window, local(pressed + by * i / 4));
        QTest::mouseRelease(window, Qt::LeftButton, {}, local(pressed + by));
        QCOMPARE(m_main->pos(), moves ? start + by : start);
    } else {
        if (gesture == u"click") {
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        } else {
            qt_handleMouseEvent(window, at + far, pressed + far, Qt::NoButton, Qt::NoButton,
                                QEvent::MouseMove, {}, ++QTest::lastMouseTimestamp);
            QTestPrivate::qtestMouseButtons = {};
            QCoreApplication::processEvents();
        }
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(window, local(pressed + far * i / 4));
        QCOMPARE(m_main->pos(), start);
    }
    m_main->move(start);
}

void TestMainWindowFrame::helpPopup_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Escape in the page") << "page";
    QTest::newRow("Escape on the window") << "window";
    QTest::newRow("its close control") << "control";
}

void TestMainWindowFrame::helpPopup()
{
    QFETCH(QString, end);
    const QString how = end;
    const QString path = Globals::DataPath("help_video.htm");
    CHtmlPopupDlg popup(path, 100, 80, nullptr, 1);
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        const auto end = qScopeGuard([&] { popup.EndDialog(HtmlDialog::IDCANCEL); });
        QVERIFY(TestGuard::Until([&] { return popup.isVisible(); }));
        QCOMPARE(popup.windowTitle(), "帮助");
        QCOMPARE(popup.frameGeometry().topLeft(), QPoint(100, 80));
        QCOMPARE(popup.frameGeometry().size(), QSize(763, 562));
        QVERIFY(popup.isModal());
        QVERIFY(HtmlViewTester::waitForLoaded(popup.View()));
        QCOMPARE(fileName(popup.View()->url()), "help_video.htm");
        // Moved by its message.
        Window::SendMessage(&popup, CHtmlPopupDlg::WM_POPUP_SHOW_AT, 20, 30);
        QCOMPARE(popup.frameGeometry(), QRect(20, 30, 800, 600));
        // Escape ends it, wherever the focus is, and so does its own close
        // control, which needs no window manager.
        if (how == "control") {
            QAbstractButton* control = popup.CloseControl();
            QVERIFY(control && control->isVisible());
            QVERIFY(popup.rect().contains(control->mapTo(&popup, control->rect().center())));
            QTest::mouseClick(control, Qt::LeftButton);
        } else if (how == "page") {
            QWidget* input = HtmlViewTester::inputWidget(popup.View());
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(200, 200));
            QTest::keyClick(input, Qt::Key_Escape);
        } else {
            QTest::keyClick(&popup, Qt::Key_Escape);
        }
        QVERIFY(TestGuard::Until([&] { return !popup.isVisible(); }));
        checked = true;
    });
    QCOMPARE(popup.DoModal(), int(HtmlDialog::IDCANCEL));
    QVERIFY(checked);
}

void TestMainWindowFrame::windowSizes_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("result");  // height, warning, home spacer, video list height

    QTest::newRow("1024 by 600") << QSize(1024, 600) << "600 no-warning 468 412";
    QTest::newRow("800 by 600") << QSize(800, 600) << "600 warning 468 412";
    QTest::newRow("1024 by 768") << QSize(1024, 768) << "688 no-warning 556 500";
    QTest::newRow("1000 by 768") << QSize(1000, 768) << "688 warning 556 500";
    QTest::newRow("1280 by 1024") << QSize(1280, 1024) << "688 no-warning 556 500";
}

QString TestMainWindowFrame::probe(const QSize& screen, const QProcessEnvironment& extra)
{
    // A screen size is fixed for a process: each runs in one of its own.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kScreenProbe, QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    // As a fresh login without a session's runtime folder starts it.
    env.remove("XDG_RUNTIME_DIR");
    env.insert(extra);
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    if (!probe.waitForFinished(TestGuard::Left())) return {};
    m_probeErrors = QString::fromUtf8(probe.readAllStandardError());
    return QString::fromUtf8(probe.readAllStandardOutput());
}

void TestMainWindowFrame::windowSizes()
{
    QFETCH(QSize, screen);
    QFETCH(QString, result);
    const QStringList lines = probe(screen).split(u'\n');
    QCOMPARE(lines.value(0), result);
    // The exercise player shows the whole frame at both window heights.
    QCOMPARE(lines.value(1), "frame visible");
    // The web engine's start-up report and the missing runtime folder are
    // not the learner's business.
    for (const char* noise : {"XDG_RUNTIME_DIR", "GL Type", "Init Parameters", "Sandboxing"})
        QVERIFY2(!m_probeErrors.contains(QLatin1String(noise)), qPrintable(m_probeErrors));
}

void TestMainWindowFrame::chineseFontCheck_data()
{
    QTest::addColumn<bool>("fonts");
    QTest::newRow("the machine's fonts") << true;
    QTest::newRow("no font at all") << false;
}

void TestMainWindowFrame::chineseFontCheck()
{
    QFETCH(bool, fonts);
    // The locale of the tests is not Chinese: that alone never warns.
    QProcessEnvironment env;
    env.insert("LANG", "C.UTF-8");
    env.insert("LC_ALL", "C.UTF-8");
    TempFolder folder;
    if (!fonts) {
        folder.put("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>" +
                                     QFile::encodeName(folder.path()) + "</dir></fontconfig>");
        env.insert("FONTCONFIG_FILE", folder.path() + "/fonts.conf");
    }
    const QString messages = probe(QSize(1280, 1024), env).split(u'\n').value(2);
    QVERIFY2(!messages.contains("Windows"), qPrintable(messages));
    QCOMPARE(messages.contains("fonts-noto-cjk"), !fonts);
}

void TestMainWindowFrame::closeRequestWithAltHeld_data()
{
    QTest::addColumn<QString>("running");  // where a question runs: none, exercise, test, elsewhere
    // What is asked to close: the main window or the test toolbar by the
    // window manager, or the main window by its own quit button.
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<bool>("closes");
    // Alt held from the window system, and the program made inactive before
    // the request, as a window manager that grabs the keys for Alt+F4 makes it
    // while F4 is held and repeats.
    QTest::addColumn<bool>("grabbed");

    QTest::newRow("exercise, Alt held") << "exercise"
                                        << "main window" << true << false << false;
    QTest::newRow("exercise, Alt held, keys grabbed by the window manager")
        << "exercise"
        << "main window" << true << false << true;
    QTest::newRow("test, Alt held") << "test"
                                    << "main window" << true << false << false;
    QTest::newRow("test, Alt held, keys grabbed by the window manager")
        << "test"
        << "main window" << true << false << true;
    QTest::newRow("test toolbar, Alt held") << "test"
                                            << "test toolbar" << true << false << false;
    QTest::newRow("test toolbar, no Alt") << "test"
                                          << "test toolbar" << false << false << false;
    QTest::newRow("exercise, no Alt") << "exercise"
                                      << "main window" << false << true << false;
    // Alt+F4 never closes the main window, question or not.
    QTest::newRow("no question, Alt held") << "none"
                                           << "main window" << true << false << false;
    QTest::newRow("no question, Alt held, keys grabbed by the window manager")
        << "none"
        << "main window" << true << false << true;
    QTest::newRow("question outside the players, Alt held")
        << "elsewhere"
        << "main window" << true << false << false;
    QTest::newRow("no question, no Alt") << "none"
                                         << "main window" << false << true << false;
    // A click is never Alt+F4.
    QTest::newRow("no question, Alt held, quit button") << "none"
                                                        << "quit button" << true << true << false;
}

void TestMainWindowFrame::closeRequestWithAltHeld()
{
    QFETCH(QString, running);
    QFETCH(QString, to);
    QFETCH(bool, alt);
    QFETCH(bool, closes);
    QFETCH(bool, grabbed);

    CFrameMgr run;
    run.m_pfnOnKeyDown = onKey;
    QWidget elsewhere;
    run.SetOwner(running == "exercise" ? static_cast<QWidget*>(m_main->m_pExerPlayDlg)
                 : running == "test"   ? static_cast<QWidget*>(m_main->m_pTestPlayDlg)
                                       : &elsewhere);
    if (running != "none") Globals::m_pCurrentFrameMgr = &run;
    const auto stop = qScopeGuard([] { Globals::m_pCurrentFrameMgr = nullptr; });
    QWidget* input = HtmlViewTester::inputWidget(m_main->View());
    QWindow* window = m_main->windowHandle();
    if (grabbed) {
        QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &inactive);
    } else if (alt) {
        QTest::keyPress(input, Qt::Key_Alt);
    }
    const auto release = qScopeGuard([&] {
        if (grabbed) {
            QApplicationStateChangeEvent active(Qt::ApplicationActive);
            QCoreApplication::sendEvent(qApp, &active);
            QTest::keyRelease(window, Qt::Key_Alt);
        } else if (alt) {
            // Let go: the program's state of the keys has no Alt afterwards.
            QTest::keyRelease(input, Qt::Key_Alt);
        }
    });
    g_keys.clear();

    // A window manager that keeps Alt+F4 sends the active window a close
    // request; during a test that may be the toolbar, which never closes.
    if (to == "test toolbar") {
        CTest4Dlg bar(m_main);
        bar.show();
        QVERIFY(TestGuard::WindowExposed(&bar));
        bar.windowHandle()->close();
        QVERIFY(bar.isVisible());
    } else if (to == "quit button") {
        m_main->repaint();
        QTest::mouseClick(m_main, Qt::LeftButton, {},
                          m_main->mapFromGlobal(m_main->m_rcQuit.center()));
    } else {
        m_main->windowHandle()->close();
    }
    QCOMPARE(m_main->isVisible(), !closes);
    // Alt+F4 reaches a question running in a player.
    const bool inPlayer = running == "exercise" || running == "test";
    QCOMPARE(g_keys, closes || !alt || !inPlayer ? QList<int>{} : QList<int>{115});
    if (closes) {
        m_main->show();
        QVERIFY(TestGuard::WindowExposed(m_main));
    }
}

namespace {

// The window as a screen of the size in the environment makes it.
int screenProbe(int& argc, char** argv, const QByteArray& size)
{
    const QList<QByteArray> wh = size.split('x');
    AppFixture::UseScreen(wh.value(0).toInt(), wh.value(1).toInt());
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    AppFixture f;
    Globals::m_strAppDir = f.path();
    CQuillonDlg main;
    main.Create(nullptr);
    const bool warned =
        std::any_of(MsgBox::recorded().cbegin(), MsgBox::recorded().cend(),
                    [](const MsgBox::Message& m) { return m.text.contains("分辨率设置过低"); });
    static const QRegularExpression spacer("HEIGHT=(\\d+)px><TR");
    static const QRegularExpression list("overflow-y:auto; height:(\\d+)px");
    const QString home = Gbk::decode(f.read("pf_blue/.home.htm"));
    const QString video = Gbk::decode(f.read("pf_blue/.video.htm"));
    printf("%d %s %s %s\n", main.height(), warned ? "warning" : "no-warning",
           qPrintable(spacer.match(home).captured(1)), qPrintable(list.match(video).captured(1)));
    // Where the exercise player's frame (800 by 600 at (0, 2) on the player)
    // lies in the layout the player uses here, from top to bottom.
    main.show();
    if (main.IsSmallScreen()) main.EnterTestPlayMode();
    const QWidget* player = main.m_pExerPlayDlg;
    const int top = player->y() + 2;
    const bool visible =
        player->height() >= 602 && top >= 0 && top + 600 <= main.Client()->height();
    printf("frame %s\n", visible ? "visible" : "cut off");
    QStringList texts;
    for (const MsgBox::Message& m : MsgBox::recorded()) texts << m.text;
    printf("%s\n", qPrintable(texts.join(u'|')));
    return 0;
}

}  // namespace

QUILLON_TEST_ENTRY(TestMainWindowFrame, argc, argv)
{
    const QByteArray probe = qgetenv(kScreenProbe);
    if (!probe.isEmpty()) return screenProbe(argc, argv, probe);
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestMainWindowFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowframe.moc"
