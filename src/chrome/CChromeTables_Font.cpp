#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    const QString dir = QStringLiteral("gjl_ruvo\\");
    L::Panel p{"font", "Panel", dir + "bk_font.jpg", 1, -1, {L::Place::Down, 0, 20}, {}};
    p.items = L::schemeSwatches(dir + "btn_font_", 52, 1);
    return L::dropBar(QStringLiteral("CTbRUVOFont"), QStringLiteral("gjl_ruvo"), dir + "btn_font",
                      p);
}

}  // namespace

const CChromeLayout& CChromeTables::Font()
{
    static const CChromeLayout layout = build();
    return layout;
}
