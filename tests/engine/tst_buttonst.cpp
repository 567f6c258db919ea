#include <QtTest>

#include "TestGuard.h"
#include "TestMain.h"
#include "TimerRounds.h"
#include "data/Globals.h"
#include "engine/CBkDialog.h"
#include "engine/CButtonST.h"
#include "engine/CFrameMgr.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ui/InputState.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowMessages.h"

namespace {

// Counts of the callbacks of the buttons under test.
struct Calls {
    int click = 0;
    int hover = 0;
    int leave = 0;
    int right = 0;
};
Calls g_calls;
int onClick(CButtonST*)
{
    return ++g_calls.click;
}
int onHover(CButtonST*)
{
    return ++g_calls.hover;
}
int onLeave(CButtonST*)
{
    return ++g_calls.leave;
}
// A hover that hides a widget and shows it again, at once or once the events
// of the moment have run, as a panel's item that reopens its own panel does.
// With g_offAndBack, the pointer leaves and comes back to the same pixel
// while the widget is hidden, once.
QPointer<QWidget> g_reshown;
bool g_reshowLater = false;
bool g_offAndBack = false;
int onHoverReshow(CButtonST* b)
{
    ++g_calls.hover;
    if (!g_reshown) return 0;
    g_reshown->hide();
    if (std::exchange(g_offAndBack, false)) {
        QWindow* window = b->window()->windowHandle();
        const QPoint at = window->mapFromGlobal(InputState::CursorPos());
        QTest::mouseMove(window, {250, 100});
        QTest::mouseMove(window, at);
    }
    if (g_reshowLater)
        QTimer::singleShot(0, g_reshown.data(), [] { g_reshown->show(); });
    else
        g_reshown->show();
    return 0;
}
int onRight(CButtonST*)
{
    return ++g_calls.right;
}

const QRgb kKey = qRgb(255, 238, 255);
const QRgb kNearKey = qRgb(255, 239, 255);
const QRgb kButtonBlue = qRgb(0, 0, 200);
const QRgb kGreen = qRgb(0, 160, 0);

// A 40 by 20 picture of one colour with a key-coloured block at (5..14, 5..14)
// and at the top-left corner (0..2, 0..2), and a block one green step off the
// key at (25..34, 5..14).
QImage picture(QRgb colour)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(colour);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, kKey);
    }
    for (int y = 5; y < 15; ++y) {
        for (int x = 5; x < 15; ++x) img.setPixel(x, y, kKey);
        for (int x = 25; x < 35; ++x) img.setPixel(x, y, kNearKey);
    }
    return img;
}

// The panel a button lies on and the button, built as the simulated chrome
// builds them.
struct Panel {
    CBkDialog dialog;
    QList<CButtonST*> buttons;

    Panel() { dialog.resize(300, 120); }

    CButtonST* add(const QImage& in, const QImage& out, QPoint at)
    {
        auto* b = new CButtonST;
        b->Create(QString(), 0x54000000, QRect(at, QSize(5, 5)), &dialog, 1001);
        b->SetStateBitmaps(in, 2, out, 2);
        b->FitToBitmap();
        b->m_pfnOnClick = onClick;
        b->m_pfnOnHover = onHover;
        b->m_pfnOnLeave = onLeave;
        b->m_pfnOnRButtonDown = onRight;
        buttons.append(b);
        return b;
    }
    bool show()
    {
        dialog.show();
        return TestGuard::WindowExposed(&dialog);
    }
};

QRgb buttonPixelOf(QWidget* w, QPoint p)
{
    return w->grab().toImage().pixel(p);
}

// Mouse input through the window, as the window system delivers it (with the
// grab of a held button and the double clicks it makes of two quick clicks).
QPoint inWindow(QWidget* w, QPoint p)
{
    return w->mapTo(w->window(), p);
}
void moveTo(QWidget* w, QPoint p)
{
    QTest::mouseMove(w->window()->windowHandle(), inWindow(w, p));
}

}  // namespace

class TestButtonST : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void init() { g_calls = Calls(); }
    void keyColourIsTransparentOnEveryButton();
    void inPictureWhileHoveredOrPressed();
    void hoverOncePerEntry();
    void noHoverWhenEnteredWithButtonHeld();
    void shownAgainUnderAStillPointer_data();
    void shownAgainUnderAStillPointer();
    void doubleClickGivesTwoClicks();
    void rightButton();
    void blinkOutlineFollowsTheDialog();
    void twoStateButtons();
    void registersOnlyWhileAScriptRuns();
    void popupMenuPostsTheCommand();
    void linkOpensOnlyWebAddresses();
    void stateColours_data();
    void stateColours();
    void toolTip();
};

