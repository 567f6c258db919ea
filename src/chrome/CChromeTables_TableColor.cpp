#include "chrome/CChromeTables.h"

using L = CChromeLayout;

const CChromeLayout& CChromeTables::TableColor()
{
    // The bullet panel under a button of its own.
    static const CChromeLayout layout =
        L::dropBar(QStringLiteral("CTbRUVOTableColor"), QStringLiteral("gjl_ruvo"),
                   QStringLiteral("gjl_ruvo\\btn_tablecolor"), XiangMu().panels[0]);
    return layout;
}
