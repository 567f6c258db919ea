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

    static const CChromeLayout& General();         // CTbRuvoGeneral
    static const CChromeLayout& Format();          // CTbRuvoFormat
    static const CChromeLayout& Muban();           // CTbRUVOMuban
    static const CChromeLayout& Font();            // CTbRUVOFont
    static const CChromeLayout& BgColor1();        // CTbRUVOBgColor1
    static const CChromeLayout& BgColor();         // CTbRUVOBgColor
    static const CChromeLayout& BgColorTA();       // CTbRUVOBgColorTA
    static const CChromeLayout& TableColor();      // CTbRUVOTableColor
    static const CChromeLayout& Linecolor();       // CTbRUVOLinecolor
    static const CChromeLayout& TianchongColor();  // CTbRUVOTianchongColor
    static const CChromeLayout& Line();            // CTbRUVOLine
    static const CChromeLayout& Table();           // CTbRUVOTable
    static const CChromeLayout& Swsz();            // CTbRUVOSwsz
    static const CChromeLayout& Yinying();         // CTbRUVOYinying
    static const CChromeLayout& XiangMu();         // CTbRUVOXiangMu
    static const CChromeLayout& Art();             // CTbRUVOArt
    static const CChromeLayout& Draw();            // CTbRUVODraw
    static const CChromeLayout& Effect();          // CTbRUVOEffect
    static const CChromeLayout& Effect1();         // CTbRUVOEffect1
};
