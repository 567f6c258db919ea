/*
 * Checks toolbars for where their bars, buttons, panels and items stand, which pictures they find
 * and how their items are named and numbered. A _data function supplies the rows; its namesake
 * opens a ChromeRun on the demo pictures, creates the toolbar by class name with makeToolbar() and
 * reads the result back through the layout table or through itemArrays(). Tests that look at
 * panels build the missing ones, parents first, before asking for them. The demo pictures are
 * written once, ahead of the first test, since each run takes their folder.
 */
#include <QtTest>

#include "ChromeFixture.h"
#include "TestMain.h"
#include "ToolbarFixture.h"
#include "platform/ui/WindowLayer.h"

using L = CChromeLayout;

namespace {

// The panel an item array belongs to: its number, or the class's one panel.
QString panelOf(const CChromeObject& o, const QString& member)
{
    // CTbRUVODraw::m_pItems03_01 leaves 03_01, which is the panel's name in the table.
    // CTbRUVOFont::m_pItems leaves nothing and gets the table's first panel.
    const QString name = member.section(QStringLiteral("m_pItems"), 1);
    return name.isEmpty() ? o.layout().panels[0].name : name;
}

// Builds every panel a builder of the object has not built yet, parents first.
void buildAll(CChromeObject* o)
{
    // Goes in the table's order, so the table must list a parent before its sub-panels. A panel
    // that is already there is skipped and not built twice. On failure QVERIFY returns from this
    // function only, leaving the later panels unbuilt.
    for (const L::Panel& p : o->layout().panels)
        if (!o->Panel(p.name)) QVERIFY(o->Build(p.builder));
}

// Reads through the global current pack and not through a run, so the tests ask for a picture only
// after opening their ChromeRun on the demo folder.
QImage picture(const QString& name)
{
    return Globals::m_pCurrentKM->GetImage(name);
}

}  // namespace

// Where each toolbar, button, panel and item stands as its table lays it out,
// its pictures in the demo data, and the names and ids of its items.
class TestToolbarLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        WindowLayer::Install();
        m_packs.write();
    }
    void init() { forgetToolbars(); }

    void theCompletePackHoldsEveryPicture_data();
    void theCompletePackHoldsEveryPicture();
    void bars_data();
    void bars();
    void panelPlaces_data();
    void panelPlaces();
    void itemNumbering_data();
    void itemNumbering();
    void irregularNames_data();
    void irregularNames();

private:
    DemoPacks m_packs;
};

void TestToolbarLayout::theCompletePackHoldsEveryPicture_data()
{
    toolbarRows();
}

// Builds and places every panel, then walks the layout table and looks up each entry by its stem.
// A missing picture is thus reported under the stem or background name that asked for it.
void TestToolbarLayout::theCompletePackHoldsEveryPicture()
{
    QFETCH(QString, className);
    ChromeRun run(m_packs.folder());
    CChromeObject* o = makeToolbar(run, className, {0, 0});
    buildAll(o);
    run.placePopups();

    // The bar is reached as the parent of its first button, so the table must hold at least one
    // button.
    auto* bar =
        qobject_cast<CBkDialog*>(o->FindButton(o->layout().buttons[0].stem)->parentWidget());
    QVERIFY(!bar->m_hBkBitmap.isNull());
    for (const L::Button& b : o->layout().buttons) {
        CButtonST* button = o->FindButton(b.stem);
        QVERIFY2(!button->m_images[0].image.isNull() && !button->m_images[1].image.isNull(),
                 qPrintable(b.stem));
        // geometry() is in the parent's coordinates, as is the parent's rect(), so the two compare
        // without mapping. A button that sticks out by one pixel fails.
        QVERIFY2(bar->rect().contains(button->geometry()), qPrintable(b.stem));
    }
    // Every item stands inside its panel.
    for (const L::Panel& p : o->layout().panels) {
        CBkDialog* panel = o->Panel(p.name);
        QVERIFY2(!panel->m_hBkBitmap.isNull(), qPrintable(p.background));
        for (const L::Button& item : p.items) {
            CButtonST* b = o->FindButton(item.stem);
            QVERIFY2(!b->m_images[0].image.isNull() && !b->m_images[1].image.isNull(),
                     qPrintable(item.stem));
            QVERIFY2(panel->rect().contains(b->geometry()), qPrintable(item.stem));
        }
    }
}