void TestButtonST::keyColourIsTransparentOnEveryButton()
{
    Panel panel;
    const QImage in = picture(kButtonBlue);
    const QImage out = picture(kGreen);
    CButtonST* first = panel.add(in, out, {10, 10});
    CButtonST* second = panel.add(in, out, {100, 10});  // the same pictures again
    QVERIFY(panel.show());
    QCOMPARE(first->size(), QSize(40, 20));

    const QRgb face = QApplication::palette().color(QPalette::Button).rgb();
    for (CButtonST* b : {first, second}) {
        QCOMPARE(buttonPixelOf(b, {8, 8}), face);       // key colour: the background shows
        QCOMPARE(buttonPixelOf(b, {28, 8}), kNearKey);  // one step off: drawn
        QCOMPARE(buttonPixelOf(b, {5, 2}), kGreen);     // at rest: the out-picture
    }
    // The pictures handed in keep their key-coloured pixels.
    QCOMPARE(in.pixel(8, 8), kKey);
    QCOMPARE(out.pixel(8, 8), kKey);
    // The same picture is made transparent once and shared by its buttons; a
    // picture changed since is a picture of its own.
    QCOMPARE(second->m_images[0].image.constBits(), first->m_images[0].image.constBits());
    QImage changed = in;
    changed.setPixel(30, 2, kKey);
    CButtonST* third = panel.add(changed, out, {100, 60});
    QVERIFY(third->m_images[0].image.constBits() != first->m_images[0].image.constBits());
    QCOMPARE(third->m_images[1].image.constBits(), first->m_images[1].image.constBits());
    QCOMPARE(third->m_images[0].image.pixel(30, 2), 0u);
    QCOMPARE(first->m_images[0].image.pixel(30, 2), kButtonBlue);

    // Without an out-picture the in-picture shows at all times.
    CButtonST* single = panel.add(in, QImage(), {200, 10});
    QCOMPARE(buttonPixelOf(single, {5, 2}), kButtonBlue);

    // Without pictures: 0 by 0.
    CButtonST* bare = panel.add(QImage(), QImage(), {200, 60});
    QCOMPARE(bare->size(), QSize(0, 0));
}

void TestButtonST::inPictureWhileHoveredOrPressed()
{
    Panel panel;
    CButtonST* b = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    QVERIFY(panel.show());
    QTest::mouseMove(b, {20, 10});
    QVERIFY(b->m_bHover);
    QCOMPARE(buttonPixelOf(b, {5, 2}), kButtonBlue);
    // Hovered, the border shows through the key colour: the raised border is
    // drawn under the picture, the face behind the block.
    QCOMPARE(buttonPixelOf(b, {0, 0}), QApplication::palette().color(QPalette::Light).rgb());
    QCOMPARE(buttonPixelOf(b, {1, 1}), QApplication::palette().color(QPalette::Button).rgb());
    QTest::mouseMove(&panel.dialog, {250, 100});
    QVERIFY(!b->m_bHover);
    QCOMPARE(buttonPixelOf(b, {5, 2}), kGreen);
    QCOMPARE(buttonPixelOf(b, {0, 0}), QApplication::palette().color(QPalette::Button).rgb());
}

void TestButtonST::hoverOncePerEntry()
{
    Panel panel;
    CButtonST* b = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    QVERIFY(panel.show());
    QTest::mouseMove(b, {5, 5});
    QTest::mouseMove(b, {15, 8});
    QTest::mouseMove(b, {30, 12});
    GUARDED_COMPARE(g_calls.hover, 1);
    QTest::qWait(20);
    QCOMPARE(g_calls.hover, 1);
    QCOMPARE(g_calls.leave, 0);

    QTest::mouseMove(&panel.dialog, {250, 100});
    QCOMPARE(g_calls.leave, 1);
    QTest::mouseMove(b, {5, 5});
    GUARDED_COMPARE(g_calls.hover, 2);
    QTest::mouseMove(&panel.dialog, {250, 100});
    QCOMPARE(g_calls.leave, 2);
}

