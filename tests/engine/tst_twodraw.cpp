#include <QApplication>
#include <QPainter>
#include <QtTest>

#include "ChildProgram.h"
#include "PrivateDesktop.h"
#include "RunStage.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "XMouse.h"
#include "data/Globals.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "engine/CTwoDraw.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/InputState.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLayer.h"

using namespace Qt::StringLiterals;

namespace {

// The gesture of a drawing question: start S, target T; the frame's press
// makes the overlay when it lies within 20 pixels of S.
const QPoint kStart(200, 229);
const QPoint kTarget(383, 337);
const QColor kSlide(40, 90, 160);

QPointer<CTwoDraw> g_overlay;
QStringList g_drawCalls;

int draw(DrawContext* dc)
{
    const QPoint c = InputState::CursorPos(Globals::m_pCurrentFrame);
    g_drawCalls << u"draw %1,%2"_s.arg(c.x()).arg(c.y());
    dc->SelectPen(MakeColorRef(255, 0, 0), 3);
    dc->MoveTo(g_overlay->m_ptStart.x(), g_overlay->m_ptStart.y());
    dc->LineTo(c.x(), c.y());
    return 0;
}

int done(CTwoDraw* overlay)
{
    const QPoint c = InputState::CursorPos(Globals::m_pCurrentFrame);
    g_drawCalls << u"done %1,%2 %3"_s.arg(c.x()).arg(c.y()).arg(overlay->isVisible() ? "shown"
                                                                                     : "hidden");
    return 0;
}

int press(CBkDialog* frame)
{
    const QPoint c = InputState::CursorPos(frame);
    g_drawCalls << u"press"_s;
    if (qAbs(c.x() - kStart.x()) > 20 || qAbs(c.y() - kStart.y()) > 20) return 0;
    auto* overlay = new CTwoDraw;
    g_overlay = overlay;
    overlay->m_ptStart = kStart;
    overlay->Create(frame);
    overlay->m_pfnOnDraw = &draw;
    overlay->m_ptTarget = kTarget;
    overlay->m_pfnOnDone = &done;
    overlay->show();
    return 0;
}

int frameMove(CBkDialog*)
{
    g_drawCalls << u"frame move"_s;
    return 0;
}

// The stage of a drawing frame: a plain slide, the press that starts the
// drag and a move callback that notes what reaches the frame.
struct DrawStage : RunStage {
    DrawStage()
    {
        QImage slide(800, 600, QImage::Format_RGB32);
        slide.fill(kSlide);
        frame->SetBackground(slide, 1, 0);
        frame->m_pfnOnLButtonDown = &press;
        frame->m_pfnOnMouseMove = &frameMove;
    }
};

QColor pixel(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixelColor(p);
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

class TestTwoDraw : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void dragDrawsAndEnds();
    void savedPictureIsTheFrames();
    void releaseOutsideTheFrame();
    void pressOutsideTheStartZone();
    void runDeletedDuringADrag();
    void theScreenShowsTheCursorOfTheStroke();
};

void TestTwoDraw::initTestCase()
{
    WindowLayer::Install();
}

void TestTwoDraw::init()
{
    g_drawCalls.clear();
    g_overlay.clear();
}

void TestTwoDraw::cleanup()
{
    flushDeletes();
    QVERIFY(!QWidget::mouseGrabber());
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestTwoDraw::dragDrawsAndEnds()
{
    DrawStage stage;
    QVERIFY(TestGuard::WindowExposed(&stage.host));
    QWindow* w = stage.window();
    QTest::mouseMove(w, kStart + QPoint(15, -20));
    g_drawCalls.clear();

    QTest::mousePress(w, Qt::LeftButton, {}, kStart + QPoint(15, -20));
    QCOMPARE(g_drawCalls, QStringList{u"press"_s});
    QVERIFY(g_overlay);
    QCOMPARE(g_overlay->geometry(), QRect(0, 0, 800, 600));
    QCOMPARE(g_overlay->windowTitle(), u"TwoDraw"_s);
    QCOMPARE(QWidget::mouseGrabber(), g_overlay.data());

    // Each move draws the band from S to the cursor on the untouched picture.
    QTest::mouseMove(w, QPoint(300, 229));
    QCOMPARE(g_drawCalls.last(), u"draw 300,229"_s);
    QCOMPARE(pixel(g_overlay, {250, 229}), QColor(Qt::red));
    QTest::mouseMove(w, QPoint(200, 400));
    QCOMPARE(g_drawCalls.last(), u"draw 200,400"_s);
    QCOMPARE(pixel(g_overlay, {250, 229}), kSlide);
    QCOMPARE(pixel(g_overlay, {200, 300}), QColor(Qt::red));
    QCOMPARE(g_overlay->m_bCrossShown, 0);
    QCOMPARE(g_overlay->cursor().shape(), Qt::ArrowCursor);

    // The cross within 20 pixels of T on both axes, bounds included.
    const struct {
        QPoint at;
        bool cross;
    } moves[] = {
        {kTarget + QPoint(20, 20), true},
        {kTarget + QPoint(21, 0), false},
        {kTarget + QPoint(-20, -20), true},
        {kTarget + QPoint(0, -21), false},
        {kTarget + QPoint(-20, 19), true},
        {kTarget + QPoint(-21, 19), false},
        {kTarget, true},
    };
    for (const auto& m : moves) {
        QTest::mouseMove(w, m.at);
        QCOMPARE(g_overlay->m_bCrossShown, int(m.cross));
        QCOMPARE(g_overlay->cursor().shape(), m.cross ? Qt::CrossCursor : Qt::ArrowCursor);
    }
    QVERIFY(!g_drawCalls.contains(u"frame move"_s));

    QTest::mouseRelease(w, Qt::LeftButton, {}, kTarget);
    QCOMPARE(g_drawCalls.last(), u"done 383,337 hidden"_s);
    QCOMPARE(g_drawCalls.count(u"done 383,337 hidden"_s), 1);
    QVERIFY(!QWidget::mouseGrabber());
    flushDeletes();
    QVERIFY(!g_overlay);
    QVERIFY(stage.frame->findChildren<CTwoDraw*>().isEmpty());

    // The frame has the mouse again.
    QTest::mouseMove(w, QPoint(100, 100));
    QCOMPARE(g_drawCalls.last(), u"frame move"_s);
}

void TestTwoDraw::savedPictureIsTheFrames()
{
    DrawStage stage;
    auto* control = new QWidget(stage.frame);
    control->setGeometry(50, 60, 20, 10);
    control->setAutoFillBackground(true);
    control->setPalette(QPalette(Qt::green));
    control->show();
    QVERIFY(TestGuard::WindowExposed(&stage.host));

    auto* overlay = new CTwoDraw;
    QVERIFY(overlay->Create(stage.frame));
    g_overlay = overlay;
    QVERIFY(!QWidget::mouseGrabber());  // no button held
    const QImage saved = overlay->m_dcSaved.toImage();
    QCOMPARE(saved.size(), QSize(800, 600));
    QCOMPARE(saved.pixelColor(55, 65), QColor(Qt::green));
    QCOMPARE(saved.pixelColor(10, 10), kSlide);

    // A move with no draw callback shows the saved picture only.
    QTest::mouseMove(stage.window(), QPoint(55, 65));
    QCOMPARE(pixel(overlay, {55, 65}), QColor(Qt::green));
    QCOMPARE(pixel(overlay, {10, 10}), kSlide);
}

void TestTwoDraw::releaseOutsideTheFrame()
{
    DrawStage stage;
    QVERIFY(TestGuard::WindowExposed(&stage.host));
    QWindow* w = stage.window();
    QTest::mouseMove(w, kStart);
    QTest::mousePress(w, Qt::LeftButton, {}, kStart);
    QVERIFY(g_overlay);
    QTest::mouseMove(w, QPoint(850, 650));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(850, 650));
    // The overlay stays and lets go of the mouse.
    QVERIFY(g_overlay && g_overlay->isVisible());
    QVERIFY(!QWidget::mouseGrabber());
    QVERIFY(!g_drawCalls.filter(u"done"_s).size());

    // Moves over it still draw; the frame below still gets nothing.
    g_drawCalls.clear();
    QTest::mouseMove(w, QPoint(380, 330));
    QCOMPARE(g_drawCalls, QStringList{u"draw 380,330"_s});

    // The next release over it ends the stroke.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(380, 330));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(380, 330));
    QCOMPARE(g_drawCalls.last(), u"done 380,330 hidden"_s);
    QVERIFY(!g_drawCalls.contains(u"press"_s));
    flushDeletes();
    QVERIFY(!g_overlay);
}

void TestTwoDraw::pressOutsideTheStartZone()
{
    DrawStage stage;
    QVERIFY(TestGuard::WindowExposed(&stage.host));
    QWindow* w = stage.window();
    QTest::mouseMove(w, kStart + QPoint(21, 0));
    QTest::mousePress(w, Qt::LeftButton, {}, kStart + QPoint(21, 0));
    QTest::mouseRelease(w, Qt::LeftButton, {}, kStart + QPoint(21, 0));
    QVERIFY(!g_overlay);
    QVERIFY(stage.frame->findChildren<CTwoDraw*>().isEmpty());
}

void TestTwoDraw::runDeletedDuringADrag()
{
    auto stage = std::make_unique<DrawStage>();
    QVERIFY(TestGuard::WindowExposed(&stage->host));
    QWindow* w = stage->window();
    QTest::mouseMove(w, kStart);
    QTest::mousePress(w, Qt::LeftButton, {}, kStart);
    QTest::mouseMove(w, QPoint(300, 300));
    QVERIFY(g_overlay);

    // The learner moves on mid-drag: the run goes, and the overlay with it,
    // without its done callback.
    stage->EndRun();
    QVERIFY(!g_overlay);
    QVERIFY(!stage->frame);
    QVERIFY(!QWidget::mouseGrabber());
    QVERIFY(!g_drawCalls.filter(u"done"_s).size());

    // The rest of the drag meets nothing left of it.
    QTest::mouseMove(w, QPoint(383, 337));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(383, 337));
    flushDeletes();
    QVERIFY(!g_drawCalls.filter(u"done"_s).size());
    QVERIFY(stage->host.findChildren<QWidget*>().isEmpty());
}