// A row gives gaps and not x positions, so its expectation holds whatever the widths of the
// pictures. The gaps list has one entry per button, and bars() takes its length as the expected
// number of buttons. The entry for button 1 is 0 in each row, because the first point already
// gives its place. Numbers in silent count from 1, while ys is indexed from 0.
void TestToolbarLayout::bars_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QList<int>>("gaps");  // before buttons 1, 2, …
    QTest::addColumn<QList<int>>("ys");    // of each button where they differ
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("silent");  // buttons without a hover callback

    // Spells out a sparse map: a button without an entry gets 0, so gaps(6, {{2, 6}, {6, 6}})
    // becomes 0, 6, 0, 0, 0, 6.
    auto gaps = [](int count, const QMap<int, int>& g) {
        QList<int> out;
        for (int k = 1; k <= count; ++k) out << g.value(k);
        return out;
    };
    QTest::newRow("standard") << "CTbRuvoGeneral" << QPoint(2, 48) << QPoint(9, 2)
                              << gaps(19, {{5, 5}, {7, 5}, {11, 5}, {13, 6}, {16, 6}})
                              << QList<int>{} << 1003 << QList<int>{};
    QTest::newRow("formatting") << "CTbRuvoFormat" << QPoint(4, 73) << QPoint(7, 2)
                                << QList<int>{0, 0, 5, 0, 1, 0, 5, 0, 1, 0, 1, 5,
                                              0, 5, 0, 7, 0, 7, 7, 0, 7, 0, 5, 1}
                                << QList<int>{} << 1001 << QList<int>{};
    QTest::newRow("slide master") << "CTbRUVOMuban" << QPoint(541, 50) << QPoint(7, 2)
                                  << gaps(6, {{5, 6}}) << QList<int>{} << 1001
                                  << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("shadow") << "CTbRUVOYinying" << QPoint(41, 360) << QPoint(2, 22)
                            << gaps(6, {{2, 6}, {6, 6}}) << QList<int>{} << 1001
                            << QList<int>{1, 2, 3, 4, 5, 6};
    QTest::newRow("table") << "CTbRUVOTable" << QPoint(183, 102) << QPoint(5, 22)
                           << gaps(14, {{4, 5}, {6, 5}, {7, 7}, {8, 1}, {9, 5}, {12, 6}, {14, 5}})
                           << QList<int>{} << 1001 << QList<int>{3, 4};
    QTest::newRow("3-D") << "CTbRUVOSwsz" << QPoint(282, 130) << QPoint(5, 23)
                         << gaps(10, {{2, 5}, {4, 1}, {6, 5}, {8, 1}, {10, 1}}) << QList<int>{}
                         << 1001 << QList<int>{};
    QTest::newRow("word art") << "CTbRUVOArt" << QPoint(93, 424) << QPoint(3, 21)
                              << QList<int>{0, 6, 6, 0, 0, 6, 0, 0, 0} << QList<int>{} << 1001
                              << QList<int>{};
    // Index 0 is button 1, which stands at y 6; button 3 stands at 4 and the other seventeen at 2.
    // As the list covers all 19 buttons, the y of the first point plays no part in this row.
    QList<int> drawYs(19, 2);
    drawYs[0] = 6;
    drawYs[2] = 4;
    QTest::newRow("drawing") << "CTbRUVODraw" << QPoint(5, 517) << QPoint(7, 6)
                             << gaps(19, {{3, 6}, {14, 6}}) << drawYs << 1001 << QList<int>{};
    // Bars of a single button, which stands at (0, 0) of its bar. For these bars() also checks
    // that the bar's background is the button's own _out picture. The class name doubles as the
    // row name.
    for (const char* cls :
         {"CTbRUVOFont", "CTbRUVOXiangMu", "CTbRUVOTableColor", "CTbRUVOBgColor", "CTbRUVOBgColor1",
          "CTbRUVOBgColorTA", "CTbRUVOLinecolor", "CTbRUVOTianchongColor", "CTbRUVOLine",
          "CTbRUVOEffect", "CTbRUVOEffect1"})
        QTest::newRow(cls) << cls << QPoint(293, 246) << QPoint(0, 0) << QList<int>{0}
                           << QList<int>{} << 1001 << QList<int>{};
}

void TestToolbarLayout::bars()
{
    QFETCH(QString, className);
    QFETCH(QPoint, origin);
    QFETCH(QPoint, first);
    QFETCH(QList<int>, gaps);
    QFETCH(QList<int>, ys);
    QFETCH(int, id);
    QFETCH(QList<int>, silent);
    ChromeRun run(m_packs.folder());
    CChromeObject* o = makeToolbar(run, className, origin);
    const L& l = o->layout();
    // Checked before the loop, which indexes the buttons by the length of gaps and would otherwise
    // read past the end of a shorter table.
    QCOMPARE(l.buttons.size(), gaps.size());

    // The bar stands at once at the origin, as large as its picture; a
    // one-button bar's picture is its button's normal picture.
    CBkDialog* bar = qobject_cast<CBkDialog*>(o->FindButton(l.buttons[0].stem)->parentWidget());
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->parentWidget(), &run.frame);
    QCOMPARE(bar->geometry(), QRect(origin, picture(l.barBackground).size()));
    if (gaps.size() == 1) QCOMPARE(l.barBackground, l.buttons[0].stem + "_out.jpg");

    // Each button after the previous one's width plus its gap.
    int x = first.x();
    // The gap is added to x before a button is compared, its width afterwards. On the shadow bar,
    // if the pictures were 23 wide, the first three buttons would stand at 2, at 2 + 23 + 6 = 31
    // and at 31 + 23 = 54. An empty ys falls back to the y of the first point.
    for (int k = 0; k < gaps.size(); ++k) {
        CButtonST* b = o->FindButton(l.buttons[k].stem);
        const QSize size = picture(l.buttons[k].stem + "_in.jpg").size();
        x += gaps[k];
        QCOMPARE(b->geometry(), QRect(QPoint(x, ys.value(k, first.y())), size));
        QCOMPARE(b->GetDlgCtrlID(), id);
        // Compares two conditions, so it fails when a listed button has a hover callback and also
        // when an unlisted one lacks it.
        QCOMPARE(b->m_pfnOnHover == nullptr, silent.contains(k + 1));
        QVERIFY(b->m_pfnOnClick);
        x += size.width();
    }
}

