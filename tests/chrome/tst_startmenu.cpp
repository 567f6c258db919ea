/*
 * Drives the start menu with clicks and pointer moves, and compares which panels are shown, which
 * are built and where they stand. Picture sizes are worked out from picture names by
 * menuPictureSize(), which is handed to each ChromeRun. The menu under test is shared through
 * g_menu and reached through the getter s_pfnGetInstance. Constructing a menu clears that getter,
 * so a test must set it after the constructor and before any click that should open something.
 */
#include <QtTest>

#include "ChromeFixture.h"
#include "TestMain.h"
#include "chrome/CChromeTables.h"
#include "chrome/CTbXPSMenu.h"
#include "platform/ui/WindowLayer.h"

using L = CChromeLayout;

namespace {

// Item pictures by the menu they belong to; backgrounds as large as their
// items need.
QSize itemSize(const QString& stem)
{
    const QString file = stem.section(u'\\', 1);
    if (file == QLatin1String("btn_start")) return {100, 30};
    // The anchors keep longer names such as btn_smenu_09_02 from matching. Item 7 gives 170 by 30,
    // items 8 to 18 give 170 by 26, and later ones 70 by 26.
    static const QRegularExpression smenu(QStringLiteral(R"(^btn_smenu_(\d\d)$)"));
    if (const auto m = smenu.match(file); m.hasMatch()) {
        const int k = m.captured(1).toInt();
        if (k <= 6) return {170, 40};
        if (k == 7) return {170, 30};
        return k <= 18 ? QSize(170, 26) : QSize(70, 26);
    }
    // The count of underscores picks the size: btn_prog_06_02 has three and is 160 by 22,
    // btn_prog_06_02_03 has four and falls to the default.
    switch (file.count(u'_')) {
    case 2:
        return {185, 21};  // btn_prog_05, btn_smenu_09 items
    case 3:
        return {160, 22};  // btn_prog_06_01
    default:
        return {150, 22};
    }
}

// Backgrounds are tried before buttons, and a name that is neither gives an invalid size. Apart
// from the start menu's, a background is sized from its last item, which must therefore be the
// lowest: a 160 by 22 item at y 200 makes a picture of 166 by 224. Both pictures of a button get
// one size, as the suffix is cut off first.
QSize menuPictureSize(const QString& name)
{
    static const QRegularExpression button(QStringLiteral(R"(^(.*)_(in|out)\.jpg$)"));
    const L& l = CChromeTables::StartMenu();
    for (const L::Panel& p : l.panels) {
        if (p.background != name) continue;
        if (p.name == QLatin1String("smenu")) return {380, 480};
        const QSize item = itemSize(p.items.last().stem);
        return {item.width() + 6, p.items.last().pos.y() + item.height() + 2};
    }
    const auto m = button.match(name);
    return m.hasMatch() ? itemSize(m.captured(1)) : QSize();
}

CTbXPSMenu* g_menu = nullptr;
CTbXPSMenu* theMenu()
{
    return g_menu;
}

int g_menuSteps = 0;
// Question 1001's step: close the menus, record the step.
int menuStep(CButtonST*)
{
    CTbXPSMenu::s_pfnGetInstance()->ClosePanels();
    ++g_menuSteps;
    return 0;
}

int closeMenuOnFrame(CBkDialog*)
{
    if (CTbXPSMenu* m = CTbXPSMenu::s_pfnGetInstance ? CTbXPSMenu::s_pfnGetInstance() : nullptr)
        m->ClosePanels();
    return 0;
}

// "start", or a menu and an item number: "smenu 7", "prog_06 2".
CButtonST* button(const CTbXPSMenu& menu, const QString& name)
{
    if (name == QLatin1String("start")) return menu.m_pButton;
    const QStringList parts = name.split(u' ');
    // "prog_06 2" becomes menu_smenu\btn_prog_06_02, the number padded to two digits. Any name but
    // start needs a space and a number, or parts[1] does not exist.
    return menu.FindButton(L::fill("menu_smenu\\btn_" + parts[0] + "_%1", {parts[1].toInt()}));
}

}  // namespace

// Qt Test feeds the rows of scenarios_data() to scenarios(), one call per row. It runs
// initTestCase() once and init() again before each row, so no menu or step count carries over.
class TestStartMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void init()
    {
        g_menu = nullptr;
        g_menuSteps = 0;
    }

    void construction();
    void scenarios_data();
    void scenarios();
    void menusStandInTheHostWindow();
    void questionStepOnAProgramItem();
};

