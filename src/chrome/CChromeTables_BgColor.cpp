#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    const QString dir = QStringLiteral("gjl_ruvo\\");
    L::Panel p{"bgcolor", "Panel", dir + "bk_bgcolor.jpg", 1, -1, {L::Place::Down, 0, 20}, {}};
    p.items = L::schemeSwatches(dir + "btn_bgcolor_", 56, 2);
    return L::dropBar(QStringLiteral("CTbRUVOBgColor"), QStringLiteral("gjl_ruvo"),
                      dir + "btn_bgcolor", p);
}

}  // namespace

const CChromeLayout& CChromeTables::BgColor()
{
    static const CChromeLayout layout = build();
    return layout;
}
