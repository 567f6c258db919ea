/*
 * Turns two compact tables into the layout of a menu bar with ten titles, nine drop-downs and
 * eight sub-menus. The titles are wired first by expected panel index, then the drop-downs are
 * appended, then the sub-menus, each of which rewires the drop-down item that opens it. That order
 * must stay, because the actions hold plain list indices.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

struct DropDown {
    const char* nn;
    int dx;
    QList<int> gaps;
    int firstId;
};

struct SubMenu {
    const char* name;  // "03_04": opened by item 4 of drop-down 03
    int dx;
    int dy;
    QList<int> gaps;
};

L buildMainMenu()
{
    L l;
    l.className = QStringLiteral("CMenu_RuvoMain");
    l.folder = QStringLiteral("menu_ruvomain");
    l.hoverBuilds = true;

    const QString dir = QStringLiteral("menu_ruvomain\\");

    // Ten titles on one row, each 1 pixel after the previous one's right edge.
    for (int n = 1; n <= 10; ++n) {
        L::Button t{L::fill(dir + "btn_%1", {n}), {n == 1 ? 0 : 1, 0}, n > 1, 1001, {}, {}, {}};
        if (n <= 9) {
            // Title n refers to panel n - 1, so drop-downs 01 to 09 must be the first nine panels,
            // in that order.
            t.click = {A::Toggle, n - 1};
            t.hover = {A::Switch, n - 1};
        } else {
            t.click = {A::CloseLeave};
            t.hover = {A::Close};
        }
        l.buttons.append(t);
    }

    const QList<DropDown> dropDowns = {
        {"01", 0, {0, 4, 4, 7, 4, 7, 4, 4, 7, 4, 7, 4}, 1002},
        {"02", 60, {0, 4, 7, 4, 4, 4, 7, 4, 4, 4, 7, 4, 7}, 1002},
        {"03", 118, {0, 4, 4, 7, 7, 4, 4, 4, 4, 7, 7}, 1003},
        {"04", 178, {0, 7, 4, 4, 7, 4, 4, 4, 4, 4, 4}, 1010},
        {"05", 238, {0, 4, 4, 4, 4, 4, 7, 4, 4, 4}, 1010},
        {"06", 295, {0, 5}, 1010},
        {"07", 355, {0, 4, 7, 4, 4, 7, 4, 7, 3}, 1010},
        {"08", 444, {0, 4, 7, 6}, 1010},
        {"09", 502, {0, 4}, 1010},
    };
    for (const DropDown& d : dropDowns) {
        const QString nn = QString::fromLatin1(d.nn);
        L::Panel p;
        p.name = nn;
        p.builder = "DropDown" + nn;
        p.background = dir + "bk_" + nn + ".jpg";
        p.level = 1;
        p.place = {L::Place::Down, d.dx, 19};
        // The gap list also gives the item count, so the leading 0 has to stay. Drop-down 01 has
        // 12 entries, matching the 12 pointers of m_pItems01 in CMenu_RuvoMain; change both
        // together.
        p.items = L::column(2, 2, 18, d.gaps, int(d.gaps.size()), dir + "btn_" + nn + "_%1",
                            d.firstId, {A::CloseLeave}, {A::HideFrom, 2});
        l.panels.append(p);
    }

    // Positions are fixed numbers, not worked out from the drop-down's gaps, so moving an opening
    // item means adjusting dx and dy here too.
    const QList<SubMenu> subMenus = {
        {"03_04", 300, 90, {0}},          {"03_06", 300, 133, {0, 4, 4, 4, 4, 4}},
        {"04_05", 361, 116, {0, 1}},      {"04_06", 361, 138, {0, 1}},
        {"04_07", 361, 159, {0, 1}},      {"05_03", 417, 63, {0, 4, 4, 4, 4}},
        {"05_04", 417, 85, {0, 4, 4, 4}}, {"07_03", 521, 63, {}},
    };
    for (const SubMenu& s : subMenus) {
        const QString name = QString::fromLatin1(s.name);
        // The name carries the wiring: "03_04" gives parent 3 - 1 = 2 and opener 4 - 1 = 3.
        const int parent = name.left(2).toInt() - 1;
        const int opener = name.mid(3).toInt() - 1;
        L::Panel p;
        p.name = name;
        p.builder = "SubMenu" + name;
        p.background = dir + "bk_" + name + ".jpg";
        p.level = 2;
        p.parent = parent;
        p.place = {L::Place::Down, s.dx, s.dy};
        if (name == QLatin1String("07_03"))
            p.items = L::grid(3, 4, 2, 2, 22, 23, dir + "btn_07_03_%1%2", 1001, {A::CloseLeave},
                              {A::HideFrom, 3});
        else
            p.items = L::column(2, 2, 18, s.gaps, int(s.gaps.size()), dir + "btn_" + name + "_%1",
                                1010, {A::CloseLeave}, {A::HideFrom, 3});
        const int index = int(l.panels.size());
        l.panels.append(p);
        // Take this reference only after the append, which may move the panels in memory. The
        // first sub-menu gets index 9, and its opener loses the default close and hide actions.
        L::Button& item = l.panels[parent].items[opener];
        item.click = {A::Toggle, index};
        item.hover = {A::Open, index};
    }
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::MainMenu()
{
    static const CChromeLayout layout = buildMainMenu();
    return layout;
}
