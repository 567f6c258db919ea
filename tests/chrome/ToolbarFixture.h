#pragma once

#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "ChromeFixture.h"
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

// What the tests of the toolbar classes share: the demo data's pictures, the
// toolbars made on a run of them, their classes and their item arrays.
// Header only.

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
inline const QMap<QString, Binder>& itemArrays()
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

#undef BOUND

inline const QStringList& toolbarClasses()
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

// A row per toolbar class.
inline void toolbarRows()
{
    QTest::addColumn<QString>("className");
    for (const QString& c : toolbarClasses()) QTest::newRow(qPrintable(c)) << c;
}

// The object of the current frame: what the getters the tests install return.
inline CChromeObject* g_toolbar = nullptr;

// Makes a toolbar of the class on the run's frame, its class's getter
// returning it.
inline CChromeObject* makeToolbar(ChromeRun& run, const QString& className, QPoint at)
{
    const CChromeClass* c = CChromeRegistry::Find(className);
    g_toolbar = c->create(&run.frame, at.x(), at.y());
    c->setGetter([] { return g_toolbar; });
    return g_toolbar;
}

// Before each test function: no class has a getter, no frame an object.
inline void forgetToolbars()
{
    for (const QString& c : toolbarClasses()) CChromeRegistry::Find(c)->setGetter({});
    g_toolbar = nullptr;
}

// The demo data's common packs, written once for a test program in a folder
// of their own.
class DemoPacks {
public:
    void write()
    {
        QString error;
        QVERIFY(QDir(m_demo.path()).mkpath(QStringLiteral("dat/common")));
        QVERIFY2(CDemoGenerator::WriteCommonPacks(m_demo.path(), &error), qPrintable(error));
    }
    // The folder of the packs, for a ChromeRun.
    QString folder() const { return m_demo.path() + QStringLiteral("/dat/common"); }

private:
    QTemporaryDir m_demo;
};
