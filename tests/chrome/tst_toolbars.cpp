#include <QtTest>

#include "ChromeFixture.h"
#include "TestMain.h"
#include "chrome/CChromeButton.h"
#include "chrome/CChromeClass.h"
#include "chrome/CChromeRegistry.h"
#include "chrome/CTbRUVOArt.h"
#include "chrome/CTbRUVOBgColor.h"
#include "chrome/CTbRUVOBgColor1.h"
#include "chrome/CTbRUVOBgColorTA.h"
#include "chrome/CTbRUVODraw.h"
#include "chrome/CTbRUVOEffect.h"
#include "chrome/CTbRUVOEffect1.h"
#include "chrome/CTbRUVOFont.h"
#include "chrome/CTbRUVOLine.h"
#include "chrome/CTbRUVOLinecolor.h"
#include "chrome/CTbRUVOMuban.h"
#include "chrome/CTbRUVOSwsz.h"
#include "chrome/CTbRUVOTable.h"
#include "chrome/CTbRUVOTableColor.h"
#include "chrome/CTbRUVOTianchongColor.h"
#include "chrome/CTbRUVOXiangMu.h"
#include "chrome/CTbRUVOYinying.h"
#include "chrome/CTbRuvoFormat.h"
#include "chrome/CTbRuvoGeneral.h"
#include "demodata/CDemoGenerator.h"
#include "platform/ui/WindowLayer.h"

using L = CChromeLayout;

