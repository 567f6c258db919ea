/*
 * Checks parsed question descriptions for contradictions and against the chrome catalogue and the
 * context menu table, and returns a list of problems instead of stopping at the first. check()
 * runs a fresh Checker over one description; checkAll() does so for a list and also reports
 * question numbers used twice. The Checker only reads the description and gathers its findings in
 * one list through add(). Its lookups of widgets and chrome buttons report their own failures, so
 * callers just skip what did not resolve.
 */
#include "scripts/CDescValidator.h"

#include <QMap>
#include <QSet>

#include "scripts/CChromeCatalog.h"
#include "scripts/CContextMenuTable.h"

using Desc = CQuestionDesc;
using Fault = CDescValidator::Fault;

namespace {

// The triggers that come from a widget's notification. Drag and Draw are left out: they belong to
// the frame's gesture, not to a widget.
bool isWidgetKind(Desc::Trigger::Kind kind)
{
    using K = Desc::Trigger::Kind;
    return kind == K::Click || kind == K::Change || kind == K::Select || kind == K::Scroll;
}

// Serves for one run over one description. The problem list is never cleared, so a second run() on
// the same object would return the first findings again along with the new ones.
class Checker {
public:
    explicit Checker(const Desc& d) : m_d(d) {}

    QList<CDescValidator::Problem> run()
    {
        // A number out of range does not end the run; the rest of the description is still
        // checked.
        if (m_d.number < CQuestionDesc::kFirstNumber || m_d.number > CQuestionDesc::kLastNumber)
            add(m_d.line, Fault::Number,
                QStringLiteral("question numbers run from %1 to %2")
                    .arg(CQuestionDesc::kFirstNumber)
                    .arg(CQuestionDesc::kLastNumber));
        // Returns before the step checks, which would otherwise report the missing rows that a
        // frame-only question is meant to have.
        if (m_d.frameOnly) {
            if (!m_d.rows.isEmpty() || !m_d.frames.isEmpty() || !m_d.widgets.isEmpty())
                add(m_d.line, Fault::Mismatch,
                    QStringLiteral("a frame-only question has no set-up and no rows"));
            return m_out;
        }
        // No check reads what an earlier one reported, so this order only decides the order of the
        // problems in the result.
        checkSteps();
        checkMethods();
        for (const Desc::Frame& f : m_d.frames) checkFrame(f);
        for (const Desc::Widget& w : m_d.widgets) checkWidget(w);
        checkGetters();
        for (const Desc::Row& r : m_d.rows) checkRow(r);
        return m_out;
    }

private:
    // Adds the question's number and file itself; callers give only the line, which should be that
    // of the row, widget or frame at fault.
    void add(int line, Fault fault, const QString& message)
    {
        m_out.append(CDescValidator::Problem{m_d.number, m_d.file, line, fault, message});
    }

    // Coordinates count from 0, so the frame's width and height are already outside: in a frame
    // 800 wide, x = 799 passes and x = 800 is reported.
    void point(int line, const Desc::Point& p, const char* what)
    {
        if (p.x < 0 || p.y < 0 || p.x >= Desc::kFrameWidth || p.y >= Desc::kFrameHeight)
            add(line, Fault::Outside,
                QStringLiteral("%1 (%2, %3) lies outside the frame")
                    .arg(QLatin1String(what))
                    .arg(p.x)
                    .arg(p.y));
    }

    // Both corners belong to the region. x1 equal to x2 is therefore one pixel wide and allowed,
    // and x2 may be at most the width less one. Emptiness is tested first, so a region gives at
    // most one problem.
    void region(int line, const Desc::Region& r)
    {
        if (r.x1 > r.x2 || r.y1 > r.y2)
            add(line, Fault::Outside,
                QStringLiteral("region x %1-%2, y %3-%4 is empty")
                    .arg(r.x1)
                    .arg(r.x2)
                    .arg(r.y1)
                    .arg(r.y2));
        else if (r.x1 < 0 || r.y1 < 0 || r.x2 >= Desc::kFrameWidth || r.y2 >= Desc::kFrameHeight)
            add(line, Fault::Outside,
                QStringLiteral("region x %1-%2, y %3-%4 reaches outside the 800 by 600 frame")
                    .arg(r.x1)
                    .arg(r.x2)
                    .arg(r.y1)
                    .arg(r.y2));
    }

