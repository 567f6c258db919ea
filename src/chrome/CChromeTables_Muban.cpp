#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    L l;
    l.className = QStringLiteral("CTbRUVOMuban");
    l.folder = QStringLiteral("gjl_ruvo");
    l.barBackground = QStringLiteral("gjl_ruvo\\bk_01.jpg");
    // No hover callback; the click closes nothing, since the class closes
    // nothing, and leaves menu mode.
    l.buttons = L::bar({7, 2}, 6, QStringLiteral("gjl_ruvo\\btn_01_%1"), 1001, {{5, 6}},
                       {A::CloseLeave}, {A::None});
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::Muban()
{
    static const CChromeLayout layout = build();
    return layout;
}
