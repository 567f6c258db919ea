/*
 * Describes a drop-down panel with a row of eight fixed colours and one item for other colours
 * below it.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L buildBgColorTA()
{
    const QString dir = QStringLiteral("gjl_ruvo\\");
    const L::Action click{A::CloseLeave}, hover{A::HideFrom, 2};
    L::Panel p{"bgcolorta", "Panel", dir + "bk_bgcolorta.jpg", 1, -1, {L::Place::Down, 0, 18}, {}};
    p.items = L::row(2, 6, 18, 8, dir + "btn_bgcolorta_01%1", 1001, click, hover);
    // The row takes ids 1001 to 1008, so this item continues with 1009.
    p.items += L::column(2, 28, 22, {}, 1, dir + "btn_bgcolorta_%1", 1009, click, hover, 2);
    // Nine tips for the nine items in the order they were added, eight colours and then the last
    // item.
    L::setTips(p.items,
               {QStringLiteral("白色"), QStringLiteral("黑色"), QStringLiteral("蓝色"),
                QStringLiteral("黄色"), QStringLiteral("茶绿"), QStringLiteral("粉红"),
                QStringLiteral("红色"), QStringLiteral("紫罗蓝"), QStringLiteral("其他颜色")});
    return L::dropBar(QStringLiteral("CTbRUVOBgColorTA"), QStringLiteral("gjl_ruvo"),
                      dir + "btn_bgcolorta", p);
}

}  // namespace

const CChromeLayout& CChromeTables::BgColorTA()
{
    static const CChromeLayout layout = buildBgColorTA();
    return layout;
}
