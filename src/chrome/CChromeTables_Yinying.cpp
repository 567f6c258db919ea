/*
 * Describes a flat bar of six buttons without panels, made on the first call and shared
 * afterwards.
 */
#include "chrome/CChromeTables.h"

using L = CChromeLayout;
using A = CChromeLayout::Act;

const CChromeLayout& CChromeTables::Yinying()
{
    // Nothing on hover.
    static const CChromeLayout layout = L::buttonBar(
        QStringLiteral("CTbRUVOYinying"), QStringLiteral("gjl_yinying"),
        QStringLiteral("gjl_yinying\\bk_yinying.jpg"), {2, 22}, 6,
        QStringLiteral("gjl_yinying\\btn_yinying_%1"), 1001, {{2, 6}, {6, 6}}, {A::None});
    return layout;
}