    // Unlike in a region, right and bottom may equal the frame's width and height: in a frame 800
    // wide, a right edge of 800 passes here, while a region's x2 of 800 does not.
    void rect(int line, const Desc::Rect& r)
    {
        if (r.isEmpty() || r.left < 0 || r.top < 0 || r.right > Desc::kFrameWidth ||
            r.bottom > Desc::kFrameHeight)
            add(line, Fault::Outside,
                QStringLiteral("rectangle (%1, %2, %3, %4) is empty or outside the frame")
                    .arg(r.left)
                    .arg(r.top)
                    .arg(r.right)
                    .arg(r.bottom));
    }

    // Rows and steps must cover each other: each row lies on a frame from 1 to lastStepFrame, and
    // each of those frames has a row. With lastStepFrame 3 and rows on frames 1 and 3, frame 2 is
    // reported.
    void checkSteps()
    {
        if (m_d.rows.isEmpty()) {
            add(m_d.line, Fault::StepGap,
                QStringLiteral(
                    "no rows: a question that only shows its frames is listed as frame-only"));
            // Without this return each step frame would be reported as well, for the same cause.
            return;
        }
        QSet<int> frames;
        for (const Desc::Row& r : m_d.rows) {
            frames.insert(r.frame);
            if (r.frame < 1 || r.frame > m_d.lastStepFrame)
                add(r.line, Fault::StepGap,
                    QStringLiteral("row on frame %1, outside the steps 1-%2")
                        .arg(r.frame)
                        .arg(m_d.lastStepFrame));
        }
        for (int f = 1; f <= m_d.lastStepFrame; ++f)
            if (!frames.contains(f))
                add(m_d.line, Fault::StepGap, QStringLiteral("frame %1 takes no step").arg(f));
    }

    // The methods recorded on a frame must run from 1 upwards without a gap. Rows with method 0
    // record none and do not count.
    void checkMethods()
    {
        QMap<int, QSet<int>> methods;
        QMap<int, int> lines;
        for (const Desc::Row& r : m_d.rows) {
            if (r.method > 0) methods[r.frame].insert(r.method);
            // Keeps the line of the frame's first row, whatever its method, because a missing
            // method has no line of its own to report.
            if (!lines.contains(r.frame)) lines[r.frame] = r.line;
        }
        for (auto it = methods.cbegin(); it != methods.cend(); ++it) {
            // A frame enters the map only together with a method, so the set is not empty and the
            // maximum exists.
            const int top = *std::max_element(it.value().cbegin(), it.value().cend());
            // Distinct numbers from 1 up fill 1 to top exactly when there are top of them. {1, 2,
            // 3} has three and passes; {1, 3} has two with a top of 3, so the loop below looks for
            // the gap and reports 2.
            if (it.value().size() == top || CDescValidator::allowsMethodGap(m_d.number, it.key()))
                continue;
            for (int m = 1; m <= top; ++m)
                if (!it.value().contains(m))
                    add(lines[it.key()], Fault::MethodGap,
                        QStringLiteral("frame %1 has no method %2").arg(it.key()).arg(m));
        }
    }

