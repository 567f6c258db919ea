/*
 * Builds a drop bar with one fill-colour panel made of a top column, the colour rows and a bottom
 * column.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L buildTianchongColor()
{
    const QString dir = QStringLiteral("gjl_ruvotiantong\\");
    const L::Action click{A::CloseLeave}, hover{A::HideFrom, 2};
    L::Panel p{"tianchongcolor",        "Panel", dir + "bk_tianchongcolor.jpg", 1, -1,
               {L::Place::Down, 0, 22}, {}};
    // No item shows a tool tip.
    p.items = L::column(4, 6, 26, {}, 2, dir + "btn_tianchongcolor_%1", 1001, click, hover) +
              L::colourRows(dir, 58, 86) +
              L::column(2, 183, 24, {}, 3, dir + "btn_tianchongcolor_%1", 1009, click, hover, 3);
    return L::dropBar(QStringLiteral("CTbRUVOTianchongColor"), QStringLiteral("gjl_ruvotiantong"),
                      dir + "btn_tianchongcolor", p);
}

}  // namespace

const CChromeLayout& CChromeTables::TianchongColor()
{
    static const CChromeLayout layout = buildTianchongColor();
    return layout;
}
