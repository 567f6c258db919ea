/*
 * Describes a drop-down panel of scheme colour swatches like that of BgColor, but with other
 * pictures and with tool tips.
 */
#include "chrome/CChromeTables.h"

using L = CChromeLayout;

const CChromeLayout& CChromeTables::BgColor1()
{
    static const CChromeLayout layout = [] {
        L::Panel p{"bgcolor",
                   "Panel",
                   QStringLiteral("gjl_table\\bk_bgcolor.jpg"),
                   1,
                   -1,
                   {L::Place::Down, 0, 20},
                   L::schemeSwatches(QStringLiteral("gjl_table\\btn_bgcolor_"), 56, 2)};
        // The tips follow the order of the swatches: automatic colour, the scheme colours, then
        // other colours.
        QStringList tips = {QStringLiteral("自动设置填充颜色")};
        tips << L::schemeTips(QStringLiteral("按填充配色方案")) << QStringLiteral("其他颜色");
        L::setTips(p.items, tips);
        return L::dropBar(QStringLiteral("CTbRUVOBgColor1"), QStringLiteral("gjl_table"),
                          QStringLiteral("gjl_table\\btn_bgcolor1"), p);
    }();
    return layout;
}
