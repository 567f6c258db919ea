/*
 * Computes the contents of the chrome tables and answers lookups in them. The table helpers build
 * on one another: fill makes numbered picture stems, column, grid, row and bar turn them into
 * placed buttons, and buttonBar, schemeSwatches and colourRows combine those into whole bars or
 * item lists. Panels refer to one another by their index in the panel list, so reordering it
 * breaks parents, actions and the built list.
 */
#include "chrome/CChromeLayout.h"

QPoint CChromeLayout::Place::at(QPoint origin, int h, int refHeight) const
{
    // Upward panels subtract a height so that the lower edge lands on the offset: with origin y
    // 100, dy 0 and h 60, Up gives 40. UpFrom subtracts the reference panel's height instead, so
    // its own height plays no part.
    switch (kind) {
    case Down:
    case Screen:
        return origin + QPoint(dx, dy);
    case Up:
    case Direct:
        return origin + QPoint(dx, dy - h);
    case UpFrom:
        return origin + QPoint(dx, dy - refHeight);
    }
    return origin;
}

int CChromeLayout::panelIndex(const QString& name) const
{
    for (int i = 0; i < panels.size(); ++i)
        if (panels[i].name == name) return i;
    return -1;
}

int CChromeLayout::builderIndex(const QString& builder) const
{
    // Panels without a builder hold an empty name, so an empty search would otherwise match the
    // first of them.
    if (builder.isEmpty()) return -1;
    for (int i = 0; i < panels.size(); ++i)
        if (panels[i].builder == builder) return i;
    return -1;
}

QList<int> CChromeLayout::path(int panel) const
{
    // Prepending while climbing the parents puts the outermost first: with 2 under 1 under 0,
    // panel 2 gives 0, 1, 2. An index out of range gives an empty list.
    QList<int> chain;
    // A table never loops, but a bad one must not hang the program.
    for (int p = panel; p >= 0 && p < panels.size() && chain.size() <= panels.size();
         p = panels[p].parent)
        chain.prepend(p);
    return chain;
}

QStringList CChromeLayout::stems() const
{
    QStringList all;
    for (const Button& b : buttons) all << b.stem;
    for (const Panel& p : panels)
        for (const Button& b : p.items) all << b.stem;
    return all;
}

bool CChromeLayout::hasStem(const QString& stem) const
{
    return stems().contains(stem, Qt::CaseInsensitive);
}

