/*
 * Checks the shared toolbar machinery on a small invented toolbar, so the results depend on the
 * table in testLayout and not on a real toolbar. The table gives buttons, panels and their
 * actions; TestBar binds its member pointers to it, and patternPictureSize supplies the sizes from
 * which positions follow. The tests then compare geometry, the panels shown after pointing and
 * clicking, and the object that the class getter yields. That getter is static and shared by the
 * tests, so each one installs its own before relying on it.
 */
#include <QtTest>

#include "ChromeFixture.h"
#include "TestMain.h"
#include "chrome/CChromeToolbar.h"
#include "chrome/CMenu_RuvoMain.h"
#include "platform/ui/WindowLayer.h"

using L = CChromeLayout;
using A = CChromeLayout::Act;

namespace {

// A toolbar of the pattern, written as the toolbar classes are: a bar of three
// buttons, panel 01 opening upward from button 2 with a sub-panel 01_02 and a
// gallery 01_02_02 below it, panel 03 dropping down from button 3; all built
// on first use.
L testLayout()
{
    L l;
    l.className = QStringLiteral("TestBar");
    l.folder = QStringLiteral("test_bar");
    l.barBackground = QStringLiteral("test_bar\\bk_bar.jpg");
    l.buildRepositions = true;
    const QString dir = QStringLiteral("test_bar\\");
    l.buttons = {
        {dir + "btn_01", {3, 2}, false, 1001, {}, {A::CloseLeave}, {A::Close}},
        {dir + "btn_02", {6, 4}, true, 1001, {}, {A::Toggle, 0}, {A::Switch, 0}},
        {dir + "btn_03", {0, 2}, true, 1001, QStringLiteral("三"), {A::Toggle, 2}, {A::Switch, 2}},
    };
    L::Panel p01{"01", "Panel01", dir + "bk_01.jpg", 1, -1, {L::Place::Up, 5, 0}, {}};
    // The list {0, 1} adds to the 22 pixel pitch: item 2 stands at y = 2 + 22 + 1 = 25, which the
    // geometry test checks.
    p01.items =
        L::column(2, 2, 22, {0, 1}, 2, dir + "btn_01_%1", 1001, {A::CloseLeave}, {A::HideFrom, 2});
    // Item 2 opens its sub-panel on hover, so its click must leave the panels as they are; the
    // scenario expects 01 and 01_02 to stay shown.
    p01.items[1].click = {A::Getter};
    p01.items[1].hover = {A::Open, 1};
    L::Panel p0102{
        "01_02", "Panel01_02", dir + "bk_01_02.jpg", 2, 0, {L::Place::UpFrom, 120, 10, 0}, {}};
    p0102.items =
        L::column(2, 2, 22, {}, 2, dir + "btn_01_02_%1", 1001, {A::CloseLeave}, {A::HideFrom, 3});
    p0102.items[1].hover = {A::OpenPath, 3};
    L::Panel p03{"03", "Panel03", dir + "bk_03.jpg", 1, -1, {L::Place::Down, 60, 30}, {}};
    p03.items =
        L::grid(2, 2, 2, 2, 22, 22, dir + "btn_03_%1%2", 1001, {A::CloseLeave}, {A::HideFrom, 2});
    L::Panel gallery{
        "01_02_02", "Panel01_02_02", dir + "bk_01_02_02.jpg", 3, 1, {L::Place::Down, 200, -100},
        {}};
    gallery.items =
        L::grid(1, 2, 2, 2, 22, 22, dir + "btn_01_02_02_%1%2", 1001, {A::CloseLeave}, {A::Getter});
    // The order matters, because actions and parent fields refer to panels by index here: 0 is 01,
    // 1 is 01_02, 2 is 03 and 3 is the gallery. HideFrom takes a level instead, the number after
    // the picture name: 1 for 01 and 03, 2 for 01_02, 3 for the gallery.
    l.panels = {p01, p0102, p03, gallery};
    return l;
}

class TestBar : public CChromeToolbar<TestBar> {
public:
    TestBar(CBkDialog* pParent, int x, int y) : CChromeToolbar(pParent, x, y)
    {
        // Binding has to come before Construct, and both belong in this body: the members' default
        // initialisers run after the base constructor and would wipe any pointer stored there.
        // Each bound array needs room for the items of its table entry, such as four for the 2 by
        // 2 grid of panel 03.
        BindBar(&m_pBar);
        BindButtons(m_pButtons);
        BindPanel("01", &m_pPanel01, m_pItems01);
        BindPanel("01_02", &m_pPanel01_02, m_pItems01_02);
        BindPanel("03", &m_pPanel03, m_pItems03);
        BindPanel("01_02_02", &m_pPanel01_02_02, m_pItems01_02_02);
        Construct();
    }
    static const L& Layout()
    {
        static const L l = testLayout();
        return l;
    }

