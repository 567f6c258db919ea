/*
 * Plays clicks and pointer moves against a real main menu on a frame and compares the panels
 * shown, the menu mode and the panels built so far. Button callbacks find their menu through
 * s_pfnGetInstance, so a test makes the menu, stores it in g_current and installs currentMenu
 * before the first click; some tests leave that link empty or aim it at another menu on purpose.
 * Panels are built on demand or by calling a builder, and stay built while hidden. One sizing
 * function supplies the picture sizes to the run and to the expected geometry, so both follow the
 * same figures.
 */
#include <QtTest>

#include "ChromeFixture.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "chrome/CChromeTables.h"
#include "chrome/CMenu_RuvoMain.h"
#include "platform/ui/WindowLayer.h"

using L = CChromeLayout;

namespace {

// Picture sizes of the menu: narrow titles, or wide ones with title 4's
// pictures missing. Panels are as large as their items need.
ChromeRun::Sizer menuSizes(bool wide)
{
    // Captures wide by value, since the function outlives this call. The tests run from the
    // narrowest pattern to the widest, and their order matters: the general btn_ prefix would also
    // take the titles and the grid cells.
    return [wide](const QString& name) -> QSize {
        const QString file = name.section(u'\\', 1);
        static const QRegularExpression title(QStringLiteral(R"(^btn_(\d\d)_(in|out)\.jpg$)"));
        if (const auto m = title.match(file); m.hasMatch()) {
            const int n = m.captured(1).toInt();
            // Each title has its own width, so an error in the running x cannot cancel out: title
            // 3 is 39 pixels wide when narrow and 52 + 15 = 67 when wide. The default QSize for
            // wide title 4 is invalid and stands for a missing picture.
            if (!wide) return {30 + 3 * n, 19};
            return n == 4 ? QSize() : QSize(52 + 5 * n, 21);
        }
        // The prefix also fits btn_07_03_in.jpg, the picture of the item that opens the grid, so
        // that item has the size of a cell too.
        if (file.startsWith(QLatin1String("btn_07_03_"))) return {20, 21};
        if (file.startsWith(QLatin1String("btn_"))) return {wide ? 160 : 140, 18};
        const L& l = CChromeTables::MainMenu();
        for (const L::Panel& p : l.panels)
            if (p.background == name) {
                const L::Button& last = p.items.last();
                // Leaves 22 pixels from the top of the last item, enough for its height of 18 or
                // 21: panel 01, with its last item at 256, becomes 278 high.
                return {wide ? 170 : 150, last.pos.y() + 22};
            }
        return {};
    };
}

CMenu_RuvoMain* g_current = nullptr;
// The getter is a plain function pointer and cannot capture a menu, hence the global. It is read
// at each call, so a test changes the current menu by assigning g_current alone.
CMenu_RuvoMain* currentMenu()
{
    return g_current;
}

// A script's frame left-down callback: a click on the screenshot leaves menu
// mode and closes the menu.
int frameLeftDown(CBkDialog*)
{
    // Either the getter or the menu it returns may be null here, and a click on the frame then
    // does nothing.
    if (CMenu_RuvoMain* m =
            CMenu_RuvoMain::s_pfnGetInstance ? CMenu_RuvoMain::s_pfnGetInstance() : nullptr) {
        m->m_bOpen = 0;
        m->CloseAllMenus();
    }
    return 0;
}

int g_steps = 0;
// A script's step callback on an item.
int stepCallback(CButtonST*)
{
    // Calls the getter unchecked: a test that hooks this on an item must install the getter and
    // set g_current first.
    CMenu_RuvoMain* m = CMenu_RuvoMain::s_pfnGetInstance();
    m->m_bOpen = 0;
    m->CloseAllMenus();
    ++g_steps;
    return 0;
}

// A button named as in the scenarios: "title 3", "item 03.06", "item 03_06.02",
// "item 07_03.0203".
CButtonST* button(const CMenu_RuvoMain& menu, const QString& name)
{
    // Titles count from 1 and the array from 0. For items the dot becomes an underscore, so "item
    // 03_06.02" looks up menu_ruvomain\btn_03_06_02. The result is null while the item's panel has
    // not been built, so a step must open the panel before it names an item in it.
    const QStringList parts = name.split(u' ');
    if (parts[0] == QLatin1String("title")) return menu.m_pTopButtons[parts[1].toInt() - 1];
    // replace changes its string in place, so it works on a copy and leaves the const list as it
    // is.
    return menu.FindButton("menu_ruvomain\\btn_" + QString(parts[1]).replace(u'.', u'_'));
}

}  // namespace

class TestMainMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    // Runs before each test function and each data row. The getter is static and would otherwise
    // still lead to the menu of the previous run.
    void init()
    {
        CMenu_RuvoMain::s_pfnGetInstance = nullptr;
        g_current = nullptr;
        g_steps = 0;
    }

    void scenarios_data();
    void scenarios();
    void geometry_data();
    void geometry();
    void noMenuFromTheGetterMeansNoEffect();
    void callbacksActOnTheMenuOfTheCurrentFrame();
    void scriptsHookItemsOfPanelsTheyBuild();
    void buttonsAreFoundByStem();
    void openPanelsStayAboveLaterWindows();
};

// A step is an action, then after "=>" the panels shown, the menu mode and the panels built, with
// "-" for none; a step may leave out the mode or the built list. Built panels add up over a
// scenario and are listed with drop-downs before sub-menus, not in the order they were made.
void TestMainMenu::scenarios_data()
{
    QTest::addColumn<QStringList>("steps");

    QTest::newRow("a new menu") << QStringList{"close => shown -; closed; built -"};
    // The second click hides 01 without discarding it, and the third shows the same panel again.
    QTest::newRow("open and close by the title") << QStringList{
        "click title 1 => shown 01; open; built 01",
        "click title 1 => shown -; closed; built 01",
        "click title 1 => shown 01; open; built 01",
    };
    // Title 10 hides the open drop-down but keeps menu mode on, so pointing at title 3 afterwards
    // opens 03 at once. The click on title 5 ends the mode instead of switching to 05, even though
    // 05 counts as built from then on.
    QTest::newRow("move across titles") << QStringList{
        "click title 1 => shown 01; open; built 01",
        "rest on title 3 => shown 03; open; built 01 03",
        "hover title 10 => shown -; open; built 01 03",
        "hover title 3 => shown 03; open",
        "hover title 2 => shown 02; open; built 01 02 03",
        "click title 5 => shown -; closed; built 01 02 03 05",
    };
    // Outside menu mode pointing only builds a drop-down and leaves it hidden; it takes a click on
    // a title to turn the mode on.
    QTest::newRow("titles pointed at outside menu mode") << QStringList{
        "hover title 1 => shown -; closed; built 01",
        "hover title 2 => shown -; closed; built 01 02",
        "hover title 9 => shown -; closed; built 01 02 09",
        "click title 10 => shown -; closed; built 01 02 09",
        "click title 2 => shown 02; open; built 01 02 09",
        "click title 10 => shown -; closed",
    };
    // Pointing at another item swaps or hides the sub-menu, while moving into the sub-menu keeps
    // it. The final click lands on an item whose sub-menu is already open, and closes the
    // drop-down along with it.
    QTest::newRow("sub-menus") << QStringList{
        "click title 3 => shown 03; open; built 03",
        "rest on item 03.06 => shown 03 03_06; open; built 03 03_06",
        "hover item 03_06.02 => shown 03 03_06; open",
        "hover item 03.01 => shown 03; open",
        "hover item 03.04 => shown 03 03_04; open; built 03 03_04 03_06",
        "hover title 4 => shown 04; open",
        "hover item 04.05 => shown 04 04_05; built 03 04 03_04 03_06 04_05",
        "hover item 04.06 => shown 04 04_06",
        "click item 04.06 => shown -; closed",
    };
    QTest::newRow("items close the menu") << QStringList{
        "click title 2 => shown 02; open; built 02",
        "click item 02.05 => shown -; closed; built 02",
        "click title 4 => shown 04; open",
        "hover item 04.07 => shown 04 04_07; open",
        "click item 04_07.02 => shown -; closed; built 02 04 04_07",
    };
    QTest::newRow("grid") << QStringList{
        "click title 7 => shown 07; open; built 07",
        "hover item 07.03 => shown 07 07_03; built 07 07_03",
        "hover item 07_03.0203 => shown 07 07_03; open",
        "click item 07_03.0304 => shown -; closed",
    };
    // After a click on the frame the menu behaves as if fresh, except that the panels built
    // earlier are kept: title 6 is built by pointing but not shown.
    QTest::newRow("click outside") << QStringList{
        "click title 5 => shown 05; open",
        "hover item 05.03 => shown 05 05_03; open",
        "click outside => shown -; closed; built 05 05_03",
        "hover title 6 => shown -; closed; built 05 06 05_03",
        "click title 5 => shown 05; open",
    };
    QTest::newRow("closing from the script") << QStringList{
        "click title 8 => shown 08; open",
        "close => shown -; closed",
        "hover title 9 => shown -; closed; built 08 09",
    };
}

