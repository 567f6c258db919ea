/*
 * Lists the layouts of MainMenu and StartMenu and finds one by exact class name, null when absent.
 */
#include "chrome/CChromeTables.h"

const QList<const CChromeLayout*>& CChromeTables::All()
{
    static const QList<const CChromeLayout*> all = {&MainMenu(), &StartMenu()};
    return all;
}

const CChromeLayout* CChromeTables::Find(const QString& className)
{
    for (const CChromeLayout* l : All())
        if (l->className == className) return l;
    return nullptr;
}
