/*
 * Plays inputs against a question's description, with all progress kept in the State the caller
 * passes in, so every method here is const. mouse, drag and draw turn an input into presses on a
 * frame's slots or into a gesture; meet changes a widget and notifies its rows after each change.
 * Both paths look for the first row that takes the event and hand it to step, which writes the log
 * and moves the frame. pathTo and playRow serve to bring a fresh State to a given frame. The
 * description is held by reference and must outlive the model.
 */
#include "EdgeModel.h"

#include <QSet>

using Desc = CQuestionDesc;
using Slot = Desc::Slot;
using Kind = Desc::Trigger::Kind;
using CK = Desc::Condition::Kind;

namespace {

// Rows of these kinds are found by their widget in senderRows; mouse, drag and draw rows are found
// by slot or gesture instead.
bool widgetTrigger(Kind kind)
{
    return kind == Kind::Click || kind == Kind::Change || kind == Kind::Select ||
           kind == Kind::Scroll;
}

// A square with its edges included: with d = 3 around x = 10, the columns 7 to 13 pass and 14
// fails. EdgeRowMaker builds its press and release squares on the same rule.
bool within(QPoint p, const Desc::Point& centre, int d)
{
    return qAbs(p.x() - centre.x) <= d && qAbs(p.y() - centre.y) <= d;
}

}  // namespace

EdgeModel::Handler EdgeModel::handler(int frame, Slot slot) const
{
    // The set-up lines install their slots in line order; the last one holds it.
    const Desc::Frame* setup = m_desc.frame(frame);
    // A slot that no set-up line claims is left to the frame's rows, and so is a frame without a
    // set-up.
    Handler h = Handler::Rows;
    if (!setup) return h;
    int line = -1;
    for (const Desc::Closer& c : setup->closers)
        if (c.slot == slot && c.line >= line) {
            line = c.line;
            h = c.thenRows ? Handler::Rows : Handler::Nothing;
        }
    if (setup->hasDrag && setup->drag.line >= line &&
        (slot == Slot::LeftDown || slot == Slot::MouseMove || slot == Slot::LeftUp)) {
        line = setup->drag.line;
        h = Handler::Drag;
    }
    // Drawing claims no LeftUp, which lets draw() pass a release without a stroke on to the frame.
    // The line is not stored, as nothing is compared after this.
    if (setup->hasDraw && setup->draw.line >= line &&
        (slot == Slot::LeftDown || slot == Slot::MouseMove))
        h = Handler::Draw;
    return h;
}

// A trigger without regions takes any point. Required modifiers must all be down and excluded ones
// all up; others are ignored, so a Ctrl trigger also takes Ctrl+Shift unless it excludes Shift.
bool EdgeModel::holds(const Desc::Trigger& t, QPoint p, int modifiers) const
{
    if (!t.regions.isEmpty() &&
        std::none_of(t.regions.begin(), t.regions.end(),
                     [&](const Desc::Region& r) { return r.contains(p.x(), p.y()); }))
        return false;
    return (modifiers & t.modifiers) == t.modifiers && !(modifiers & t.withoutModifiers);
}

QString EdgeModel::textOf(const State& s, int widget) const
{
    // The state holds only what has changed, so a typed text comes first, and an untouched widget
    // falls back to its description.
    if (s.text.contains(widget)) return s.text.value(widget);
    const Desc::Widget& w = m_desc.widgets[widget];
    if (w.kind == Desc::WidgetKind::Combo) return w.items.value(s.value.value(widget, w.selection));
    return w.text;
}

// One number per widget serves as selection, position or tick (0 or 1), depending on the widget's
// kind.
int EdgeModel::valueOf(const State& s, int widget) const
{
    const Desc::Widget& w = m_desc.widgets[widget];
    const int initial = w.kind == Desc::WidgetKind::Combo       ? w.selection
                        : w.kind == Desc::WidgetKind::ScrollBar ? w.position
                                                                : int(w.checked);
    return s.value.value(widget, initial);
}

bool EdgeModel::conditionHolds(const State& s, const Desc::Condition& c, int frame) const
{
    const int w = m_desc.findWidget(c.widget, frame);
    // A condition on a widget that cannot be found does not hold, which keeps its row from
    // stepping on.
    if (w < 0) return false;
    switch (c.kind) {
    case CK::TextEquals:
        return textOf(s, w) == c.text;
    case CK::SelectionIs:
        return valueOf(s, w) == c.value;
    case CK::Ticked:
        return valueOf(s, w) == 1;
    case CK::NotTicked:
        return valueOf(s, w) == 0;
    case CK::PositionAtLeast:
        return valueOf(s, w) >= c.value;
    }
    return false;
}

