/*
 * Checks mouse gestures by sending simulated events to a script parsed from a few lines of
 * description text, then looking at the cursor, the picture or overlay on screen, and the script's
 * frame and method records. The coordinates in that text and those in the data rows belong
 * together: each row sits on an edge of a described zone, inside one, or just outside. Both
 * gesture tests finish in one helper, which also proves that a failed try leaves the gesture
 * usable. The outline test needs no script and paints straight into an image.
 */
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include "QuestionRuns.h"
#include "ScriptPlayer.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "engine/CFrame.h"
#include "engine/CTwoDraw.h"
#include "platform/ui/DrawContext.h"
#include "scripts/CDragGesture.h"
#include "scripts/CDrawGesture.h"

using namespace Qt::StringLiterals;
using Desc = CQuestionDesc;

// The gestures of a frame: a picture dragged onto its place and a shape drawn
// with the mouse, what the learner sees meanwhile, and the outlines drawn.
class TestGestures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_runs.initTestCase(); }
    void init() { m_runs.init(false); }
    void cleanup() { m_runs.cleanup(false); }
    void cleanupTestCase() { m_runs.cleanupTestCase(); }

    void drag_data();
    void drag();
    void dragCursorFeedback();
    void draw_data();
    void draw();
    void outlines();

private:
    // After a gesture: the step taken, or nothing recorded and the gesture
    // still playable to its step.
    void verifyGestureEnd(CQuestionScript* run, bool step);

    // One fixture serves all the test functions; they use the script pointer that start() returns
    // without ever deleting it.
    QuestionRuns m_runs;
};

// A failing QCOMPARE returns from this helper only, not from its caller, so both tests call it
// last.
void TestGestures::verifyGestureEnd(CQuestionScript* run, bool step)
{
    QCOMPARE(run->m_nCurFrame, step ? 2 : 1);
    // Records read frame.method, so the description row "| 1 | 1 |" gives "1.1".
    QCOMPARE(m_runs.methods(QuestionRuns::kCustom), step ? QStringList{u"1.1"_s} : QStringList{});
    if (step) return;
    // Row 0 is played on the same run, so state left over from the failed try would show up here.
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.Play(0, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 2);
}

void TestGestures::drag_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("step");
    // The drop range includes both ends: x 333 and 348 take the step, 332 and 349 in the later
    // rows do not.
    QTest::newRow("dropped at x 333") << QPoint(300, 100) << QPoint(333, 110) << true << true;
    QTest::newRow("dropped at x 348, y 123")
        << QPoint(314, 115) << QPoint(348, 123) << true << true;
    QTest::newRow("dropped at x 332") << QPoint(296, 99) << QPoint(332, 110) << true << false;
    QTest::newRow("dropped at x 349") << QPoint(300, 100) << QPoint(349, 110) << true << false;
    QTest::newRow("released outside the frame")
        << QPoint(300, 100) << QPoint(900, 110) << true << false;
    // The release lies inside the drop zone, so only the press, one pixel left of x 296, can make
    // this row fail.
    QTest::newRow("pressed outside the source")
        << QPoint(295, 100) << QPoint(340, 110) << false << false;
}