// Offsets count from the origin given in the same row, so rows of one toolbar may use different
// origins, as the drawing rows do with x at 3, 10 and 58. Moving an origin moves the expected
// place by the same amount.
void TestToolbarLayout::panelPlaces_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QString>("panel");
    // Where the panel stands, from the origin: "down", its top-left corner at
    // the offset; "up", its lower-left corner; "below 03", its top-left
    // corner at the offset less the height of panel 03.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QPoint>("offset");

    auto row = [](const char* name, const char* cls, QPoint at, const char* panel, const char* rule,
                  QPoint off) {
        QTest::newRow(name) << QString::fromLatin1(cls) << at << QString::fromLatin1(panel)
                            << QString::fromLatin1(rule) << off;
    };
    // With "up" the lower edge is fixed and the height of the picture decides the top: (110, 407)
    // plus (161, 180) puts the lower-left corner of this panel at (271, 587).
    row("art 05", "CTbRUVOArt", {110, 407}, "05", "up", {161, 180});
    row("art 08", "CTbRUVOArt", {110, 407}, "08", "up", {235, 179});
    row("art 09", "CTbRUVOArt", {110, 407}, "09", "up", {257, 176});
    row("font", "CTbRUVOFont", {428, 327}, "font", "down", {0, 20});
    row("bullets", "CTbRUVOXiangMu", {253, 396}, "xiangmu", "down", {0, 20});
    row("table colour", "CTbRUVOTableColor", {232, 323}, "xiangmu", "down", {0, 20});
    row("background", "CTbRUVOBgColor", {305, 328}, "bgcolor", "down", {0, 20});
    row("table fill", "CTbRUVOBgColor1", {251, 221}, "bgcolor", "down", {0, 20});
    row("eight colours", "CTbRUVOBgColorTA", {369, 343}, "bgcolorta", "down", {0, 18});
    row("line colour", "CTbRUVOLinecolor", {293, 246}, "draw_15", "down", {0, 22});
    row("fill colour", "CTbRUVOTianchongColor", {293, 180}, "tianchongcolor", "down", {0, 22});
    row("line", "CTbRUVOLine", {293, 270}, "line", "down", {0, 17});
    row("table 06", "CTbRUVOTable", {151, 103}, "06", "up", {216, 353});
    row("3-D 06", "CTbRUVOSwsz", {282, 129}, "06", "down", {131, 44});
    row("3-D 08", "CTbRUVOSwsz", {282, 129}, "08", "down", {177, 44});
    row("3-D 10", "CTbRUVOSwsz", {282, 129}, "10", "down", {223, 44});
    row("effect 00", "CTbRUVOEffect", {589, 153}, "00", "down", {0, 22});
    row("effect 01", "CTbRUVOEffect1", {589, 153}, "01", "down", {-140, 22});
    row("effect 02", "CTbRUVOEffect", {589, 153}, "02", "down", {-140, 44});
    row("draw 01", "CTbRUVODraw", {10, 522}, "01", "up", {7, 0});
    // A negative y with "down" fixes the top edge above the origin, whatever the panel's height:
    // (10, 522) plus (216, -187) is (226, 335).
    row("draw 01_03", "CTbRUVODraw", {10, 522}, "01_03", "down", {216, -187});
    row("draw 01_05", "CTbRUVODraw", {10, 522}, "01_05", "down", {216, -140});
    row("draw 01_06", "CTbRUVODraw", {10, 522}, "01_06", "down", {216, -234});
    row("draw 01_07", "CTbRUVODraw", {10, 522}, "01_07", "down", {216, -139});
    row("draw 01_10", "CTbRUVODraw", {10, 522}, "01_10", "down", {216, -115});
    row("draw 01_10_04", "CTbRUVODraw", {10, 522}, "01_10_04", "up", {341, 0});
    row("draw 03", "CTbRUVODraw", {10, 522}, "03", "up", {80, 0});
    // The top edge depends on panel 03: it is 522 + 4 less that panel's height, so a panel 03 of
    // 180 pixels would put this one at y 346. A new picture for panel 03 shifts the places
    // expected by these rows, but not that of 03_03, which has a fixed top.
    row("draw 03_01", "CTbRUVODraw", {10, 522}, "03_01", "below 03", {205, 4});
    row("draw 03_02", "CTbRUVODraw", {10, 522}, "03_02", "below 03", {205, 26});
    row("draw 03_03", "CTbRUVODraw", {10, 522}, "03_03", "down", {205, -190});
    row("draw 03_04", "CTbRUVODraw", {10, 522}, "03_04", "below 03", {205, -1});
    row("draw 03_05", "CTbRUVODraw", {10, 522}, "03_05", "below 03", {205, 1});
    row("draw 03_06", "CTbRUVODraw", {10, 522}, "03_06", "below 03", {205, 65});
    row("draw 03_07", "CTbRUVODraw", {10, 522}, "03_07", "below 03", {205, 67});
    row("draw 03_08", "CTbRUVODraw", {10, 522}, "03_08", "below 03", {205, 104});
    row("draw 12", "CTbRUVODraw", {3, 522}, "12", "up", {328, 0});
    row("draw 13", "CTbRUVODraw", {3, 522}, "13", "up", {362, 0});
    row("draw 14", "CTbRUVODraw", {3, 522}, "14", "up", {403, 0});
    row("draw 15", "CTbRUVODraw", {3, 522}, "15", "up", {437, 0});
    row("draw 16", "CTbRUVODraw", {3, 522}, "16", "up", {460, 0});
    row("draw 17", "CTbRUVODraw", {3, 522}, "17", "up", {483, 0});
    row("draw 18", "CTbRUVODraw", {58, 522}, "18", "up", {504, 0});
    row("draw 19", "CTbRUVODraw", {58, 522}, "19", "up", {534, 0});
}

