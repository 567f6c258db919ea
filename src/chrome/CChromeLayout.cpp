#include "chrome/CChromeLayout.h"

QPoint CChromeLayout::Place::at(QPoint origin, int h, int refHeight) const
{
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
    if (builder.isEmpty()) return -1;
    for (int i = 0; i < panels.size(); ++i)
        if (panels[i].builder == builder) return i;
    return -1;
}

QList<int> CChromeLayout::path(int panel) const
{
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
