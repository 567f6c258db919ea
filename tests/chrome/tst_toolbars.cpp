/*
 * Plays pointer and click sequences on the real toolbars and compares the shown panels, the menu
 * mode flag and the built panels after each step. Each test makes a run from the demo packs,
 * creates one toolbar by class name, places the popups and waits for exposure before it sends
 * mouse input. Callbacks written as scripts write them then close panels through the object that
 * the class getter or g_toolbar gives. Further tests rebuild panels, replace click callbacks and
 * take the current object away. The toolbar globals and the step counter are reset before each
 * data row.
 */
#include <QtTest>

#include "ChromeFixture.h"
#include "TestMain.h"
#include "ToolbarFixture.h"
#include "platform/ui/WindowLayer.h"

using L = CChromeLayout;

namespace {

// Counts the runs of barStep, so a test can tell that a hooked click arrived exactly once.
int g_barSteps = 0;

// A script's step callback: leaves menu mode, closes the panels of the
// object the class's getter returns, records the step.
int barStep(CButtonST* b)
{
    // The object is reached through the button's class, not through the button's parents. The
    // callback expects a CChromeButton and a getter that returns an object.
    CChromeObject* o = qobject_cast<CChromeButton*>(b)->m_class.instance();
    o->m_bOpen = 0;
    o->Close();
    ++g_barSteps;
    return 0;
}

// A frame's left-button-down callback on a frame with a toolbar.
int closeBarOnFrame(CBkDialog*)
{
    // A null g_toolbar means that the frame has no toolbar at the moment, and the click then does
    // nothing.
    if (g_toolbar) {
        g_toolbar->m_bOpen = 0;
        g_toolbar->Close();
    }
    return 0;
}

// "button k" is bar button k; any other name is a picture stem of the class's
// folder: "btn_draw_03_03_0302".
CButtonST* find(const CChromeObject& o, const QString& name)
{
    // Names count from 1 and the list from 0: "button 4" gives 4 - 1 = 3. A number outside the
    // list yields a default button with an empty stem instead of an invalid access.
    if (name.startsWith(QLatin1String("button ")))
        return o.FindButton(o.layout().buttons.value(name.section(u' ', 1).toInt() - 1).stem);
    return o.FindButton(o.layout().folder + u'\\' + name);
}

}  // namespace

// What the toolbars do as a learner points and clicks: the panels they open
// and close, what a script takes over, and nothing without an object.
class TestToolbars : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        WindowLayer::Install();
        m_packs.write();
    }
    // Qt Test calls this before every data row, so no row sees the toolbar or the count of the row
    // before it.
    void init()
    {
        forgetToolbars();
        g_barSteps = 0;
    }

    void scenarios_data();
    void scenarios();
    void rebuiltPanelsReplaceTheOldOnes_data();
    void rebuiltPanelsReplaceTheOldOnes();
    void scriptsTakeOverItems_data();
    void scriptsTakeOverItems();
    void withoutAnObjectNothingHappens_data();
    void withoutAnObjectNothingHappens();

private:
    // Held by the test object because the folder is written once and then read by the runs of all
    // tests.
    DemoPacks m_packs;
};