void TestButtonST::noHoverWhenEnteredWithButtonHeld()
{
    Panel panel;
    CButtonST* b = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    QVERIFY(panel.show());
    QWindow* window = panel.dialog.windowHandle();
    QTest::mouseMove(window, {250, 100});
    QTest::mousePress(window, Qt::LeftButton, {}, {250, 100});
    QTest::mouseMove(window, {20, 15});  // onto the button, held
    QTest::mouseMove(window, {25, 18});
    QTest::mouseRelease(window, Qt::LeftButton, {}, {25, 18});
    QTest::qWait(20);
    QCOMPARE(g_calls.hover, 0);
    QCOMPARE(g_calls.leave, 0);
    QVERIFY(!b->m_bHover);
    QCOMPARE(g_calls.click, 0);

    // Released over it: the next move hovers.
    moveTo(b, {16, 9});
    GUARDED_COMPARE(g_calls.hover, 1);
}

void TestButtonST::shownAgainUnderAStillPointer_data()
{
    QTest::addColumn<bool>("wholePanel");
    QTest::addColumn<bool>("later");
    // The pointer leaves and comes back to the same pixel while it is hidden:
    // a new entry.
    QTest::addColumn<bool>("offAndBack");
    QTest::newRow("the button, at once") << false << false << false;
    QTest::newRow("its panel, at once") << true << false << false;
    QTest::newRow("its panel, a moment later") << true << true << false;
    QTest::newRow("its panel, the pointer off and back to the same pixel meanwhile")
        << true << false << true;
}

// A button hidden and shown again under a pointer that did not move is
// still hovered, but not entered anew: its hover is reported once, however
// long the pointer rests, and a real entry is reported again, also one back
// at the pixel it left.
void TestButtonST::shownAgainUnderAStillPointer()
{
    QFETCH(bool, wholePanel);
    QFETCH(bool, later);
    QFETCH(bool, offAndBack);
    Panel panel;
    auto* sub = new CBkDialog(CBkDialog::IDD_CHILD, &panel.dialog);
    sub->Create(&panel.dialog);
    sub->setGeometry(0, 0, 150, 60);
    sub->show();
    auto* b = new CButtonST;
    b->Create(QString(), 0x54000000, QRect(10, 10, 5, 5), sub, 1001);
    b->SetStateBitmaps(picture(kButtonBlue), 2, picture(kGreen), 2);
    b->FitToBitmap();
    b->m_pfnOnHover = onHoverReshow;
    b->m_pfnOnLeave = onLeave;
    g_reshown = wholePanel ? static_cast<QWidget*>(sub) : b;
    g_reshowLater = later;
    g_offAndBack = offAndBack;
    QVERIFY(panel.show());

    const int entries = offAndBack ? 2 : 1;
    QTest::mouseMove(b, {20, 10});
    GUARDED_VERIFY(g_calls.hover > 0);
    QVERIFY(RunTimerRounds());
    QCOMPARE(g_calls.hover, entries);
    QVERIFY(b->isVisible());
    QVERIFY(b->m_bHover);

    // Off and on again: a new entry.
    const int left = g_calls.leave;
    QTest::mouseMove(&panel.dialog, {250, 100});
    QCOMPARE(g_calls.leave, left + 1);
    QVERIFY(!b->m_bHover);
    QTest::mouseMove(b, {22, 11});
    GUARDED_VERIFY(g_calls.hover > entries);
    QVERIFY(RunTimerRounds());
    QCOMPARE(g_calls.hover, entries + 1);
}

void TestButtonST::doubleClickGivesTwoClicks()
{
    Panel panel;
    CButtonST* b = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    QVERIFY(panel.show());
    moveTo(b, {20, 10});
    QTest::mouseDClick(panel.dialog.windowHandle(), Qt::LeftButton, {}, inWindow(b, {20, 10}));
    QCOMPARE(g_calls.click, 2);
    QTest::mouseClick(b, Qt::LeftButton, {}, {20, 10});
    QCOMPARE(g_calls.click, 3);
    QVERIFY(b->hasFocus());  // a click takes the focus
}

