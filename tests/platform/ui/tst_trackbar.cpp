/*
 * Drives a TrackBar with mouse, key and wheel events and compares the scroll notes its owner
 * receives, in order, with what each gesture should send. init builds a shown bar at 50 of 0 to
 * 100 whose handler appends each code and position to m_notes; the tests then send input and read
 * that list. A gesture ends with an EndScroll note at the final position, while changes made by
 * the program send none.
 */
#include <QStyleOptionSlider>
#include <QtTest>

#include "TestGuard.h"
#include "TestMain.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/WindowMessages.h"

namespace {

using Note = std::pair<int, int>;  // scroll code, position

// Asks the bar's style where the thumb is drawn, from an option filled with the bar's present
// state. The rectangle is in the bar's own coordinates, so its points can go straight into mouse
// events, but it is out of date once the position changes.
QRect handleRect(TrackBar& bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(&bar);
    opt.orientation = bar.orientation();
    opt.minimum = bar.minimum();
    opt.maximum = bar.maximum();
    opt.sliderPosition = bar.sliderPosition();
    opt.sliderValue = bar.value();
    opt.subControls = QStyle::SC_All;
    return bar.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, &bar);
}

}  // namespace

// What a learner's mouse and keys tell the owner of a trackbar, in order.
class TestTrackBar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dragOfTheThumb();
    void clickBesideTheThumb();
    void keys_data();
    void keys();
    void wheel();
    void programSetsWithoutNotes();

private:
    TrackBar* m_bar = nullptr;
    QList<Note> m_notes;
};

void TestTrackBar::init()
{
    // The bar has no parent, so cleanup has to delete it.
    m_bar = new TrackBar;
    m_bar->resize(220, 24);
    m_bar->SetRange(0, 100);
    m_bar->SetPos(50);
    m_notes.clear();
    // Connected last, once range and position are set, so each test starts with an empty list.
    m_bar->SetScrollHandler([this](int code, int pos) { m_notes << Note{code, pos}; });
    m_bar->show();
    QVERIFY(TestGuard::WindowExposed(m_bar));
}

void TestTrackBar::cleanup()
{
    delete m_bar;
}

void TestTrackBar::dragOfTheThumb()
{
    const QPoint from = handleRect(*m_bar).center();
    QTest::mousePress(m_bar, Qt::LeftButton, {}, from);
    for (int dx = 10; dx <= 40; dx += 10) {
        // A move changes no button, hence NoButton, but names the left one as still held, which
        // makes it a drag. The four moves lead 10, 20, 30 and 40 pixels to the right of the press.
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                         m_bar->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_bar, &move);
    }
    QTest::mouseRelease(m_bar, Qt::LeftButton, {}, from + QPoint(40, 0));

    // The least a drag can send: one ThumbTrack, then ThumbPosition and EndScroll on release. The
    // indexes below rely on it.
    QVERIFY(m_notes.size() >= 3);
    const int end = m_bar->GetPos();
    QVERIFY(end > 50);
    QCOMPARE(m_notes.last(), Note(ScrollCode::EndScroll, end));
    QCOMPARE(m_notes[m_notes.size() - 2], Note(ScrollCode::ThumbPosition, end));
    for (const Note& n : m_notes.mid(0, m_notes.size() - 2))
        QCOMPARE(n.first, ScrollCode::ThumbTrack);
    // The last tracking note already has the final position, so letting go does not shift the
    // thumb.
    QCOMPARE(m_notes[m_notes.size() - 3].second, end);
}

void TestTrackBar::clickBesideTheThumb()
{
    const QRect handle = handleRect(*m_bar);
    // The bar is 220 wide, so this hits x = 216, well right of a thumb near the middle: 50 + 20 =
    // 70. The click at x = 3 further down takes the same 20 off again.
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(m_bar->width() - 4, handle.center().y()));
    // A page is a fifth of the range.
    QCOMPARE(m_notes, (QList<Note>{{ScrollCode::PageDown, 70}, {ScrollCode::EndScroll, 70}}));
    m_notes.clear();
    QTest::mouseClick(m_bar, Qt::LeftButton, {}, QPoint(3, handle.center().y()));
    QCOMPARE(m_notes, (QList<Note>{{ScrollCode::PageUp, 50}, {ScrollCode::EndScroll, 50}}));
}

void TestTrackBar::keys_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("position");
    QTest::newRow("right") << 50 << int(Qt::Key_Right) << ScrollCode::LineDown << 51;
    QTest::newRow("left") << 50 << int(Qt::Key_Left) << ScrollCode::LineUp << 49;
    QTest::newRow("home") << 50 << int(Qt::Key_Home) << ScrollCode::Top << 0;
    QTest::newRow("end") << 50 << int(Qt::Key_End) << ScrollCode::Bottom << 100;
    // Pressed against an end: nothing moves, and the scroll still ends.
    QTest::newRow("right at the end") << 100 << int(Qt::Key_Right) << ScrollCode::LineDown << 100;
    QTest::newRow("home at the start") << 0 << int(Qt::Key_Home) << ScrollCode::Top << 0;
}

void TestTrackBar::keys()
{
    QFETCH(int, from);
    QFETCH(int, key);
    QFETCH(int, code);
    QFETCH(int, position);
    // Sends no note itself, so the list compared below holds just the two from the key.
    m_bar->SetPos(from);
    m_bar->setFocus();
    QTest::keyClick(m_bar, Qt::Key(key));
    QCOMPARE(m_notes, (QList<Note>{{code, position}, {ScrollCode::EndScroll, position}}));
}

void TestTrackBar::wheel()
{
    // Each turn of the wheel moves the thumb and ends there: the owner acts
    // on it at once, as on a let-go thumb.
    const QPointF at = handleRect(*m_bar).center();
    // Qt counts 120 for one notch of a usual wheel: one notch forward, then two back.
    for (const int delta : {120, -240}) {
        m_notes.clear();
        const int before = m_bar->GetPos();
        QWheelEvent turn(at, m_bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_bar, &turn);
        const int after = m_bar->GetPos();
        // Only the direction is checked, not how far a notch goes.
        QVERIFY(delta > 0 ? after > before : after < before);
        QVERIFY(m_notes.size() >= 2);
        QCOMPARE(m_notes.last(), Note(ScrollCode::EndScroll, after));
        QCOMPARE(m_notes[m_notes.size() - 2].second, after);
    }
    // A turn past the end moves nothing, but what it began it ends.
    m_bar->SetPos(100);
    m_notes.clear();
    QWheelEvent beyond(at, m_bar->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_bar, &beyond);
    QCOMPARE(m_bar->GetPos(), 100);
    // Has to come before last(), which must not be called on an empty list.
    QVERIFY(!m_notes.isEmpty());
    QCOMPARE(m_notes.last(), Note(ScrollCode::EndScroll, 100));
}

void TestTrackBar::programSetsWithoutNotes()
{
    m_bar->SetPos(10);
    m_bar->SetRange(0, 50);
    QVERIFY(m_notes.isEmpty());
    // The page follows the range: a fifth of 50 is 10, where init's range of 100 gave 20.
    QCOMPARE(m_bar->pageStep(), 10);
}

QUILLON_TEST_MAIN(TestTrackBar)
#include "tst_trackbar.moc"