void TestGestures::drag()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, started);
    QFETCH(bool, step);
    const Desc desc = QuestionRuns::parseOne(
        u"question 1300 a picture dragged\nsteps 1\nframe 1\n"
        "    drag image 18×20, source x 296–314, y 99–115, drop x 333–348, y 100–123\n"
        "| 1 | 1 | drag | |\n"_s);
    CQuestionScript* run = m_runs.start(QuestionRuns::kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    CDragGesture* drag = run->DragGesture(1);
    QVERIFY(drag);
    QCOMPARE(drag->Image().size(), QSize(18, 20));
    // The picture is blue on white: white is the mask.
    QCOMPARE(qAlpha(drag->Image().pixel(5, 5)), 255);

    QTest::mouseMove(frame, press);
    QTest::mousePress(frame, Qt::LeftButton, {}, press);
    QCOMPARE(drag->IsDragging(), started);
    QCOMPARE(drag->DragImage() != nullptr, started);
    if (started) {
        QCOMPARE(QWidget::mouseGrabber(), frame);
        // Hovering over the source shows a cross, so an arrow here means the press has put the
        // normal cursor back.
        QCOMPARE(frame->cursor().shape(), Qt::ArrowCursor);
    }
    QTest::mouseMove(frame, release);
    // The picture's top left corner goes to the pointer itself; the offset of the press within the
    // source is not kept.
    if (started) QCOMPARE(drag->DragImage()->pos(), release);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, release);
    QVERIFY(!drag->IsDragging());
    QVERIFY(!drag->DragImage());
    QVERIFY(!QWidget::mouseGrabber());
    // A failed drag leaves the learner free to drag again.
    verifyGestureEnd(run, step);
}

void TestGestures::dragCursorFeedback()
{
    const Desc desc = QuestionRuns::parseOne(
        u"question 1300 a picture dragged\nsteps 1\nframe 1\n"
        "    drag image 18×20, source x 296–314, y 99–115, drop x 333–348, y 100–123\n"
        "| 1 | 1 | drag | |\n"_s);
    CQuestionScript* run = m_runs.start(QuestionRuns::kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    CDragGesture* drag = run->DragGesture(1);
    // Moves the mouse, then returns the gesture's own flag with the frame's real cursor, so that
    // the two are checked as a pair.
    const auto shapeAfter = [&](QPoint p) {
        QTest::mouseMove(frame, p);
        return std::make_pair(drag->IsCrossShown(), frame->cursor().shape());
    };
    QCOMPARE(shapeAfter({200, 200}).first, false);
    QCOMPARE(shapeAfter({296, 99}), std::make_pair(true, Qt::CrossCursor));
    QCOMPARE(shapeAfter({340, 110}), std::make_pair(true, Qt::CrossCursor));
    // x 320 lies in the gap between the source, which ends at 314, and the drop zone, which starts
    // at 333.
    QCOMPARE(shapeAfter({320, 110}), std::make_pair(false, Qt::ArrowCursor));
    QCOMPARE(shapeAfter({348, 123}), std::make_pair(true, Qt::CrossCursor));
    QCOMPARE(shapeAfter({349, 123}), std::make_pair(false, Qt::ArrowCursor));
}

void TestGestures::draw_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<bool>("stroke");
    QTest::addColumn<bool>("step");
    // Both points are at the limit on both axes: 200 - 20 = 180 and 231 + 20 = 251, then 383 + 10
    // = 393 and 337 + 10 = 347. The tolerance is thus a square; a circle of radius 20 would
    // exclude this press.
    QTest::newRow("pressed at the zone's edge")
        << QPoint(180, 251) << true << QPoint(393, 347) << true << true;
    // y 210 is 20 above the cross centre at 230 but 21 above the start point at 231, so the cross
    // shows and yet no stroke begins.
    QTest::newRow("pressed where only the cross shows")
        << QPoint(200, 210) << true << QPoint(383, 337) << false << false;
    QTest::newRow("pressed without Shift")
        << QPoint(200, 231) << false << QPoint(383, 337) << false << false;
    // x 394 is 11 away from 383, one more than the release tolerance.
    QTest::newRow("released beyond the end zone")
        << QPoint(200, 231) << true << QPoint(394, 337) << true << false;
}