void TestStartMenu::construction()
{
    ChromeRun run({&CChromeTables::StartMenu()}, menuPictureSize);
    // Set ahead of the constructor, so that the null check below proves the constructor clears it.
    CTbXPSMenu::s_pfnGetInstance = theMenu;
    auto* menu = new CTbXPSMenu(&run.frame, 0, 0);
    g_menu = menu;
    QVERIFY(run.exposed());

    // The constructor clears the getter: nothing reacts until the script sets it.
    QVERIFY(!CTbXPSMenu::s_pfnGetInstance);
    QCOMPARE(menu->m_bOpen, 1);
    QCOMPARE(menu->m_pButton->geometry(), QRect(0, 570, 100, 30));
    QCOMPARE(menu->m_pButton->parentWidget(), &run.frame);
    QCOMPARE(menu->m_pButton->m_tip.text, QStringLiteral("单击这里开始"));
    QVERIFY(menu->m_pButton->m_tip.active);
    QVERIFY(menu->m_pStartMenu->isHidden());
    // 90 plus the height of 480 gives 570, the top of the start button, so the menu stands
    // directly on it.
    QCOMPARE(menu->m_pStartMenu->geometry(), QRect(0, 90, 380, 480));
    QCOMPARE(menu->m_pItemsSmenu[6]->pos(), QPoint(6, 407));
    QCOMPARE(menu->m_pItemsSmenu[19]->pos(), QPoint(259, 441));
    QCOMPARE(builtPanels(*menu), QStringList({"smenu"}));
    QVERIFY(run.frame.m_arrPopups.isEmpty());  // the start menu is placed at once

    // While the getter is null, neither a click nor closing shows anything; the same click opens
    // the menu once the getter is set again.
    clickOn(menu->m_pButton);
    QCOMPARE(menu->ShownPanels(), QStringList());
    menu->ClosePanels();
    QCOMPARE(menu->ShownPanels(), QStringList());

    CTbXPSMenu::s_pfnGetInstance = theMenu;
    menu->ClosePanels();  // a fresh menu: nothing to hide
    QCOMPARE(menu->ShownPanels(), QStringList());
    clickOn(menu->m_pButton);
    QCOMPARE(menu->ShownPanels(), QStringList({"smenu"}));
    QVERIFY(run.run->m_arrObjects.contains(menu));
}

// A step names an action and its target, then the panels shown afterwards, with - for none, and in
// some steps the panels built so far. Hiding a panel does not take it off the built list. Nor does
// that list follow the order of building: in the cascade smenu_09 is built after prog and prog_17
// yet stands before them.
void TestStartMenu::scenarios_data()
{
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("start button") << QStringList{
        "click start => shown smenu; built smenu",
        "click start => shown -",
        "click start => shown smenu",
    };
    QTest::newRow("cascade") << QStringList{
        "click start => shown smenu",
        "rest on smenu 7 => shown smenu prog; built smenu prog",
        "hover prog 17 => shown smenu prog prog_17; built smenu prog prog_17",
        "hover prog 3 => shown smenu prog",
        "hover smenu 6 => shown smenu",
        "hover smenu 9 => shown smenu smenu_09; built smenu smenu_09 prog prog_17",
        "hover smenu_09 2 => shown smenu smenu_09",
        "click start => shown -",
    };
    QTest::newRow("deeper cascade") << QStringList{
        "click start => shown smenu",
        "hover smenu 7 => shown smenu prog",
        "rest on prog 6 => shown smenu prog prog_06",
        "hover prog_06 1 => shown smenu prog prog_06 prog_06_01",
        "hover prog_06 2 => shown smenu prog prog_06 prog_06_02",
        "hover prog_06_02 3 => shown smenu prog prog_06 prog_06_02",
        "hover prog 16 => shown smenu prog prog_16",
        "hover prog_16 1 => shown smenu prog prog_16 prog_16_01",
        "click prog_16_01 1 => shown -; built smenu prog prog_06 prog_06_01 prog_06_02 prog_16 "
        "prog_16_01",
    };
    QTest::newRow("items close everything") << QStringList{
        "click start => shown smenu", "click smenu 3 => shown -",
        "click start => shown smenu", "hover smenu 7 => shown smenu prog",
        "click prog 2 => shown -",    "click start => shown smenu",
    };
    QTest::newRow("opening items open on a click too") << QStringList{
        "click start => shown smenu",
        "click smenu 7 => shown smenu prog",
        "click prog 17 => shown smenu prog prog_17",
        "click prog_17 3 => shown -",
    };
    QTest::newRow("closing from the script") << QStringList{
        "click start => shown smenu", "hover smenu 7 => shown smenu prog",
        "close => shown -",           "click outside => shown -",
        "click start => shown smenu", "hover smenu 9 => shown smenu smenu_09",
        "click outside => shown -",
    };
}

void TestStartMenu::scenarios()
{
    QFETCH(QStringList, steps);
    ChromeRun run({&CChromeTables::StartMenu()}, menuPictureSize);
    auto* menu = new CTbXPSMenu(&run.frame, 0, 0);
    g_menu = menu;
    CTbXPSMenu::s_pfnGetInstance = theMenu;
    run.frame.m_pfnOnLButtonDown = closeMenuOnFrame;
    run.placePopups();
    QVERIFY(run.exposed());

    // The built count is lowered by one for smenu, which is placed at once and stands in neither
    // popup list. With smenu, prog and prog_17 built, the two lists together must hold two
    // entries; a menu built a second time would break the equality.
    for (const QString& step : steps) {
        playStep(
            run, *menu, step, [&](const QString& name) { return button(*menu, name); },
            [&] { menu->ClosePanels(); });
        // A failed check inside playStep() only returns from playStep(), so the loop has to stop
        // itself.
        if (QTest::currentTestFailed()) return;
        QCOMPARE(menu->m_bOpen, 1);  // nothing changes it
        // Each program menu is built at most once.
        QCOMPARE(run.frame.m_arrPopups.size() + run.frame.m_arrRelativePopups.size(),
                 builtPanels(*menu).size() - 1);
    }
    QCOMPARE(g_menuSteps, 0);
}