    void checkFrame(const Desc::Frame& f)
    {
        // Set-up may go up to frameCount(), not just to lastStepFrame: a frame that takes no step
        // can still be set up and jumped to.
        if (f.number < 1 || f.number > m_d.frameCount())
            add(f.line, Fault::StepGap,
                QStringLiteral("frame %1 set up, but the question has frames 1-%2")
                    .arg(f.number)
                    .arg(m_d.frameCount()));
        // Starts with the stems of the frame's image buttons, which blink without being listed, so
        // that naming one on the blink line counts as a duplicate.
        QSet<QString> blinked;
        for (int i : m_d.widgetsOf(f.number))
            if (m_d.widgets[i].kind == Desc::WidgetKind::ImageButton)
                blinked.insert(m_d.widgets[i].stem);
        for (const Desc::Ref& ref : f.blink) {
            const QString key = ref.isChrome() ? ref.chrome.stem : ref.widget;
            if (ref.isChrome()) {
                chromeButton(f.line, ref.chrome, f.number);
            } else {
                const int w = widget(f.line, ref, f.number);
                // A name can also resolve to a whole chrome object, which cannot blink; only its
                // buttons can, and they are given by stem.
                if (w >= 0 && m_d.widgets[w].kind == Desc::WidgetKind::Chrome)
                    add(f.line, Fault::Mismatch,
                        QStringLiteral("'%1' is a chrome object, not a button").arg(ref.widget));
            }
            if (blinked.contains(key))
                add(f.line, Fault::Mismatch,
                    QStringLiteral(
                        "'%1' is on the blink list twice (image buttons join it by themselves)")
                        .arg(key));
            blinked.insert(key);
        }
        // Collected before the closers, since a closing slot needs a menu or toolbar on its frame.
        bool hasChrome = false;
        for (int i : m_d.widgetsOf(f.number))
            hasChrome = hasChrome || m_d.widgets[i].kind == Desc::WidgetKind::Chrome;
        for (const Desc::Closer& c : f.closers) {
            if (!hasChrome)
                add(c.line, Fault::Mismatch,
                    QStringLiteral("the frame has no menu or toolbar to close"));
            // With "then rows" the slot closes and still runs its rows. Without it the closer uses
            // up the slot, so each mouse row of this frame on that slot is reported at the row's
            // own line.
            if (c.thenRows) continue;
            for (const Desc::Row& r : m_d.rows)
                if (r.frame == f.number && r.trigger.kind == Desc::Trigger::Kind::Mouse &&
                    r.trigger.slot == c.slot)
                    add(r.line, Fault::Mismatch,
                        QStringLiteral("the %1 slot of frame %2 only closes: this row never runs "
                                       "(write 'closes then rows')")
                            .arg(Desc::slotWord(c.slot))
                            .arg(f.number));
        }
        if (f.hasDrag) {
            region(f.drag.line, f.drag.source);
            region(f.drag.line, f.drag.drop);
            // A drag takes the press, the move and the release; a drawing, below, takes only the
            // press and the move, so a left-up row may stand beside it.
            gestureRow(f, Desc::Trigger::Kind::Drag, f.drag.line,
                       {Desc::Slot::LeftDown, Desc::Slot::MouseMove, Desc::Slot::LeftUp});
        }
        if (f.hasDraw) {
            const Desc::DrawGesture& d = f.draw;
            point(d.line, d.start, "the start point");
            point(d.line, d.cross, "the cross point");
            point(d.line, d.target, "the target point");
            point(d.line, d.end, "the end point");
            gestureRow(f, Desc::Trigger::Kind::Draw, d.line,
                       {Desc::Slot::LeftDown, Desc::Slot::MouseMove});
        }
        for (const Desc::Row& r : m_d.rows) {
            if (r.frame != f.number || r.trigger.kind != Desc::Trigger::Kind::Mouse) continue;
            // One half of a pair of rules: where the frame waits for double clicks, a left-down
            // row must be deferred. checkRow() tests the other half, that a deferred row has a
            // frame that waits.
            if (r.trigger.slot == Desc::Slot::LeftDown && f.waitDoubleClick && !r.trigger.deferred)
                add(r.line, Fault::Mismatch,
                    QStringLiteral("frame %1 holds single clicks back: write 'single-click'")
                        .arg(f.number));
        }
    }

    // A gesture takes its slots: the frame has its row and no other row there.
    void gestureRow(const Desc::Frame& f, Desc::Trigger::Kind kind, int line,
                    const QList<Desc::Slot>& taken)
    {
        bool found = false;
        for (const Desc::Row& r : m_d.rows) {
            if (r.frame != f.number) continue;
            // The gesture needs at least one row of its kind. A missing row is reported at the
            // gesture's line, a mouse row in the way at its own.
            found = found || r.trigger.kind == kind;
            if (r.trigger.kind == Desc::Trigger::Kind::Mouse && taken.contains(r.trigger.slot))
                add(r.line, Fault::Mismatch,
                    QStringLiteral("the gesture of frame %1 takes the %2 slot")
                        .arg(f.number)
                        .arg(Desc::slotWord(r.trigger.slot)));
        }
        if (!found)
            add(line, Fault::Mismatch,
                QStringLiteral("frame %1 has a gesture but no row uses it").arg(f.number));
        for (const Desc::Closer& c : f.closers)
            if (taken.contains(c.slot))
                add(c.line, Fault::Mismatch,
                    QStringLiteral("the gesture takes the %1 slot").arg(Desc::slotWord(c.slot)));
    }

