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
