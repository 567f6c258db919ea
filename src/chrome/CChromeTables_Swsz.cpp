/*
 * Builds a bar of ten buttons whose last five each open a panel of their own. The buttons get
 * closing actions first, and the loop then replaces those of buttons 6 to 10 with panel actions.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L buildSwsz()
{
    const QString dir = QStringLiteral("gjl_swsz\\");
    L l;
    l.className = QStringLiteral("CTbRUVOSwsz");
    l.folder = QStringLiteral("gjl_swsz");
    l.barBackground = dir + "bk_swsz.jpg";
    l.buttons = L::bar({5, 23}, 10, dir + "btn_%1", 1001, {{2, 5}, {4, 1}, {6, 5}, {8, 1}, {10, 1}},
                       {A::CloseLeave}, {A::Close});
    const int counts[5] = {7, 11, 12, 4, 5};
    for (int n = 6; n <= 10; ++n) {
        const QString nn = L::fill(QStringLiteral("%1"), {n});
        // One more pixel before every second item.
        QList<int> gaps(counts[n - 6], 0);
        for (int k = 1; k < gaps.size(); k += 2) gaps[k] = 1;
        // For button n, n - 6 is the panel index, the counts entry and the step to the right: n =
        // 8 gives panel 2 with 12 items at 131 + 23·2 = 177.
        L::Panel p{nn, "Panel" + nn, dir + "bk_" + nn + ".jpg",
                   1,  -1,           {L::Place::Down, 131 + 23 * (n - 6), 44},
                   {}};
        p.items = L::column(2, 2, 22, gaps, counts[n - 6], dir + "btn_" + nn + "_%1",
                            n == 10 ? 1010 : 1009, {A::CloseLeave}, {A::HideFrom, 2});
        l.panels.append(p);
        // Valid because panels are appended in button order, with none before panel 06.
        l.buttons[n - 1].click = {A::Toggle, n - 6};
        l.buttons[n - 1].hover = {A::Switch, n - 6};
        l.built.append(n - 6);
    }
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::Swsz()
{
    static const CChromeLayout layout = buildSwsz();
    return layout;
}
