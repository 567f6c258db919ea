#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    const QString dir = QStringLiteral("gjl_table\\");
    L::Panel p{"bgcolor", "Panel", dir + "bk_bgcolor.jpg", 1, -1, {L::Place::Down, 0, 20}, {}};
    p.items = L::schemeSwatches(dir + "btn_bgcolor_", 56, 2);
    QStringList tips = {QStringLiteral("自动设置填充颜色")};
    tips << L::schemeTips(QStringLiteral("按填充配色方案")) << QStringLiteral("其他颜色");
    L::setTips(p.items, tips);
    return L::dropBar(QStringLiteral("CTbRUVOBgColor1"), QStringLiteral("gjl_table"),
                      dir + "btn_bgcolor1", p);
}

}  // namespace

const CChromeLayout& CChromeTables::BgColor1()
{
    static const CChromeLayout layout = build();
    return layout;
}
