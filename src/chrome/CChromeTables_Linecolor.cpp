/*
 * Builds a drop bar with one colour panel, its item list joined from a top column, the colour rows
 * and a bottom column.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L buildLinecolor()
{
    const QString dir = QStringLiteral("gjl_ruvotiantong\\");
    const L::Action click{A::CloseLeave}, hover{A::HideFrom, 2};
    L::Panel p{"draw_15", "Panel", dir + "bk_draw_15.jpg", 1, -1, {L::Place::Down, 0, 22}, {}};
    // The joining order fixes the item numbers. The top items start at 6 and 28, so the rows
    // follow at 6 + 2·22 = 50. Tips start at index 2, just after those two.
    p.items = L::column(4, 6, 22, {}, 2, dir + "btn_draw_15_%1", 1001, click, hover) +
              L::colourRows(dir, 50, 68) +
              L::column(2, 165, 22, {}, 2, dir + "btn_draw_15_%1", 1009, click, hover, 8);
    // Only the scheme row shows tool tips.
    L::setTips(p.items, L::schemeTips(QStringLiteral("按线条配色方案")), 2);
    return L::dropBar(QStringLiteral("CTbRUVOLinecolor"), QStringLiteral("gjl_ruvotiantong"),
                      dir + "btn_linecolor", p);
}

}  // namespace

const CChromeLayout& CChromeTables::Linecolor()
{
    static const CChromeLayout layout = buildLinecolor();
    return layout;
}