void TestStartMenu::menusStandInTheHostWindow()
{
    ChromeRun run({&CChromeTables::StartMenu()}, menuPictureSize, true);
    auto* menu = new CTbXPSMenu(&run.frame, 0, 0);
    g_menu = menu;
    CTbXPSMenu::s_pfnGetInstance = theMenu;
    run.placePopups();
    QVERIFY(run.exposed());

    clickOn(menu->m_pButton);
    pointAt(menu->m_pItemsSmenu[6]);
    pointAt(menu->m_pItemsProg[5]);
    pointAt(menu->m_pItemsProg06[0]);
    QCOMPARE(menu->ShownPanels(), QStringList({"smenu", "prog", "prog_06", "prog_06_01"}));
    // Popup menus are children of the host window at the frame's place plus
    // their offset; the others are children of the frame.
    QCOMPARE(menu->m_pPanelProg->parentWidget(), &run.host);
    // With the frame at (40, 30) in the host, prog stands at (188, 137) and prog_06 at (379, 261).
    // prog_06_01 keeps its bare (506, 231), which is already in the frame's coordinates.
    QCOMPARE(menu->m_pPanelProg->pos(), QPoint(40 + 148, 30 + 107));
    QCOMPARE(menu->m_pPanelProg06->pos(), QPoint(40 + 339, 30 + 231));
    QCOMPARE(menu->m_pPanelProg06_01->parentWidget(), &run.frame);
    QCOMPARE(menu->m_pPanelProg06_01->pos(), QPoint(506, 231));
    QCOMPARE(menu->m_pStartMenu->parentWidget(), &run.frame);
    // An open popup menu lies above the frame.
    QCOMPARE(run.host.childAt(QPoint(40 + 148 + 20, 30 + 107 + 10))->parentWidget(),
             menu->m_pPanelProg);

    // The frame moves; placing its popups again takes them along.
    run.frame.move(60, 20);
    run.placePopups();
    // prog follows to (208, 127); prog_06_01 keeps its place, because a child widget moves with
    // its parent.
    QCOMPARE(menu->m_pPanelProg->pos(), QPoint(60 + 148, 20 + 107));
    QCOMPARE(menu->m_pPanelProg06_01->pos(), QPoint(506, 231));

    clickOn(menu->m_pButton);
    QCOMPARE(menu->ShownPanels(), QStringList());
}

void TestStartMenu::questionStepOnAProgramItem()
{
    ChromeRun run({&CChromeTables::StartMenu()}, menuPictureSize, true);
    // As question 1001 sets up its first frame.
    auto* menu = new CTbXPSMenu(&run.frame, 0, 0);
    g_menu = menu;
    CTbXPSMenu::s_pfnGetInstance = theMenu;
    // Built ahead of any hover, so that item 3 of prog_17 exists and can take a callback. prog
    // comes first, as prog_17 opens from one of its items.
    menu->BuildProg();
    menu->BuildProg17();
    menu->m_pItemsProg17[2]->m_pfnOnClick = menuStep;
    run.frame.m_arrBlinkWnds << menu->m_pItemsProg17[2] << menu->m_pItemsProg[16]
                             << menu->m_pItemsSmenu[6] << menu->m_pButton;
    run.frame.m_pfnOnLButtonDown = closeMenuOnFrame;
    run.placePopups();
    QVERIFY(run.exposed());
    CBkDialog* prog17 = menu->m_pPanelProg17;
    QCOMPARE(menu->FindButton("menu_smenu\\btn_prog_17_03"), menu->m_pItemsProg17[2]);
    QCOMPARE(menu->FindButton("menu_smenu\\btn_prog_17"), menu->m_pItemsProg[16]);

    clickOn(menu->m_pButton);
    pointAt(menu->m_pItemsSmenu[6]);
    pointAt(menu->m_pItemsProg[16]);
    QCOMPARE(menu->ShownPanels(), QStringList({"smenu", "prog", "prog_17"}));
    QCOMPARE(menu->m_pPanelProg17, prog17);  // built by the script, not again
    QCOMPARE(prog17->pos(), QPoint(40 + 339, 30 + 461));
    // The menus must be gone afterwards because menuStep() itself calls ClosePanels() through the
    // getter.
    clickOn(menu->m_pItemsProg17[2]);
    QCOMPARE(g_menuSteps, 1);
    QCOMPARE(menu->ShownPanels(), QStringList());
}

QUILLON_TEST_MAIN(TestStartMenu)
#include "tst_startmenu.moc"
