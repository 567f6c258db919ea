#include "chrome/CChromeRegistry.h"

#include "chrome/CMenu_RuvoMain.h"
#include "chrome/CTbXPSMenu.h"

const QList<const CChromeClass*>& CChromeRegistry::All()
{
    static const QList<const CChromeClass*> all = {&CMenu_RuvoMain::Class(), &CTbXPSMenu::Class()};
    return all;
}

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
        for (const QString& stem : l.stems())
            names << stem + QStringLiteral("_in.jpg") << stem + QStringLiteral("_out.jpg");
        for (const CChromeLayout::Panel& p : l.panels) names << p.background;
    }
    for (QString& n : names) n = n.toLower();
    names.removeDuplicates();
    return names;
}