// Builds just the chain from the outermost panel down to the one under test, where buildAll()
// would build them all. The loop builds in the order path() yields, so path() has to give parents
// first. Placing the popups follows the building, so that the new panel is included.
void TestToolbarLayout::panelPlaces()
{
    QFETCH(QString, className);
    QFETCH(QPoint, origin);
    QFETCH(QString, panel);
    QFETCH(QString, rule);
    QFETCH(QPoint, offset);
    ChromeRun run(m_packs.folder());
    CChromeObject* o = makeToolbar(run, className, origin);
    // The drawing toolbar builds on first use; its sub-panels after their parents.
    for (const int i : o->layout().path(o->layout().panelIndex(panel)))
        if (!o->Panel(o->layout().panels[i].name)) o->Build(o->layout().panels[i].builder);
    run.placePopups();
    CBkDialog* p = o->Panel(panel);
    // The panel is built but not opened, so its size and place are checked while it is still
    // hidden.
    QVERIFY(p->isHidden());
    QCOMPARE(p->parentWidget(), &run.frame);
    QCOMPARE(p->size(),
             picture(o->layout().panels[o->layout().panelIndex(panel)].background).size());
    // QRect::bottomLeft() lies on the last row of pixels, one less than top plus height. A panel
    // at y 400 and 187 high ends at 586, and the added 1 gives 587, which matches the 407 + 180 of
    // the art 05 row. The "below 03" rule reads the height of panel 03, so that panel must exist
    // by then.
    if (rule == QLatin1String("up"))
        QCOMPARE(p->geometry().bottomLeft() + QPoint(0, 1), origin + offset);
    else if (rule == QLatin1String("below 03"))
        QCOMPARE(p->pos(), origin + offset - QPoint(0, o->Panel("03")->height()));
    else
        QCOMPARE(p->pos(), origin + offset);
}