    CBkDialog* m_pBar = nullptr;
    CBkDialog* m_pPanel01 = nullptr;
    CBkDialog* m_pPanel01_02 = nullptr;
    CBkDialog* m_pPanel03 = nullptr;
    CBkDialog* m_pPanel01_02_02 = nullptr;
    CButtonST* m_pButtons[3] = {};
    CButtonST* m_pItems01[2] = {};
    CButtonST* m_pItems01_02[2] = {};
    CButtonST* m_pItems03[4] = {};
    CButtonST* m_pItems01_02_02[2] = {};
};

QSize patternPictureSize(const QString& name)
{
    static const QMap<QString, QSize> sizes = {
        {"test_bar\\bk_bar.jpg", {120, 30}},   {"test_bar\\btn_01_in.jpg", {20, 20}},
        {"test_bar\\btn_02_in.jpg", {25, 20}}, {"test_bar\\btn_03_in.jpg", {30, 20}},
        {"test_bar\\bk_01.jpg", {100, 60}},    {"test_bar\\bk_01_02.jpg", {90, 50}},
        {"test_bar\\bk_03.jpg", {50, 50}},     {"test_bar\\bk_01_02_02.jpg", {50, 30}},
    };
    // Exact names go first, because btn_03_in.jpg also contains btn_03_ and would otherwise come
    // out 20 wide instead of 30. Likewise the gallery's prefix is tested before the general btn_,
    // and a name that matches nothing gets an invalid size.
    if (sizes.contains(name)) return sizes[name];
    return name.contains(QLatin1String("btn_01_02_02_")) || name.contains(QLatin1String("btn_03_"))
               ? QSize(20, 20)
           : name.contains(QLatin1String("btn_")) ? QSize(80, 20)
                                                  : QSize();
}

}  // namespace

class TestToolbarPattern : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void barAndPanelsStandWhereTheTableSays();
    void scenario();
    void gettersInstalledByName();
};

void TestToolbarPattern::barAndPanelsStandWhereTheTableSays()
{
    ChromeRun run({&TestBar::Layout()}, patternPictureSize);
    auto* bar = new TestBar(&run.frame, 200, 400);
    TestBar::s_pfnGetInstance = [] { return static_cast<TestBar*>(nullptr); };
    QCOMPARE(bar->m_pBar->geometry(), QRect(200, 400, 120, 30));
    QVERIFY(bar->m_pBar->isVisible());
    // Buttons flow in the bar: each after the previous one's width plus its gap.
    QCOMPARE(bar->m_pButtons[0]->geometry(), QRect(3, 2, 20, 20));
    QCOMPARE(bar->m_pButtons[1]->geometry(), QRect(29, 4, 25, 20));
    QCOMPARE(bar->m_pButtons[2]->geometry(), QRect(54, 2, 30, 20));
    QCOMPARE(bar->m_pButtons[2]->parentWidget(), bar->m_pBar);
    QCOMPARE(bar->m_pButtons[2]->m_tip.text, QStringLiteral("三"));
    QVERIFY(!bar->m_pButtons[1]->m_tip.created && bar->m_pButtons[1]->m_tip.text.isEmpty());
    QVERIFY(!bar->m_pPanel01);

    // Built by a script: placed at once, since this class places on every build.
    bar->Build("Panel01");
    bar->Build("Panel01_02");
    // A name that the table lacks makes Build return false.
    QVERIFY(!bar->Build("Panel02"));
    QCOMPARE(bar->m_pPanel01->geometry(), QRect(205, 400 - 60, 100, 60));
    // UpFrom measures with the height of the panel it refers to, not its own: x = 200 + 120 and y
    // = 400 + 10 - 60, where 60 is the height of panel 01 and 01_02 itself is 50 high.
    QCOMPARE(bar->m_pPanel01_02->pos(), QPoint(320, 410 - 60));
    QCOMPARE(bar->m_pItems01[1]->pos(), QPoint(2, 25));
    // A missing reference panel counts as no height.
    delete bar->m_pPanel01;
    bar->m_pPanel01 = nullptr;
    bar->Build("Panel01_02");
    QCOMPARE(bar->m_pPanel01_02->pos(), QPoint(320, 410));
}

