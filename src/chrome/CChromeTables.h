#pragma once

#include "chrome/CChromeLayout.h"

// The layout tables of the simulated chrome classes, one per class, each in a
// file of its own (CChromeTables_<class>.cpp). Pure data: no windows are made
// to read them.
class CChromeTables {
public:
    CChromeTables() = delete;

    static const CChromeLayout& MainMenu();   // CMenu_RuvoMain
    static const CChromeLayout& StartMenu();  // CTbXPSMenu
};