// Lists and galleries share these columns. The index in from counts from 0, while number is the
// figure written into the stem; the two are kept apart because some arrays hold single items ahead
// of the run, and some runs do not start their figures at 1.
void TestToolbarLayout::itemNumbering_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("from");      // entry of the first item of the run
    QTest::addColumn<int>("rows");      // a list: its items; a gallery: its rows
    QTest::addColumn<int>("columns");   // 0 for a list
    QTest::addColumn<QString>("stem");  // %1 the item, or %1 the row and %2 the column
    QTest::addColumn<int>("number");    // the first item's number, or the first row's

    // The array's name serves as the row name. An array that holds both a list and a grid, such as
    // CTbRUVOLinecolor::m_pItems, therefore gets a separate name for its grid row.
    auto list = [](const char* array, int from, int count, const char* stem, int number = 1) {
        QTest::newRow(array) << QString::fromLatin1(array) << from << count << 0
                             << QString::fromLatin1(stem) << number;
    };
    auto gallery = [](const QByteArray& name, const QByteArray& array, int from, int rows, int cols,
                      const QByteArray& stem, int number = 1) {
        QTest::newRow(name.constData()) << QString::fromLatin1(array) << from << rows << cols
                                        << QString::fromLatin1(stem) << number;
    };
    list("CTbRUVODraw::m_pItems01", 0, 10, "gjl_ruvodraw\\btn_draw_01_%1");
    list("CTbRUVODraw::m_pItems01_06", 0, 9, "gjl_ruvodraw\\btn_draw_01_06_%1");
    list("CTbRUVODraw::m_pItems01_10", 0, 6, "gjl_ruvodraw\\btn_draw_01_10_%1");
    list("CTbRUVODraw::m_pItems03", 0, 8, "gjl_ruvodraw\\btn_draw_03_%1");
    list("CTbRUVODraw::m_pItems15", 0, 14, "gjl_ruvodraw\\btn_draw_15_%1");
    list("CTbRUVODraw::m_pItems17", 0, 12, "gjl_ruvodraw\\btn_draw_17_%1");
    list("CTbRUVOArt::m_pItems08", 0, 6, "gjl_art\\btn_art_08_%1");
    list("CTbRUVOArt::m_pItems09", 0, 7, "gjl_art\\btn_art_09_%1");
    list("CTbRUVOTable::m_pItems", 0, 13, "gjl_table\\btn_table_06_%1");
    list("CTbRUVOSwsz::m_pItems08", 0, 12, "gjl_swsz\\btn_08_%1");
    list("CTbRUVOSwsz::m_pItems10", 0, 5, "gjl_swsz\\btn_10_%1");
    list("CTbRUVOLine::m_pItems", 0, 8, "gjl_ruvotiantong\\btn_line_%1");
    list("CTbRUVOEffect::m_pItems02", 0, 6, "gjl_xiaoguo\\btn_xiaoguo_02_%1");
    list("CTbRUVOEffect1::m_pItems00", 0, 4, "gjl_xiaoguo\\btn_xiaoguo_%1");
    // Entry 0 lies outside the run. Entries 1 to 8 are btn_font_0201 to btn_font_0208, the 02
    // being a fixed part of the stem.
    list("CTbRUVOFont::m_pItems", 1, 8, "gjl_ruvo\\btn_font_02%1");
    list("CTbRUVOBgColorTA::m_pItems", 0, 8, "gjl_ruvo\\btn_bgcolorta_01%1");
    // Here the figures start at 2, so entries 2 to 9 are btn_draw_14_0302 to btn_draw_14_0309.
    list("CTbRUVOLinecolor::m_pItems", 2, 8, "gjl_ruvotiantong\\btn_draw_14_03%1", 2);
    list("CTbRUVODraw::m_pItems13", 2, 8, "gjl_ruvodraw\\btn_draw_13_02%1");
    // Row counts of six galleries with four columns each, used twice: 01_10_0g takes shapes[g - 1]
    // and 03_0g takes shapes[g - 3]. So 01_10_01 and 03_03 both have 8 rows, or 32 cells, and
    // changing a count here changes the expectation for both.
    const int shapes[6] = {8, 7, 7, 4, 5, 3};
    for (int g = 1; g <= 6; ++g) {
        const QByteArray n = QByteArray::number(g);
        gallery("CTbRUVODraw::m_pItems01_10_0" + n, "CTbRUVODraw::m_pItems01_10_0" + n, 0,
                shapes[g - 1], 4, "gjl_ruvodraw\\btn_draw_01_10_0" + n + "_%1%2");
    }
    gallery("CTbRUVODraw::m_pItems03_01", "CTbRUVODraw::m_pItems03_01", 0, 2, 3,
            "gjl_ruvodraw\\btn_draw_03_01_%1%2");
    gallery("CTbRUVODraw::m_pItems03_02", "CTbRUVODraw::m_pItems03_02", 0, 3, 3,
            "gjl_ruvodraw\\btn_draw_03_02_%1%2");
    for (int g = 3; g <= 8; ++g) {
        const QByteArray n = QByteArray::number(g);
        gallery("CTbRUVODraw::m_pItems03_0" + n, "CTbRUVODraw::m_pItems03_0" + n, 0, shapes[g - 3],
                4, "gjl_ruvodraw\\btn_draw_03_0" + n + "_%1%2");
    }
    // One single item comes first, so the grid starts at entry 1 and its first row is numbered 2.
    // Cell (5, 4) is entry 1 + 4·4 + 3 = 20, with the stem btn_draw_18_0604.
    gallery("CTbRUVODraw::m_pItems18", "CTbRUVODraw::m_pItems18", 1, 5, 4,
            "gjl_ruvodraw\\btn_draw_18_%1%2", 2);
    gallery("CTbRUVODraw::m_pItems19", "CTbRUVODraw::m_pItems19", 1, 5, 4,
            "gjl_ruvodraw\\btn_draw_19_%1%2", 2);
    gallery("CTbRUVOArt::m_pItems05", "CTbRUVOArt::m_pItems05", 0, 5, 8,
            "gjl_art\\btn_art_05_%1%2");
    // The list checked above takes entries 2 to 9, so this 5 by 8 grid takes entries 10 to 49. Its
    // rows are numbered from 3: cell (2, 3) is entry 10 + 8 + 2 = 20, with the stem
    // btn_draw_15_0403.
    gallery("CTbRUVOLinecolor grid", "CTbRUVOLinecolor::m_pItems", 10, 5, 8,
            "gjl_ruvotiantong\\btn_draw_15_%1%2", 3);
    gallery("CTbRUVOTianchongColor grid", "CTbRUVOTianchongColor::m_pItems", 10, 5, 8,
            "gjl_ruvotiantong\\btn_draw_15_%1%2", 3);
}