// The cursor the X server shows while the button is held: the arrow, and
// the cross within 20 pixels of the target, on the screen itself, with the
// frame's own cross under the press (a drawing frame shows one there).
void TestTwoDraw::theScreenShowsTheCursorOfTheStroke()
{
    PrivateDesktop desktop;
    QVERIFY(desktop.StartX(u"us"_s));
    ChildProgram::Start start;
    start.environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    start.environment.insert(u"DISPLAY"_s, QString::fromLatin1(desktop.Display()));
    ChildProgram child(u"stroke"_s, QString(), QString(), ChildProgram::SameUser, start);
    QVERIFY2(child.finish() == 0, qPrintable(child.errors()));
    const QString out = QString::fromUtf8(child.output());
    const QString arrow = out.section(u"ARROW "_s, 1).section(u'\n', 0, 0);
    const QString cross = out.section(u"CROSS "_s, 1).section(u'\n', 0, 0);
    QVERIFY2(!arrow.isEmpty() && arrow != cross, qPrintable(out));
    for (const QString& line : {u"AT 50 px off: arrow"_s, u"AT 20 px off: cross"_s,
                                u"AT 21 px off: arrow"_s, u"AT the target: cross"_s, u"DONE"_s})
        QVERIFY2(out.contains(line + u'\n'), qPrintable(line + u" | "_s + out));
}

