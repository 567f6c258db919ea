/*
 * Gathers the class descriptions of all the chrome classes into one list and answers questions
 * about them by name. Find walks the list, HasButton builds on Find, and PictureNames collects
 * names from every layout. Only the tables are read, so no chrome object has to exist.
 */
#include "chrome/CChromeRegistry.h"

#include "chrome/CMenu_RuvoMain.h"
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
#include "chrome/CTbXPSMenu.h"

// The list is built on the first call and kept for the rest of the run, so the returned reference
// and its pointers can be held.
const QList<const CChromeClass*>& CChromeRegistry::All()
{
    static const QList<const CChromeClass*> all = {
        &CMenu_RuvoMain::Class(),    &CTbXPSMenu::Class(),       &CTbRuvoGeneral::Class(),
        &CTbRuvoFormat::Class(),     &CTbRUVOMuban::Class(),     &CTbRUVOFont::Class(),
        &CTbRUVOBgColor1::Class(),   &CTbRUVOBgColor::Class(),   &CTbRUVOBgColorTA::Class(),
        &CTbRUVOTableColor::Class(), &CTbRUVOLinecolor::Class(), &CTbRUVOTianchongColor::Class(),
        &CTbRUVOLine::Class(),       &CTbRUVOTable::Class(),     &CTbRUVOSwsz::Class(),
        &CTbRUVOYinying::Class(),    &CTbRUVOXiangMu::Class(),   &CTbRUVOArt::Class(),
        &CTbRUVODraw::Class(),       &CTbRUVOEffect::Class(),    &CTbRUVOEffect1::Class(),
    };
    return all;
}

// The name must match exactly, including case; an unknown one gives null, which HasButton turns
// into false.
const CChromeClass* CChromeRegistry::Find(const QString& className)
{
    for (const CChromeClass* c : All())
        if (c->layout.className == className) return c;
    return nullptr;
}

bool CChromeRegistry::HasButton(const QString& className, const QString& stem)
{
    const CChromeClass* c = Find(className);
    return c && c->layout.hasStem(stem);
}

QStringList CChromeRegistry::PictureNames()
{
    QStringList names;
    for (const CChromeClass* c : All()) {
        const CChromeLayout& l = c->layout;
        if (!l.barBackground.isEmpty()) names << l.barBackground;
        // A stem X stands for two pictures, X_in.jpg and X_out.jpg, the same endings MakeButton
        // adds.
        for (const QString& stem : l.stems())
            names << stem + QStringLiteral("_in.jpg") << stem + QStringLiteral("_out.jpg");
        for (const CChromeLayout::Panel& p : l.panels) names << p.background;
    }
    // Lower case comes first so that names differing only in case count as duplicates.
    for (QString& n : names) n = n.toLower();
    names.removeDuplicates();
    return names;
}