void TestToolbarLayout::itemNumbering()
{
    QFETCH(QString, array);
    QFETCH(int, from);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, stem);
    QFETCH(int, number);
    ChromeRun run(m_packs.folder());
    // The part before :: names the class to create; the whole string is the key into itemArrays().
    CChromeObject* o = makeToolbar(run, array.section(QStringLiteral("::"), 0, 0), {5, 517});
    buildAll(o);
    // The array is read after buildAll(), since its items belong to panels that may not exist
    // before. Comparing the panel as well ties the array to the panel its name stands for.
    const Bound bound = itemArrays().value(array)(o);
    QCOMPARE(bound.panel, o->Panel(panelOf(*o, array)));
    auto stemOf = [](CButtonST* b) { return qobject_cast<CChromeButton*>(b)->m_strStem; };
    if (columns == 0) {
        // Item k of a list is entry k-1.
        for (int k = 1; k <= rows; ++k)
            QCOMPARE(stemOf(bound.items[from + k - 1]), L::fill(stem, {number + k - 1}));
        return;
    }
    // Cell (r, c) of a gallery of C columns is entry (r-1)·C + (c-1).
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            // For cell (3, 2) of CTbRUVODraw::m_pItems03_03 the index is 0 + 2·4 + 1 = 9 and the
            // expected stem ends in 03_03_0302.
            CButtonST* cell = bound.items[from + (r - 1) * columns + (c - 1)];
            QCOMPARE(stemOf(cell), L::fill(stem, {number + r - 1, c}));
            // One id per row; the cells of a row stand side by side.
            QCOMPARE(cell->GetDlgCtrlID(), bound.items[from + (r - 1) * columns]->GetDlgCtrlID());
            // Asks only that x grows from the left neighbour, not by how much. The first cell is
            // left out, because the entry before it belongs to the row above or to no row at all.
            if (c > 1) QVERIFY(cell->x() > bound.items[from + (r - 1) * columns + c - 2]->x());
        }
}