    // Tests the widget's place and contents by kind, then its name. Kinds without a case of their
    // own, such as edit boxes, need only a rectangle inside the frame.
    void checkWidget(const Desc::Widget& w)
    {
        if (!m_d.frame(w.frame))
            add(w.line, Fault::Mismatch, QStringLiteral("widget outside a frame block"));
        switch (w.kind) {
        case Desc::WidgetKind::Chrome: {
            point(w.line, w.at, "the chrome object's place");
            const CChromeCatalog::Class* cls = CChromeCatalog::find(w.chromeClass);
            if (!cls) {
                add(w.line, Fault::Unresolved,
                    QStringLiteral("unknown chrome class '%1'").arg(w.chromeClass));
                // Builders and pictures are judged by the catalogue entry, so nothing further can
                // be tested for an unknown class. This leaves the whole method, not just the
                // switch.
                return;
            }
            for (const QString& b : w.builds)
                if (!CChromeCatalog::hasBuilder(cls->name, b))
                    add(w.line, Fault::Unresolved,
                        QStringLiteral("%1 has no Build%2").arg(cls->name, b));
            // A swap must name a button of the frame's chrome and a known picture. The part of the
            // new stem before the first backslash is its folder and must be the folder of this
            // widget's class.
            for (const Desc::PictureSwap& p : w.pictures) {
                chromeButton(w.line, p.target, w.frame);
                if (!CChromeCatalog::isPictureStem(p.stem) ||
                    p.stem.section(u'\\', 0, 0) != cls->folder)
                    add(w.line, Fault::Stem,
                        QStringLiteral("picture '%1' is not a picture of the folder %2")
                            .arg(p.stem, cls->folder));
            }
            break;
        }
        case Desc::WidgetKind::ImageButton:
            point(w.line, w.at, "the image button's place");
            if (!w.stem.startsWith(QLatin1String("btn_")))
                add(w.line, Fault::Stem, QStringLiteral("an image button's stem starts with btn_"));
            break;
        case Desc::WidgetKind::Combo: {
            // The closed box lies inside the frame; the dropped list may reach below it.
            Desc::Rect box = w.rect;
            // Cuts the rectangle to the height of the closed box; one that is already lower keeps
            // its own bottom.
            box.bottom = qMin(box.bottom, box.top + Desc::kComboBoxHeight);
            rect(w.line, box);
            // -1 stands for no selection. With three items, -1 to 2 pass and 3 is reported; a
            // combo box without items is reported whatever its selection.
            if (w.items.isEmpty() || w.selection < -1 || w.selection >= w.items.size())
                add(w.line, Fault::Mismatch,
                    QStringLiteral("initial selection %1 is not an item").arg(w.selection));
            break;
        }
        case Desc::WidgetKind::ScrollBar:
            rect(w.line, w.rect);
            // Both ends count as inside: with the range 0-100, the positions 0 and 100 pass.
            if (w.rangeMin > w.rangeMax || w.position < w.rangeMin || w.position > w.rangeMax)
                add(w.line, Fault::Mismatch,
                    QStringLiteral("position %1 outside the range %2-%3")
                        .arg(w.position)
                        .arg(w.rangeMin)
                        .arg(w.rangeMax));
            break;
        default:
            rect(w.line, w.rect);
        }
        // Names need to be unique only within a frame. The address test keeps a widget from
        // matching itself, which works because w refers to an element of this same list; a copy
        // passed in would clash with its original. Two widgets of one name give two problems, one
        // at each line.
        if (!w.name.isEmpty())
            for (const Desc::Widget& o : m_d.widgets)
                if (&o != &w && o.frame == w.frame && o.name == w.name)
                    add(w.line, Fault::Mismatch,
                        QStringLiteral("two widgets named '%1' on frame %2")
                            .arg(w.name)
                            .arg(w.frame));
    }

