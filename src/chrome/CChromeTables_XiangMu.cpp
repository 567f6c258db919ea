/*
 * Describes a drop bar with one panel of scheme swatches. TableColor copies its panel from entry 0
 * of this layout, so a change to the panel shows in both bars.
 */
#include "chrome/CChromeTables.h"

using L = CChromeLayout;

const CChromeLayout& CChromeTables::XiangMu()
{
    static const CChromeLayout layout =
        L::dropBar(QStringLiteral("CTbRUVOXiangMu"), QStringLiteral("gjl_ruvo"),
                   QStringLiteral("gjl_ruvo\\btn_xiangmu"),
                   {"xiangmu",
                    "Panel",
                    QStringLiteral("gjl_ruvo\\bk_xiangmu.jpg"),
                    1,
                    -1,
                    {L::Place::Down, 0, 20},
                    L::schemeSwatches(QStringLiteral("gjl_ruvo\\btn_xiangmu_"), 52, 1)});
    return layout;
}