// A step reads "action target => shown panels; open or closed; built panels", where a dash stands
// for none and the last two parts may be left out. Open and closed refer to menu mode, which can
// stay on while no panel is shown.
void TestToolbars::scenarios_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QStringList>("steps");

    // The class name doubles as the row name, so a class can appear in one row without ambiguity.
    auto row = [](const char* cls, QPoint at, const QStringList& steps) {
        QTest::newRow(cls) << QString::fromLatin1(cls) << at << steps;
    };
    // Bars without panels.
    for (const auto& [cls, at] : {std::pair{"CTbRuvoGeneral", QPoint(2, 48)},
                                  {"CTbRuvoFormat", QPoint(2, 74)},
                                  {"CTbRUVOMuban", QPoint(541, 50)},
                                  {"CTbRUVOYinying", QPoint(41, 360)}})
        row(cls, at,
            {"hover button 4 => shown -; closed; built -", "click button 2 => shown -; closed",
             "click outside => shown -; closed", "close => shown -; closed"});

    // One-button drop bars, with an item of their panel.
    for (const auto& [cls, at, item] :
         {std::tuple{"CTbRUVOFont", QPoint(428, 327), "btn_font_0204"},
          {"CTbRUVOXiangMu", QPoint(253, 396), "btn_xiangmu_03"},
          {"CTbRUVOTableColor", QPoint(232, 323), "btn_xiangmu_0207"},
          {"CTbRUVOBgColor", QPoint(305, 328), "btn_bgcolor_04"},
          {"CTbRUVOBgColor1", QPoint(251, 221), "btn_bgcolor_0202"},
          {"CTbRUVOBgColorTA", QPoint(223, 343), "btn_bgcolorta_0106"},
          {"CTbRUVOLinecolor", QPoint(293, 246), "btn_draw_15_0504"},
          {"CTbRUVOTianchongColor", QPoint(293, 180), "btn_tianchongcolor_05"},
          {"CTbRUVOLine", QPoint(293, 270), "btn_line_04"}}) {
        // The expected panel name comes from the registered layout, since these bars do not share
        // one name for their panel.
        const QString panel = CChromeRegistry::Find(cls)->layout.panels[0].name;
        const QString name = QString::fromLatin1(item);
        // The panel is already built at the first hover, yet stays hidden until a click. The
        // button is then clicked open again after each way of closing: an item, the button itself,
        // a click outside and a scripted close.
        row(cls, at,
            {"hover button 1 => shown -; closed; built " + panel,
             "click button 1 => shown " + panel + "; open",
             "hover button 1 => shown " + panel + "; open",
             "hover " + name + " => shown " + panel + "; open",
             "click " + name + " => shown -; closed", "click button 1 => shown " + panel + "; open",
             "click button 1 => shown -; closed", "click button 1 => shown " + panel + "; open",
             "click outside => shown -; closed", "click button 1 => shown " + panel + "; open",
             "close => shown -; closed"});
    }

    // Hovering differs between buttons without a panel: 3 and 4 leave panel 06 on screen, while 5
    // hides it and keeps menu mode on, so hovering 6 brings it back.
    row("CTbRUVOTable", {142, 102},
        {"click button 6 => shown 06; open; built 06", "hover button 3 => shown 06; open",
         "hover button 4 => shown 06; open", "hover button 5 => shown -; open",
         "hover button 6 => shown 06; open", "hover btn_table_06_10 => shown 06; open",
         "click btn_table_06_10 => shown -; closed", "click button 7 => shown -; closed",
         "click button 6 => shown 06; open", "close => shown -; closed"});
    // All five panels exist from the start. With 07 open, the click on button 8 closes and leaves
    // menu mode, and does not show 08.
    row("CTbRUVOSwsz", {282, 129},
        {"click button 6 => shown 06; open; built 06 07 08 09 10",
         "rest on button 9 => shown 09; open", "hover button 2 => shown -; open",
         "hover button 10 => shown 10; open", "hover btn_10_05 => shown 10; open",
         "click btn_10_03 => shown -; closed", "click button 7 => shown 07; open",
         "click button 8 => shown -; closed", "click button 6 => shown 06; open",
         "close => shown -; closed"});
    // Button 1 has no panel: hovering it hides the panels but keeps the mode, whereas clicking it
    // also ends the mode.
    row("CTbRUVOArt", {110, 407},
        {"click button 5 => shown 05; open; built 05 08 09", "hover button 8 => shown 08; open",
         "hover button 1 => shown -; open", "hover button 9 => shown 09; open",
         "hover btn_art_09_04 => shown 09; open", "click btn_art_09_05 => shown -; closed",
         "click button 5 => shown 05; open", "hover btn_art_05_0308 => shown 05; open",
         "click btn_art_05_0308 => shown -; closed", "click button 8 => shown 08; open",
         "click button 1 => shown -; closed", "click button 9 => shown 09; open",
         "close => shown -; closed"});
    // Both classes must behave alike. Here a click on an item of a sub-panel hides just that
    // sub-panel and keeps 00 open, while a click on btn_xiaoguo_01 closes everything, although
    // hovering it opens a sub-panel.
    for (const char* cls : {"CTbRUVOEffect", "CTbRUVOEffect1"})
        row(cls, {589, 153},
            {"hover button 1 => shown -; closed; built 00 01 02",
             "click button 1 => shown 00; open", "rest on btn_xiaoguo_02 => shown 00 02; open",
             "hover btn_xiaoguo_04 => shown 00; open", "rest on btn_xiaoguo_01 => shown 00 01",
             "hover btn_xiaoguo_01_03 => shown 00 01; open",
             "click btn_xiaoguo_01_03 => shown 00; open",
             "hover btn_xiaoguo_02 => shown 00 02; open", "click btn_xiaoguo_03 => shown 00; open",
             "click btn_xiaoguo_01 => shown -; closed", "click button 1 => shown 00; open",
             "click button 1 => shown -; closed", "click button 1 => shown 00; open",
             "close => shown -; closed"});
    // This bar builds a panel on first use, so closing at the very start must cope with none being
    // built. The built list follows a fixed order and not the order of building: 12 is built
    // before 03 but listed after it. Item numbers need not match panel names, as btn_draw_01_09
    // opens 01_10.
    row("CTbRUVODraw", {10, 522},
        {"close => shown -; closed; built -",
         "hover button 1 => shown -; closed; built -",
         "click button 1 => shown 01; open; built 01",
         "hover button 12 => shown 12; open; built 01 12",
         "hover button 2 => shown -; open",
         "hover button 3 => shown 03; open; built 01 03 12",
         "rest on btn_draw_03_01 => shown 03 03_01; built 01 03 03_01 12",
         "hover btn_draw_03_01_0103 => shown 03 03_01",
         "hover btn_draw_03_08 => shown 03 03_08",
         "hover button 1 => shown 01; open",
         "hover btn_draw_01_09 => shown 01 01_10",
         "rest on btn_draw_01_10_01 => shown 01 01_10 01_10_01",
         "hover btn_draw_01_10_01_0204 => shown 01 01_10 01_10_01",
         "hover btn_draw_01_10_02 => shown 01 01_10 01_10_02",
         "hover btn_draw_01_03 => shown 01 01_03",
         "click btn_draw_01_03 => shown 01 01_03; open",
         "hover btn_draw_01_03_02 => shown 01 01_03; open",
         "click btn_draw_01_01 => shown -; closed",
         "click button 18 => shown 18; open",
         "click btn_draw_18_0201 => shown -; closed",
         "click button 15 => shown 15; open",
         "click button 15 => shown -; closed",
         "click button 3 => shown 03; open",
         "hover btn_draw_03_03 => shown 03 03_03",
         "click outside => shown -; closed",
         "click button 19 => shown 19; open",
         "close => shown -; closed"});
}