void TestMainMenu::scenarios()
{
    QFETCH(QStringList, steps);
    ChromeRun run({&CChromeTables::MainMenu()}, menuSizes(false));
    auto* menu = new CMenu_RuvoMain(&run.frame, 28, 27);
    g_current = menu;
    CMenu_RuvoMain::s_pfnGetInstance = currentMenu;
    run.frame.m_pfnOnLButtonDown = frameLeftDown;
    run.placePopups();
    QVERIFY(run.exposed());
    // The constructor has entered the menu in the run's objects, and nothing else has been added.
    QCOMPARE(run.run->m_arrObjects, QList<CRunObject*>{menu});

    for (const QString& step : steps) {
        // The two functions give the step player what is specific to this menu: how a button's
        // name is resolved, and how a script closes the menu, by clearing the mode flag before
        // hiding the panels.
        playStep(
            run, *menu, step, [&](const QString& name) { return button(*menu, name); },
            [&] {
                menu->m_bOpen = 0;
                menu->CloseAllMenus();
            });
        // A failed check inside playStep returns from that function only, so the scenario has to
        // stop itself before later steps report errors that merely follow from the first.
        if (QTest::currentTestFailed()) return;
        // The menu builds a panel at most once.
        QCOMPARE(run.frame.m_arrPopups.size(), builtPanels(*menu).size());
    }
    // No scenario installs stepCallback, so the count stays at the zero set in init.
    QCOMPARE(g_steps, 0);
}

void TestMainMenu::geometry_data()
{
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("narrow pictures at (28, 27)") << false << QPoint(28, 27);
    QTest::newRow("wide pictures at (2, 27)") << true << QPoint(2, 27);
}

