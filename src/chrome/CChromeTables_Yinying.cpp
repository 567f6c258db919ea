#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    L l;
    l.className = QStringLiteral("CTbRUVOYinying");
    l.folder = QStringLiteral("gjl_yinying");
    l.barBackground = QStringLiteral("gjl_yinying\\bk_yinying.jpg");
    l.buttons = L::bar({2, 22}, 6, QStringLiteral("gjl_yinying\\btn_yinying_%1"), 1001,
                       {{2, 6}, {6, 6}}, {A::CloseLeave}, {A::None});
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::Yinying()
{
    static const CChromeLayout layout = build();
    return layout;
}