// Samples single items with their exact place, id and tip, which itemNumbering() does not pin
// down. The entry counts from 0 while item numbers in the row names count from 1: art 09 item 7 is
// entry 6.
void TestToolbarLayout::irregularNames_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("tip");  // "-": no tool tip at all

    auto row = [](const char* name, const char* array, int entry, const char* stem, QPoint pos,
                  int id, const char* tip) {
        QTest::newRow(name) << QString::fromLatin1(array) << entry << QString::fromLatin1(stem)
                            << pos << id << QString::fromUtf8(tip);
    };
    // Galleries of the drawing and word-art toolbars.
    row("art 05 cell (3, 8)", "CTbRUVOArt::m_pItems05", 23, "gjl_art\\btn_art_05_0308", {163, 48},
        1003, "-");
    row("art 09 item 7", "CTbRUVOArt::m_pItems09", 6, "gjl_art\\btn_art_09_07", {2, 137}, 1016,
        "-");
    row("draw 03_03 cell (3, 2)", "CTbRUVODraw::m_pItems03_03", 9,
        "gjl_ruvodraw\\btn_draw_03_03_0302", {24, 46}, 1003, "");
    row("draw 03_02 cell (2, 1)", "CTbRUVODraw::m_pItems03_02", 3,
        "gjl_ruvodraw\\btn_draw_03_02_0201", {2, 24}, 1002, "");
    row("draw 03_01 cell (1, 3)", "CTbRUVODraw::m_pItems03_01", 2,
        "gjl_ruvodraw\\btn_draw_03_01_0103", {46, 2}, 1001, "双箭头");
    row("draw 03_01 cell (2, 2)", "CTbRUVODraw::m_pItems03_01", 4,
        "gjl_ruvodraw\\btn_draw_03_01_0202", {24, 24}, 1002, "任意多边形");
    row("draw 01_10_01 cell (8, 4)", "CTbRUVODraw::m_pItems01_10_01", 31,
        "gjl_ruvodraw\\btn_draw_01_10_01_0804", {68, 156}, 1008, "");
    row("draw 01_10_06 cell (3, 1)", "CTbRUVODraw::m_pItems01_10_06", 8,
        "gjl_ruvodraw\\btn_draw_01_10_06_0301", {2, 46}, 1003, "");
    row("draw 18 item 1", "CTbRUVODraw::m_pItems18", 0, "gjl_ruvodraw\\btn_draw_18_01", {2, 2},
        1001, "阴影样式1");
    // Item 1 and this cell share id 1001, because the grid's ids count its rows from 1 again. The
    // item after the grid goes by its place in the whole array instead: entry 21 has id 1022.
    row("draw 18 cell (1, 1)", "CTbRUVODraw::m_pItems18", 1, "gjl_ruvodraw\\btn_draw_18_0201",
        {2, 20}, 1001, "阴影样式1");
    row("draw 18 cell (5, 4)", "CTbRUVODraw::m_pItems18", 20, "gjl_ruvodraw\\btn_draw_18_0604",
        {80, 120}, 1005, "");
    row("draw 18 item 22", "CTbRUVODraw::m_pItems18", 21, "gjl_ruvodraw\\btn_draw_18_07", {2, 149},
        1022, "");
    row("draw 19 cell (2, 3)", "CTbRUVODraw::m_pItems19", 7, "gjl_ruvodraw\\btn_draw_19_0303",
        {54, 45}, 1002, "");
    row("draw 19 item 22", "CTbRUVODraw::m_pItems19", 21, "gjl_ruvodraw\\btn_draw_19_07", {2, 149},
        1022, "");
    // Colour panels of the drawing toolbar.
    row("draw 12 item 2", "CTbRUVODraw::m_pItems12", 1, "gjl_ruvodraw\\btn_draw_12_02", {2, 23},
        1002, "自动设置填充颜色");
    row("draw 12 item 7", "CTbRUVODraw::m_pItems12", 6, "gjl_ruvodraw\\btn_draw_12_0205", {74, 44},
        1007, "按填充配色方案");
    row("draw 12 item 11", "CTbRUVODraw::m_pItems12", 10, "gjl_ruvodraw\\btn_draw_12_04", {4, 68},
        1011, "其他填充颜色");
    row("draw 13 item 12", "CTbRUVODraw::m_pItems13", 11, "gjl_ruvodraw\\btn_draw_13_05", {2, 86},
        1012, "带图案线条");
    row("draw 13 item 7", "CTbRUVODraw::m_pItems13", 6, "gjl_ruvodraw\\btn_draw_13_0205", {74, 44},
        1007, "按线条配色方案");
    row("draw 14 item 9", "CTbRUVODraw::m_pItems14", 8, "gjl_ruvodraw\\btn_draw_14_0208", {128, 20},
        1009, "按强调文字和已访问的超链接配色方案");
    row("draw 14 item 10", "CTbRUVODraw::m_pItems14", 9, "gjl_ruvodraw\\btn_draw_14_03", {2, 44},
        1010, "其他颜色");
    row("draw 15 item 14", "CTbRUVODraw::m_pItems15", 13, "gjl_ruvodraw\\btn_draw_15_14", {2, 218},
        1014, "-");
    row("draw 17 item 12", "CTbRUVODraw::m_pItems17", 11, "gjl_ruvodraw\\btn_draw_17_12", {2, 181},
        1012, "-");
    row("draw 01 item 10", "CTbRUVODraw::m_pItems01", 9, "gjl_ruvodraw\\btn_draw_01_10", {2, 211},
        1010, "-");
    row("draw 01_06 item 9", "CTbRUVODraw::m_pItems01_06", 8, "gjl_ruvodraw\\btn_draw_01_06_09",
        {2, 192}, 1009, "-");
    // The effect menus, the same pictures on both bars.
    row("effect 00 item 4", "CTbRUVOEffect::m_pItems00", 3, "gjl_xiaoguo\\btn_xiaoguo_04", {2, 68},
        1004, "-");
    row("effect 01 item 6", "CTbRUVOEffect::m_pItems01", 5, "gjl_xiaoguo\\btn_xiaoguo_01_06",
        {2, 119}, 1006, "-");
    // Ids in this panel run one ahead of the item numbers: item 1 has 1002 and item 6 has 1007.
    row("effect1 02 item 1", "CTbRUVOEffect1::m_pItems02", 0, "gjl_xiaoguo\\btn_xiaoguo_02_01",
        {2, 2}, 1002, "-");
    row("effect1 02 item 6", "CTbRUVOEffect1::m_pItems02", 5, "gjl_xiaoguo\\btn_xiaoguo_02_06",
        {2, 119}, 1007, "-");
    // The colour bars.
    row("font item 10", "CTbRUVOFont::m_pItems", 9, "gjl_ruvo\\btn_font_03", {2, 52}, 1010, "");
    row("font item 2", "CTbRUVOFont::m_pItems", 1, "gjl_ruvo\\btn_font_0201", {24, 32}, 1002, "");
    row("bullets item 9", "CTbRUVOXiangMu::m_pItems", 8, "gjl_ruvo\\btn_xiangmu_0208", {150, 32},
        1009, "");
    row("table colour item 7", "CTbRUVOTableColor::m_pItems", 6, "gjl_ruvo\\btn_xiangmu_0206",
        {114, 32}, 1007, "");
    row("background item 11", "CTbRUVOBgColor::m_pItems", 10, "gjl_ruvo\\btn_bgcolor_04", {2, 78},
        1011, "");
    row("table fill item 1", "CTbRUVOBgColor1::m_pItems", 0, "gjl_table\\btn_bgcolor_01", {24, 10},
        1001, "自动设置填充颜色");
    row("table fill item 10", "CTbRUVOBgColor1::m_pItems", 9, "gjl_table\\btn_bgcolor_03", {2, 56},
        1010, "其他颜色");
    row("table fill item 11", "CTbRUVOBgColor1::m_pItems", 10, "gjl_table\\btn_bgcolor_04", {2, 78},
        1011, "");
    row("eight colours item 8", "CTbRUVOBgColorTA::m_pItems", 7, "gjl_ruvo\\btn_bgcolorta_0108",
        {128, 6}, 1008, "紫罗蓝");
    row("eight colours item 9", "CTbRUVOBgColorTA::m_pItems", 8, "gjl_ruvo\\btn_bgcolorta_02",
        {2, 28}, 1009, "其他颜色");
    row("line colour item 2", "CTbRUVOLinecolor::m_pItems", 1, "gjl_ruvotiantong\\btn_draw_15_02",
        {4, 28}, 1002, "-");
    // Items 2 and 3 both carry id 1002, since the id here follows the figure in the stem: 0302
    // gives 1002, and 0306 below gives 1006. An id alone therefore does not tell the items of this
    // panel apart.
    row("line colour item 3", "CTbRUVOLinecolor::m_pItems", 2, "gjl_ruvotiantong\\btn_draw_14_0302",
        {4, 50}, 1002, "按背景配色方案");
    row("line colour item 7", "CTbRUVOLinecolor::m_pItems", 6, "gjl_ruvotiantong\\btn_draw_14_0306",
        {76, 50}, 1006, "按线条配色方案");
    row("line colour grid (2, 3)", "CTbRUVOLinecolor::m_pItems", 20,
        "gjl_ruvotiantong\\btn_draw_15_0403", {40, 86}, 1004, "-");
    row("line colour item 52", "CTbRUVOLinecolor::m_pItems", 51, "gjl_ruvotiantong\\btn_draw_15_09",
        {2, 187}, 1010, "-");
    row("fill colour item 2", "CTbRUVOTianchongColor::m_pItems", 1,
        "gjl_ruvotiantong\\btn_tianchongcolor_02", {4, 32}, 1002, "-");
    row("fill colour item 10", "CTbRUVOTianchongColor::m_pItems", 9,
        "gjl_ruvotiantong\\btn_draw_14_0309", {130, 58}, 1009, "-");
    row("fill colour grid (5, 8)", "CTbRUVOTianchongColor::m_pItems", 49,
        "gjl_ruvotiantong\\btn_draw_15_0708", {130, 158}, 1007, "-");
    row("fill colour item 53", "CTbRUVOTianchongColor::m_pItems", 52,
        "gjl_ruvotiantong\\btn_tianchongcolor_05", {2, 231}, 1011, "-");
    row("line item 8", "CTbRUVOLine::m_pItems", 7, "gjl_ruvotiantong\\btn_line_08", {4, 102}, 1008,
        "-");
    // The ids lie 1009 above the item number: 1022 for item 13 and 1020 for item 11.
    row("table 06 item 13", "CTbRUVOTable::m_pItems", 12, "gjl_table\\btn_table_06_13", {2, 285},
        1022, "-");
    row("table 06 item 11", "CTbRUVOTable::m_pItems", 10, "gjl_table\\btn_table_06_11", {2, 241},
        1020, "-");
    row("3-D 06 item 4", "CTbRUVOSwsz::m_pItems06", 3, "gjl_swsz\\btn_06_04", {2, 70}, 1012, "-");
    row("3-D 10 item 5", "CTbRUVOSwsz::m_pItems10", 4, "gjl_swsz\\btn_10_05", {2, 92}, 1014, "-");
    row("3-D 09 item 1", "CTbRUVOSwsz::m_pItems09", 0, "gjl_swsz\\btn_09_01", {2, 2}, 1009, "-");
}