void TestMainMenu::geometry()
{
    QFETCH(bool, wide);
    QFETCH(QPoint, origin);
    const ChromeRun::Sizer sizes = menuSizes(wide);
    ChromeRun run({&CChromeTables::MainMenu()}, sizes);
    CMenu_RuvoMain& menu = *new CMenu_RuvoMain(&run.frame, origin.x(), origin.y());
    QCOMPARE(menu.m_nX, origin.x());
    QCOMPARE(menu.m_pFrame, &run.frame);
    QCOMPARE(menu.m_strName, "Menu_RuvoMain");

    // Each title a pixel after the previous one's right edge, all on one row;
    // a title without pictures takes no room.
    int x = origin.x();
    for (int n = 1; n <= 10; ++n) {
        // An invalid QSize is -1 by -1, and expandedTo raises it to 0 by 0, so a title without
        // pictures moves x on by the single pixel of spacing. With narrow pictures title 2 starts
        // at 28 + 33 + 1 = 62.
        const QSize size = sizes(L::fill("menu_ruvomain\\btn_%1_in.jpg", {n})).expandedTo({0, 0});
        CButtonST* t = menu.m_pTopButtons[n - 1];
        QCOMPARE(t->parentWidget(), &run.frame);
        QCOMPARE(t->geometry(), QRect(QPoint(x, origin.y()), size));
        QCOMPARE(t->GetDlgCtrlID(), 1001);
        x += size.width() + 1;
    }
    if (wide) QCOMPARE(menu.m_pTopButtons[4]->x(), menu.m_pTopButtons[3]->x() + 1);

    // Panels stand where their offsets say, whatever the widths of the titles.
    for (const L::Panel& p : menu.layout().panels) menu.Build(p.builder);
    run.placePopups();
    auto at = [&](const char* name) { return menu.Panel(QString::fromLatin1(name))->pos(); };
    // The literal points below are for an origin of (28, 27). The second row's origin (2, 27)
    // gives a shift of (-26, 0), so panel 01 is expected at (2, 46).
    const QPoint shift = origin - QPoint(28, 27);
    QCOMPARE(at("01"), QPoint(28, 46) + shift);
    QCOMPARE(at("03"), QPoint(146, 46) + shift);
    QCOMPARE(at("09"), QPoint(530, 46) + shift);
    QCOMPARE(at("03_06"), QPoint(328, 160) + shift);
    QCOMPARE(at("07_03"), QPoint(549, 90) + shift);
    for (const L::Panel& p : menu.layout().panels) {
        CBkDialog* panel = menu.Panel(p.name);
        QCOMPARE(panel->parentWidget(), &run.frame);
        // Building alone does not show a panel, even with all of them made.
        QVERIFY(panel->isHidden());
        QCOMPARE(panel->pos(), origin + QPoint(p.place.dx, p.place.dy));
        QCOMPARE(panel->size(), sizes(p.background));
        QCOMPARE(panel->m_arrChildren.size(), p.items.size());
        for (int k = 0; k < p.items.size(); ++k) {
            // A panel's children are in the order of the layout's items, which lets index k serve
            // for both. They are stored as a more general type, hence the cast.
            auto* item = qobject_cast<CButtonST*>(panel->m_arrChildren[k].data());
            QCOMPARE(item->geometry(), QRect(p.items[k].pos, sizes(p.items[k].stem + "_in.jpg")));
            QCOMPARE(item->GetDlgCtrlID(), p.items[k].id);
        }
    }
    // Items in their arrays, as scripts number them.
    QCOMPARE(menu.m_pItems01[3]->pos(), QPoint(2, 71));
    QCOMPARE(menu.m_pItems04_05[1]->y() - menu.m_pItems04_05[0]->y(), 19);
    // The grid's array is indexed by row and column from 0, so [1][2] is the cell whose stem ends
    // in 0203.
    QCOMPARE(menu.m_pItems07_03[1][2]->pos(), QPoint(46, 25));
    QCOMPARE(menu.m_pItems07_03[1][2]->GetDlgCtrlID(), 1002);
    // The slot in a sub-menu array is that of the item that opens the panel, counted from 0: item
    // 03.06 uses slot 5 and item 07.03 slot 2.
    QCOMPARE(menu.m_pSubMenus03[5], menu.Panel("03_06"));
    QCOMPARE(menu.m_pSubMenus07[2], menu.Panel("07_03"));
}

void TestMainMenu::noMenuFromTheGetterMeansNoEffect()
{
    ChromeRun run({&CChromeTables::MainMenu()}, menuSizes(false));
    auto* menu = new CMenu_RuvoMain(&run.frame, 28, 27);
    // Built by hand because clicks have no effect without a menu from the getter.
    menu->BuildDropDown03();
    menu->BuildSubMenu03_06();
    run.placePopups();
    QVERIFY(run.exposed());
    // As though a drop-down were open; the getter, unset, gives no menu.
    menu->m_bOpen = 1;
    menu->m_pDropDowns[2]->show();
    menu->m_pSubMenus03[5]->show();

    // The ten titles, the eleven items of 03 and the six of 03_06, so titles, items that open a
    // sub-menu and plain items are all clicked.
    QList<CButtonST*> all(std::begin(menu->m_pTopButtons), std::end(menu->m_pTopButtons));
    all << QList<CButtonST*>(std::begin(menu->m_pItems03), std::end(menu->m_pItems03))
        << QList<CButtonST*>(std::begin(menu->m_pItems03_06), std::end(menu->m_pItems03_06));
    // The first pass runs with the getter unset. The second has currentMenu installed, but
    // g_current is still null from init, so the getter exists and returns no menu.
    for (int pass = 0; pass < 2; ++pass) {
        for (CButtonST* b : all) {
            clickOn(b);
            QCOMPARE(menu->ShownPanels(), QStringList({"03", "03_06"}));
            QCOMPARE(menu->m_bOpen, 1);
        }
        // Direct calls on the menu object depend on the getter as well: even called on the menu
        // whose panels are open, they hide nothing here.
        menu->CloseAllMenus();
        menu->HideDropDowns();
        menu->HideSubMenus();
        QCOMPARE(menu->ShownPanels(), QStringList({"03", "03_06"}));
        QCOMPARE(builtPanels(*menu), QStringList({"03", "03_06"}));
        // A getter that returns none does the same.
        CMenu_RuvoMain::s_pfnGetInstance = currentMenu;
    }
}