// A row without conditions holds. Widgets are looked up on the row's own frame, not the current
// one, because a row may still be asked after its frame was left.
bool EdgeModel::conditionsHold(const State& s, const Desc::Row& row) const
{
    return std::all_of(row.conditions.begin(), row.conditions.end(),
                       [&](const Desc::Condition& c) { return conditionHolds(s, c, row.frame); });
}

void EdgeModel::step(State& s, int r) const
{
    const Desc::Row& row = m_desc.rows[r];
    // Set before the conditions are looked at, so an attempt that fails below still counts as
    // taken by this row.
    s.stepRow = r;
    if (row.method)
        s.log << QStringLiteral("%1.%2")
                     .arg(row.recordFrame ? row.recordFrame : row.frame)
                     .arg(row.method);
    // Callers take an everyAttempt row without asking its conditions, so they are asked here,
    // after the record. With one unmet, a row of frame 3 with method 2 and no recordFrame logs 3.2
    // and the frame stays 3.
    if (row.everyAttempt && !conditionsHold(s, row)) return;
    // Counted from the row's frame rather than the current one: a row of frame 3 without a jump
    // that runs again once frame 4 is shown leads to 4, not 5.
    s.frame = row.jumpTo ? row.jumpTo : row.frame + 1;
}

void EdgeModel::rows(State& s, Slot slot, QPoint p, int modifiers) const
{
    // The order of the rows decides: the first that holds takes the press and the later ones do
    // not see it, even if the step stays on the frame.
    for (int r = 0; r < m_desc.rows.size(); ++r) {
        const Desc::Row& row = m_desc.rows[r];
        const Desc::Trigger& t = row.trigger;
        if (row.frame != s.frame || t.kind != Kind::Mouse || t.slot != slot) continue;
        if (!holds(t, p, modifiers)) continue;
        if (!row.everyAttempt && !conditionsHold(s, row)) continue;
        if (t.menu)
            menu(s, r, p, modifiers);
        else
            step(s, r);
        return;
    }
}

void EdgeModel::menu(State& s, int first, QPoint p, int modifiers) const
{
    const Desc::Trigger& t = m_desc.rows[first].trigger;
    const QPoint at = t.hasFixedPoint ? QPoint(t.fixedPoint.x, t.fixedPoint.y) : p;
    // The menu opens one pixel below its point unless the point is itself the corner: a press at
    // 40, 60 without a fixed point or that flag gives 40, 61.
    s.menus << at + QPoint(0, t.fixedPointIsCorner ? 0 : 1);
    // Answer 0 means that nothing is chosen: the menu is noted, but no row steps.
    if (!s.answer) return;
    // The rows that share the menu and hold at the press compare the choice.
    for (int r = first; r < m_desc.rows.size(); ++r) {
        const Desc::Row& other = m_desc.rows[r];
        const Desc::Trigger& o = other.trigger;
        // The search starts at the first row itself, since its own command may be the answer. A
        // choice that no row compares ends without a step.
        if (other.frame != s.frame || o.kind != Kind::Mouse || o.slot != t.slot ||
            o.menu != t.menu || o.command != s.answer || !holds(o, p, modifiers))
            continue;
        if (!other.everyAttempt && !conditionsHold(s, other)) continue;
        step(s, r);
        return;
    }
}

void EdgeModel::slot(State& s, int frame, Slot slot, QPoint p, int modifiers) const
{
    // A frame that was left takes no more of the input that began on it.
    if (frame != s.frame) return;
    // Slots held by a closer or a gesture drop the press here; drag() and draw() deal with the
    // gestures before they come this way.
    if (handler(frame, slot) == Handler::Rows) rows(s, slot, p, modifiers);
}

void EdgeModel::mouse(State& s, const QString& verb, QPoint p, int modifiers) const
{
    // Kept for the whole click: if the press leads from frame 2 to 3, its release still names
    // frame 2 and slot() drops it.
    const int f = s.frame;
    if (verb.startsWith(QLatin1String("right"))) {
        slot(s, f, Slot::RightDown, p, modifiers);
        slot(s, f, Slot::RightUp, p, modifiers);
        return;
    }
    const auto waits = [this](int frame) {
        const Desc::Frame* setup = m_desc.frame(frame);
        return setup && setup->waitDoubleClick;
    };
    // A press on a frame that waits for double clicks is held back until
    // its timer fires, unless a double click comes first.
    int heldBack = 0;
    const auto press = [&](int frame) {
        if (waits(frame))
            heldBack = frame;
        else
            slot(s, frame, Slot::LeftDown, p, modifiers);
    };
    press(f);
    slot(s, f, Slot::LeftUp, p, modifiers);
    if (verb == QLatin1String("double-click")) {
        // The second press goes to the frame shown now: the double click of
        // the frame that took the first press, a press of its own on another.
        const int g = s.frame;
        // On the same frame the double click replaces a press that was held back, so a waiting
        // frame runs its DoubleClick rows and not its LeftDown rows.
        if (g == f) {
            heldBack = 0;
            slot(s, g, Slot::DoubleClick, p, modifiers);
        } else {
            press(g);
        }
        slot(s, g, Slot::LeftUp, p, modifiers);
    }
    // Comes after the releases, as the timer would. If one of them has already left the frame,
    // slot() drops the held press.
    if (heldBack) slot(s, heldBack, Slot::LeftDown, p, modifiers);
}

