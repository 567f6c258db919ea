/*
 * Drives CBkDialog by direct calls to its methods and its timer handler, and reads the outcome
 * from grabbed pixels, recorded paint regions and the lists of a running CFrameMgr. Windows and
 * run objects made while Globals::m_pCurrentFrameMgr points at a run are entered in that run's
 * lists, so a case that needs them sets the pointer before it creates anything. Probe and
 * CountedObject count their destructions in static counters, which show who deletes what and how
 * often. The cases without a run keep their dialogs and figures on the stack.
 */
#include <QPaintEvent>
#include <QtTest>

#include "TestGuard.h"
#include "TestMain.h"
#include "data/Globals.h"
#include "engine/CBkDialog.h"
#include "engine/CButtonST.h"
#include "engine/CFigure.h"
#include "engine/CFrameMgr.h"
#include "engine/CPopupInfo.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowMessages.h"

namespace {

// qRgb() sets alpha to 255, so these values compare equal to opaque pixels read back from an
// image.
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);

QImage solid(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A skinned dialog that notes what it repaints and when it dies.
class Probe : public CBkDialog {
public:
    using CBkDialog::CBkDialog;
    // The count is shared by all instances and runs on from case to case, so a test that reads it
    // sets it to 0 first.
    ~Probe() override { ++destroyed; }
    QRegion painted;
    static inline int destroyed = 0;

protected:
    // Regions add up until a test clears them. A grab() paints through here too, so a check of the
    // region has to come before a call of pixelOf().
    void paintEvent(QPaintEvent* e) override
    {
        painted += e->region();
        CBkDialog::paintEvent(e);
    }
};

// Has no constructor of its own: a bare new enters it in the current run's object list, and the
// counter then shows whether the run deleted it.
class CountedObject : public CRunObject {
public:
    ~CountedObject() override { ++deleted; }
    static inline int deleted = 0;
};

// grab() lets the widget paint itself and its children into a pixmap, so windows lying over it do
// not matter. The point is in pixels of that image, which are widget coordinates at a device pixel
// ratio of 1.
QRgb pixelOf(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixel(p);
}

}  // namespace

class TestBkDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    // Runs after a failed case as well, where a QCOMPARE has returned early, so the next case does
    // not find a pointer to a run that is gone.
    void cleanup() { Globals::m_pCurrentFrameMgr = nullptr; }
    void backgroundAndFit();
    void figuresShowWhileBlinking();
    void blinkRepaintsOnlyRectangleFigures();
    void popupsAndTemplates();
    void sharedFontAtCreation();
    void runRegistersAndDestroysOnce();
    void maskedImageList();
};

void TestBkDialog::backgroundAndFit()
{
    CBkDialog dlg;
    dlg.Create(CBkDialog::IDD_CHILD, nullptr);
    dlg.move(30, 40);
    // Read after Create(), so it can show that fitting without a picture changes nothing.
    const QSize templateSize = dlg.size();
    dlg.FitToBackground();
    QCOMPARE(dlg.size(), templateSize);  // nothing without a picture

    // The single red pixel marks the picture's corner: drawn with an offset, it would not be found
    // at (0, 0).
    QImage picture = solid(120, 40, kBlue);
    picture.setPixel(0, 0, kRed);
    dlg.SetBackground(picture, 1, 1);
    QCOMPARE(dlg.m_nBkWidth, 120);
    QCOMPARE(dlg.m_nBkHeight, 40);
    dlg.FitToBackground();
    QCOMPARE(dlg.geometry(), QRect(30, 40, 120, 40));
    dlg.show();
    QVERIFY(TestGuard::WindowExposed(&dlg));
    QCOMPARE(pixelOf(&dlg, {0, 0}), kRed);  // unscaled, at the client origin
    QCOMPARE(pixelOf(&dlg, {119, 39}), kBlue);

    // A null image takes the picture away: both sizes return to 0 and the pixel that was red shows
    // the window colour.
    dlg.SetBackground(QImage(), 0, 1);
    QCOMPARE(dlg.m_nBkWidth, 0);
    QCOMPARE(dlg.m_nBkHeight, 0);
    QCOMPARE(pixelOf(&dlg, {0, 0}), dlg.palette().color(QPalette::Window).rgb());
}

