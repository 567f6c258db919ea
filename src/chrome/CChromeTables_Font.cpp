/*
 * Describes a drop bar whose single top-level panel holds scheme swatches and sits 20 pixels down;
 * the layout is made on the first call and shared afterwards.
 */
#include "chrome/CChromeTables.h"

using L = CChromeLayout;

const CChromeLayout& CChromeTables::Font()
{
    static const CChromeLayout layout =
        L::dropBar(QStringLiteral("CTbRUVOFont"), QStringLiteral("gjl_ruvo"),
                   QStringLiteral("gjl_ruvo\\btn_font"),
                   {"font",
                    "Panel",
                    QStringLiteral("gjl_ruvo\\bk_font.jpg"),
                    1,
                    -1,
                    {L::Place::Down, 0, 20},
                    L::schemeSwatches(QStringLiteral("gjl_ruvo\\btn_font_"), 52, 1)});
    return layout;
}