void EdgeModel::drag(State& s, QPoint from, QPoint to) const
{
    const int f = s.frame;
    const Desc::Frame* setup = m_desc.frame(f);
    bool dragging = false;
    // handler() answers Drag only for a frame with a set-up, so setup is not null here. No row
    // runs on this press; it only notes whether the drag began in the source.
    if (handler(f, Slot::LeftDown) == Handler::Drag)
        dragging = setup->drag.source.contains(from.x(), from.y());
    else
        slot(s, f, Slot::LeftDown, from, 0);
    if (handler(f, Slot::LeftUp) != Handler::Drag) {
        slot(s, f, Slot::LeftUp, to, 0);
        return;
    }
    // dragging also implies that the press made no step, so the frame is still f when gestureRows
    // looks for its row.
    if (!dragging || !setup->drag.drop.contains(to.x(), to.y())) return;
    gestureRows(s, Kind::Drag);
}

void EdgeModel::draw(State& s, QPoint from, QPoint to, bool shift) const
{
    const int f = s.frame;
    const Desc::Frame* setup = m_desc.frame(f);
    if (handler(f, Slot::LeftDown) != Handler::Draw) {
        slot(s, f, Slot::LeftDown, from, shift ? Desc::Shift : 0);
        slot(s, f, Slot::LeftUp, to, shift ? Desc::Shift : 0);
        return;
    }
    const Desc::DrawGesture& d = setup->draw;
    // Without its stroke the release goes to the frame.
    if (!within(from, d.start, d.pressTolerance) || (d.needShift && !shift)) {
        slot(s, f, Slot::LeftUp, to, shift ? Desc::Shift : 0);
        return;
    }
    // A stroke that began but ends outside the square uses up the release: no row is asked.
    if (!within(to, d.end, d.releaseTolerance)) return;
    gestureRows(s, Kind::Draw);
}

void EdgeModel::gestureRows(State& s, Kind kind) const
{
    for (int r = 0; r < m_desc.rows.size(); ++r) {
        const Desc::Row& row = m_desc.rows[r];
        // The caller has already checked the points, so rows of one gesture on a frame are told
        // apart by their conditions and order alone.
        if (row.frame != s.frame || row.trigger.kind != kind) continue;
        if (!row.everyAttempt && !conditionsHold(s, row)) continue;
        step(s, r);
        return;
    }
}

void EdgeModel::senderRows(State& s, int widget) const
{
    for (int r = 0; r < m_desc.rows.size(); ++r) {
        const Desc::Row& row = m_desc.rows[r];
        if (!widgetTrigger(row.trigger.kind) || row.trigger.target.isChrome()) continue;
        if (m_desc.findWidget(row.trigger.target, row.frame) != widget) continue;
        // Rows marked alsoAfterLeaving still answer once the frame has moved on, which lets the
        // second notification of a scroll record again.
        if (row.frame != s.frame && !row.alsoAfterLeaving) continue;
        if (!row.everyAttempt && !conditionsHold(s, row)) continue;
        step(s, r);
        return;
    }
}

void EdgeModel::meet(State& s, const Desc::Condition& c, int frame) const
{
    const int w = m_desc.findWidget(c.widget, frame);
    if (w < 0) return;
    switch (c.kind) {
    case CK::TextEquals: {
        // Typed over: the first character replaces the whole text.
        if (c.text.isEmpty() && !textOf(s, w).isEmpty()) {
            s.text[w] = QString();
            senderRows(s, w);
        }
        // Each character is a change of its own: typing abc notifies with a, ab and abc, so an
        // everyAttempt row can record three times. A text of two or more characters that already
        // matches is typed again from its first.
        for (qsizetype i = 1; i <= c.text.size(); ++i) {
            if (textOf(s, w) == c.text.left(i)) continue;
            s.text[w] = c.text.left(i);
            senderRows(s, w);
        }
        return;
    }
    case CK::SelectionIs:
        // Entry by entry with the arrow keys.
        while (valueOf(s, w) != c.value) {
            // Entries on the way notify too: from 0 to 3 the rows hear 1, 2 and 3, and a row that
            // waits for 2 steps in passing.
            s.value[w] = valueOf(s, w) + (valueOf(s, w) < c.value ? 1 : -1);
            senderRows(s, w);
        }
        return;
    case CK::Ticked:
    case CK::NotTicked:
        if (valueOf(s, w) != (c.kind == CK::Ticked ? 1 : 0)) {
            s.value[w] = c.kind == CK::Ticked ? 1 : 0;
            senderRows(s, w);
        }
        return;
    case CK::PositionAtLeast:
        // Arrow clicks: each moves the bar a line, and its release ends the scroll.
        while (valueOf(s, w) < c.value) {
            s.value[w] = valueOf(s, w) + 1;
            senderRows(s, w);
            senderRows(s, w);
        }
        return;
    }
}

