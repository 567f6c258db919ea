#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    L l;
    l.className = QStringLiteral("CTbRuvoGeneral");
    l.folder = QStringLiteral("gjl_general");
    l.barBackground = QStringLiteral("gjl_general\\bk_01.jpg");
    // Every button of the standard toolbar takes the id 1003.
    l.buttons = L::bar({9, 2}, 19, QStringLiteral("gjl_general\\btn_01_%1"), 1003,
                       {{5, 5}, {7, 5}, {11, 5}, {13, 6}, {16, 6}}, {A::CloseLeave}, {A::Close});
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::General()
{
    static const CChromeLayout layout = build();
    return layout;
}
