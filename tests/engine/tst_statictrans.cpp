/*
 * Checks how a CStaticTrans label draws over a parent that paints a picture: see-through by
 * default, solid once it has a background colour. A colour change must make the parent repaint the
 * area behind the label, which PictureWindow records in its painted region. The last test checks
 * that a label does not enter itself in the current run's window list.
 */
#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

#include "TestGuard.h"
#include "TestMain.h"
#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "engine/CStaticTrans.h"
#include "platform/ui/WindowLayer.h"

namespace {

const QRgb kPicture = qRgb(0, 128, 0);

// A window with a picture for a face that notes what it repaints.
class PictureWindow : public QWidget {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        // Regions add up over several paints, so a test clears the member before the change it
        // wants to measure.
        painted += e->region();
        QPainter(this).fillRect(rect(), QColor(kPicture));
    }
};

// A 200 by 100 picture window with a label at (20, 20), 120 by 40.
struct LabelOnPicture {
    // The parent is declared first so that the label is destroyed before it; otherwise the parent
    // would delete a child that is a member, not a heap object.
    PictureWindow parent;
    CStaticTrans label{&parent};

    explicit LabelOnPicture(const QString& text)
    {
        parent.resize(200, 100);
        label.setGeometry(20, 20, 120, 40);
        label.setText(text);
    }
    bool show()
    {
        parent.show();
        return TestGuard::WindowExposed(&parent);
    }
};

}  // namespace

class TestStaticTrans : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void transparentAndSolid();
    void colourChangeRepaintsBehind();
    void registersNowhere();
};

void TestStaticTrans::transparentAndSolid()
{
    LabelOnPicture w("Il");
    PictureWindow& parent = w.parent;
    CStaticTrans& label = w.label;
    QFont big = label.font();
    big.setPixelSize(30);
    big.setBold(true);
    label.setFont(big);
    label.SetTextColor(MakeColorRef(255, 255, 255));
    QVERIFY(w.show());

    // Transparent: the picture shows between the letters, which are white.
    QImage shot = parent.grab().toImage();
    // This point lies inside the label but near its bottom right corner, clear of the two letters
    // at the left.
    QCOMPARE(shot.pixel(20 + 110, 20 + 35), kPicture);
    bool white = false;
    for (int x = 20; x < 60 && !white; ++x) {
        // The picture's green has a grey value of 64, so above 230 can only be a letter.
        for (int y = 20; y < 40 && !white; ++y) white = qGray(shot.pixel(x, y)) > 230;
    }
    QVERIFY(white);

    // The video player's colours: a solid background.
    label.SetBkColor(0x9D5410);
    shot = parent.grab().toImage();
    // The colour value keeps red in its lowest byte: 0x9D5410 is red 0x10, green 0x54, blue 0x9D.
    QCOMPARE(shot.pixel(20 + 110, 20 + 35), qRgb(0x10, 0x54, 0x9D));
    QCOMPARE(shot.pixel(10, 10), kPicture);
}

void TestStaticTrans::colourChangeRepaintsBehind()
{
    LabelOnPicture w("x");
    PictureWindow& parent = w.parent;
    CStaticTrans& label = w.label;
    QVERIFY(w.show());
    QCoreApplication::processEvents();

    for (int i = 0; i < 2; ++i) {  // the same colour twice repaints twice
        parent.painted = QRegion();
        label.SetTextColor(MakeColorRef(255, 255, 255));
        GUARDED_VERIFY(!parent.painted.isEmpty());
        // The label's rectangle grown by 2 on each side: 20 - 2 = 18, 120 + 4 = 124, 40 + 4 = 44.
        QCOMPARE(parent.painted.boundingRect(), QRect(18, 18, 124, 44));
    }
    parent.painted = QRegion();
    // Already the value in force, and it has to repaint all the same.
    label.SetBkColor(CStaticTrans::kTransparent);
    GUARDED_COMPARE(parent.painted.boundingRect(), QRect(18, 18, 124, 44));
}

void TestStaticTrans::registersNowhere()
{
    CFrameMgr run;
    Globals::m_pCurrentFrameMgr = &run;
    CStaticTrans label;
    // Cleared before the checks, since a failing one returns at once and would leave the global
    // pointing at a destroyed run.
    Globals::m_pCurrentFrameMgr = nullptr;
    QVERIFY(run.m_arrWindows.isEmpty());
    QCOMPARE(label.m_crText, ColorRef(0));
    QCOMPARE(label.m_crBk, CStaticTrans::kTransparent);
}

QUILLON_TEST_MAIN(TestStaticTrans)
#include "tst_statictrans.moc"