void TestToolbars::scenarios()
{
    QFETCH(QString, className);
    QFETCH(QPoint, origin);
    QFETCH(QStringList, steps);
    ChromeRun run(m_packs.folder());
    CChromeObject* o = makeToolbar(run, className, origin);
    // The "click outside" steps depend on this callback to close the toolbar.
    run.frame.m_pfnOnLButtonDown = closeBarOnFrame;
    run.placePopups();
    QVERIFY(run.exposed());
    QCOMPARE(run.run->m_arrObjects.first(), o);
    for (const QString& step : steps) {
        playStep(
            run, *o, step, [&](const QString& name) { return find(*o, name); },
            [&] {
                o->m_bOpen = 0;
                o->Close();
            });
        // A failed comparison inside playStep returns from that helper only, so the loop has to
        // stop here itself; later steps build on the state this one should have left.
        if (QTest::currentTestFailed()) return;
        // No panel is built twice.
        QCOMPARE(run.frame.m_arrPopups.size(), builtPanels(*o).size());
    }
}

// The button number counts from 1. The builder name need not carry a number: the table bar's is
// plain "Panel", though its panel drops from button 6.
void TestToolbars::rebuiltPanelsReplaceTheOldOnes_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("array");
    QTest::addColumn<QString>("builder");
    QTest::addColumn<int>("button");  // the drop button of the panel
    QTest::newRow("word art 09") << "CTbRUVOArt"
                                 << "CTbRUVOArt::m_pItems09"
                                 << "Panel09" << 9;
    QTest::newRow("table") << "CTbRUVOTable"
                           << "CTbRUVOTable::m_pItems"
                           << "Panel" << 6;
    QTest::newRow("3-D 06") << "CTbRUVOSwsz"
                            << "CTbRUVOSwsz::m_pItems06"
                            << "Panel06" << 6;
    QTest::newRow("3-D 09") << "CTbRUVOSwsz"
                            << "CTbRUVOSwsz::m_pItems09"
                            << "Panel09" << 9;
}

