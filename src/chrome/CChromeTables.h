#pragma once

#include <QList>
#include <QString>

#include "chrome/CChromeLayout.h"

// The layout tables of the simulated chrome classes, one per class, each in a
// file of its own (CChromeTables_<class>.cpp). Pure data: usable without
// windows, for instance to check the button stems of question descriptions.
class CChromeTables {
public:
    CChromeTables() = delete;

    static const CChromeLayout& MainMenu();   // CMenu_RuvoMain
    static const CChromeLayout& StartMenu();  // CTbXPSMenu

    // Every table, and one by its class name.
    static const QList<const CChromeLayout*>& All();
    static const CChromeLayout* Find(const QString& className);
};