void TestToolbarPattern::scenario()
{
    ChromeRun run({&TestBar::Layout()}, patternPictureSize);
    auto* bar = new TestBar(&run.frame, 200, 400);
    TestBar::Class().setGetter([bar] { return bar; });
    QVERIFY(run.exposed());
    auto step = [&](const char* text, QWidget* w, bool click) {
        if (click)
            clickOn(w);
        else
            pointAt(w);
        verifyStep(*bar, QString::fromUtf8(text));
    };
    // Hovering opens nothing until a click has entered menu mode; from then on hovering alone
    // moves between panels, and hovering button 1 hides them without leaving the mode.
    step("hover 2 => shown -; closed; built -", bar->m_pButtons[1], false);
    step("click 2 => shown 01; open; built 01", bar->m_pButtons[1], true);
    QCOMPARE(bar->m_pPanel01->pos(), QPoint(205, 340));
    step("hover 3 => shown 03; open; built 01 03", bar->m_pButtons[2], false);
    step("hover 1 => shown -; open", bar->m_pButtons[0], false);
    step("hover 2 => shown 01; open", bar->m_pButtons[1], false);
    step("hover 01.2 => shown 01 01_02; built 01 01_02 03", bar->m_pItems01[1], false);
    step("hover 01_02.2 => shown 01 01_02 01_02_02", bar->m_pItems01_02[1], false);
    QCOMPARE(bar->m_pPanel01_02_02->pos(), QPoint(400, 300));
    step("hover 01_02_02.1 => shown 01 01_02 01_02_02", bar->m_pItems01_02_02[0], false);
    step("hover 01_02.1 => shown 01 01_02", bar->m_pItems01_02[0], false);
    step("hover 01.1 => shown 01", bar->m_pItems01[0], false);
    step("click 01.2 => shown 01 01_02; open", bar->m_pItems01[1], true);
    step("click 01_02.1 => shown -; closed", bar->m_pItems01_02[0], true);
    step("click 3 => shown 03; open", bar->m_pButtons[2], true);
    // In menu mode a click on another drop button ends the mode instead of moving to that button's
    // panel.
    step("click 2 => shown -; closed", bar->m_pButtons[1], true);
    step("click 1 => shown -; closed", bar->m_pButtons[0], true);
    // One popup for each of the four panels, however often they were shown: reopening reuses a
    // built panel.
    QCOMPARE(run.frame.m_arrPopups.size(), 4);

    step("click 3 => shown 03; open", bar->m_pButtons[2], true);
    // Hiding panels and leaving menu mode are separate, so the flag is cleared by hand.
    bar->m_bOpen = 0;
    bar->ClosePanels();
    verifyStep(*bar, "close => shown -; closed");

    // A path opens with the panels above it, even those not on screen.
    bar->Run({A::Open, 3});
    verifyStep(*bar, "open gallery => shown 01_02_02; closed");
    // The parents are followed from index 3 to 1 to 0, which brings up 01_02 and 01 as well.
    // Neither Open nor OpenPath enters menu mode.
    bar->Run({A::OpenPath, 3});
    verifyStep(*bar, "open path => shown 01 01_02 01_02_02; closed");
    bar->Run({A::HideFrom, 2});
    verifyStep(*bar, "hide from 2 => shown 01");
}

void TestToolbarPattern::gettersInstalledByName()
{
    ChromeRun run({&TestBar::Layout(), &CMenu_RuvoMain::Layout()}, patternPictureSize);
    auto* bar = new TestBar(&run.frame, 0, 0);
    auto* menu = new CMenu_RuvoMain(&run.frame, 28, 200);
    const CChromeClass& cls = TestBar::Class();
    CChromeObject* current = bar;
    // Captured by reference, so that assigning current below changes what the installed getter
    // returns.
    cls.setGetter([&current] { return current; });
    QCOMPARE(TestBar::s_pfnGetInstance(), bar);
    QCOMPARE(cls.instance(), bar);
    current = menu;  // an object of another class counts as none
    QVERIFY(!TestBar::s_pfnGetInstance());
    QVERIFY(!cls.instance());
    // An empty getter clears the typed pointer too, and drops the reference to the local variable
    // before it goes out of scope.
    cls.setGetter({});
    QVERIFY(!TestBar::s_pfnGetInstance);
    QVERIFY(!cls.instance());

    CChromeObject* made = cls.create(&run.frame, 10, 20);
    QVERIFY(dynamic_cast<TestBar*>(made));
    QCOMPARE(made->m_nY, 20);
    // Objects are listed in the order they were constructed, including the one made through the
    // class.
    QCOMPARE(run.run->m_arrObjects, (QList<CRunObject*>{bar, menu, made}));
}

QUILLON_TEST_MAIN(TestToolbarPattern)
#include "tst_toolbarpattern.moc"
