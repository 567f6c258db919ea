/*
 * Describes a flat bar of 19 buttons without panels, made on the first call and shared by later
 * ones; pointing at a button has the close action.
 */
#include "chrome/CChromeTables.h"

using L = CChromeLayout;
using A = CChromeLayout::Act;

const CChromeLayout& CChromeTables::General()
{
    // Every button of the standard toolbar takes the id 1003.
    static const CChromeLayout layout =
        L::buttonBar(QStringLiteral("CTbRuvoGeneral"), QStringLiteral("gjl_general"),
                     QStringLiteral("gjl_general\\bk_01.jpg"), {9, 2}, 19,
                     QStringLiteral("gjl_general\\btn_01_%1"), 1003,
                     {{5, 5}, {7, 5}, {11, 5}, {13, 6}, {16, 6}}, {A::Close});
    return layout;
}
