#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    // The bullet panel's pictures, under a button of its own.
    const QString dir = QStringLiteral("gjl_ruvo\\");
    L::Panel p{"xiangmu", "Panel", dir + "bk_xiangmu.jpg", 1, -1, {L::Place::Down, 0, 20}, {}};
    p.items = L::schemeSwatches(dir + "btn_xiangmu_", 52, 1);
    return L::dropBar(QStringLiteral("CTbRUVOTableColor"), QStringLiteral("gjl_ruvo"),
                      dir + "btn_tablecolor", p);
}

}  // namespace

const CChromeLayout& CChromeTables::TableColor()
{
    static const CChromeLayout layout = build();
    return layout;
}