    // Getters and placed chrome classes must match both ways: each getter is for a class that some
    // frame places, and each placed class has a getter.
    void checkGetters()
    {
        // Holds catalogue names instead of the words in the description, so that different
        // spellings resolved to one class compare equal.
        QSet<QString> placed;
        for (const Desc::Widget& w : m_d.widgets)
            if (w.kind == Desc::WidgetKind::Chrome)
                if (const CChromeCatalog::Class* c = CChromeCatalog::find(w.chromeClass))
                    placed.insert(c->name);
        QSet<QString> given;
        for (const Desc::Getter& g : m_d.getters) {
            const QString cls = CChromeCatalog::find(g.chromeClass)
                                    ? CChromeCatalog::find(g.chromeClass)->name
                                    : g.chromeClass;
            given.insert(cls);
            if (!placed.contains(cls)) {
                add(g.line, Fault::Unresolved,
                    QStringLiteral("getter for %1, which no frame places").arg(cls));
                // The frames are not counted for a class that is placed nowhere, since each count
                // would be 0 and repeat this problem.
                continue;
            }
            // The frames whose chrome object the getter hands out: those it lists, and the one for
            // all other cases if it is not 0.
            QList<int> sources = g.onFrame.values();
            if (g.elsewhere) sources.append(g.elsewhere);
            for (int f : sources) {
                int count = 0;
                for (int i : m_d.widgetsOf(f))
                    if (m_d.widgets[i].kind == Desc::WidgetKind::Chrome &&
                        CChromeCatalog::find(m_d.widgets[i].chromeClass)->name == cls)
                        ++count;
                // The getter returns a single object, so its frame must place exactly one of the
                // class. None leaves nothing to return, and two leave it open which is meant.
                if (count != 1)
                    add(g.line, Fault::Unresolved,
                        QStringLiteral(
                            "the getter returns the %1 of frame %2, which places %3 of them")
                            .arg(cls)
                            .arg(f)
                            .arg(count));
            }
        }
        // Reported at the question's line, as there is no getter line to point to.
        for (const QString& cls : placed)
            if (!given.contains(cls))
                add(m_d.line, Fault::Unresolved, QStringLiteral("no getter line for %1").arg(cls));
    }

    // Index of the widget, or -1 after reporting.
    int widget(int line, const Desc::Ref& ref, int frame)
    {
        // findWidget() answers with an index, -1 for no match or -2 for several. Each failure gets
        // its own message, and both leave as -1, so callers need only one test. The messages name
        // the reference's own frame if it has one, otherwise the frame asked about.
        const int i = m_d.findWidget(ref, frame);
        if (i == -1)
            add(line, Fault::Unresolved,
                QStringLiteral("'%1' names no widget of frame %2")
                    .arg(ref.widget)
                    .arg(ref.frame ? ref.frame : frame));
        else if (i == -2)
            add(line, Fault::Unresolved,
                QStringLiteral("'%1' names several widgets of frame %2: give them names")
                    .arg(ref.widget)
                    .arg(ref.frame ? ref.frame : frame));
        return i < 0 ? -1 : i;
    }

    // Finds the chrome object that owns the stem, then asks the catalogue whether the stem is a
    // button of its class. As in widget(), -1 means no owner and -2 several, but the result is
    // only reported and not returned.
    void chromeButton(int line, const Desc::ChromeRef& ref, int frame)
    {
        const int owner = m_d.findChromeOwner(ref, frame);
        if (owner == -1) {
            // A chrome object of the stem's folder is there: the stem has the wrong form.
            const QString folder = ref.stem.section(u'\\', 0, 0);
            bool folderThere = false;
            for (int i : m_d.widgetsOf(frame)) {
                // The loop also meets widgets that are not chrome objects, for which the catalogue
                // may have no class, hence the test of cls before its folder is read.
                const CChromeCatalog::Class* cls = CChromeCatalog::find(m_d.widgets[i].chromeClass);
                folderThere = folderThere || (cls && cls->folder == folder);
            }
            add(line, folderThere ? Fault::Stem : Fault::Unresolved,
                folderThere
                    ? QStringLiteral("'%1' is not the form of a button of frame %2's chrome")
                          .arg(ref.stem)
                          .arg(frame)
                    : QStringLiteral("no chrome object of frame %1 has a button '%2'")
                          .arg(frame)
                          .arg(ref.stem));
        } else if (owner == -2) {
            add(line, Fault::Unresolved,
                QStringLiteral("several chrome objects of frame %1 could own '%2': add 'of CLASS'")
                    .arg(frame)
                    .arg(ref.stem));
        } else if (!CChromeCatalog::isButton(m_d.widgets[owner].chromeClass, ref.stem)) {
            add(line, Fault::Stem,
                QStringLiteral("'%1' is no button of %2")
                    .arg(ref.stem, m_d.widgets[owner].chromeClass));
        }
    }