void TestBkDialog::figuresShowWhileBlinking()
{
    CBkDialog dlg;  // no picture: the figures lie on the default colour
    dlg.resize(200, 150);
    // The far edges run one short of the second corner, through x 109 and y 69.
    CFigure rect(10, 20, 110, 70, MakeColorRef(255, 0, 0));
    auto points = std::make_unique<QPoint[]>(3);
    points[0] = {20, 100};
    points[1] = {60, 100};
    points[2] = {60, 140};
    // The figure takes over the array, so points is empty from here on. Three points make two
    // segments, and (40, 100) and (60, 120) below test one of them each.
    CFigure line(std::move(points), 3, MakeColorRef(0, 0, 255));
    dlg.m_arrFigures = {&rect, &line};
    dlg.show();
    QVERIFY(TestGuard::WindowExposed(&dlg));
    const QRgb window = dlg.palette().color(QPalette::Window).rgb();
    QCOMPARE(pixelOf(&dlg, {10, 40}), window);

    // Called directly, so the test does not wait for a timer. Each call flips the blink state: the
    // first shows the figures, the second hides them.
    dlg.OnTimer(IDT_BLINK);
    QVERIFY(dlg.m_bBlinkOn);
    // 3 pixels wide, centred on the edge pixels: left edge x 9..11.
    QCOMPARE(pixelOf(&dlg, {9, 40}), kRed);
    QCOMPARE(pixelOf(&dlg, {11, 40}), kRed);
    QCOMPARE(pixelOf(&dlg, {12, 40}), window);
    QCOMPARE(pixelOf(&dlg, {109, 40}), kRed);  // right edge runs through x 109
    QCOMPARE(pixelOf(&dlg, {60, 20}), kRed);
    QCOMPARE(pixelOf(&dlg, {40, 100}), kBlue);
    QCOMPARE(pixelOf(&dlg, {60, 120}), kBlue);
    // Inside the rectangle: it is outlined, not filled.
    QCOMPARE(pixelOf(&dlg, {60, 40}), window);

    dlg.OnTimer(IDT_BLINK);
    QCOMPARE(pixelOf(&dlg, {10, 40}), window);
    QCOMPARE(pixelOf(&dlg, {40, 100}), window);
}

void TestBkDialog::blinkRepaintsOnlyRectangleFigures()
{
    Probe dlg;
    dlg.SetBackground(solid(300, 200, kBlue), 1, 0);
    dlg.FitToBackground();
    CFigure rect(10, 20, 110, 70, MakeColorRef(255, 0, 0));
    auto points = std::make_unique<QPoint[]>(2);
    points[0] = {200, 150};
    points[1] = {280, 190};
    CFigure line(std::move(points), 2, MakeColorRef(255, 0, 0));
    dlg.m_arrFigures = {&rect, &line};
    dlg.show();
    QVERIFY(TestGuard::WindowExposed(&dlg));
    // Lets the paint events of the first showing run before the record is cleared; otherwise the
    // whole 300 by 200 area could count as repainted by the blink.
    QCoreApplication::processEvents();
    dlg.painted = QRegion();

    dlg.OnTimer(IDT_BLINK);
    GUARDED_VERIFY(!dlg.painted.isEmpty());
    // Edges through x 10..109 and y 20..69 with a 3 pixel pen cover x 9..110 and y 19..70, which
    // is 102 by 52.
    QCOMPARE(dlg.painted.boundingRect(), QRect(9, 19, 102, 52));
    QVERIFY(!dlg.painted.intersects(QRect(200, 150, 81, 41)));
    // The polyline shows with the next repaint of its area.
    QVERIFY(pixelOf(&dlg, {240, 170}) == kRed);
}

void TestBkDialog::popupsAndTemplates()
{
    // Declared before the host and so destroyed after it: the host takes its child windows along
    // first.
    CFrameMgr run;
    Globals::m_pCurrentFrameMgr = &run;
    Window host;
    host.resize(1013, 602);
    ChildPopup::SetPopupHost(&host);
    auto* frame = new CBkDialog;
    frame->Create(CBkDialog::IDD_CHILD, &host);
    frame->move(0, 2);
    frame->show();
    host.show();

    auto* dropDown = new CBkDialog(frame);
    dropDown->Create(CBkDialog::IDD_CHILD, frame);
    QCOMPARE(dropDown->parentWidget(), frame);
    QVERIFY(!dropDown->isVisible());

    // A popup template: a child of the host window, above the frames.
    auto* programs = new CBkDialog(frame);
    programs->Create(CBkDialog::IDD_POPUP, frame);
    QCOMPARE(programs->parentWidget(), &host);
    // Created and shown after the popup, so by plain stacking it would lie on top. Qt keeps
    // children in stacking order, and the popup still has to be the last.
    auto* later = new CBkDialog;
    later->Create(CBkDialog::IDD_CHILD, &host);
    later->show();
    programs->show();
    QCOMPARE(host.children().last(), programs);

    frame->AddPopup(dropDown, 28, 46);
    frame->AddRelativePopup(programs, 100, 200);
    frame->AddRelativePopup(programs, 5, 5);  // twice is allowed
    QCOMPARE(frame->m_arrPopups.size(), 1);
    QCOMPARE(frame->m_arrRelativePopups.size(), 2);
    const CPopupInfo* info = frame->m_arrPopups[0];
    QCOMPARE(info->m_nX, 28);
    QCOMPARE(info->m_nY, 46);
    QCOMPARE(info->m_pWnd.data(), dropDown);
    QCOMPARE(dropDown->pos(), QPoint(0, 0));  // nothing moves yet
    // One record from AddPopup() and two from AddRelativePopup(). The four windows are frame,
    // dropDown, programs and later; the host is not among them.
    QCOMPARE(run.m_arrObjects.size(), 3);     // the records live with the run
    QCOMPARE(run.m_arrWindows.size(), 4);
}

