/*
 * Describes a flat bar of 24 buttons without panels, held in a static that the first call fills.
 */
#include "chrome/CChromeTables.h"

using L = CChromeLayout;
using A = CChromeLayout::Act;

const CChromeLayout& CChromeTables::Format()
{
    // The pairs run in rising order and their last first number, 24, equals the button count, so
    // check them when the count changes. The final argument acts on hover.
    static const CChromeLayout layout =
        L::buttonBar(QStringLiteral("CTbRuvoFormat"), QStringLiteral("gjl_format"),
                     QStringLiteral("gjl_format\\bk_01.jpg"), {7, 2}, 24,
                     QStringLiteral("gjl_format\\btn_01_%1"), 1001,
                     {{3, 5},
                      {5, 1},
                      {7, 5},
                      {9, 1},
                      {11, 1},
                      {12, 5},
                      {14, 5},
                      {16, 7},
                      {18, 7},
                      {19, 7},
                      {21, 7},
                      {23, 5},
                      {24, 1}},
                     {A::Close});
    return layout;
}
