/*
 * Describes a bar with a single drop-down panel of scheme colour swatches, placed below the origin
 * by a fixed offset of 20; the shared helpers dropBar and schemeSwatches fill in the rest.
 */
#include "chrome/CChromeTables.h"

using L = CChromeLayout;

const CChromeLayout& CChromeTables::BgColor()
{
    static const CChromeLayout layout =
        L::dropBar(QStringLiteral("CTbRUVOBgColor"), QStringLiteral("gjl_ruvo"),
                   QStringLiteral("gjl_ruvo\\btn_bgcolor"),
                   {"bgcolor",
                    "Panel",
                    QStringLiteral("gjl_ruvo\\bk_bgcolor.jpg"),
                    1,
                    -1,
                    {L::Place::Down, 0, 20},
                    L::schemeSwatches(QStringLiteral("gjl_ruvo\\btn_bgcolor_"), 56, 2)});
    return layout;
}
