/*
 * Holds the layout tables of the main menu and the start menu against literal figures, then
 * compares the layout of each registered class with the catalogue and with the demo pictures.
 * Offsets, item tops and first ids stand in data rows that one shared check per menu walks; stems,
 * backgrounds and parent links are computed from the panel's name and index, so a row holds only
 * what cannot be derived. The tables are only read. The one piece of shared state that changes is
 * the name source of the demo pictures, which the last test empties and sets again.
 */
#include <QtTest>

#include "TestMain.h"
#include "chrome/CChromeClass.h"
#include "chrome/CChromeRegistry.h"
#include "chrome/CChromeTables.h"
#include "demodata/CChromePictures.h"
#include "scripts/CChromeCatalog.h"

using L = CChromeLayout;
using A = CChromeLayout::Act;

namespace {

const L& menu()
{
    return CChromeTables::MainMenu();
}
const L& smenu()
{
    return CChromeTables::StartMenu();
}

// The y of each item in table order, so that a row can give a whole column as one list; the x is
// compared separately because it is the same down the column.
QList<int> tops(const L::Panel& p)
{
    QList<int> out;
    for (const L::Button& b : p.items) out << b.pos.y();
    return out;
}

// Kept in table order as well, so a gap or a swap shows when the list is compared with a counted
// run of ids.
QList<int> ids(const L::Panel& p)
{
    QList<int> out;
    for (const L::Button& b : p.items) out << b.id;
    return out;
}

// The panels that items of a panel open, as "item:panel".
QStringList openers(const L& l, const L::Panel& p)
{
    QStringList out;
    for (int k = 0; k < p.items.size(); ++k) {
        // Items count from 1 as in the stems, so index 3 of panel 03 gives "4:03_04". The argument
        // is used as a panel index only for these two acts, since HideFrom, for one, carries a
        // level there. Only the click is looked at: a plain item of a program menu also has a
        // Cascade on hover, aimed at its own panel, and would be listed wrongly.
        const L::Action& c = p.items[k].click;
        if (c.act == A::Toggle || c.act == A::Cascade)
            out << QStringLiteral("%1:%2").arg(k + 1).arg(l.panels[c.arg].name);
    }
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of the slot it is named after. The moc output is included at the end because
// the Q_OBJECT class is defined in a .cpp file.
class TestLayouts : public QObject {
    Q_OBJECT
private slots:
    void mainMenuPanels_data();
    void mainMenuPanels();
    void mainMenuPlacesFromTheOrigin();
    void mainMenuTitlesAndCallbacks();
    void mainMenuGrid();
    void startMenuItems();
    void programMenus_data();
    void programMenus();
    void startMenuCascade();
    void stemsAndBuildersMatchTheDescriptionLanguage();
    void demoDataDrawsEveryPicture();
};

void TestLayouts::mainMenuPanels_data()
{
    QTest::addColumn<QString>("builder");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<QList<int>>("itemTops");
    QTest::addColumn<int>("firstId");
    QTest::addColumn<QStringList>("opens");

    // The builder's name doubles as the row's name. Only the first id is given: the check counts
    // up from it, so twelve items from 1002 end at 1013.
    auto row = [](const char* b, QPoint off, QList<int> t, int id, QStringList opens = {}) {
        QTest::newRow(b) << QString::fromLatin1(b) << off << t << id << opens;
    };
    row("DropDown01", {0, 19}, {2, 24, 46, 71, 93, 118, 140, 162, 187, 209, 234, 256}, 1002);
    row("DropDown02", {60, 19}, {2, 24, 49, 71, 93, 115, 140, 162, 184, 206, 231, 253, 278}, 1002);
    row("DropDown03", {118, 19}, {2, 24, 46, 71, 96, 118, 140, 162, 184, 209, 234}, 1003,
        {"4:03_04", "6:03_06"});
    row("DropDown04", {178, 19}, {2, 27, 49, 71, 96, 118, 140, 162, 184, 206, 228}, 1010,
        {"5:04_05", "6:04_06", "7:04_07"});
    row("DropDown05", {238, 19}, {2, 24, 46, 68, 90, 112, 137, 159, 181, 203}, 1010,
        {"3:05_03", "4:05_04"});
    row("DropDown06", {295, 19}, {2, 25}, 1010);
    row("DropDown07", {355, 19}, {2, 24, 49, 71, 93, 118, 140, 165, 186}, 1010, {"3:07_03"});
    row("DropDown08", {444, 19}, {2, 24, 49, 73}, 1010);
    row("DropDown09", {502, 19}, {2, 24}, 1010);
    // Sub-menu offsets count from the menu's origin, not from the drop-down, and cannot be worked
    // out from the opening item: 03_04 stands at 19 + 71 = 90, the top of item 4, but 03_06 at 133
    // while item 6 is at 19 + 118 = 137.
    row("SubMenu03_04", {300, 90}, {2}, 1010);
    row("SubMenu03_06", {300, 133}, {2, 24, 46, 68, 90, 112}, 1010);
    row("SubMenu04_05", {361, 116}, {2, 21}, 1010);
    row("SubMenu04_06", {361, 138}, {2, 21}, 1010);
    row("SubMenu04_07", {361, 159}, {2, 21}, 1010);
    row("SubMenu05_03", {417, 63}, {2, 24, 46, 68, 90}, 1010);
    // SubMenu07_03 has no row: its items form a grid, so the fixed x of 2 and the stems with a
    // single item number do not fit it. mainMenuGrid checks it.
    row("SubMenu05_04", {417, 85}, {2, 24, 46, 68}, 1010);
}

void TestLayouts::mainMenuPanels()
{
    QFETCH(QString, builder);
    QFETCH(QPoint, offset);
    QFETCH(QList<int>, itemTops);
    QFETCH(int, firstId);
    QFETCH(QStringList, opens);

    const int index = menu().builderIndex(builder);
    // Has to come before the index is used, since a builder without a panel must end the row here
    // rather than read outside the list.
    QVERIFY(index >= 0);
    const L::Panel& p = menu().panels[index];
    const bool sub = builder.startsWith(QLatin1String("SubMenu"));
    QCOMPARE(p.level, sub ? 2 : 1);
    QCOMPARE(p.place.kind, L::Place::Down);
    QCOMPARE(QPoint(p.place.dx, p.place.dy), offset);
    QCOMPARE(p.background, "menu_ruvomain\\bk_" + p.name + ".jpg");
    QCOMPARE(tops(p), itemTops);
    QList<int> expectedIds;
    for (int k = 0; k < itemTops.size(); ++k) expectedIds << firstId + k;
    QCOMPARE(ids(p), expectedIds);
    QCOMPARE(openers(menu(), p), opens);
    for (int k = 0; k < p.items.size(); ++k) {
        const L::Button& item = p.items[k];
        QCOMPARE(item.pos.x(), 2);
        // fill writes numbers with two digits, so index 1 of panel 03_06 gives
        // menu_ruvomain\btn_03_06_02.
        QCOMPARE(item.stem, L::fill("menu_ruvomain\\btn_" + p.name + "_%1", {k + 1}));
        QVERIFY(!item.tip);
        if (item.click.act == A::Toggle) {
            // An item that opens a sub-menu toggles it and opens it on hover.
            QCOMPARE(item.hover, (L::Action{A::Open, item.click.arg}));
            // The link has to hold both ways: the item names the sub-menu by index, and the
            // sub-menu names this panel as its parent.
            QCOMPARE(menu().panels[item.click.arg].parent, index);
        } else {
            QCOMPARE(item.click, L::Action{A::CloseLeave});
            // The level is one deeper than the item's own panel, so pointing at a plain item of a
            // drop-down puts away an open sub-menu (2), while an item of a sub-menu leaves the
            // sub-menu it belongs to alone (3).
            QCOMPARE(item.hover, (L::Action{A::HideFrom, sub ? 3 : 2}));
        }
    }
}

void TestLayouts::mainMenuPlacesFromTheOrigin()
{
    // Each expected point is this origin plus the offset of the panel's row: 03_06 gives 28 + 300
    // = 328 and 27 + 133 = 160. The widths of the titles do not enter into it.
    const QPoint origin(28, 27);
    auto at = [&](const char* name) {
        const L::Panel& p = menu().panels[menu().panelIndex(QString::fromLatin1(name))];
        return p.place.at(origin, 500);  // the height plays no part
    };
    QCOMPARE(at("01"), QPoint(28, 46));
    QCOMPARE(at("03"), QPoint(146, 46));
    QCOMPARE(at("09"), QPoint(530, 46));
    QCOMPARE(at("03_06"), QPoint(328, 160));
    QCOMPARE(at("07_03"), QPoint(549, 90));
    QVERIFY(menu().placesFromOrigin);
    // With no panel in the built list, drop-downs come into being only when something asks for
    // them, unlike the start menu's first panel.
    QVERIFY(menu().built.isEmpty());
    QCOMPARE(menu().openAtStart, 0);
}

void TestLayouts::mainMenuTitlesAndCallbacks()
{
    const QList<L::Button>& titles = menu().buttons;
    QCOMPARE(titles.size(), 10);
    QVERIFY(menu().barBackground.isEmpty());
    for (int n = 1; n <= 10; ++n) {
        const L::Button& t = titles[n - 1];
        QCOMPARE(t.stem, L::fill("menu_ruvomain\\btn_%1", {n}));
        QCOMPARE(t.id, 1001);
        // Title 1 at the origin, each further one a pixel after the previous.
        QCOMPARE(t.flow, n > 1);
        QCOMPARE(t.pos, QPoint(n == 1 ? 0 : 1, 0));
        if (n <= 9) {
            // The argument is a panel index, so the nine drop-downs must be the first nine panels
            // in title order; a panel inserted among them would make the titles open the wrong
            // ones.
            QCOMPARE(t.click, (L::Action{A::Toggle, n - 1}));
            QCOMPARE(t.hover, (L::Action{A::Switch, n - 1}));
            QCOMPARE(menu().panels[n - 1].builder, L::fill("DropDown%1", {n}));
        } else {
            // Title 10 has no drop-down: a click leaves the menu, while pointing at it only closes
            // what is open.
            QCOMPARE(t.click, L::Action{A::CloseLeave});
            QCOMPARE(t.hover, L::Action{A::Close});
        }
    }
    // Pointing at a title builds its drop-down even outside menu mode.
    QVERIFY(menu().hoverBuilds);
}

void TestLayouts::mainMenuGrid()
{
    // Three rows of four, stored row by row: the cell at row r, column c is entry (r - 1) * 4 + (c
    // - 1), so (2, 3) is 4 + 2 = 6. Columns are 22 pixels apart, which puts column 3 at 2 + 44 =
    // 46, and rows 23, which puts row 3 at 2 + 46 = 48.
    const L::Panel& g = menu().panels[menu().builderIndex("SubMenu07_03")];
    QCOMPARE(g.items.size(), 12);
    QCOMPARE(g.parent, menu().panelIndex("07"));
    // Cell (2, 3) is entry 6.
    const L::Button& cell = g.items[6];
    QCOMPARE(cell.pos, QPoint(46, 25));
    QCOMPARE(cell.id, 1002);
    QCOMPARE(cell.stem, "menu_ruvomain\\btn_07_03_0203");
    QCOMPARE(g.items[0].pos, QPoint(2, 2));
    QCOMPARE(g.items[11].pos, QPoint(68, 48));
    QCOMPARE(g.items[11].stem, "menu_ruvomain\\btn_07_03_0304");
    QCOMPARE(g.items[11].hover, (L::Action{A::HideFrom, 3}));
    // Array sizes are the item counts of the drop-downs and sub-menus.
    QList<int> counts;
    for (const L::Panel& p : menu().panels) counts << int(p.items.size());
    // In panel order: the nine drop-downs first, then the sub-menus from 03_04 to 05_04, and the
    // grid with its 12 cells last.
    QCOMPARE(counts, (QList<int>{12, 13, 11, 11, 10, 2, 9, 4, 2, 1, 6, 2, 2, 2, 5, 4, 12}));
}

void TestLayouts::startMenuItems()
{
    const L& l = smenu();
    QCOMPARE(l.buttons.size(), 1);
    const L::Button& start = l.buttons[0];
    QCOMPARE(start.stem, "menu_smenu\\btn_start");
    // The button stands at fixed coordinates; the flags checked below say that neither buttons nor
    // panels of this menu are counted from an origin.
    QCOMPARE(start.pos, QPoint(0, 570));
    QCOMPARE(start.tip, std::optional<QString>(QStringLiteral("单击这里开始")));
    QCOMPARE(start.click, L::Action{A::StartToggle});
    QCOMPARE(start.hover, L::Action{A::None});
    QVERIFY(!l.buttonsFromOrigin && !l.placesFromOrigin);
    QCOMPARE(l.openAtStart, 1);
    QVERIFY(l.constructRepositions);

    const L::Panel& s = l.panels[0];
    // Panel 0 is the one panel built along with the menu itself.
    QCOMPARE(l.built, QList<int>{0});
    QCOMPARE(s.level, 0);
    QCOMPARE(s.background, "menu_smenu\\bk_smenu.jpg");
    QCOMPARE(s.place.kind, L::Place::Direct);
    // Its lower edge touches the start button whatever its height.
    QCOMPARE(s.place.at({0, 0}, 480), QPoint(0, 90));
    QCOMPARE(s.items.size(), 20);
    // Two columns at x 6 and 196 with uneven gaps, then two items side by side at y 441, so the
    // places are written out instead of computed.
    const QList<QPoint> places = {{6, 72},    {6, 114},   {6, 156},   {6, 198},   {6, 240},
                                  {6, 282},   {6, 407},   {196, 72},  {196, 100}, {196, 128},
                                  {196, 156}, {196, 184}, {196, 222}, {196, 250}, {196, 278},
                                  {196, 316}, {196, 344}, {196, 372}, {180, 441}, {259, 441}};
    for (int k = 0; k < 20; ++k) {
        const L::Button& item = s.items[k];
        QCOMPARE(item.pos, places[k]);
        QCOMPARE(item.id, 1001);
        QCOMPARE(item.stem, L::fill("menu_smenu\\btn_smenu_%1", {k + 1}));
        // Index 6 is item 7, which opens the program menu, and index 8 is item 9, whose panel is
        // smenu_09. Click and hover do the same for these two; the other items close the menu on a
        // click.
        if (k == 6 || k == 8) {
            const L::Action open{A::Cascade, l.panelIndex(k == 6 ? "prog" : "smenu_09")};
            QCOMPARE(item.click, open);
            QCOMPARE(item.hover, open);
        } else {
            QCOMPARE(item.click, L::Action{A::Close});
            QCOMPARE(item.hover, L::Action{A::StartHover});
        }
    }
}

void TestLayouts::programMenus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("builder");
    QTest::addColumn<bool>("popup");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<int>("level");
    QTest::addColumn<QList<int>>("itemTops");
    QTest::addColumn<int>("firstId");

    auto row = [](const char* n, const char* b, bool popup, QPoint at, int level, QList<int> t,
                  int id) {
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(b) << popup << at << level
                         << t << id;
    };
    // For evenly spaced items, the first always at 1: pitch(6, 23) gives 1, 24, 47, 70, 93, 116.
    // Uneven lists are written out.
    auto pitch = [](int count, int p) {
        QList<int> t;
        for (int k = 0; k < count; ++k) t << 1 + p * k;
        return t;
    };
    row("smenu_09", "Smenu09", true, {372, 194}, 1, {1, 23, 45, 67}, 1009);
    // The gaps in this list vary, for example 30 pixels from 71 to 101 but 22 from 285 to 307.
    row("prog", "Prog", true, {148, 107}, 1,
        {2, 25, 48, 71, 101, 124, 147, 170, 193, 216, 239, 262, 285, 307, 330, 352, 375, 397},
        1007);
    row("prog_05", "Prog05", true, {339, 208}, 2, {1, 24, 47, 70, 93}, 1006);
    row("prog_06", "Prog06", true, {339, 231}, 2, pitch(15, 23), 1006);
    // The panels of level 3 are the ones that are not popups: the check expects a Down place for
    // them and a Screen place for levels 1 and 2.
    row("prog_06_01", "Prog06_01", false, {506, 231}, 3, {1, 23, 45, 67}, 1006);
    row("prog_06_02", "Prog06_02", false, {506, 253}, 3, pitch(6, 23), 1006);
    row("prog_06_03", "Prog06_03", false, {506, 275}, 3, pitch(9, 23), 1006);
    row("prog_06_04", "Prog06_04", false, {506, 297}, 3, {1, 24, 47}, 1006);
    row("prog_07", "Prog07", true, {339, 256}, 2, {1}, 1006);
    row("prog_13", "Prog13", true, {339, 392}, 2, {1}, 1006);
    row("prog_14", "Prog14", true, {339, 415}, 2, {1, 23, 45}, 1006);
    row("prog_16", "Prog16", true, {339, 461}, 2, {1}, 1006);
    row("prog_16_01", "Prog16_01", false, {440, 461}, 3, {1}, 1006);
    row("prog_17", "Prog17", true, {339, 461}, 2, {1, 23, 45}, 1006);
    row("prog_18", "Prog18", true, {339, 484}, 2, {1, 23}, 1006);
}

void TestLayouts::programMenus()
{
    QFETCH(QString, name);
    QFETCH(QString, builder);
    QFETCH(bool, popup);
    QFETCH(QPoint, place);
    QFETCH(int, level);
    QFETCH(QList<int>, itemTops);
    QFETCH(int, firstId);

    const L& l = smenu();
    const int index = l.builderIndex(builder);
    // Builder and name are two keys to the same panel; a mismatch would build one panel and show
    // another.
    QCOMPARE(index, l.panelIndex(name));
    const L::Panel& p = l.panels[index];
    QCOMPARE(p.place.kind, popup ? L::Place::Screen : L::Place::Down);
    QCOMPARE(QPoint(p.place.dx, p.place.dy), place);
    QCOMPARE(p.level, level);
    QCOMPARE(tops(p), itemTops);
    // prog_16_01 has a single item and uses that item's out picture as its background, so there is
    // no bk_ picture under its name.
    QCOMPARE(p.background, name == "prog_16_01" ? "menu_smenu\\btn_prog_16_01_01_out.jpg"
                                                : "menu_smenu\\bk_" + name + ".jpg");
    for (int k = 0; k < p.items.size(); ++k) {
        const L::Button& item = p.items[k];
        QCOMPARE(item.pos.x(), 5);
        QCOMPARE(item.id, firstId + k);
        QCOMPARE(item.stem, L::fill("menu_smenu\\btn_" + name + "_%1", {k + 1}));
        if (item.click.act == A::Cascade) {
            QCOMPARE(item.hover, item.click);
            QCOMPARE(l.panels[item.click.arg].parent, index);
        } else {
            QCOMPARE(item.click, L::Action{A::Close});
            // A plain item aims the cascade at the panel it stands in, not at a child, so the
            // target is this panel's own index.
            QCOMPARE(item.hover, (L::Action{A::Cascade, index}));
        }
    }
}

void TestLayouts::startMenuCascade()
{
    const L& l = smenu();
    // A path runs from the outermost program menu down to the panel asked for, which it includes.
    // The start panel itself is not part of it: prog alone gives a path of one.
    auto names = [&](const char* panel) {
        QStringList out;
        for (int i : l.path(l.panelIndex(QString::fromLatin1(panel)))) out << l.panels[i].name;
        return out;
    };
    QCOMPARE(names("smenu_09"), QStringList({"smenu_09"}));
    QCOMPARE(names("prog"), QStringList({"prog"}));
    QCOMPARE(names("prog_17"), QStringList({"prog", "prog_17"}));
    QCOMPARE(names("prog_06_03"), QStringList({"prog", "prog_06", "prog_06_03"}));
    QCOMPARE(names("prog_16_01"), QStringList({"prog", "prog_16", "prog_16_01"}));
    QCOMPARE(openers(l, l.panels[l.panelIndex("prog")]),
             QStringList({"5:prog_05", "6:prog_06", "7:prog_07", "13:prog_13", "14:prog_14",
                          "16:prog_16", "17:prog_17", "18:prog_18"}));
    QCOMPARE(openers(l, l.panels[l.panelIndex("prog_06")]),
             QStringList({"1:prog_06_01", "2:prog_06_02", "3:prog_06_03", "4:prog_06_04"}));
    QCOMPARE(openers(l, l.panels[l.panelIndex("prog_16")]), QStringList({"1:prog_16_01"}));
}

void TestLayouts::stemsAndBuildersMatchTheDescriptionLanguage()
{
    for (const CChromeClass* cls : CChromeRegistry::All()) {
        const CChromeLayout* l = &cls->layout;
        // Compares pointers, so two classes registered under the same name would fail here.
        QCOMPARE(CChromeRegistry::Find(l->className), cls);
        const CChromeCatalog::Class* c = CChromeCatalog::find(l->className);
        QVERIFY2(c, qPrintable(l->className));
        QCOMPARE(l->folder, c->folder);
        const QStringList stems = l->stems();
        // A set drops duplicates, so equal sizes mean that no stem occurs twice within a class.
        QCOMPARE(QSet<QString>(stems.begin(), stems.end()).size(), stems.size());
        for (const QString& stem : stems)
            QVERIFY2(CChromeCatalog::isButton(l->className, stem), qPrintable(stem));
        // The opposite direction to the stems: here the catalogue leads, and each builder it lists
        // must have a panel in the layout.
        for (const QString& b : c->builders)
            QVERIFY2(l->builderIndex(b) >= 0, qPrintable(l->className + "::Build" + b));
    }
    // Stems are found whatever their case, as the capitals here show, but only in the class that
    // owns them.
    QVERIFY(CChromeRegistry::HasButton("CMenu_RuvoMain", "Menu_RuvoMain\\btn_03_06_02"));
    QVERIFY(!CChromeRegistry::HasButton("CTbXPSMenu", "Menu_RuvoMain\\btn_03_06_02"));
    QVERIFY(menu().hasStem("Menu_RuvoMain\\btn_03_06_02"));
    // Near misses: panel 03_06 ends at item 6, a suffix such as _ck is not part of a stem, and the
    // titles end at 10.
    QVERIFY(!menu().hasStem("menu_ruvomain\\btn_03_06_07"));
    QVERIFY(!menu().hasStem("menu_ruvomain\\btn_03_06_02_ck"));
    QVERIFY(!menu().hasStem("menu_ruvomain\\btn_11"));
    QVERIFY(smenu().hasStem("menu_smenu\\btn_prog_17_03"));
    QVERIFY(!smenu().hasStem("menu_smenu\\btn_prog_17_04"));
}

void TestLayouts::demoDataDrawsEveryPicture()
{
    const QStringList wanted = CChromeRegistry::PictureNames();
    QVERIFY(wanted.contains("menu_ruvomain\\bk_07_03.jpg"));
    QVERIFY(wanted.contains("menu_smenu\\btn_prog_16_01_01_out.jpg"));
    // Two pictures for each button and one background for each panel: 10 titles, 74 drop-down
    // items, 22 sub-menu items and 12 grid cells make 118 buttons, and 2 * 118 + 17 = 253.
    QCOMPARE(wanted.filter("menu_ruvomain\\").size(), 2 * (10 + 74 + 22 + 12) + 17);
    // The demo pictures know every one of them by themselves, each button with
    // its caption.
    CChromePictures::SetNameSource({});
    // The list has to be taken while the name source is empty; with the registry as source the
    // comparison would only hold the registry against itself. The source is set again before any
    // check can end the test early.
    const QStringList drawn = CChromePictures::Get().Names();
    CChromePictures::SetNameSource(&CChromeRegistry::PictureNames);
    for (const QString& name : wanted) QVERIFY2(drawn.contains(name), qPrintable(name));
    // A picture that several classes show belongs to one of them.
    for (const CChromeClass* cls : CChromeRegistry::All())
        for (const QString& stem : cls->layout.stems()) {
            // The null test comes first because the owner is read from the same pointer.
            const CChromePictures::Button* b = CChromePictures::Get().FindButton(stem);
            QVERIFY2(b && CChromeRegistry::HasButton(b->owner, stem), qPrintable(stem));
        }
}

QUILLON_TEST_GUILESS_MAIN(TestLayouts)
#include "tst_layouts.moc"