namespace {

// A panel and its item array as a facade binds them.
struct Bound {
    CBkDialog* panel;
    CButtonST** items;
};
using Binder = std::function<Bound(CChromeObject*)>;

#define BOUND(T, panel, items)                                          \
    {                                                                   \
        QStringLiteral(#T "::" #items), [](CChromeObject* o) {          \
            auto* t = dynamic_cast<T*>(o);                              \
            return Bound{t->panel, static_cast<CButtonST**>(t->items)}; \
        }                                                               \
    }

// Every item array of the toolbar classes, by "class::member".
const QMap<QString, Binder>& itemArrays()
{
    static const QMap<QString, Binder> arrays = {
        BOUND(CTbRUVOFont, m_pPanel, m_pItems),
        BOUND(CTbRUVOXiangMu, m_pPanel, m_pItems),
        BOUND(CTbRUVOTableColor, m_pPanel, m_pItems),
        BOUND(CTbRUVOBgColor, m_pPanel, m_pItems),
        BOUND(CTbRUVOBgColor1, m_pPanel, m_pItems),
        BOUND(CTbRUVOBgColorTA, m_pPanel, m_pItems),
        BOUND(CTbRUVOLinecolor, m_pPanel, m_pItems),
        BOUND(CTbRUVOTianchongColor, m_pPanel, m_pItems),
        BOUND(CTbRUVOLine, m_pPanel, m_pItems),
        BOUND(CTbRUVOTable, m_pPanel, m_pItems),
        BOUND(CTbRUVOSwsz, m_pPanel06, m_pItems06),
        BOUND(CTbRUVOSwsz, m_pPanel07, m_pItems07),
        BOUND(CTbRUVOSwsz, m_pPanel08, m_pItems08),
        BOUND(CTbRUVOSwsz, m_pPanel09, m_pItems09),
        BOUND(CTbRUVOSwsz, m_pPanel10, m_pItems10),
        BOUND(CTbRUVOArt, m_pPanel05, m_pItems05),
        BOUND(CTbRUVOArt, m_pPanel08, m_pItems08),
        BOUND(CTbRUVOArt, m_pPanel09, m_pItems09),
        BOUND(CTbRUVOEffect, m_pPanel00, m_pItems00),
        BOUND(CTbRUVOEffect, m_pPanel01, m_pItems01),
        BOUND(CTbRUVOEffect, m_pPanel02, m_pItems02),
        BOUND(CTbRUVOEffect1, m_pPanel00, m_pItems00),
        BOUND(CTbRUVOEffect1, m_pPanel01, m_pItems01),
        BOUND(CTbRUVOEffect1, m_pPanel02, m_pItems02),
        BOUND(CTbRUVODraw, m_pPanel01, m_pItems01),
        BOUND(CTbRUVODraw, m_pPanel01_03, m_pItems01_03),
        BOUND(CTbRUVODraw, m_pPanel01_05, m_pItems01_05),
        BOUND(CTbRUVODraw, m_pPanel01_06, m_pItems01_06),
        BOUND(CTbRUVODraw, m_pPanel01_07, m_pItems01_07),
        BOUND(CTbRUVODraw, m_pPanel01_10, m_pItems01_10),
        BOUND(CTbRUVODraw, m_pPanel01_10_01, m_pItems01_10_01),
        BOUND(CTbRUVODraw, m_pPanel01_10_02, m_pItems01_10_02),
        BOUND(CTbRUVODraw, m_pPanel01_10_03, m_pItems01_10_03),
        BOUND(CTbRUVODraw, m_pPanel01_10_04, m_pItems01_10_04),
        BOUND(CTbRUVODraw, m_pPanel01_10_05, m_pItems01_10_05),
        BOUND(CTbRUVODraw, m_pPanel01_10_06, m_pItems01_10_06),
        BOUND(CTbRUVODraw, m_pPanel03, m_pItems03),
        BOUND(CTbRUVODraw, m_pPanel03_01, m_pItems03_01),
        BOUND(CTbRUVODraw, m_pPanel03_02, m_pItems03_02),
        BOUND(CTbRUVODraw, m_pPanel03_03, m_pItems03_03),
        BOUND(CTbRUVODraw, m_pPanel03_04, m_pItems03_04),
        BOUND(CTbRUVODraw, m_pPanel03_05, m_pItems03_05),
        BOUND(CTbRUVODraw, m_pPanel03_06, m_pItems03_06),
        BOUND(CTbRUVODraw, m_pPanel03_07, m_pItems03_07),
        BOUND(CTbRUVODraw, m_pPanel03_08, m_pItems03_08),
        BOUND(CTbRUVODraw, m_pPanel12, m_pItems12),
        BOUND(CTbRUVODraw, m_pPanel13, m_pItems13),
        BOUND(CTbRUVODraw, m_pPanel14, m_pItems14),
        BOUND(CTbRUVODraw, m_pPanel15, m_pItems15),
        BOUND(CTbRUVODraw, m_pPanel16, m_pItems16),
        BOUND(CTbRUVODraw, m_pPanel17, m_pItems17),
        BOUND(CTbRUVODraw, m_pPanel18, m_pItems18),
        BOUND(CTbRUVODraw, m_pPanel19, m_pItems19),
    };
    return arrays;
}

// The panel an item array belongs to: its number, or the class's one panel.
QString panelOf(const CChromeObject& o, const QString& member)
{
    const QString name = member.section(QStringLiteral("m_pItems"), 1);
    return name.isEmpty() ? o.layout().panels[0].name : name;
}

const QStringList& toolbarClasses()
{
    static const QStringList names = [] {
        QStringList out;
        for (const CChromeClass* c : CChromeRegistry::All())
            if (c->layout.className.startsWith(QLatin1String("CTb")) &&
                c->layout.className != QLatin1String("CTbXPSMenu"))
                out << c->layout.className;
        return out;
    }();
    return names;
}

// The object of the current frame: what the getters the tests install return.
CChromeObject* g_object = nullptr;
int g_barSteps = 0;

CChromeObject* make(ChromeRun& run, const QString& className, QPoint at)
{
    const CChromeClass* c = CChromeRegistry::Find(className);
    g_object = c->create(&run.frame, at.x(), at.y());
    c->setGetter([] { return g_object; });
    return g_object;
}

// A script's step callback: leaves menu mode, closes the panels of the
// object the class's getter returns, records the step.
int barStep(CButtonST* b)
{
    CChromeObject* o = qobject_cast<CChromeButton*>(b)->m_class.instance();
    o->m_bOpen = 0;
    o->Close();
    ++g_barSteps;
    return 0;
}

// A frame's left-button-down callback on a frame with a toolbar.
int closeBarOnFrame(CBkDialog*)
{
    if (g_object) {
        g_object->m_bOpen = 0;
        g_object->Close();
    }
    return 0;
}

// "button k" is bar button k; any other name is a picture stem of the class's
// folder: "btn_draw_03_03_0302".
CButtonST* find(const CChromeObject& o, const QString& name)
{
    if (name.startsWith(QLatin1String("button ")))
        return o.FindButton(o.layout().buttons.value(name.section(u' ', 1).toInt() - 1).stem);
    return o.FindButton(o.layout().folder + u'\\' + name);
}

// Builds every panel a builder of the object has not built yet, parents first.
void buildAll(CChromeObject* o)
{
    for (const L::Panel& p : o->layout().panels)
        if (!o->Panel(p.name)) QVERIFY(o->Build(p.builder));
}

// A row per toolbar class.
void classRows()
{
    QTest::addColumn<QString>("className");
    for (const QString& c : toolbarClasses()) QTest::newRow(qPrintable(c)) << c;
}

QImage picture(const QString& name)
{
    return Globals::m_pCurrentKM->GetImage(name);
}

}  // namespace