namespace {

// The child: a drawing frame on a real X server and a stroke made through
// XTest from the start past the target; says which cursor the server shows at
// each point of it, told apart by two probes, one with the arrow, one with the
// cross.
int strokeOnX()
{
    WindowLayer::Install();
    XMouse pointer;
    if (!pointer.IsOpen()) return 3;
    DrawStage stage;
    stage.frame->setCursor(Qt::CrossCursor);
    auto* arrowProbe = new QWidget(&stage.host);
    arrowProbe->setGeometry(820, 20, 60, 60);
    arrowProbe->setCursor(Qt::ArrowCursor);
    arrowProbe->show();
    if (!TestGuard::WindowExposed(&stage.host)) return 4;

    // What the server shows once the program has seen the pointer at p.
    const auto shownAt = [&](QWidget* w, QPoint p) -> QByteArray {
        const QPoint at = w->mapToGlobal(p);
        if (!pointer.MoveTo(at)) return "no pointer";
        if (!TestGuard::Until([&] { return InputState::CursorPos() == at; })) return "no move seen";
        XMouse::SyncApplication();
        return pointer.Cursor();
    };
    const QByteArray arrow = shownAt(arrowProbe, {30, 30});
    const QByteArray cross = shownAt(stage.frame, kStart);
    ChildProgram::Say("ARROW " + arrow);
    ChildProgram::Say("CROSS " + cross);
    const auto name = [&](const QByteArray& c) -> QByteArray {
        return c == arrow ? "arrow" : c == cross ? "cross" : "other " + c;
    };

    if (!pointer.Button(1, true)) return 5;
    if (!TestGuard::Until([] { return bool(g_overlay); })) return 6;
    const struct {
        const char* label;
        QPoint at;
    } points[] = {
        {"50 px off", kTarget + QPoint(50, 0)},
        {"20 px off", kTarget + QPoint(20, 20)},
        {"21 px off", kTarget + QPoint(21, 0)},
        {"the target", kTarget},
    };
    for (const auto& p : points)
        ChildProgram::Say(QByteArray("AT ") + p.label + ": " + name(shownAt(stage.frame, p.at)));
    if (!pointer.Button(1, false)) return 7;
    if (!TestGuard::Until([] { return !g_drawCalls.filter(u"done"_s).isEmpty(); })) return 8;
    ChildProgram::Say("DONE");
    return 0;
}

}  // namespace

QUILLON_TEST_ENTRY(TestTwoDraw, argc, argv)
{
    QApplication app(argc, argv);
    if (ChildProgram::Scenario() == u"stroke"_s) return strokeOnX();
    TestTwoDraw test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_twodraw.moc"