void TestGestures::draw()
{
    QFETCH(QPoint, press);
    QFETCH(bool, shift);
    QFETCH(QPoint, release);
    QFETCH(bool, stroke);
    QFETCH(bool, step);
    const Desc desc = QuestionRuns::parseOne(
        u"question 1300 drawn\nsteps 1\nframe 1\n"
        "    draw from (200, 231) within 20, cross (200, 230), target (383, 337), "
        "release (383, 337) within 10, rectangle, red, shift\n"
        "| 1 | 1 | draw | |\n"_s);
    CQuestionScript* run = m_runs.start(QuestionRuns::kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    CDrawGesture* gesture = run->DrawGesture(1);
    QVERIFY(gesture);
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mouseMove(frame, press);
    // The cross zone reaches down to 230 + 20 = 250, so the press at y 251 starts a stroke
    // although no cross is shown.
    QCOMPARE(gesture->IsCrossShown(), press.y() <= 250);
    QTest::mousePress(frame, Qt::LeftButton, mods, press);
    // A QPointer turns null when the overlay is destroyed, which lets the check after the release
    // run without a dangling pointer.
    QPointer<CTwoDraw> overlay = gesture->Overlay();
    QCOMPARE(!overlay.isNull(), stroke);
    // Without a stroke there is no overlay to send events to, so the row must end here.
    if (!stroke) {
        QTest::mouseRelease(frame, Qt::LeftButton, mods, press);
        QCOMPARE(run->m_nCurFrame, 1);
        return;
    }
    // The outline starts at the start point, wherever the press fell.
    QTest::mouseMove(overlay, QPoint(300, 300));
    const QImage shown = overlay->grab().toImage();
    // These pixels lie on the left and top edges of a rectangle from (200, 231) to (300, 300). Had
    // it begun at the press (180, 251), the left edge would be at x 180.
    QCOMPARE(shown.pixelColor(200, 260), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(250, 231), QColor(Qt::red));
    QTest::mouseMove(overlay, release);
    // The release carries no modifier: Shift counts at the press, and the step is still expected
    // without it here.
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, release);
    GUARDED_VERIFY(overlay.isNull());
    // After a failed stroke a new press starts a fresh one.
    verifyGestureEnd(run, step);
}

void TestGestures::outlines()
{
    using Shape = Desc::Shape;
    const auto drawn = [](Shape shape) {
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawContext dc(painter);
        dc.SelectPen(MakeColorRef(255, 0, 0), 1);
        CDrawGesture::DrawShape(dc, shape, QPoint(10, 10), QPoint(51, 41));
        // Painting has to end before the image is handed out, as an active painter still refers to
        // it.
        painter.end();
        return image;
    };
    const auto red = [](const QImage& i, int x, int y) { return i.pixelColor(x, y) == Qt::red; };
    const QImage rect = drawn(Shape::Rectangle);
    // The last pixel is inside the box and must stay white: the shape is an outline, not filled.
    QVERIFY(red(rect, 10, 25) && red(rect, 51, 25) && red(rect, 30, 41) && !red(rect, 30, 25));
    // Halves truncate: mx = 30, my = 25.
    const QImage diamond = drawn(Shape::Diamond);
    // The corners of the diamond are the middles of the box's sides, so the box corner (10, 10)
    // stays clear.
    QVERIFY(red(diamond, 10, 25) && red(diamond, 30, 10) && red(diamond, 51, 25) &&
            !red(diamond, 10, 10));
    // Inner corners at ((30 + 10) / 2, (25 + 10) / 2) = (20, 17) and (40, 33).
    const QImage inner = drawn(Shape::InnerRectangle);
    // (15, 13) lies about halfway between the outer corner (10, 10) and the inner corner (20, 17),
    // on the line that joins them.
    QVERIFY(red(inner, 20, 25) && red(inner, 40, 25) && red(inner, 30, 17) && red(inner, 30, 33) &&
            red(inner, 15, 13));
    const QImage triangle = drawn(Shape::RightTriangle);
    // The left and bottom sides are drawn and the right side is clear, which puts the right angle
    // at the bottom left, (10, 41).
    QVERIFY(red(triangle, 10, 30) && red(triangle, 30, 41) && !red(triangle, 51, 20));
}

QUILLON_TEST_MAIN(TestGestures)
#include "tst_gestures.moc"