class TestToolbars : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init()
    {
        for (const QString& c : toolbarClasses()) CChromeRegistry::Find(c)->setGetter({});
        g_object = nullptr;
        g_barSteps = 0;
    }

    void scenarios_data();
    void scenarios();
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
    void rebuiltPanelsReplaceTheOldOnes_data();
    void rebuiltPanelsReplaceTheOldOnes();
    void scriptsTakeOverItems_data();
    void scriptsTakeOverItems();
    void withoutAnObjectNothingHappens_data();
    void withoutAnObjectNothingHappens();

private:
    QTemporaryDir m_demo;
    QString m_packs;  // the demo data's common packs
};

void TestToolbars::initTestCase()
{
    WindowLayer::Install();
    QString error;
    QVERIFY(QDir(m_demo.path()).mkpath(QStringLiteral("dat/common")));
    QVERIFY2(CDemoGenerator::WriteCommonPacks(m_demo.path(), &error), qPrintable(error));
    m_packs = m_demo.path() + QStringLiteral("/dat/common");
}

void TestToolbars::scenarios_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QStringList>("steps");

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
        const QString panel = CChromeRegistry::Find(cls)->layout.panels[0].name;
        const QString name = QString::fromLatin1(item);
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

    row("CTbRUVOTable", {142, 102},
        {"click button 6 => shown 06; open; built 06", "hover button 3 => shown 06; open",
         "hover button 4 => shown 06; open", "hover button 5 => shown -; open",
         "hover button 6 => shown 06; open", "hover btn_table_06_10 => shown 06; open",
         "click btn_table_06_10 => shown -; closed", "click button 7 => shown -; closed",
         "click button 6 => shown 06; open", "close => shown -; closed"});
    row("CTbRUVOSwsz", {282, 129},
        {"click button 6 => shown 06; open; built 06 07 08 09 10",
         "rest on button 9 => shown 09; open", "hover button 2 => shown -; open",
         "hover button 10 => shown 10; open", "hover btn_10_05 => shown 10; open",
         "click btn_10_03 => shown -; closed", "click button 7 => shown 07; open",
         "click button 8 => shown -; closed", "click button 6 => shown 06; open",
         "close => shown -; closed"});
    row("CTbRUVOArt", {110, 407},
        {"click button 5 => shown 05; open; built 05 08 09", "hover button 8 => shown 08; open",
         "hover button 1 => shown -; open", "hover button 9 => shown 09; open",
         "hover btn_art_09_04 => shown 09; open", "click btn_art_09_05 => shown -; closed",
         "click button 5 => shown 05; open", "hover btn_art_05_0308 => shown 05; open",
         "click btn_art_05_0308 => shown -; closed", "click button 8 => shown 08; open",
         "click button 1 => shown -; closed", "click button 9 => shown 09; open",
         "close => shown -; closed"});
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
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, className, origin);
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
        if (QTest::currentTestFailed()) return;
        // No panel is built twice.
        QCOMPARE(run.frame.m_arrPopups.size(), builtPanels(*o).size());
    }
}