void TestButtonST::rightButton()
{
    int frameRight = 0;
    struct Frame : CBkDialog {
        int* count;
        explicit Frame(int* c) : count(c) {}
        void mousePressEvent(QMouseEvent*) override { ++*count; }
    };
    Frame frame(&frameRight);
    frame.resize(200, 100);
    auto* b = new CButtonST;
    b->Create(QString(), 0x54000000, QRect(10, 10, 5, 5), &frame, 1001);
    b->SetStateBitmaps(picture(kButtonBlue), 0, picture(kGreen), 0);
    b->FitToBitmap();
    b->m_pfnOnRButtonDown = onRight;
    frame.show();
    QVERIFY(TestGuard::WindowExposed(&frame));
    QTest::mousePress(b, Qt::RightButton, {}, {20, 10});
    QTest::mouseRelease(b, Qt::RightButton, {}, {20, 10});
    QCOMPARE(g_calls.right, 1);
    QCOMPARE(g_calls.click, 0);
    QCOMPARE(frameRight, 0);  // the frame below does not see it
}

void TestButtonST::blinkOutlineFollowsTheDialog()
{
    Panel panel;
    CButtonST* b = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    panel.dialog.m_arrBlinkWnds.append(b);
    QVERIFY(panel.show());
    const QRgb red = qRgb(255, 0, 0);
    QCOMPARE(buttonPixelOf(b, {0, 10}), kGreen);

    panel.dialog.OnTimer(IDT_BLINK);
    QVERIFY(b->m_bBlink);
    QCOMPARE(buttonPixelOf(b, {0, 10}), red);
    QCOMPARE(buttonPixelOf(b, {1, 10}), red);
    QCOMPARE(buttonPixelOf(b, {39, 10}), red);
    QCOMPARE(buttonPixelOf(b, {20, 0}), red);
    QCOMPARE(buttonPixelOf(b, {20, 19}), red);
    QCOMPARE(buttonPixelOf(b, {20, 10}), kGreen);

    panel.dialog.OnTimer(IDT_BLINK);
    QVERIFY(!b->m_bBlink);
    QCOMPARE(buttonPixelOf(b, {0, 10}), kGreen);

    // Other timers leave it alone.
    panel.dialog.OnTimer(IDT_DEFERRED_CLICK);
    QVERIFY(!b->m_bBlink);
    // A button deleted meanwhile is skipped.
    delete b;
    panel.dialog.OnTimer(IDT_BLINK);
}

void TestButtonST::twoStateButtons()
{
    Panel panel;
    CButtonST* push = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    auto* check = new CButtonST;
    check->Create(QString(), 0x54000003, QRect(100, 10, 5, 5), &panel.dialog, 1002);
    check->SetStateBitmaps(picture(kButtonBlue), 0, picture(kGreen), 0);
    check->FitToBitmap();
    QVERIFY(panel.show());

    QCOMPARE(push->SetChecked(1, 1), 0);  // a push button stays as it is
    QCOMPARE(push->m_nCheckState, 0);
    QCOMPARE(buttonPixelOf(push, {5, 2}), kGreen);

    QVERIFY(check->m_bCheckMode);
    QTest::mouseClick(check, Qt::LeftButton, {}, {20, 10});
    QCOMPARE(check->GetCheck(), 1);
    QTest::mouseMove(&panel.dialog, {250, 100});
    QCOMPARE(buttonPixelOf(check, {5, 2}), kButtonBlue);  // set: drawn pressed with its in-picture
    QTest::mouseClick(check, Qt::LeftButton, {}, {20, 10});
    QCOMPARE(check->GetCheck(), 0);
    check->SetCheck(2);
    QCOMPARE(check->GetCheck(), 1);
    check->SetChecked(0, 1);
    QCOMPARE(check->GetCheck(), 0);

    auto* def = new CButtonST;
    def->Create(QString(), 0x54000001, QRect(200, 10, 5, 5), &panel.dialog, 1003);
    QCOMPARE(def->IsDefaultButton(), 1);
    QCOMPARE(def->m_nButtonType, 0);
}

void TestButtonST::registersOnlyWhileAScriptRuns()
{
    QWidget owner;
    auto* loose = new CButtonST;
    loose->Create(QString(), 0x54000000, QRect(0, 0, 5, 5), &owner, 1001);
    auto* run = new CFrameMgr;
    Globals::m_pCurrentFrameMgr = run;
    auto* owned = new CButtonST;
    owned->Create(QString(), 0x54000000, QRect(0, 0, 5, 5), &owner, 1002);
    QCOMPARE(run->m_arrWindows.size(), 1);
    QPointer<CButtonST> watch(owned);
    QPointer<CButtonST> watchLoose(loose);
    delete run;
    Globals::m_pCurrentFrameMgr = nullptr;
    QVERIFY(!watch);
    QVERIFY(watchLoose);
}

