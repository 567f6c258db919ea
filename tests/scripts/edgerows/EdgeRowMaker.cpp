/*
 * Writes test table rows for the edges of a question's regions by trying points on an EdgeModel.
 * frameRows plays the rows that lead to a frame once, keeps the result in m_start, and gives
 * region() a probe function for each row, which copies that state, applies one input and returns
 * the input's text with the outcome. region() picks points on and just outside each bound, and
 * line, expected and skip turn them into text. m_start, m_before, m_beforeCount and m_menuRow must
 * be set before region() runs, as the text is built from them.
 */
#include "EdgeRowMaker.h"

#include <optional>

using Desc = CQuestionDesc;
using Kind = Desc::Trigger::Kind;
using CK = Desc::Condition::Kind;
using State = EdgeModel::State;

namespace {

// The far edges are excluded: x may run from 0 to kFrameWidth - 1.
bool onFrame(QPoint p)
{
    return p.x() >= 0 && p.x() < Desc::kFrameWidth && p.y() >= 0 && p.y() < Desc::kFrameHeight;
}

// The points of a range from its middle outwards.
QList<int> middleOut(int lo, int hi)
{
    QList<int> out;
    const int mid = (lo + hi) / 2;
    // From 10 to 13 the middle is 11 and the order 11, 12, 10, 13. The loop goes on while either
    // side has points left, as the sides can differ by one.
    for (int d = 0; mid - d >= lo || mid + d <= hi; ++d) {
        if (mid + d <= hi) out << mid + d;
        // Without the test of d the middle would be listed twice.
        if (d && mid - d >= lo) out << mid - d;
    }
    return out;
}

// The first point of a region that no widget covers, the middle first.
bool freePoint(const Desc::Region& r, const EdgeRowMaker::Covered& covered, QPoint* p)
{
    // The whole middle line is tried before its neighbours. When every point is covered p is left
    // as it was, so callers must look at the result.
    for (int y : middleOut(r.y1, r.y2))
        for (int x : middleOut(r.x1, r.x2))
            if (!covered({x, y})) {
                *p = {x, y};
                return true;
            }
    return false;
}

QString modifierWords(int m)
{
    QStringList keys;
    if (m & Desc::Ctrl) keys << QStringLiteral("Ctrl");
    if (m & Desc::Shift) keys << QStringLiteral("Shift");
    if (m & Desc::Alt) keys << QStringLiteral("Alt");
    return keys.join(u'+');
}

QString quoted(QString text)
{
    // Backslashes go first; the other way round, those added before the quotes would be doubled as
    // well.
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

// The edge rows' input that meets a condition; empty when they have none.
QString conditionInput(const Desc& desc, const Desc::Condition& c, int frame)
{
    const QString name = c.widget.widget;
    // The inputs name a widget by a single word and without its frame, so a name with a space or a
    // widget of another frame cannot be written.
    if ((c.widget.frame && c.widget.frame != frame) || name.contains(u' ')) return {};
    const int w = desc.findWidget(c.widget, frame);
    if (w < 0) return {};
    switch (c.kind) {
    case CK::TextEquals:
        // Typing needs an edit field: a condition on the text of a combo box has no input,
        // although the model can judge it.
        if (desc.widgets[w].kind != Desc::WidgetKind::Edit) return {};
        return QStringLiteral("type %1 %2").arg(name, quoted(c.text));
    case CK::SelectionIs:
        return QStringLiteral("choose %1 %2").arg(name).arg(c.value);
    case CK::Ticked:
        return QStringLiteral("tick ") + name;
    case CK::NotTicked:
        return QStringLiteral("untick ") + name;
    case CK::PositionAtLeast:
        return QStringLiteral("scroll %1 to %2").arg(name).arg(c.value);
    }
    return {};
}

bool sameOutcome(const State& a, const State& b)
{
    // Menus are compared only as shown or not: their corner can follow the press, so two
    // neighbouring points would differ by that alone.
    return a.log == b.log && a.frame == b.frame && a.menus.isEmpty() == b.menus.isEmpty();
}

}  // namespace

QString EdgeRowMaker::skip(const QString& what, const QString& why)
{
    // Counted here, so callers add to m_rows only for the rows they write.
    ++m_skipped;
    return QStringLiteral("# %1 %2: %3").arg(m_desc.number).arg(what, why);
}

QString EdgeRowMaker::expected(const State& s) const
{
    // The log includes the records of the rows played first, because each probe starts from a copy
    // of m_start.
    QString out = s.log.join(u' ');
    // Without a frame the test expects one frame on per new record.
    const int byRecords = m_start.frame + int(s.log.size()) - m_beforeCount;
    // Started on frame 4 after 3 rows, a probe whose log holds 4 records is expected on frame 5:
    // ending there adds nothing, ending on 6 adds the frame. A press that does nothing leaves 3
    // records and frame 4, and adds nothing either.
    if (s.frame != byRecords) out += QStringLiteral(", frame %1").arg(s.frame);
    if (!s.menus.isEmpty())
        out += QStringLiteral(", menu at %1 %2").arg(s.menus.last().x()).arg(s.menus.last().y());
    return out;
}

QString EdgeRowMaker::line(const Probe& p, const QString& name) const
{
    QString exp = expected(p.state);
    // For a row with a menu its absence is written out too, since the records alone would not tell
    // a probe that must not open one.
    if (p.state.menus.isEmpty() && m_menuRow) exp += QStringLiteral(", no menu");
    // The cells in order: question number, rows played first, input, expected outcome, name of the
    // probe.
    QStringList cells{QString::number(m_desc.number), m_before, p.input, exp, name};
    QString out = QStringLiteral("|");
    for (const QString& cell : cells)
        out += cell.isEmpty() ? QStringLiteral(" |") : u' ' + cell + QStringLiteral(" |");
    return out;
}

void EdgeRowMaker::region(const Desc::Region& r, int row, const QString& what, const ProbeAt& at,
                          const Covered& covered, QStringList* out)
{
    struct Bound {
        const char* name;
        bool vertical;  // a bound at an x, its points along y
        int in;
        int out;
    };
    // The region's own bounds belong to it: with x from 10 to 20 the left pair is 10 and 9, the
    // right pair 20 and 21.
    const Bound bounds[] = {{"left", true, r.x1, r.x1 - 1},
                            {"right", true, r.x2, r.x2 + 1},
                            {"top", false, r.y1, r.y1 - 1},
                            {"bottom", false, r.y2, r.y2 + 1}};
    // The row's step inside; one pixel out, anything else.
    const auto takes = [&](const Probe& p) { return p.ok && p.state.stepRow == row; };
    for (const Bound& b : bounds) {
        const QString axis = b.vertical ? QStringLiteral("x") : QStringLiteral("y");
        const QString bound =
            QStringLiteral("%1, %2 bound %3 %4").arg(what, b.name, axis).arg(b.in);
        const auto point = [&](int coordinate, int t) {
            return b.vertical ? QPoint(coordinate, t) : QPoint(t, coordinate);
        };
        const QList<int> along = b.vertical ? middleOut(r.y1, r.y2) : middleOut(r.x1, r.x2);
        // The outside coordinate is the same all along the bound, so one point answers for all.
        // first() needs a point to be there, which a region with x1 <= x2 and y1 <= y2 has.
        const bool outOnFrame = onFrame(point(b.out, along.first()));
        const auto inName = [&](int t) {
            return QStringLiteral("%1: inside at %2").arg(bound).arg(t);
        };
        const auto outName = [&](int t) {
            return QStringLiteral("%1: one pixel out, %2 %3 at %4")
                .arg(bound, axis)
                .arg(b.out)
                .arg(t);
        };

        // Both at one point along the bound where they differ; failing that,
        // each at a point of its own.
        std::optional<Probe> in, outside;
        QString inAt, outAt;
        // These only choose the reason given when no probe is found: all points covered, or some
        // free but of no use.
        bool inFree = false, outFree = false;
        for (int t : along) {
            if (covered(point(b.in, t))) continue;
            inFree = true;
            const Probe pin = at(point(b.in, t));
            if (!takes(pin)) continue;
            // The first point that the row takes is kept in case no point gives a usable pair.
            if (!in) {
                in = pin;
                inAt = inName(t);
            }
            if (!outOnFrame || covered(point(b.out, t))) continue;
            const Probe pout = at(point(b.out, t));
            // An outside probe with the same records, frame and menu would pass wherever the bound
            // lay, so the search moves on along it.
            if (!pout.ok || takes(pout) || sameOutcome(pin.state, pout.state)) continue;
            in = pin;
            // The pair replaces an inside point kept earlier, so that both probes differ by one
            // pixel only.
            inAt = inName(t);
            outside = pout;
            outAt = outName(t);
            break;
        }
        for (int t : along) {
            // Reached without a pair, this pass settles for any free point that the row does not
            // take, even if its outcome equals the one inside.
            if (outside || !outOnFrame) break;
            if (covered(point(b.out, t))) continue;
            outFree = true;
            const Probe pout = at(point(b.out, t));
            if (!pout.ok || takes(pout)) continue;
            outside = pout;
            outAt = outName(t);
        }

        if (in) {
            *out << line(*in, inAt);
            ++m_rows;
        } else {
            *out << skip(bound, inFree ? QStringLiteral("an earlier row takes every point of it")
                                       : QStringLiteral("a widget covers every point of it"));
        }
        if (outside) {
            *out << line(*outside, outAt);
            ++m_rows;
        } else if (!outOnFrame) {
            *out << skip(bound, QStringLiteral("nothing outside: the bound is the frame's edge"));
        } else {
            *out << skip(bound, outFree
                                    ? QStringLiteral("the row holds one pixel out too "
                                                     "(another of its regions lies beyond)")
                                    : QStringLiteral("a widget covers every point one pixel out"));
        }
    }
}

QStringList EdgeRowMaker::frameRows(int f, const Covered& covered)
{
    QStringList out;
    // Only these rows have a bound to test; a mouse row without regions takes every point.
    QList<int> probed;
    for (int r = 0; r < m_desc.rows.size(); ++r) {
        const Desc::Row& row = m_desc.rows[r];
        if (row.frame != f) continue;
        const Kind k = row.trigger.kind;
        if ((k == Kind::Mouse && !row.trigger.regions.isEmpty()) || k == Kind::Drag ||
            k == Kind::Draw)
            probed << r;
    }
    // Returns before the way is looked for, so a frame with nothing to test leaves no comment
    // about being out of reach.
    if (probed.isEmpty()) return out;
    const QString frameName = QStringLiteral("frame %1").arg(f);
    QList<int> path;
    if (!m_model.pathTo(f, &path)) {
        out << skip(frameName, QStringLiteral("no row of the earlier frames leads there"));
        return out;
    }
    // The maker keeps its state between frames, so each one starts again from frame 1.
    m_start = {};
    QStringList before;
    for (int r : path) {
        m_model.playRow(m_start, r);
        // Names the row played, not what it logged: a row can record under another frame or more
        // than once.
        before << QStringLiteral("%1.%2").arg(m_desc.rows[r].frame).arg(m_desc.rows[r].method);
    }
    // Menus and the last row of the way there would otherwise be taken for results of the probe.
    m_start.menus.clear();
    m_start.stepRow = -1;
    m_before = before.join(u' ');
    // The number of names in m_before, against which expected() counts the new records.
    m_beforeCount = int(path.size());

    for (int r : probed) {
        const Desc::Row& row = m_desc.rows[r];
        const Desc::Trigger& t = row.trigger;
        const QString what = row.method
                                 ? QStringLiteral("frame %1 method %2").arg(f).arg(row.method)
                                 : QStringLiteral("frame %1 (no method)").arg(f);
        // Set for each row before region(), because line() reads it to decide on the mention of a
        // missing menu.
        m_menuRow = t.menu != 0;
        if (t.kind == Kind::Mouse) {
            QStringList first;
            for (const Desc::Condition& c : row.conditions) first << conditionInput(m_desc, c, f);
            // conditionInput answers with an empty text when it has no input, and one such
            // condition is enough to give up the row.
            if (first.contains(QString())) {
                out << skip(what, QStringLiteral("a condition the edge rows' inputs cannot meet"));
                continue;
            }
            QString verb = Desc::slotWord(t.slot);
            QString tail;
            if (t.menu) tail += QStringLiteral(" answer %1").arg(t.command);
            if (t.modifiers) tail += QStringLiteral(" with ") + modifierWords(t.modifiers);
            const ProbeAt at = [&](QPoint p) {
                Probe probe;
                probe.state = m_start;
                // Met in the order in which the input lists them, so that the model takes the same
                // steps on the way as the written row.
                for (const Desc::Condition& c : row.conditions) m_model.meet(probe.state, c, f);
                // Meeting a condition can itself step, for instance when a typed text has a row of
                // its own. The press would then fall on another frame, so the probe stays not ok
                // and region() passes over the point.
                if (probe.state.frame != f) return probe;
                // A row that recorded while a condition was met must not count as the one that
                // took the press.
                probe.state.stepRow = -1;
                if (t.menu) probe.state.answer = t.command;
                m_model.mouse(probe.state, verb, p, t.modifiers);
                probe.input =
                    (first +
                     QStringList{
                         QStringLiteral("%1 %2 %3%4").arg(verb).arg(p.x()).arg(p.y()).arg(tail)})
                        .join(QStringLiteral("; "));
                probe.ok = true;
                return probe;
            };
            // Each alternative region is probed by itself, with the same row expected to take the
            // points inside.
            for (int i = 0; i < t.regions.size(); ++i) {
                const QString label = t.regions.size() == 1 ? what
                                                            : QStringLiteral("%1, region %2 of %3")
                                                                  .arg(what)
                                                                  .arg(i + 1)
                                                                  .arg(t.regions.size());
                region(t.regions[i], r, label, at, covered, &out);
            }
            continue;
        }
        const Desc::Frame* setup = m_desc.frame(f);
        if (t.kind == Kind::Drag && setup && setup->hasDrag) {
            const Desc::DragGesture& d = setup->drag;
            QPoint from, to;
            // While one end of the drag is probed the other stays at this point, so both need one
            // that is free.
            if (!freePoint(d.source, covered, &from) || !freePoint(d.drop, covered, &to)) {
                out << skip(what, QStringLiteral("the source or the drop is covered"));
                continue;
            }
            const auto dragAt = [&](QPoint a, QPoint b) {
                Probe probe;
                probe.state = m_start;
                m_model.drag(probe.state, a, b);
                probe.input =
                    QStringLiteral("drag %1 %2 %3 %4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
                probe.ok = true;
                return probe;
            };
            // The press moves over the source's bounds while the drop stays fixed; the next call
            // does the reverse.
            region(
                d.source, r, what + QStringLiteral(", drag source"),
                [&](QPoint p) { return dragAt(p, to); }, covered, &out);
            region(
                d.drop, r, what + QStringLiteral(", drop"),
                [&](QPoint p) { return dragAt(from, p); }, covered, &out);
            continue;
        }
        if (t.kind == Kind::Draw && setup && setup->hasDraw) {
            const Desc::DrawGesture& d = setup->draw;
            const QPoint start(d.start.x, d.start.y), end(d.end.x, d.end.y);
            const auto drawAt = [&](QPoint a, QPoint b) {
                Probe probe;
                probe.state = m_start;
                // Shift is held whenever the shape needs it, so a press outside fails by its
                // distance and not for want of the key.
                m_model.draw(probe.state, a, b, d.needShift);
                probe.input =
                    QStringLiteral("draw %1 %2 %3 %4").arg(a.x()).arg(a.y()).arg(b.x()).arg(b.y());
                if (d.needShift) probe.input += QStringLiteral(" with Shift");
                probe.ok = true;
                return probe;
            };
            // The squares match the model's test: a start at x = 50 with tolerance 4 gives 46 to
            // 54, and the probes one pixel out fall on 45 and 55.
            const int pt = d.pressTolerance, rt = d.releaseTolerance;
            region(
                {start.x() - pt, start.x() + pt, start.y() - pt, start.y() + pt}, r,
                what + QStringLiteral(", press"), [&](QPoint p) { return drawAt(p, end); }, covered,
                &out);
            // The release falls on the stroke's overlay, above every widget.
            region(
                {end.x() - rt, end.x() + rt, end.y() - rt, end.y() + rt}, r,
                what + QStringLiteral(", release"), [&](QPoint p) { return drawAt(start, p); },
                [](QPoint) { return false; }, &out);
            continue;
        }
        // Left for a drag or draw row whose frame has no set-up or lacks that gesture in it.
        out << skip(what, QStringLiteral("the frame has no gesture for the row"));
    }
    return out;
}