    // Tests first what holds for rows of any kind, then what the trigger's kind asks for, and last
    // the conditions. One row can give several problems.
    void checkRow(const Desc::Row& r)
    {
        using K = Desc::Trigger::Kind;
        const Desc::Trigger& t = r.trigger;
        for (const Desc::Region& g : t.regions) region(r.line, g);
        if (t.hasFixedPoint)
            point(r.line, t.fixedPoint,
                  t.fixedPointIsCorner ? "the menu's corner" : "the menu's point");
        // 0 means no jump. In a question with four frames, a row on frame 2 may jump to 1, 3 or 4;
        // 5 is reported, and so is 2, its own frame.
        if (r.jumpTo && (r.jumpTo < 1 || r.jumpTo > m_d.frameCount() || r.jumpTo == r.frame))
            add(r.line, Fault::Jump,
                QStringLiteral("jump to frame %1, but the question has frames 1-%2")
                    .arg(r.jumpTo)
                    .arg(m_d.frameCount()));
        // Stricter than the jump: a recorded frame must be a step, so the limit is lastStepFrame
        // and not frameCount().
        if (r.recordFrame && (r.recordFrame < 1 || r.recordFrame > m_d.lastStepFrame))
            add(r.line, Fault::Jump,
                QStringLiteral("records frame %1, which takes no step").arg(r.recordFrame));
        if (r.recordFrame && r.method == 0)
            add(r.line, Fault::Mismatch, QStringLiteral("records a frame but no method"));
        if (t.kind != K::Mouse && (!t.regions.isEmpty() || t.menu || t.command))
            add(r.line, Fault::Mismatch,
                QStringLiteral("only mouse rows have regions and context menus"));
        if (t.kind != K::Mouse && t.kind != K::Key && (t.modifiers || t.withoutModifiers))
            add(r.line, Fault::Mismatch, QStringLiteral("only mouse and key rows hold modifiers"));
        // Both are bit sets; a shared bit would ask for the same modifier to be down and up at
        // once, and the row could never match.
        if (t.modifiers & t.withoutModifiers)
            add(r.line, Fault::Mismatch,
                QStringLiteral("a modifier cannot be both held and up ('with' and 'without')"));
        // Chrome buttons are excluded even though they are clicked too: the phrase is for the
        // question's own widgets.
        if (r.alsoAfterLeaving && (!isWidgetKind(t.kind) || t.target.isChrome()))
            add(r.line, Fault::Mismatch,
                QStringLiteral("'also after leaving' belongs to a click, change, select or scroll "
                               "of a widget"));
        if (r.everyAttempt && r.conditions.isEmpty())
            add(r.line, Fault::Mismatch, QStringLiteral("'every attempt' needs conditions"));

        // Null when the question has no such frame. The cases below then act as if the drag,
        // drawing or double-click wait had not been set up.
        const Desc::Frame* f = m_d.frame(r.frame);
        switch (t.kind) {
        case K::Mouse:
            contextMenu(r);
            if (t.deferred && !(f && f->waitDoubleClick))
                add(r.line, Fault::Mismatch,
                    QStringLiteral("a single click needs 'wait double-click' in frame %1's set-up")
                        .arg(r.frame));
            break;
        case K::Key:
            if (t.vk <= 0) add(r.line, Fault::Mismatch, QStringLiteral("no key"));
            break;
        case K::Click:
            // A chrome button is looked up by stem in the catalogue, any other target among the
            // widgets placed on the frame. Of those only image buttons, check boxes and radio
            // buttons can be clicked.
            if (t.target.isChrome()) {
                chromeButton(r.line, t.target.chrome, r.frame);
            } else {
                const int w = widget(r.line, t.target, r.frame);
                if (w >= 0)
                    kind(r.line, w,
                         {Desc::WidgetKind::ImageButton, Desc::WidgetKind::Check,
                          Desc::WidgetKind::Radio},
                         "click");
            }
            // Covers clicks on the question's own widgets; the test after the switch covers the
            // other triggers. A misplaced "keep flag" is thus reported once.
            if (r.keepFlag && !t.target.isChrome())
                add(r.line, Fault::Mismatch,
                    QStringLiteral("'keep flag' belongs to chrome buttons"));
            break;
        case K::Change:
            // A target that did not resolve has already been reported by widget(), so the kind is
            // tested only for a valid index.
            if (const int w = widget(r.line, t.target, r.frame); w >= 0)
                kind(r.line, w, {Desc::WidgetKind::Edit}, "change");
            break;
        case K::Select:
            if (const int w = widget(r.line, t.target, r.frame); w >= 0)
                kind(r.line, w, {Desc::WidgetKind::Combo}, "select");
            break;
        case K::Scroll:
            if (const int w = widget(r.line, t.target, r.frame); w >= 0)
                kind(r.line, w, {Desc::WidgetKind::ScrollBar}, "scroll");
            break;
        case K::Drag:
            if (!f || !f->hasDrag)
                add(r.line, Fault::Mismatch,
                    QStringLiteral("frame %1 sets up no drag").arg(r.frame));
            break;
        case K::Draw:
            if (!f || !f->hasDraw)
                add(r.line, Fault::Mismatch,
                    QStringLiteral("frame %1 sets up no drawing gesture").arg(r.frame));
            break;
        }
        if (r.keepFlag && t.kind != K::Click)
            add(r.line, Fault::Mismatch, QStringLiteral("'keep flag' belongs to chrome buttons"));
        conditions(r);
    }