void TestMainMenu::callbacksActOnTheMenuOfTheCurrentFrame()
{
    ChromeRun run({&CChromeTables::MainMenu()}, menuSizes(false));
    TestFrame second;
    second.show();
    auto* first = new CMenu_RuvoMain(&run.frame, 28, 27);
    auto* other = new CMenu_RuvoMain(&second, 31, 32);
    g_current = other;
    CMenu_RuvoMain::s_pfnGetInstance = currentMenu;
    QVERIFY(run.exposed());
    QVERIFY(TestGuard::WindowExposed(&second));

    // A title of the first menu opens the drop-down of the menu the getter gives.
    clickOn(first->m_pTopButtons[1]);
    QCOMPARE(first->ShownPanels(), QStringList());
    QCOMPARE(first->m_bOpen, 0);
    QCOMPARE(other->ShownPanels(), QStringList({"02"}));
    // The drop-down is also built on the frame of the menu that the getter gives, not on the frame
    // of the title that was clicked.
    QCOMPARE(other->m_pDropDowns[1]->parentWidget(), &second);
    QCOMPARE(other->m_bOpen, 1);
    clickOn(other->m_pTopButtons[1]);
    QCOMPARE(other->ShownPanels(), QStringList());

    // Closing from another menu hides the given menu's sub-menus and the
    // caller's own drop-downs, as scripts never do.
    g_current = first;
    clickOn(first->m_pTopButtons[2]);
    pointAt(first->FindButton("menu_ruvomain\\btn_03_06"));
    QCOMPARE(first->ShownPanels(), QStringList({"03", "03_06"}));
    g_current = other;
    first->CloseAllMenus();
    QCOMPARE(first->ShownPanels(), QStringList({"03_06"}));
    g_current = first;
    // Now the getter gives the menu the call is made on, so its remaining sub-menu is hidden too.
    first->CloseAllMenus();
    QCOMPARE(first->ShownPanels(), QStringList());
}

void TestMainMenu::scriptsHookItemsOfPanelsTheyBuild()
{
    ChromeRun run({&CChromeTables::MainMenu()}, menuSizes(false));
    auto* menu = new CMenu_RuvoMain(&run.frame, 28, 27);
    g_current = menu;
    CMenu_RuvoMain::s_pfnGetInstance = currentMenu;
    // The item array can be used only after the builder has run, so a script that wants to hook an
    // item builds the panel itself before the menu is opened.
    menu->BuildDropDown02();
    CButtonST* hooked = menu->m_pItems02[0];
    hooked->m_pfnOnClick = stepCallback;
    run.frame.m_arrBlinkWnds << hooked << menu->m_pTopButtons[1];
    run.placePopups();
    QVERIFY(run.exposed());
    // Building and hooking have left the drop-down hidden; the click below is what shows it.
    QCOMPARE(menu->ShownPanels(), QStringList());

    clickOn(menu->m_pTopButtons[1]);
    QCOMPARE(menu->ShownPanels(), QStringList({"02"}));
    QCOMPARE(menu->m_pItems02[0], hooked);  // the panel was not built again
    // The origin plus the offset of 02: 28 + 60 = 88 and 27 + 19 = 46.
    QCOMPARE(menu->m_pDropDowns[1]->pos(), QPoint(88, 46));
    clickOn(hooked);
    QCOMPARE(g_steps, 1);
    QCOMPARE(menu->ShownPanels(), QStringList());
    // Menu mode is off because the callback cleared it, just as a script does.
    QCOMPARE(menu->m_bOpen, 0);

    // A builder called again makes a second panel that replaces the first.
    CBkDialog* old = menu->m_pDropDowns[1];
    menu->BuildDropDown02();
    QVERIFY(menu->m_pDropDowns[1] != old);
    QVERIFY(menu->m_pItems02[0] != hooked);
    // The first panel stays in the frame's list of popups although the menu's own members now
    // point to the second. A pointer to an item kept from before the second build therefore no
    // longer matches the array.
    QCOMPARE(run.frame.m_arrPopups.size(), 2);
}

