#include "chrome/CChromeTables.h"

using L = CChromeLayout;
using A = CChromeLayout::Act;

const CChromeLayout& CChromeTables::Muban()
{
    // Nothing on hover; a click closes nothing (the class closes nothing)
    // and leaves menu mode.
    static const CChromeLayout layout =
        L::buttonBar(QStringLiteral("CTbRUVOMuban"), QStringLiteral("gjl_ruvo"),
                     QStringLiteral("gjl_ruvo\\bk_01.jpg"), {7, 2}, 6,
                     QStringLiteral("gjl_ruvo\\btn_01_%1"), 1001, {{5, 6}}, {A::None});
    return layout;
}
