#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    const QString dir = QStringLiteral("gjl_ruvo\\");
    L::Panel p{"xiangmu", "Panel", dir + "bk_xiangmu.jpg", 1, -1, {L::Place::Down, 0, 20}, {}};
    p.items = L::schemeSwatches(dir + "btn_xiangmu_", 52, 1);
    return L::dropBar(QStringLiteral("CTbRUVOXiangMu"), QStringLiteral("gjl_ruvo"),
                      dir + "btn_xiangmu", p);
}

}  // namespace

const CChromeLayout& CChromeTables::XiangMu()
{
    static const CChromeLayout layout = build();
    return layout;
}
