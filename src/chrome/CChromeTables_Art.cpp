/*
 * Describes a bar of nine buttons, three of which (5, 8 and 9) open a panel of their own. All
 * three panels are listed as built, so Construct makes them with the bar and the buttons only show
 * and hide them.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L buildArt()
{
    const QString dir = QStringLiteral("gjl_art\\");
    const L::Action click{A::CloseLeave};
    L l;
    l.className = QStringLiteral("CTbRUVOArt");
    l.folder = QStringLiteral("gjl_art");
    l.barBackground = dir + "bk_art.jpg";
    l.buttons =
        L::bar({3, 21}, 9, dir + "btn_art_%1", 1001, {{2, 6}, {3, 6}, {6, 6}}, click, {A::Close});
    // Every panel opens upward, its lower edge c pixels below the bar's top.
    L::Panel p05{"05", "Panel05", dir + "bk_art_05.jpg", 1, -1, {L::Place::Up, 161, 180}, {}};
    p05.items = L::grid(5, 8, 2, 2, 23, 23, dir + "btn_art_05_%1%2", 1001, click, {A::Getter});
    L::Panel p08{"08", "Panel08", dir + "bk_art_08.jpg", 1, -1, {L::Place::Up, 235, 179}, {}};
    p08.items = L::column(2, 2, 22, {0, 1, 0, 1, 0, 1}, 6, dir + "btn_art_08_%1", 1008, click,
                          {A::HideFrom, 2});
    L::Panel p09{"09", "Panel09", dir + "bk_art_09.jpg", 1, -1, {L::Place::Up, 257, 176}, {}};
    p09.items = L::column(2, 2, 22, {0, 1, 0, 1, 0, 1, 0}, 7, dir + "btn_art_09_%1", 1010, click,
                          {A::HideFrom, 2});
    l.panels = {p05, p08, p09};
    // These are indexes into l.panels, not the numbers in the panel names.
    l.built = {0, 1, 2};
    const int opener[3] = {5, 8, 9};
    for (int i = 0; i < 3; ++i) {
        // Replaces the closing actions the bar gave these buttons. Button numbers start at 1, so
        // button 8 is l.buttons[7] and opens panel index 1; opener must keep the order of
        // l.panels.
        l.buttons[opener[i] - 1].click = {A::Toggle, i};
        l.buttons[opener[i] - 1].hover = {A::Switch, i};
    }
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::Art()
{
    static const CChromeLayout layout = buildArt();
    return layout;
}