QString CChromeLayout::fill(const QString& format, std::initializer_list<int> numbers)
{
    QString s = format;
    int n = 1;
    // Each pass replaces every occurrence of its placeholder; btn_draw_15_%1%2 with 3 and 1
    // becomes btn_draw_15_0301.
    for (int v : numbers)
        s.replace(QStringLiteral("%%1").arg(n++), QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')));
    return s;
}

QList<CChromeLayout::Button> CChromeLayout::column(int x, int top, int pitch,
                                                   const QList<int>& gaps, int count,
                                                   const QString& format, int firstId, Action click,
                                                   Action hover, int first)
{
    QList<Button> items;
    int y = top;
    for (int k = 0; k < count; ++k) {
        // A gap also shifts all items below it: top 10, pitch 22 and gaps 0, 5 place three items
        // at y 10, 37 and 59.
        y += gaps.value(k);
        items.append({fill(format, {first + k}), {x, y}, false, firstId + k, {}, click, hover});
        y += pitch;
    }
    return items;
}

QList<CChromeLayout::Button> CChromeLayout::grid(int rows, int cols, int x, int y, int dx, int dy,
                                                 const QString& format, int rowId, Action click,
                                                 Action hover, int rowBase)
{
    // rowBase changes only the number in the stem; place and id still count from the first row.
    QList<Button> cells;
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            cells.append({fill(format, {r + rowBase, c}),
                          {x + dx * (c - 1), y + dy * (r - 1)},
                          false,
                          rowId + r - 1,
                          {},
                          click,
                          hover});
    return cells;
}

QList<CChromeLayout::Button> CChromeLayout::row(int x, int y, int dx, int count,
                                                const QString& format, int firstId, Action click,
                                                Action hover, int first)
{
    QList<Button> items;
    for (int k = 0; k < count; ++k)
        items.append(
            {fill(format, {first + k}), {x + dx * k, y}, false, firstId + k, {}, click, hover});
    return items;
}

QList<CChromeLayout::Button> CChromeLayout::bar(QPoint first, int count, const QString& format,
                                                int id, const QMap<int, int>& gaps, Action click,
                                                Action hover)
{
    // Only the first button has a fixed x; for the others pos.x holds the gap and flow is set,
    // since the previous button's width is not known here. A gap missing from the map counts as 0.
    QList<Button> buttons;
    for (int k = 1; k <= count; ++k)
        buttons.append({fill(format, {k}),
                        k == 1 ? first : QPoint(gaps.value(k), first.y()),
                        k > 1,
                        id,
                        {},
                        click,
                        hover});
    return buttons;
}

void CChromeLayout::setTips(QList<Button>& items, const QStringList& tips, int from)
{
    // Stops at the shorter list; items without a matching entry keep their tip.
    for (int k = 0; k < tips.size() && from + k < items.size(); ++k) items[from + k].tip = tips[k];
}

CChromeLayout CChromeLayout::buttonBar(const QString& className, const QString& folder,
                                       const QString& background, QPoint first, int count,
                                       const QString& format, int id, const QMap<int, int>& gaps,
                                       Action hover)
{
    CChromeLayout l;
    l.className = className;
    l.folder = folder;
    l.barBackground = background;
    l.buttons = bar(first, count, format, id, gaps, {Act::CloseLeave}, hover);
    return l;
}

CChromeLayout CChromeLayout::dropBar(const QString& className, const QString& folder,
                                     const QString& stem, const Panel& panel)
{
    CChromeLayout l;
    l.className = className;
    l.folder = folder;
    l.barBackground = stem + QStringLiteral("_out.jpg");
    l.buttons = {{stem, {0, 0}, false, 1001, {}, {Act::Toggle, 0}, {Act::Switch, 0}}};
    l.panels = {panel};
    l.built = {0};
    return l;
}

QList<CChromeLayout::Button> CChromeLayout::schemeSwatches(const QString& prefix, int belowTop,
                                                           int below)
{
    const Action click{Act::CloseLeave};
    const Action hover{Act::HideFrom, 2};
    QList<Button> items = {
        {prefix + QStringLiteral("01"), {24, 10}, false, 1001, {}, click, hover}};
    items += row(24, 32, 18, 8, prefix + QStringLiteral("02%1"), 1002, click, hover);
    items +=
        column(2, belowTop, 22, {}, below, prefix + QStringLiteral("%1"), 1010, click, hover, 3);
    // An empty tip is still a set one, unlike the unset tip that means no tool tip.
    for (Button& b : items) b.tip = QStringLiteral("");
    return items;
}

QList<CChromeLayout::Button> CChromeLayout::colourRows(const QString& dir, int rowY, int gridY)
{
    const Action click{Act::CloseLeave};
    const Action hover{Act::HideFrom, 2};
    // The row's ids 1002 to 1009 overlap the grid's 1003 to 1007, so an id alone does not tell the
    // items apart; the stems do.
    return row(4, rowY, 18, 8, dir + QStringLiteral("btn_draw_14_03%1"), 1002, click, hover, 2) +
           grid(5, 8, 4, gridY, 18, 18, dir + QStringLiteral("btn_draw_15_%1%2"), 1003, click,
                hover, 2);
}

QStringList CChromeLayout::schemeTips(const QString& fifth)
{
    // For setTips, the first of these belongs at index 1 of schemeSwatches, after the automatic
    // item, but at index 0 of colourRows.
    return {QStringLiteral("按背景配色方案"),
            QStringLiteral("按文本和线条配色方案"),
            QStringLiteral("按阴影配色方案"),
            QStringLiteral("按标题文本配色方案"),
            fifth,
            QStringLiteral("按强调文字配色方案"),
            QStringLiteral("按强调文字和超链接配色方案"),
            QStringLiteral("按强调文字和已访问的超链接配色方案")};
}