// A script may build a panel that the constructor has built already. The new panel must then take
// over the button and the closing, while the old one stays hidden.
void TestToolbars::rebuiltPanelsReplaceTheOldOnes()
{
    QFETCH(QString, className);
    QFETCH(QString, array);
    QFETCH(QString, builder);
    QFETCH(int, button);
    ChromeRun run(m_packs.folder());
    CChromeObject* o = makeToolbar(run, className, {110, 130});
    const Bound first = itemArrays().value(array)(o);
    // Saved before the rebuild, so that the comparison below does not depend on what the array
    // holds afterwards.
    CButtonST* firstItem = first.items[0];
    const int popups = int(run.frame.m_arrPopups.size());
    // As the scripts do, right after the constructor.
    QVERIFY(o->Build(builder));
    run.placePopups();
    QVERIFY(run.exposed());
    const Bound second = itemArrays().value(array)(o);
    // The rebuild adds a popup and leaves the old one in the frame's list, so the count grows by
    // one.
    QCOMPARE(run.frame.m_arrPopups.size(), popups + 1);
    QVERIFY(second.panel != first.panel && second.items[0] != firstItem);
    QCOMPARE(second.panel->pos(), first.panel->pos());

    CButtonST* drop = o->FindButton(o->layout().buttons[button - 1].stem);
    clickOn(drop);
    QVERIFY(second.panel->isVisible());
    QVERIFY(first.panel->isHidden());
    o->m_bOpen = 0;
    o->Close();
    QVERIFY(second.panel->isHidden());
    // The flag was cleared above, so this click opens the panel again; the click on the new item
    // must then close it and leave menu mode.
    clickOn(drop);
    clickOn(second.items[0]);
    QVERIFY(second.panel->isHidden() && first.panel->isHidden());
    QCOMPARE(o->m_bOpen, 0);
}

