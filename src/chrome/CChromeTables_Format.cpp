#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L build()
{
    L l;
    l.className = QStringLiteral("CTbRuvoFormat");
    l.folder = QStringLiteral("gjl_format");
    l.barBackground = QStringLiteral("gjl_format\\bk_01.jpg");
    l.buttons = L::bar({7, 2}, 24, QStringLiteral("gjl_format\\btn_01_%1"), 1001,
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
                       {A::CloseLeave}, {A::Close});
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::Format()
{
    static const CChromeLayout layout = build();
    return layout;
}
