/*
 * Builds a drop bar with one panel of eight items, once, on the first call.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L buildLine()
{
    const QString dir = QStringLiteral("gjl_ruvotiantong\\");
    L::Panel p{"line", "Panel", dir + "bk_line.jpg", 1, -1, {L::Place::Down, 0, 17}, {}};
    // Hover hides from level 2 down, so this level 1 panel stays open while the pointer moves over
    // its items.
    p.items =
        L::column(4, 4, 14, {}, 8, dir + "btn_line_%1", 1001, {A::CloseLeave}, {A::HideFrom, 2});
    return L::dropBar(QStringLiteral("CTbRUVOLine"), QStringLiteral("gjl_ruvotiantong"),
                      dir + "btn_line", p);
}

}  // namespace

const CChromeLayout& CChromeTables::Line()
{
    static const CChromeLayout layout = buildLine();
    return layout;
}