// Builders are listed where the hooked item would not exist yet, as with the drawing bar, or where
// a panel is built anew, as with 3-D 09. An empty list means that the constructor has already made
// the item. An empty path fits a button on the bar itself, which needs no panel opened first.
void TestToolbars::scriptsTakeOverItems_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QStringList>("builders");  // what the script builds
    QTest::addColumn<QString>("hooked");        // the item it takes over
    QTest::addColumn<QStringList>("path");      // what the learner does before

    QTest::newRow("draw 03_01 cell (1, 3)")
        << "CTbRUVODraw" << QPoint(10, 522) << QStringList{"Panel03", "Panel03_01"}
        << "btn_draw_03_01_0103" << QStringList{"click button 3", "hover btn_draw_03_01"};
    QTest::newRow("draw 01_10_01 cell (2, 2)")
        << "CTbRUVODraw" << QPoint(5, 517) << QStringList{"Panel01", "Panel01_10", "Panel01_10_01"}
        << "btn_draw_01_10_01_0202"
        << QStringList{"click button 1", "hover btn_draw_01_09", "hover btn_draw_01_10_01"};
    QTest::newRow("draw 18 item 22") << "CTbRUVODraw" << QPoint(58, 522) << QStringList{"Panel18"}
                                     << "btn_draw_18_07" << QStringList{"click button 18"};
    QTest::newRow("word art 08 item 5") << "CTbRUVOArt" << QPoint(109, 407) << QStringList{}
                                        << "btn_art_08_05" << QStringList{"click button 8"};
    QTest::newRow("effect 02 item 3")
        << "CTbRUVOEffect" << QPoint(589, 153) << QStringList{} << "btn_xiaoguo_02_03"
        << QStringList{"click button 1", "hover btn_xiaoguo_02"};
    QTest::newRow("fill colour item 52")
        << "CTbRUVOTianchongColor" << QPoint(293, 180) << QStringList{} << "btn_tianchongcolor_04"
        << QStringList{"click button 1"};
    QTest::newRow("3-D 09 item 3")
        << "CTbRUVOSwsz" << QPoint(282, 129) << QStringList{"Panel09"} << "btn_09_03"
        << QStringList{"click button 6", "hover button 9"};
    QTest::newRow("standard button 14")
        << "CTbRuvoGeneral" << QPoint(2, 48) << QStringList{} << "btn_01_14" << QStringList{};
}

void TestToolbars::scriptsTakeOverItems()
{
    QFETCH(QString, className);
    QFETCH(QPoint, origin);
    QFETCH(QStringList, builders);
    QFETCH(QString, hooked);
    QFETCH(QStringList, path);
    ChromeRun run(m_packs.folder());
    CChromeObject* o = makeToolbar(run, className, origin);
    for (const QString& b : builders) QVERIFY(o->Build(b));
    // Hooking has to follow the builds, because a rebuild makes new buttons and a callback set
    // earlier would stay on the old one.
    find(*o, hooked)->m_pfnOnClick = barStep;
    run.placePopups();
    QVERIFY(run.exposed());
    // Building and placing alone must not show a panel; that is left to the learner's clicks.
    QVERIFY(o->ShownPanels().isEmpty());
    const int popups = int(run.frame.m_arrPopups.size());

    for (const QString& step : path) {
        // Cuts off the action word only: "click button 3" leaves "button 3", which find splits
        // further. Any step that does not start with "click" is played as a hover.
        CButtonST* b = find(*o, step.section(u' ', 1));
        if (step.startsWith(QLatin1String("click")))
            clickOn(b);
        else
            pointAt(b);
    }
    // The panels the script built open; none is built again.
    QCOMPARE(run.frame.m_arrPopups.size(), popups);
    CButtonST* item = find(*o, hooked);
    QVERIFY(item->isVisible());
    clickOn(item);
    // The callback ran once, and the closed state checked next is what barStep leaves behind.
    QCOMPARE(g_barSteps, 1);
    QCOMPARE(o->ShownPanels(), QStringList());
    QCOMPARE(o->m_bOpen, 0);
}

void TestToolbars::withoutAnObjectNothingHappens_data()
{
    toolbarRows();
}

void TestToolbars::withoutAnObjectNothingHappens()
{
    QFETCH(QString, className);
    ChromeRun run(m_packs.folder());
    CChromeObject* o = makeToolbar(run, className, {100, 300});
    run.placePopups();
    QVERIFY(run.exposed());
    // The current frame has no object of the class.
    g_toolbar = nullptr;
    for (const L::Button& b : o->layout().buttons) clickOn(o->FindButton(b.stem));
    QCOMPARE(o->ShownPanels(), QStringList());
    QCOMPARE(o->m_bOpen, 0);
    // Nor does closing hide what is open.
    if (o->layout().panels.isEmpty()) return;
    // Run acts on the object it is called on and so opens the panel even now, whereas Close finds
    // no current object and leaves it shown.
    o->Run({CChromeLayout::Act::Toggle, 0});
    o->Close();
    QCOMPARE(o->ShownPanels(), QStringList{o->layout().panels[0].name});
}

QUILLON_TEST_MAIN(TestToolbars)
#include "tst_toolbars.moc"
