/*
 * Builds the layouts of two drop bars from one recipe: a main panel of four items and two
 * sub-menus of six items each. Actions refer to panels by their index in the layout's list, so the
 * wiring depends on the order in which the panels are added. Each getter keeps its layout in a
 * local static, built on the first call and then returned by reference.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

// The two effect bars are twins: only their button's pictures differ.
L buildEffect(const QString& className, const QString& buttonStem)
{
    const QString dir = QStringLiteral("gjl_xiaoguo\\");
    const L::Action hideSubMenus{A::HideFrom, 2};
    L::Panel p00{"00", "Panel00", dir + "bk_xiaoguo_00.jpg", 1, -1, {L::Place::Down, 0, 22}, {}};
    p00.items =
        L::column(2, 2, 22, {}, 4, dir + "btn_xiaoguo_%1", 1001, hideSubMenus, hideSubMenus);
    // Items 1 and 2 open their sub-menus; a click on a sub-menu item only
    // hides the sub-menus.
    const QList<int> gaps = {0, 1, 0, 1, 0, 5};
    L::Panel p01{"01", "Panel01", dir + "bk_xiaoguo_01.jpg", 2, 0, {L::Place::Down, -140, 22}, {}};
    p01.items = L::column(2, 2, 22, gaps, 6, dir + "btn_xiaoguo_01_%1", 1001, hideSubMenus,
                          {A::HideFrom, 3});
    // Same column as p01 but 22 pixels lower, the item pitch of the main panel, since the second
    // item opens it.
    L::Panel p02{"02", "Panel02", dir + "bk_xiaoguo_02.jpg", 2, 0, {L::Place::Down, -140, 44}, {}};
    p02.items = L::column(2, 2, 22, gaps, 6, dir + "btn_xiaoguo_02_%1", 1002, hideSubMenus,
                          {A::HideFrom, 3});
    for (int k = 0; k < 2; ++k) {
        // Panel 0 is p00, so k = 0 opens p01 and k = 1 opens p02. This replaces the hide actions
        // set above.
        p00.items[k].click = {A::Toggle, k + 1};
        p00.items[k].hover = {A::Switch, k + 1};
    }
    L l = L::dropBar(className, QStringLiteral("gjl_xiaoguo"), dir + buttonStem, p00);
    l.panels << p01 << p02;
    l.built = {0, 1, 2};
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::Effect()
{
    static const CChromeLayout layout =
        buildEffect(QStringLiteral("CTbRUVOEffect"), QStringLiteral("btn_xiaoguo"));
    return layout;
}

const CChromeLayout& CChromeTables::Effect1()
{
    static const CChromeLayout layout =
        buildEffect(QStringLiteral("CTbRUVOEffect1"), QStringLiteral("btn_xiaoguo1"));
    return layout;
}
