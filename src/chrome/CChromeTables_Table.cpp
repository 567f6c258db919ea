/*
 * Builds a bar of 14 buttons of which the sixth opens the only panel. Every button first gets the
 * same closing actions; the lines after that replace them for three buttons, so they must follow
 * the creation of the bar.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

L buildTable()
{
    const QString dir = QStringLiteral("gjl_table\\");
    L l;
    l.className = QStringLiteral("CTbRUVOTable");
    l.folder = QStringLiteral("gjl_table");
    l.barBackground = dir + "bk_table.jpg";
    l.buttons = L::bar({5, 22}, 14, dir + "btn_table_%1", 1001,
                       {{4, 5}, {6, 5}, {7, 7}, {8, 1}, {9, 5}, {12, 6}, {14, 5}}, {A::CloseLeave},
                       {A::Close});
    // Pointing at buttons 3 and 4 leaves an open panel open.
    l.buttons[2].hover = l.buttons[3].hover = {A::None};
    l.buttons[5].click = {A::Toggle, 0};
    l.buttons[5].hover = {A::Switch, 0};
    // Panel 06 opens upward: its lower edge stays 353 pixels below the bar's top.
    L::Panel p{"06", "Panel", dir + "bk_table_06.jpg", 1, -1, {L::Place::Up, 216, 353}, {}};
    // There are 11 gap entries for 13 items, so the count is passed separately and the last two
    // items have no entry.
    p.items = L::column(2, 2, 22, {0, 0, 0, 5, 5, 0, 0, 0, 0, 5, 4}, 13, dir + "btn_table_06_%1",
                        1010, {A::CloseLeave}, {A::HideFrom, 2});
    l.panels = {p};
    l.built = {0};
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::Table()
{
    static const CChromeLayout layout = buildTable();
    return layout;
}