void TestButtonST::popupMenuPostsTheCommand()
{
    PopupMenu items;
    items.AppendItem("Open", 31);
    items.AppendItem("Close", 32);
    PopupMenu bar(700);
    bar.AppendSubMenu("File", items);
    PopupMenu::Register(bar);

    struct Target : Window {
        QList<qintptr> commands;
        qintptr OnMessage(int nMsg, qintptr wParam, qintptr) override
        {
            if (nMsg == WM_MENU_COMMAND) commands.append(wParam);
            return 0;
        }
    } target;

    Panel panel;
    CButtonST* b = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    QCOMPARE(b->SetPopupMenu(999, &target, 0), 1);
    QCOMPARE(b->SetPopupMenu(700, &target, 0), 0);
    QVERIFY(panel.show());
    QPoint shownAt;
    bool openWhileShown = false;
    PopupMenu::SetTestHook([&](const PopupMenu& m, const QPoint& at) {
        shownAt = at;
        openWhileShown = b->m_bMenuOpen;
        return m.HasCommand(32) ? 32 : 0;
    });
    QTest::mouseClick(b, Qt::LeftButton, {}, {20, 10});
    PopupMenu::SetTestHook({});
    QCOMPARE(shownAt, b->mapToGlobal(QPoint(0, 20)));
    QVERIFY(openWhileShown);
    QVERIFY(!b->m_bMenuOpen);
    QCOMPARE(g_calls.click, 1);
    QVERIFY(target.commands.isEmpty());  // posted, not sent
    QCoreApplication::processEvents();
    QCOMPARE(target.commands, QList<qintptr>{32});
}

void TestButtonST::linkOpensOnlyWebAddresses()
{
    QList<QUrl> opened;
    UrlOpener::setOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    const auto reset = qScopeGuard([] { UrlOpener::setOpener({}); });
    Panel panel;
    CButtonST* b = panel.add(picture(kButtonBlue), picture(kGreen), {10, 10});
    QVERIFY(panel.show());
    for (const char* link : {"https://example.org/download", "file:///etc/passwd", "https:///setup",
                             "javascript:alert(1)"}) {
        b->SetLink(QString::fromLatin1(link));
        QTest::mouseClick(b, Qt::LeftButton, {}, {20, 10});
    }
    QCOMPARE(opened, QList<QUrl>{QUrl("https://example.org/download")});
    QCOMPARE(g_calls.click, 4);
    b->SetLink(QString(300, u'x'));
    QCOMPARE(b->m_szLink.size(), 260);
}

void TestButtonST::stateColours_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("shade");
    QTest::addColumn<int>("result");
    QTest::addColumn<quint32>("colour");
    const quint32 start = MakeColorRef(100, 200, 30);
    QTest::newRow("lighter") << 2 << 20 << 0 << MakeColorRef(120, 220, 50);
    QTest::newRow("lighter, limited by green") << 2 << 100 << 0 << MakeColorRef(155, 255, 85);
    QTest::newRow("darker, limited by blue") << 2 << -50 << 0 << MakeColorRef(70, 170, 0);
    QTest::newRow("shade out of range") << 2 << 256 << 5 << start;
    QTest::newRow("index out of range") << 6 << 10 << 3 << start;
}

void TestButtonST::stateColours()
{
    QFETCH(int, index);
    QFETCH(int, shade);
    QFETCH(int, result);
    QFETCH(quint32, colour);
    CButtonST b;
    QCOMPARE(b.SetStateColor(2, MakeColorRef(100, 200, 30), 0), 0);
    QCOMPARE(b.ShiftStateColor(index, shade, 0), result);
    ColorRef got = 0;
    b.GetStateColor(2, &got);
    QCOMPARE(got, colour);
    QCOMPARE(b.SetImageAlign(3, 0), 4);
    QCOMPARE(b.SetStateColor(-1, 0, 0), 3);
}

void TestButtonST::toolTip()
{
    CButtonST b;
    b.SetTipText(QString(), 1);
    QVERIFY(!b.m_tip.created);
    b.SetTipText("填充颜色", 1);
    QCOMPARE(b.toolTip(), QString("填充颜色"));
    b.ActivateTip(0);
    QVERIFY(b.toolTip().isEmpty());
    b.ActivateTip(1);
    QCOMPARE(b.toolTip(), QString("填充颜色"));
}

QUILLON_TEST_MAIN(TestButtonST)
#include "tst_buttonst.moc"
