/*
 * Builds the layout of a start button, its start menu and the cascade of program menus behind it.
 * The start menu is panel 0 and the only one listed as built; a table then adds the other menus
 * one by one, finding each opener by name among the panels already present. Adding a menu also
 * rewires the item that opens it, so both the table order and the panel indices matter.
 */
#include "chrome/CChromeTables.h"

namespace {

using L = CChromeLayout;
using A = CChromeLayout::Act;

struct ProgramMenu {
    const char* name;    // "prog_06_01"
    const char* opener;  // the menu and item that open it: "prog", 6
    // Counted from 1; the builder subtracts 1 to reach the list entry.
    int openerItem;
    bool popup;  // a popup window placed from the frame's screen origin
    int dx;
    int dy;
    int count;
    int firstId;
    int pitch;
    // May be empty, which is why the item count has a field of its own.
    QList<int> gaps;
};

L buildStartMenu()
{
    L l;
    l.className = QStringLiteral("CTbXPSMenu");
    l.folder = QStringLiteral("menu_smenu");
    l.buttonsFromOrigin = false;
    l.placesFromOrigin = false;
    l.openAtStart = 1;
    l.constructRepositions = true;

    const QString dir = QStringLiteral("menu_smenu\\");

    L::Button start{dir + "btn_start", {0, 570}, false, 1001, {}, {}, {}};
    start.tip = QStringLiteral("单击这里开始");
    start.click = {A::StartToggle};
    l.buttons.append(start);

    // The start menu, built hidden by the constructor, its lower edge on the
    // start button's upper edge.
    L::Panel smenu;
    smenu.name = QStringLiteral("smenu");
    smenu.background = dir + "bk_smenu.jpg";
    smenu.level = 0;
    smenu.place = {L::Place::Direct, 0, 570};
    // The loop below reads one place for each of its 20 items, so the list and the loop limit must
    // change together.
    const QList<QPoint> places = {
        {6, 72},    {6, 114},   {6, 156},   {6, 198},   {6, 240},   {6, 282},   {6, 407},
        {196, 72},  {196, 100}, {196, 128}, {196, 156}, {196, 184}, {196, 222}, {196, 250},
        {196, 278}, {196, 316}, {196, 344}, {196, 372}, {180, 441}, {259, 441},
    };
    for (int k = 1; k <= 20; ++k)
        smenu.items.append({L::fill(dir + "btn_smenu_%1", {k}),
                            places[k - 1],
                            false,
                            1001,
                            {},
                            {A::Close},
                            {A::StartHover}});
    l.panels.append(smenu);
    l.built = {0};

    // A menu must come after its opener: "prog" stands before "prog_06", and that before
    // "prog_06_01".
    const QList<ProgramMenu> menus = {
        {"smenu_09", "smenu", 9, true, 372, 194, 4, 1009, 22, {}},
        {"prog",
         "smenu",
         7,
         true,
         148,
         107,
         18,
         1007,
         22,
         {1, 1, 1, 1, 8, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0}},
        {"prog_05", "prog", 5, true, 339, 208, 5, 1006, 23, {}},
        {"prog_06", "prog", 6, true, 339, 231, 15, 1006, 23, {}},
        {"prog_06_01", "prog_06", 1, false, 506, 231, 4, 1006, 22, {}},
        {"prog_06_02", "prog_06", 2, false, 506, 253, 6, 1006, 23, {}},
        {"prog_06_03", "prog_06", 3, false, 506, 275, 9, 1006, 23, {}},
        {"prog_06_04", "prog_06", 4, false, 506, 297, 3, 1006, 23, {}},
        {"prog_07", "prog", 7, true, 339, 256, 1, 1006, 22, {}},
        {"prog_13", "prog", 13, true, 339, 392, 1, 1006, 22, {}},
        {"prog_14", "prog", 14, true, 339, 415, 3, 1006, 22, {}},
        {"prog_16", "prog", 16, true, 339, 461, 1, 1006, 22, {}},
        {"prog_16_01", "prog_16", 1, false, 440, 461, 1, 1006, 23, {}},
        {"prog_17", "prog", 17, true, 339, 461, 3, 1006, 22, {}},
        {"prog_18", "prog", 18, true, 339, 484, 2, 1006, 22, {}},
    };
    for (const ProgramMenu& m : menus) {
        const QString name = QString::fromLatin1(m.name);
        const int index = int(l.panels.size());
        const int opener = l.panelIndex(QString::fromLatin1(m.opener));
        L::Panel p;
        p.name = name;
        // prog_06_01 is built by BuildProg06_01, smenu_09 by BuildSmenu09.
        p.builder =
            name == QLatin1String("smenu_09") ? QStringLiteral("Smenu09") : "Prog" + name.mid(5);
        // This one-item menu uses a button picture as its background; the others have a bk_
        // picture of their own.
        p.background = name == QLatin1String("prog_16_01") ? dir + "btn_prog_16_01_01_out.jpg"
                                                           : dir + "bk_" + name + ".jpg";
        // Level is one more than the opener's: prog is 1, prog_06 is 2, prog_06_01 is 3. Menus
        // opened from the start menu get no parent, although panel 0 opens them.
        p.level = opener == 0 ? 1 : l.panels[opener].level + 1;
        p.parent = opener == 0 ? -1 : opener;
        p.place = {m.popup ? L::Place::Screen : L::Place::Down, m.dx, m.dy};
        // Pointing at an ordinary item cascades to the item's own menu, not to a further one.
        p.items = L::column(5, 1, m.pitch, m.gaps, m.count, dir + "btn_" + name + "_%1", m.firstId,
                            {A::Close}, {A::Cascade, index});
        l.panels.append(p);
        // Fetched after the append, which may move the panels. For prog_06, index 4, item 6 of
        // prog gets Cascade 4 on both click and hover, replacing the defaults set when prog was
        // added.
        L::Button& item = l.panels[opener].items[m.openerItem - 1];
        item.click = item.hover = {A::Cascade, index};
    }
    return l;
}

}  // namespace

const CChromeLayout& CChromeTables::StartMenu()
{
    static const CChromeLayout layout = buildStartMenu();
    return layout;
}