void TestToolbarLayout::irregularNames()
{
    QFETCH(QString, array);
    QFETCH(int, entry);
    QFETCH(QString, stem);
    QFETCH(QPoint, pos);
    QFETCH(int, id);
    QFETCH(QString, tip);
    ChromeRun run(m_packs.folder());
    // The origin has no bearing on these checks, as pos() of an item is relative to its panel.
    // That is also why the panels need no placePopups() here.
    CChromeObject* o = makeToolbar(run, array.section(QStringLiteral("::"), 0, 0), {3, 522});
    buildAll(o);
    CButtonST* b = itemArrays().value(array)(o).items[entry];
    QCOMPARE(qobject_cast<CChromeButton*>(b)->m_strStem, stem);
    QCOMPARE(b->pos(), pos);
    QCOMPARE(b->GetDlgCtrlID(), id);
    // The mark "-" demands that no tip was created; any other text demands a created and active
    // tip with exactly that text.
    if (tip == QLatin1String("-")) {
        QVERIFY(!b->m_tip.created);
    } else {
        QVERIFY(b->m_tip.created && b->m_tip.active);
        QCOMPARE(b->m_tip.text, tip);
    }
}

// Q_OBJECT is used in a .cpp file, so the moc output is included at the end, after the class it
// refers to.
QUILLON_TEST_MAIN(TestToolbarLayout)
#include "tst_toolbarlayout.moc"