void EdgeModel::playRow(State& s, int r) const
{
    const Desc::Row& row = m_desc.rows[r];
    const Desc::Trigger& t = row.trigger;
    // Stays -1 for mouse, drag and draw rows and for chrome targets, whose step is then taken
    // directly without an input.
    const int target =
        widgetTrigger(t.kind) && !t.target.isChrome() ? m_desc.findWidget(t.target, row.frame) : -1;
    // The conditions on other widgets first; one on the row's own widget is
    // what its action makes.
    const Desc::Condition* own = nullptr;
    for (const Desc::Condition& c : row.conditions) {
        if (target >= 0 && m_desc.findWidget(c.widget, row.frame) == target)
            own = &c;
        else
            meet(s, c, row.frame);
    }
    if (target < 0) {
        if (t.menu) s.answer = t.command;
        step(s, r);
        return;
    }
    // The row's action is put as a condition so that meet() carries it out with the same
    // notifications as a typed, chosen or scrolled input.
    Desc::Condition made;
    made.widget = t.target;
    switch (t.kind) {
    case Kind::Change:
        made.kind = CK::TextEquals;
        // Without a wanted text anything that differs will do, as an unchanged text would notify
        // nobody: ab becomes abx.
        made.text = own ? own->text : textOf(s, target) + u'x';
        break;
    case Kind::Select:
        made.kind = CK::SelectionIs;
        made.value = own ? own->value : (valueOf(s, target) == 0 ? 1 : 0);
        break;
    case Kind::Scroll:
        made.kind = CK::PositionAtLeast;
        // One line further than now, because meet() does nothing for a position that is already
        // reached.
        made.value = own ? own->value : valueOf(s, target) + 1;
        break;
    // Only Click arrives here, since every kind without a widget has returned above.
    default:
        // A click: a box changes its state, a button only notifies.
        if (m_desc.widgets[target].kind == Desc::WidgetKind::Check ||
            m_desc.widgets[target].kind == Desc::WidgetKind::Radio)
            s.value[target] = valueOf(s, target) ? 0 : 1;
        senderRows(s, target);
        return;
    }
    meet(s, made, row.frame);
}

bool EdgeModel::pathTo(int f, QList<int>* out) const
{
    // Breadth first from frame 1, the lower methods first.
    QHash<int, QList<int>> way{{1, {}}};
    QList<int> queue{1};
    while (!queue.isEmpty()) {
        const int g = queue.takeFirst();
        if (g == f) {
            *out = way.value(g);
            return true;
        }
        QList<int> candidates;
        QSet<int> methods;
        for (int r = 0; r < m_desc.rows.size(); ++r) {
            const Desc::Row& row = m_desc.rows[r];
            // One row per method and frame is enough; rows without a method share the key 0, so
            // only the first of them is a candidate.
            if (row.frame != g || methods.contains(row.method)) continue;
            methods.insert(row.method);  // the edge rows name the first row of a method
            candidates << r;
        }
        // Rows that record once first (not a typed text that records every
        // character, not a scroll that records again at its end), then the
        // lower methods.
        const auto rank = [this](int r) {
            const Desc::Row& row = m_desc.rows[r];
            const bool once =
                !row.alsoAfterLeaving && !(row.everyAttempt && widgetTrigger(row.trigger.kind));
            // A method 3 that records once ranks 3, a row without method 1000, a repeating method
            // 1 ranks 10001: they are tried in that order, and equal ranks keep the rows' order.
            return (once ? 0 : 10000) + (row.method ? row.method : 1000);
        };
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](int a, int b) { return rank(a) < rank(b); });
        for (int r : candidates) {
            const Desc::Row& row = m_desc.rows[r];
            const int next = row.jumpTo ? row.jumpTo : g + 1;
            // A frame keeps the first way found to it, which has the fewest rows, and enters the
            // queue once, so jumps back cannot loop the search.
            if (way.contains(next) || next > m_desc.lastStepFrame) continue;
            way.insert(next, way.value(g) << r);
            queue << next;
        }
    }
    return false;
}