void TestToolbars::theCompletePackHoldsEveryPicture_data()
{
    classRows();
}

void TestToolbars::theCompletePackHoldsEveryPicture()
{
    QFETCH(QString, className);
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, className, {0, 0});
    buildAll(o);
    run.placePopups();

    auto* bar =
        qobject_cast<CBkDialog*>(o->FindButton(o->layout().buttons[0].stem)->parentWidget());
    QVERIFY(!bar->m_hBkBitmap.isNull());
    for (const L::Button& b : o->layout().buttons) {
        CButtonST* button = o->FindButton(b.stem);
        QVERIFY2(!button->m_images[0].image.isNull() && !button->m_images[1].image.isNull(),
                 qPrintable(b.stem));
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

void TestToolbars::bars_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QList<int>>("gaps");  // before buttons 1, 2, …
    QTest::addColumn<QList<int>>("ys");    // of each button where they differ
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("silent");  // buttons without a hover callback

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
    QList<int> drawYs(19, 2);
    drawYs[0] = 6;
    drawYs[2] = 4;
    QTest::newRow("drawing") << "CTbRUVODraw" << QPoint(5, 517) << QPoint(7, 6)
                             << gaps(19, {{3, 6}, {14, 6}}) << drawYs << 1001 << QList<int>{};
    for (const char* cls :
         {"CTbRUVOFont", "CTbRUVOXiangMu", "CTbRUVOTableColor", "CTbRUVOBgColor", "CTbRUVOBgColor1",
          "CTbRUVOBgColorTA", "CTbRUVOLinecolor", "CTbRUVOTianchongColor", "CTbRUVOLine",
          "CTbRUVOEffect", "CTbRUVOEffect1"})
        QTest::newRow(cls) << cls << QPoint(293, 246) << QPoint(0, 0) << QList<int>{0}
                           << QList<int>{} << 1001 << QList<int>{};
}

void TestToolbars::bars()
{
    QFETCH(QString, className);
    QFETCH(QPoint, origin);
    QFETCH(QPoint, first);
    QFETCH(QList<int>, gaps);
    QFETCH(QList<int>, ys);
    QFETCH(int, id);
    QFETCH(QList<int>, silent);
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, className, origin);
    const L& l = o->layout();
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
    for (int k = 0; k < gaps.size(); ++k) {
        CButtonST* b = o->FindButton(l.buttons[k].stem);
        const QSize size = picture(l.buttons[k].stem + "_in.jpg").size();
        x += gaps[k];
        QCOMPARE(b->geometry(), QRect(QPoint(x, ys.value(k, first.y())), size));
        QCOMPARE(b->GetDlgCtrlID(), id);
        QCOMPARE(b->m_pfnOnHover == nullptr, silent.contains(k + 1));
        QVERIFY(b->m_pfnOnClick);
        x += size.width();
    }
}

void TestToolbars::panelPlaces_data()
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
    row("draw 01_03", "CTbRUVODraw", {10, 522}, "01_03", "down", {216, -187});
    row("draw 01_05", "CTbRUVODraw", {10, 522}, "01_05", "down", {216, -140});
    row("draw 01_06", "CTbRUVODraw", {10, 522}, "01_06", "down", {216, -234});
    row("draw 01_07", "CTbRUVODraw", {10, 522}, "01_07", "down", {216, -139});
    row("draw 01_10", "CTbRUVODraw", {10, 522}, "01_10", "down", {216, -115});
    row("draw 01_10_04", "CTbRUVODraw", {10, 522}, "01_10_04", "up", {341, 0});
    row("draw 03", "CTbRUVODraw", {10, 522}, "03", "up", {80, 0});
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

