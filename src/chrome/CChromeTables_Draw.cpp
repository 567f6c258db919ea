/*
 * Describes a bar of nineteen buttons with menus up to three levels deep. Small helpers make
 * panels, lists, galleries and colour pickers, and buildDraw joins them by storing panel indexes
 * in the hover and click actions of the items that open them. Those indexes are positions in
 * l.panels, so the order in which panels are appended matters throughout. Nothing is added to
 * l.built, which leaves the panels to be made when an action first needs them.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;
using P = CChromeLayout::Place;

const QString kDir = QStringLiteral("gjl_ruvodraw\\");
const L::Action kClose{A::CloseLeave};

// Starts a panel without items; the caller fills them in. The name 01_03 gives the builder name
// Panel01_03 and the background bk_draw_01_03.jpg. A parent of -1 marks a panel opened from the
// bar.
L::Panel panel(const QString& name, int level, int parent, P place)
{
    return {name, "Panel" + name, kDir + "bk_draw_" + name + ".jpg", level, parent, place, {}};
}

// A list panel: one column at x 2, ids from 1001.
QList<L::Button> list(const QString& name, int count, int pitch, const QList<int>& gaps,
                      L::Action hover)
{
    return L::column(2, 2, pitch, gaps, count, kDir + "btn_draw_" + name + "_%1", 1001, kClose,
                     hover);
}

// A gallery of square cells 22 pixels apart, one id per row, every cell with
// a tool tip (empty unless given).
QList<L::Button> gallery(const QString& name, int rows, int cols, L::Action hover,
                         const QStringList& tips = {})
{
    QList<L::Button> cells =
        L::grid(rows, cols, 2, 2, 22, 22, kDir + "btn_draw_" + name + "_%1%2", 1001, kClose, hover);
    // MakeButton calls SetTipText only for a button that has a tip, so each cell gets one here
    // before setTips puts in the given texts.
    for (L::Button& c : cells) c.tip = QStringLiteral("");
    L::setTips(cells, tips);
    return cells;
}

// Fill and line colour (12, 13) and font colour (14): single items above and
// below the row of eight scheme colours, ids from 1001, all with tool tips.
QList<L::Button> colours(int n, const QStringList& tips)
{
    const QString f = kDir + L::fill(QStringLiteral("btn_draw_%1_"), {n});
    const L::Action hover{A::HideFrom, 2};
    QList<L::Button> items;
    // The id comes from the number of items so far, so the order of the calls below fixes the ids.
    // For panel 12 the two upper items get 1001 and 1002, the row 1003 to 1010, and the lower two
    // 1011 and 1012. Panel 14 has one item above and one below, which gives 1001, 1002 to 1009,
    // and 1010.
    auto single = [&](int number, QPoint at) {
        items.append(
            {L::fill(f + "%1", {number}), at, false, 1001 + int(items.size()), {}, kClose, hover});
    };
    single(1, {2, 2});
    if (n != 14) single(2, {2, 23});
    items +=
        L::row(2, n == 14 ? 20 : 44, 18, 8, f + "02%1", 1001 + int(items.size()), kClose, hover);
    if (n == 14) {
        single(3, {2, 44});
    } else {
        // Panel 12's lower items stand two pixels further right than panel 13's.
        const int x = n == 12 ? 4 : 2;
        single(4, {x, 68});
        single(5, {x, 86});
    }
    // Must come after the last item is added, since the tips are matched to the finished list.
    L::setTips(items, tips);
    return items;
}

// Shadow (18) and 3-D (19) styles: item 1, a 5 by 4 gallery, item 22.
QList<L::Button> styles(int n)
{
    const QString f = kDir + L::fill(QStringLiteral("btn_draw_%1_"), {n});
    const L::Action hover{A::HideFrom, 2};
    QList<L::Button> items = {{f + "01", {2, 2}, false, 1001, {}, kClose, hover}};
    items += L::grid(5, 4, 2, 20, 26, 25, f + "%1%2", 1001, kClose, {A::HideFrom, 3}, 1);
    // One item and twenty gallery cells come before this one, so it is the 22nd and its id is 1001
    // + 21.
    items.append({f + "07", {2, 149}, false, 1022, {}, kClose, hover});
    for (L::Button& b : items) b.tip = QStringLiteral("");
    items[0].tip = items[1].tip = QStringLiteral("阴影样式1");
    return items;
}

L buildDraw()
{
    L l;
    l.className = QStringLiteral("CTbRUVODraw");
    l.folder = QStringLiteral("gjl_ruvodraw");
    l.barBackground = kDir + "bk_draw.jpg";
    // Makes BuildPanel place the frame's popups after each panel it builds, also when a script
    // calls Build directly.
    l.buildRepositions = true;
    l.buttons =
        L::bar({7, 6}, 19, kDir + "btn_draw_%1", 1001, {{3, 6}, {14, 6}}, kClose, {A::Close});
    // Buttons 1 and 3 stand lower than the others.
    for (int k = 1; k < 19; ++k) l.buttons[k].pos.setY(k == 2 ? 4 : 2);

    // An item hides what is deeper than its own panel: level 2 and up from a level 1 panel, level
    // 3 from a level 2 one.
    const L::Action itemHover{A::HideFrom, 2}, subItemHover{A::HideFrom, 3};
    // Panel 01 and the lists it opens.
    L::Panel p01 = panel("01", 1, -1, {P::Up, 7, 0});
    p01.items = list("01", 10, 22, {0, 0, 3, 3, 0, 0, 0, 0, 3, 2}, itemHover);
    l.panels << p01;
    // Each entry holds the panel name, the number of the item in panel 01 that opens it (from 1),
    // its vertical offset, the gaps and the item count.
    const QList<std::tuple<const char*, int, int, QList<int>, int>> subLists = {
        {"01_03", 3, -187, {}, 4},
        {"01_05", 5, -140, {}, 4},
        {"01_06", 6, -234, {0, 1, 0, 5, 0, 0, 5, 0, 3}, 9},
        {"01_07", 7, -139, {0, 0, 0, 3}, 5},
        {"01_10", 9, -115, {}, 6},
    };
    for (const auto& [name, opener, dy, gaps, count] : subLists) {
        L::Panel p = panel(QString::fromLatin1(name), 2, 0, {P::Down, 216, dy});
        p.items = list(p.name, count, 22, gaps, subItemHover);
        // Panel 01 was copied into l.panels, so its items must be changed there and not in p01. A
        // click on such an item does nothing in Run; pointing at it opens the list.
        l.panels[0].items[opener - 1].click = {A::Getter};
        // The size before the append is the index the new panel will get: 01_03 becomes 1 and
        // 01_10 becomes 5.
        l.panels[0].items[opener - 1].hover = {A::Open, int(l.panels.size())};
        l.panels << p;
    }
    // The shape galleries under 01_10: pointing at an item opens the whole path.
    const int index0110 = l.panelIndex("01_10");
    const int rows[6] = {8, 7, 7, 4, 5, 3};
    for (int g = 1; g <= 6; ++g) {
        L::Panel p = panel(L::fill("01_10_%1", {g}), 3, index0110, {P::Up, 341, 0});
        p.items = gallery(p.name, rows[g - 1], 4, {A::Getter});
        l.panels[index0110].items[g - 1].click = {A::Getter};
        // These galleries take indexes 6 to 11. OpenPath also shows the panels above the gallery,
        // where Open would show the gallery alone.
        l.panels[index0110].items[g - 1].hover = {A::OpenPath, int(l.panels.size())};
        l.panels << p;
    }

    // Panel 03 and its galleries, placed from panel 03's height but for 03_03.
    const int index03 = int(l.panels.size());
    L::Panel p03 = panel("03", 1, -1, {P::Up, 80, 0});
    p03.items = list("03", 8, 22, {}, itemHover);
    l.panels << p03;
    const QList<std::tuple<int, int, int>> shapes = {{2, 3, 4},  {3, 3, 26}, {8, 4, -190},
                                                     {7, 4, -1}, {7, 4, 1},  {4, 4, 65},
                                                     {5, 4, 67}, {3, 4, 104}};
    for (int g = 1; g <= 8; ++g) {
        const auto& [r, c, dy] = shapes[g - 1];
        // With UpFrom the last value names the panel whose height BuildPanel passes to the
        // placement, here panel 03. The third gallery uses a fixed offset and needs no such panel.
        const P place = g == 3 ? P{P::Down, 205, dy} : P{P::UpFrom, 205, dy, index03};
        L::Panel p = panel(L::fill("03_%1", {g}), 2, index03, place);
        // Only the first gallery has texts: its 2 rows of 3 cells take the six tips.
        p.items =
            gallery(p.name, r, c, subItemHover,
                    g == 1 ? QStringList{QStringLiteral("直线"), QStringLiteral("箭头"),
                                         QStringLiteral("双箭头"), QStringLiteral("曲线"),
                                         QStringLiteral("任意多边形"), QStringLiteral("自由曲线")}
                           : QStringList{});
        l.panels[index03].items[g - 1].click = {A::Getter};
        l.panels[index03].items[g - 1].hover = {A::Open, int(l.panels.size())};
        l.panels << p;
    }

    // Panels 12 to 19, each opened by the bar button of its number.
    const int dx[8] = {328, 362, 403, 437, 460, 483, 504, 534};
    // The numbers 12 to 19 are bar button numbers, so dx starts at n - 12 and the button is
    // l.buttons[n - 1]. The panels get indexes 21 to 28.
    for (int n = 12; n <= 19; ++n) {
        L::Panel p = panel(L::fill("%1", {n}), 1, -1, {P::Up, dx[n - 12], 0});
        switch (n) {
        case 12:
            p.items = colours(
                12, QStringList{QStringLiteral("无填充颜色"), QStringLiteral("自动设置填充颜色")}
                        << L::schemeTips(QStringLiteral("按填充配色方案"))
                        << QStringLiteral("其他填充颜色") << QStringLiteral("填充效果"));
            break;
        case 13:
            p.items = colours(
                13, QStringList{QStringLiteral("无线条颜色"), QStringLiteral("自动设置线条颜色")}
                        << L::schemeTips(QStringLiteral("按线条配色方案"))
                        << QStringLiteral("其他线条颜色") << QStringLiteral("带图案线条"));
            break;
        case 14:
            p.items = colours(14, QStringList{QStringLiteral("自动设置字体颜色")}
                                      << L::schemeTips(QStringLiteral("按填充配色方案"))
                                      << QStringLiteral("其他颜色"));
            break;
        case 15:
            p.items = list("15", 14, 16, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}, itemHover);
            break;
        case 16:
            p.items = list("16", 8, 14, {}, itemHover);
            break;
        case 17:
            p.items = list("17", 12, 15, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 14}, itemHover);
            break;
        // Takes the two remaining numbers, 18 and 19, which share one arrangement and differ in
        // their picture names.
        default:
            p.items = styles(n);
            break;
        }
        l.buttons[n - 1].click = {A::Toggle, int(l.panels.size())};
        l.buttons[n - 1].hover = {A::Switch, int(l.panels.size())};
        l.panels << p;
    }
    // Buttons 1 and 3 are wired by hand because their panels were added outside the loop. Buttons
    // not wired here or above keep the closing actions from the bar.
    l.buttons[0].click = {A::Toggle, 0};
    l.buttons[0].hover = {A::Switch, 0};
    l.buttons[2].click = {A::Toggle, index03};
    l.buttons[2].hover = {A::Switch, index03};
    return l;
}

}  // namespace

// The table is built on the first call and shared by later ones, so callers get a reference that
// stays valid and must not change it.
const CChromeLayout& CChromeTables::Draw()
{
    static const CChromeLayout layout = buildDraw();
    return layout;
}