void TestMainMenu::buttonsAreFoundByStem()
{
    ChromeRun run({&CChromeTables::MainMenu()}, menuSizes(false));
    auto* menu = new CMenu_RuvoMain(&run.frame, 28, 27);
    QCOMPARE(menu->FindButton("menu_ruvomain\\btn_03"), menu->m_pTopButtons[2]);
    // Items exist once their panel is built.
    QVERIFY(!menu->FindButton("menu_ruvomain\\btn_03_06_02"));
    menu->BuildSubMenu03_06();
    // The lookup ignores case, in the folder and in the file name.
    QCOMPARE(menu->FindButton("Menu_RuvoMain\\BTN_03_06_02"), menu->m_pItems03_06[1]);
    QCOMPARE(menu->FindButton("menu_ruvomain\\btn_03_06_02"), menu->m_pItems03_06[1]);
    menu->BuildSubMenu07_03();
    QCOMPARE(menu->FindButton("menu_ruvomain\\btn_07_03_0304"), menu->m_pItems07_03[2][3]);
    // The rows have four columns, so a fifth gives null and not the first cell of another row.
    QVERIFY(!menu->FindButton("menu_ruvomain\\btn_07_03_0305"));

    // A script gives an item its check-mark pictures: the stem stays.
    CButtonST* item = menu->m_pItems03_06[1];
    // Item 2 takes the pictures of item 1 and is still found under its own stem, so the lookup
    // does not depend on the pictures a button currently shows.
    item->SetStateBitmaps(run.km.GetImage("menu_ruvomain\\btn_03_06_01_in.jpg"), 0,
                          run.km.GetImage("menu_ruvomain\\btn_03_06_01_out.jpg"), 0);
    QCOMPARE(menu->FindButton("menu_ruvomain\\btn_03_06_02"), item);

    // The menu and its windows belong to the running script.
    QVERIFY(run.run->m_arrObjects.contains(menu));
    QVERIFY(run.run->m_arrWindows.contains(menu->m_pTopButtons[0]));
    QVERIFY(run.run->m_arrWindows.contains(menu->m_pSubMenus03[5]));
}

void TestMainMenu::openPanelsStayAboveLaterWindows()
{
    ChromeRun run({&CChromeTables::MainMenu()}, menuSizes(false));
    auto* menu = new CMenu_RuvoMain(&run.frame, 28, 27);
    g_current = menu;
    CMenu_RuvoMain::s_pfnGetInstance = currentMenu;
    menu->BuildDropDown01();
    // 01 and 03_06 are older than the bar made below, while 03 is built only when its title is
    // pointed at, so panels from before and after the bar both take part.
    menu->BuildSubMenu03_06();
    run.placePopups();
    // A window made later on the frame (a toolbar's bar) where the menus open.
    auto* bar = new CBkDialog(CBkDialog::IDD_CHILD, &run.frame);
    bar->Create(CBkDialog::IDD_CHILD, &run.frame);
    // Covers y 40 to 239 across the menu's area. Qt stacks a newer sibling on top, so the bar
    // would hide the panels, which open at y 46 and below, unless they are raised when shown.
    bar->setGeometry(0, 40, 800, 200);
    bar->show();
    QVERIFY(run.exposed());

    clickOn(menu->m_pTopButtons[0]);
    // childAt returns the deepest visible child, here the first item of panel 01, which stands at
    // (28, 46); its parent is the panel. With the bar on top the result would be the bar, whose
    // parent is the frame.
    QCOMPARE(run.frame.childAt(QPoint(60, 60))->parentWidget(), menu->m_pDropDowns[0]);
    pointAt(menu->m_pTopButtons[2]);
    pointAt(menu->m_pItems03[5]);
    QCOMPARE(menu->ShownPanels(), QStringList({"03", "03_06"}));
    // The same test for the sub-menu: 03_06 stands at (328, 160), so the point falls at (12, 10)
    // inside it, on its first item.
    QCOMPARE(run.frame.childAt(QPoint(340, 170))->parentWidget(), menu->m_pSubMenus03[5]);
}

QUILLON_TEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