void TestBkDialog::sharedFontAtCreation()
{
    QFont font("宋体");
    font.setPixelSize(12);
    Globals::m_pFont = &font;
    CBkDialog dlg;
    dlg.Create(CBkDialog::IDD_CHILD, nullptr);
    // Cleared before the checks, so they show that the dialog keeps the font without the shared
    // pointer.
    Globals::m_pFont = nullptr;
    QCOMPARE(dlg.font().pixelSize(), 12);
    QCOMPARE(dlg.font().family(), QString("宋体"));
}

void TestBkDialog::runRegistersAndDestroysOnce()
{
    Probe::destroyed = 0;
    CountedObject::deleted = 0;
    auto* host = new Window;
    auto* run = new CFrameMgr;
    Globals::m_pCurrentFrameMgr = run;
    auto* frame1 = new Probe(nullptr);
    frame1->Create(CBkDialog::IDD_CHILD, host);
    auto* frame2 = new Probe(nullptr);
    frame2->Create(CBkDialog::IDD_CHILD, host);
    auto* panel = new Probe(frame1);
    panel->Create(CBkDialog::IDD_CHILD, frame1);
    auto* button = new CButtonST;
    button->Create(QString(), 0x54000000, QRect(0, 0, 5, 5), panel, 1001);
    auto* loose = new Probe(nullptr);  // never created: a parentless window
    new CFigure;
    new CountedObject;
    new CountedObject;
    // Two frames, the panel, the button and the loose dialog; the host is not registered. The
    // objects are the figure and the two counted ones.
    QCOMPARE(run->m_arrWindows.size(), 5);
    QCOMPARE(run->m_arrObjects.size(), 3);
    Q_UNUSED(loose);

    // The host goes first (the main window closing): Qt deletes the frames,
    // the panel and the button with it; the run then deletes what is left.
    delete host;
    // Both frames and the panel. Deleting the run adds the loose dialog and makes 4; a window left
    // in the run's list after its deletion would be deleted twice.
    QCOMPARE(Probe::destroyed, 3);
    delete run;
    Globals::m_pCurrentFrameMgr = nullptr;
    QCOMPARE(Probe::destroyed, 4);
    QCOMPARE(CountedObject::deleted, 2);

    // The other way round: the run destroys its windows, the host survives.
    host = new Window;
    run = new CFrameMgr;
    Globals::m_pCurrentFrameMgr = run;
    auto* frame = new Probe(nullptr);
    frame->Create(CBkDialog::IDD_CHILD, host);
    auto* popup = new Probe(frame);
    popup->Create(CBkDialog::IDD_POPUP, frame);
    delete run;
    Globals::m_pCurrentFrameMgr = nullptr;
    // The counter goes on from 4. The popup is a child of the host, not of the frame, so the run
    // has to delete it as well as the frame.
    QCOMPARE(Probe::destroyed, 6);
    QVERIFY(host->findChildren<QWidget*>().isEmpty());
    delete host;
}

void TestBkDialog::maskedImageList()
{
    CBkDialog dlg;
    const QPixmap list = dlg.CreateMaskedImageList(QRect(0, 0, 32, 16));
    QCOMPARE(list.size(), QSize(32, 16));
    QCOMPARE(list.toImage().pixelColor(5, 5).alpha(), 0);
    // An empty rectangle gives a null pixmap.
    QVERIFY(dlg.CreateMaskedImageList(QRect()).isNull());
}

QUILLON_TEST_MAIN(TestBkDialog)
#include "tst_bkdialog.moc"