void TestToolbars::panelPlaces()
{
    QFETCH(QString, className);
    QFETCH(QPoint, origin);
    QFETCH(QString, panel);
    QFETCH(QString, rule);
    QFETCH(QPoint, offset);
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, className, origin);
    // The drawing toolbar builds on first use; its sub-panels after their parents.
    for (const int i : o->layout().path(o->layout().panelIndex(panel)))
        if (!o->Panel(o->layout().panels[i].name)) o->Build(o->layout().panels[i].builder);
    run.placePopups();
    CBkDialog* p = o->Panel(panel);
    QVERIFY(p->isHidden());
    QCOMPARE(p->parentWidget(), &run.frame);
    QCOMPARE(p->size(),
             picture(o->layout().panels[o->layout().panelIndex(panel)].background).size());
    if (rule == QLatin1String("up"))
        QCOMPARE(p->geometry().bottomLeft() + QPoint(0, 1), origin + offset);
    else if (rule == QLatin1String("below 03"))
        QCOMPARE(p->pos(), origin + offset - QPoint(0, o->Panel("03")->height()));
    else
        QCOMPARE(p->pos(), origin + offset);
}

void TestToolbars::itemNumbering_data()
{
    QTest::addColumn<QString>("array");
    QTest::addColumn<int>("from");      // entry of the first item of the run
    QTest::addColumn<int>("rows");      // a list: its items; a gallery: its rows
    QTest::addColumn<int>("columns");   // 0 for a list
    QTest::addColumn<QString>("stem");  // %1 the item, or %1 the row and %2 the column
    QTest::addColumn<int>("number");    // the first item's number, or the first row's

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
    list("CTbRUVOFont::m_pItems", 1, 8, "gjl_ruvo\\btn_font_02%1");
    list("CTbRUVOBgColorTA::m_pItems", 0, 8, "gjl_ruvo\\btn_bgcolorta_01%1");
    list("CTbRUVOLinecolor::m_pItems", 2, 8, "gjl_ruvotiantong\\btn_draw_14_03%1", 2);
    list("CTbRUVODraw::m_pItems13", 2, 8, "gjl_ruvodraw\\btn_draw_13_02%1");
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
    gallery("CTbRUVODraw::m_pItems18", "CTbRUVODraw::m_pItems18", 1, 5, 4,
            "gjl_ruvodraw\\btn_draw_18_%1%2", 2);
    gallery("CTbRUVODraw::m_pItems19", "CTbRUVODraw::m_pItems19", 1, 5, 4,
            "gjl_ruvodraw\\btn_draw_19_%1%2", 2);
    gallery("CTbRUVOArt::m_pItems05", "CTbRUVOArt::m_pItems05", 0, 5, 8,
            "gjl_art\\btn_art_05_%1%2");
    gallery("CTbRUVOLinecolor grid", "CTbRUVOLinecolor::m_pItems", 10, 5, 8,
            "gjl_ruvotiantong\\btn_draw_15_%1%2", 3);
    gallery("CTbRUVOTianchongColor grid", "CTbRUVOTianchongColor::m_pItems", 10, 5, 8,
            "gjl_ruvotiantong\\btn_draw_15_%1%2", 3);
}

void TestToolbars::itemNumbering()
{
    QFETCH(QString, array);
    QFETCH(int, from);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, stem);
    QFETCH(int, number);
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, array.section(QStringLiteral("::"), 0, 0), {5, 517});
    buildAll(o);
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
            CButtonST* cell = bound.items[from + (r - 1) * columns + (c - 1)];
            QCOMPARE(stemOf(cell), L::fill(stem, {number + r - 1, c}));
            // One id per row; the cells of a row stand side by side.
            QCOMPARE(cell->GetDlgCtrlID(), bound.items[from + (r - 1) * columns]->GetDlgCtrlID());
            if (c > 1) QVERIFY(cell->x() > bound.items[from + (r - 1) * columns + c - 2]->x());
        }
}