    // The index must come from a successful widget() call, as it is used without a range test. The
    // verb completes the message "cannot ... a ...".
    void kind(int line, int w, const QList<Desc::WidgetKind>& allowed, const char* verb)
    {
        if (!allowed.contains(m_d.widgets[w].kind))
            add(line, Fault::Mismatch,
                QStringLiteral("cannot %1 a %2")
                    .arg(QLatin1String(verb), Desc::kindWord(m_d.widgets[w].kind)));
    }

    void contextMenu(const Desc::Row& r)
    {
        const Desc::Trigger& t = r.trigger;
        // Without a menu, a command, a default command or a fixed point has nothing to refer to. A
        // plain mouse row has none of them and passes.
        if (!t.menu) {
            if (t.command || t.defaultCommand || t.hasFixedPoint)
                add(r.line, Fault::ContextMenu, QStringLiteral("a command without a context menu"));
            return;
        }
        const CContextMenuTable* menu = CContextMenuTable::find(t.menu);
        if (!menu) {
            add(r.line, Fault::ContextMenu,
                QStringLiteral("there is no context menu %1").arg(t.menu));
            return;
        }
        // The command must be in the menu. A caption in the row need only be part of the item's
        // text: "Copy" fits an item reading "Copy all". An empty caption is not compared.
        const CContextMenuTable::Item* item = menu->findCommand(t.command);
        if (!item) {
            add(r.line, Fault::ContextMenu,
                QStringLiteral("menu %1 has no command %2").arg(t.menu).arg(t.command));
        } else if (!t.caption.isEmpty() && !item->caption.contains(t.caption)) {
            add(r.line, Fault::ContextMenu,
                QStringLiteral("command %1 of menu %2 reads \"%3\", not \"%4\"")
                    .arg(t.command)
                    .arg(t.menu)
                    .arg(item->caption, t.caption));
        }
        // Tested apart from the command, so a wrong default is reported even when the command was
        // not found.
        if (t.defaultCommand && !menu->findCommand(t.defaultCommand))
            add(r.line, Fault::ContextMenu,
                QStringLiteral("menu %1 has no command %2 to make default")
                    .arg(t.menu)
                    .arg(t.defaultCommand));
    }