void TestToolbars::irregularNames_data()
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
    row("table 06 item 13", "CTbRUVOTable::m_pItems", 12, "gjl_table\\btn_table_06_13", {2, 285},
        1022, "-");
    row("table 06 item 11", "CTbRUVOTable::m_pItems", 10, "gjl_table\\btn_table_06_11", {2, 241},
        1020, "-");
    row("3-D 06 item 4", "CTbRUVOSwsz::m_pItems06", 3, "gjl_swsz\\btn_06_04", {2, 70}, 1012, "-");
    row("3-D 10 item 5", "CTbRUVOSwsz::m_pItems10", 4, "gjl_swsz\\btn_10_05", {2, 92}, 1014, "-");
    row("3-D 09 item 1", "CTbRUVOSwsz::m_pItems09", 0, "gjl_swsz\\btn_09_01", {2, 2}, 1009, "-");
}

void TestToolbars::irregularNames()
{
    QFETCH(QString, array);
    QFETCH(int, entry);
    QFETCH(QString, stem);
    QFETCH(QPoint, pos);
    QFETCH(int, id);
    QFETCH(QString, tip);
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, array.section(QStringLiteral("::"), 0, 0), {3, 522});
    buildAll(o);
    CButtonST* b = itemArrays().value(array)(o).items[entry];
    QCOMPARE(qobject_cast<CChromeButton*>(b)->m_strStem, stem);
    QCOMPARE(b->pos(), pos);
    QCOMPARE(b->GetDlgCtrlID(), id);
    if (tip == QLatin1String("-")) {
        QVERIFY(!b->m_tip.created);
    } else {
        QVERIFY(b->m_tip.created && b->m_tip.active);
        QCOMPARE(b->m_tip.text, tip);
    }
}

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

void TestToolbars::rebuiltPanelsReplaceTheOldOnes()
{
    QFETCH(QString, className);
    QFETCH(QString, array);
    QFETCH(QString, builder);
    QFETCH(int, button);
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, className, {110, 130});
    const Bound first = itemArrays().value(array)(o);
    CButtonST* firstItem = first.items[0];
    const int popups = int(run.frame.m_arrPopups.size());
    // As the scripts do, right after the constructor.
    QVERIFY(o->Build(builder));
    run.placePopups();
    QVERIFY(run.exposed());
    const Bound second = itemArrays().value(array)(o);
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
    clickOn(drop);
    clickOn(second.items[0]);
    QVERIFY(second.panel->isHidden() && first.panel->isHidden());
    QCOMPARE(o->m_bOpen, 0);
}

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
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, className, origin);
    for (const QString& b : builders) QVERIFY(o->Build(b));
    find(*o, hooked)->m_pfnOnClick = barStep;
    run.placePopups();
    QVERIFY(run.exposed());
    QVERIFY(o->ShownPanels().isEmpty());
    const int popups = int(run.frame.m_arrPopups.size());

    for (const QString& step : path) {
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
    QCOMPARE(g_barSteps, 1);
    QCOMPARE(o->ShownPanels(), QStringList());
    QCOMPARE(o->m_bOpen, 0);
}

void TestToolbars::withoutAnObjectNothingHappens_data()
{
    classRows();
}

void TestToolbars::withoutAnObjectNothingHappens()
{
    QFETCH(QString, className);
    ChromeRun run(m_packs);
    CChromeObject* o = make(run, className, {100, 300});
    run.placePopups();
    QVERIFY(run.exposed());
    // The current frame has no object of the class.
    g_object = nullptr;
    for (const L::Button& b : o->layout().buttons) clickOn(o->FindButton(b.stem));
    QCOMPARE(o->ShownPanels(), QStringList());
    QCOMPARE(o->m_bOpen, 0);
    // Nor does closing hide what is open.
    if (o->layout().panels.isEmpty()) return;
    o->Run({CChromeLayout::Act::Toggle, 0});
    o->Close();
    QCOMPARE(o->ShownPanels(), QStringList{o->layout().panels[0].name});
}

QUILLON_TEST_MAIN(TestToolbars)
#include "tst_toolbars.moc"