    // Does two things in one pass: it checks that each condition suits its widget, and works out
    // whether the widgets' start state already meets them all. If it does, the row would be
    // fulfilled before the user has changed anything.
    void conditions(const Desc::Row& r)
    {
        using CK = Desc::Condition::Kind;
        // Begins false for a row without conditions, which must not count as already fulfilled.
        bool allHold = !r.conditions.isEmpty();
        for (const Desc::Condition& c : r.conditions) {
            const int i = widget(r.line, c.widget, r.frame);
            if (i < 0) {
                // The start state of an unresolved widget is unknown, so the row can no longer be
                // said to hold from the start.
                allHold = false;
                continue;
            }
            const Desc::Widget& w = m_d.widgets[i];
            bool holds = false;
            switch (c.kind) {
            case CK::TextEquals:
                kind(r.line, i, {Desc::WidgetKind::Edit}, "compare the text of");
                holds = w.text == c.text;
                break;
            case CK::SelectionIs:
                kind(r.line, i, {Desc::WidgetKind::Combo}, "read the selection of");
                // Items count from 0: with three items, 2 is the last valid value. The caption is
                // compared only after this test, since it reads the item by that index.
                if (c.value < 0 || c.value >= w.items.size())
                    add(r.line, Fault::Mismatch,
                        QStringLiteral("selection %1 is not an item").arg(c.value));
                else if (!c.caption.isEmpty() && !w.items[c.value].contains(c.caption))
                    add(r.line, Fault::Mismatch,
                        QStringLiteral("item %1 of the combo box reads \"%2\", not \"%3\"")
                            .arg(c.value)
                            .arg(w.items[c.value], c.caption));
                holds = w.selection == c.value;
                break;
            case CK::Ticked:
            case CK::NotTicked:
                kind(r.line, i, {Desc::WidgetKind::Check, Desc::WidgetKind::Radio},
                     "read the check state of");
                // One line serves both kinds: the right side is true for Ticked and false for
                // NotTicked, so an unticked box meets NotTicked.
                holds = w.checked == (c.kind == CK::Ticked);
                break;
            case CK::PositionAtLeast:
                kind(r.line, i, {Desc::WidgetKind::ScrollBar}, "read the position of");
                // A position above the maximum can never be reached: with the range 0-50, a
                // condition of 60 is reported.
                if (c.value > w.rangeMax)
                    add(r.line, Fault::Mismatch,
                        QStringLiteral("position %1 lies beyond the range").arg(c.value));
                // "At least" includes the value itself: a bar that starts at 20 already meets a
                // condition of 20.
                holds = w.position >= c.value;
                break;
            }
            allHold = allHold && holds;
        }
        // One condition that the start state does not meet is enough to pass. With a ticked box
        // and an empty edit box, "ticked" alone is reported, but "ticked" together with the text
        // "abc" is not.
        if (allHold)
            add(r.line, Fault::InitialState,
                QStringLiteral("the widgets' start state already meets the row's conditions"));
    }

    const Desc& m_d;
    QList<CDescValidator::Problem> m_out;
};

}  // namespace

// Gives a line such as "a.txt:12: question 1003: no key".
QString CDescValidator::Problem::toString() const
{
    return QStringLiteral("%1:%2: question %3: %4").arg(file).arg(line).arg(question).arg(message);
}

// An exception covers its whole frame: checkMethods() then skips the gap test there, so any other
// missing method of that frame goes unreported too.
bool CDescValidator::allowsMethodGap(int question, int frame)
{
    // Question 1130, frame 5: the toolbar records method 1 and Ctrl+Z method 3; no way records 2.
    return question == 1130 && frame == 5;
}

QList<CDescValidator::Problem> CDescValidator::check(const CQuestionDesc& desc)
{
    return Checker(desc).run();
}

QList<CDescValidator::Problem> CDescValidator::checkAll(const QList<CQuestionDesc>& all)
{
    QList<Problem> out;
    // Points into the list passed in, which stays unchanged during the loop, so the pointers hold
    // until the end.
    QMap<int, const CQuestionDesc*> seen;
    for (const CQuestionDesc& d : all) {
        // value() gives null for a number not met before. Only the first description of a number
        // is stored, so a third one is also reported against the first.
        if (const CQuestionDesc* first = seen.value(d.number))
            out.append(Problem{d.number, d.file, d.line, Fault::Number,
                               QStringLiteral("described twice (first at %1:%2)")
                                   .arg(first->file)
                                   .arg(first->line)});
        else
            seen.insert(d.number, &d);
        // A description with a repeated number is still checked in full, so its own problems
        // follow the one about the number.
        out += check(d);
    }
    return out;
}
