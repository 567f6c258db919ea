/*
 * Plays the rows of a question description on a live run through the events a user would cause.
 * Static helpers write a test pack and pick the row paths; PlayPath() then takes the rows in
 * order, and Play() meets a row's conditions before it makes the row's own action. Keys held down
 * are kept in m_held and added to later key events and to mouse events on the frame. Context menus
 * reach a hook set in the constructor, which records them and returns m_answer, so an answer must
 * be set before the input that opens the menu.
 */
#include "ScriptPlayer.h"

#include <algorithm>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QSet>
#include <QtTest>

#include "ScrollBarPart.h"
#include "TempAppFolder.h"
#include "TestCourse.h"
#include "TestGuard.h"
#include "TestQuestion.h"
#include "chrome/CChromeLayout.h"
#include "chrome/CChromeObject.h"
#include "data/CPackWriter.h"
#include "engine/CBkDialog.h"
#include "engine/CButtonEx.h"
#include "engine/CButtonST.h"
#include "engine/CComboBox_Ex.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "engine/CScrollBarEx.h"
#include "engine/CTwoDraw.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/VirtualKey.h"
#include "platform/ui/WindowMessages.h"
#include "scripts/CDrawGesture.h"
#include "scripts/CQuestionScript.h"

using Desc = CQuestionDesc;
using Slot = Desc::Slot;
using Kind = Desc::Trigger::Kind;
using A = CChromeLayout::Act;

namespace {

constexpr QSize kImageButton(60, 24);

bool fail(QString* why, const QString& text)
{
    if (why) *why = text;
    return false;
}

// The Qt key whose key number is vk.
int qtKeyOf(int vk)
{
    // Runs FromQtKey() backwards by trying the printable keys, then the special keys from Escape
    // to F35. The first match wins, and 0 means that no key gives vk.
    for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k)
        if (VirtualKey::FromQtKey(k) == vk) return k;
    for (int k = Qt::Key_Escape; k <= Qt::Key_F35; ++k)
        if (VirtualKey::FromQtKey(k) == vk) return k;
    return 0;
}

QPoint centre(const Desc::Region& r)
{
    // Whole-number division drops the half: x from 10 to 15 gives 12.
    return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

// Whether a button opens a panel with an action.
bool opens(const CChromeLayout::Action& a, int panel)
{
    // The argument is compared only for these acts; for others it is not taken as a panel index.
    switch (a.act) {
    case A::Toggle:
    case A::Switch:
    case A::Open:
    case A::OpenPath:
    case A::Cascade:
        return a.arg == panel;
    default:
        return false;
    }
}

}  // namespace

ScriptPlayer::ScriptPlayer(CQuestionScript* run) : m_run(run)
{
    // The hook holds a pointer to this player, so the player must stay in place while it is set,
    // and the destructor must clear it.
    PopupMenu::SetTestHook([this](const PopupMenu& menu, const QPoint& screen) {
        m_shown.append({menu.GetID(), screen, menu.GetDefaultItem()});
        return m_answer;
    });
}

ScriptPlayer::~ScriptPlayer()
{
    // Walks a copy, because Release() takes keys out of m_held.
    for (int vk : QSet<int>(m_held)) Release(vk);
    PopupMenu::SetTestHook({});
}

// --- Packs and paths ------------------------------------------------------

QList<int> ScriptPlayer::HintLines(const Desc& desc)
{
    // One entry per frame with the highest method number found for it. Rows 1.1, 1.3 and 2.1 in a
    // question of three frames give 3, 1, 0.
    QList<int> lines(desc.frameCount(), 0);
    for (const Desc::Row& row : desc.rows) {
        // A record frame other than 0 takes the place of the row's own frame.
        const int f = row.recordFrame ? row.recordFrame : row.frame;
        if (f >= 1 && f <= lines.size()) lines[f - 1] = qMax(lines[f - 1], row.method);
    }
    return lines;
}

bool ScriptPlayer::WritePack(const TempAppFolder& app, const Desc& desc)
{
    const QList<int> lines = HintLines(desc);
    CPackWriter pack;
    if (!pack.AddFile(QStringLiteral("course.ini"), TestQuestion::FrameFile(lines))) return false;
    // Keyed by file name, so a picture named by several widgets or frames is packed once, with the
    // size inserted last.
    QMap<QString, QSize> pictures;
    for (const QString& name : TestQuestion::Pictures(int(lines.size())))
        pictures.insert(name, QSize(800, 600));
    for (const Desc::Widget& w : desc.widgets)
        if (w.kind == Desc::WidgetKind::ImageButton) {
            pictures.insert(w.stem + QStringLiteral("_in.jpg"), kImageButton);
            pictures.insert(w.stem + QStringLiteral("_out.jpg"), kImageButton);
        }
    for (const Desc::Frame& f : desc.frames)
        if (f.hasDrag)
            pictures.insert(QStringLiteral("bk_drag.jpg"), QSize(f.drag.width, f.drag.height));
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        // The colours tell the pictures apart on screen: yellow for the _in picture of an image
        // button, blue for the dragged one, white for the rest.
        const QColor colour = it.key().endsWith(QLatin1String("_in.jpg"))     ? Qt::yellow
                              : it.key().startsWith(QLatin1String("bk_drag")) ? Qt::blue
                                                                              : Qt::white;
        if (!pack.AddFile(it.key(), TestCourse::Picture("JPG", it->width(), it->height(), colour)))
            return false;
    }
    return pack.WriteToFile(app.file(QStringLiteral("dat/tmdb/%1.dat").arg(desc.number)));
}

// Builds one path per method number, starting at frame 1. On each frame it takes the row of that
// method or, where there is none, the row with the lowest method. If frame 1 has methods 1 and 2
// and frame 2 has only 1, the paths are 1.1 2.1 and 1.2 2.1.
QList<QList<int>> ScriptPlayer::Paths(const Desc& desc)
{
    int methods = 1;
    for (const Desc::Row& row : desc.rows) methods = qMax(methods, row.method);
    QList<QList<int>> paths;
    for (int m = 1; m <= methods; ++m) {
        QList<int> path;
        QSet<int> seen;
        int f = 1;
        bool usesM = false;
        // A jump back to a frame already seen ends the path; without this test it would go round
        // for ever.
        while (f >= 1 && f <= desc.lastStepFrame && !seen.contains(f)) {
            seen.insert(f);
            int chosen = -1;
            for (int r = 0; r < desc.rows.size(); ++r) {
                const Desc::Row& row = desc.rows[r];
                if (row.frame != f) continue;
                if (row.method == m) {
                    chosen = r;
                    break;
                }
                // Strictly less, so the first of several rows with the same method is kept.
                if (chosen < 0 || row.method < desc.rows[chosen].method) chosen = r;
            }
            // A frame without rows ends the path.
            if (chosen < 0) break;
            usesM = usesM || desc.rows[chosen].method == m;
            path.append(chosen);
            f = desc.rows[chosen].jumpTo ? desc.rows[chosen].jumpTo : f + 1;
        }
        // A path that nowhere uses its method is made of fallback rows alone and would test
        // nothing new. Method 1 is kept in any case, so the list has at least one path, though
        // that path may be empty.
        if (usesM || m == 1) paths.append(path);
    }
    return paths;
}

// --- Playing ----------------------------------------------------------------

Qt::KeyboardModifiers ScriptPlayer::QtModifiers(int modifiers)
{
    Qt::KeyboardModifiers m;
    if (modifiers & Desc::Ctrl) m |= Qt::ControlModifier;
    if (modifiers & Desc::Shift) m |= Qt::ShiftModifier;
    if (modifiers & Desc::Alt) m |= Qt::AltModifier;
    return m;
}

CFrame* ScriptPlayer::Frame() const
{
    return m_run->GetCurrentFrameWnd();
}

bool ScriptPlayer::Covered(QPoint client) const
{
    // Asks the top window which widget lies at the point. A child on top of the frame counts as
    // cover, and so does a point outside the window, where childAt() gives null.
    CFrame* frame = Frame();
    QWidget* top = frame->window();
    return top->childAt(frame->mapTo(top, client)) != frame;
}

// Looks for a point of the region that no widget covers and that lies in none of the regions to
// avoid. If there is none it still returns the centre, so a caller that cares must look at found.
QPoint ScriptPlayer::PointIn(const Desc::Region& region, bool* found,
                             const QList<Desc::Region>& avoid) const
{
    const auto free = [&](QPoint p) {
        return !Covered(p) && std::none_of(avoid.begin(), avoid.end(), [&](const Desc::Region& r) {
            return r.contains(p.x(), p.y());
        });
    };
    const QPoint c = centre(region);
    if (found) *found = true;
    if (free(c)) return c;
    // The bounds belong to the region. The scan goes line by line from the top left and stops at
    // the first free point.
    for (int y = region.y1; y <= region.y2; ++y)
        for (int x = region.x1; x <= region.x2; ++x)
            if (free(QPoint(x, y))) return QPoint(x, y);
    if (found) *found = false;
    return c;
}

// The slot picks the button, not half a click: left-down and left-up are both played as a full
// press and release. A move sends no button at all.
void ScriptPlayer::Mouse(Slot slot, QPoint client, Qt::KeyboardModifiers modifiers)
{
    CFrame* frame = Frame();
    QTest::mouseMove(frame, client);
    const Qt::MouseButton button =
        slot == Slot::RightDown || slot == Slot::RightUp ? Qt::RightButton : Qt::LeftButton;
    modifiers |= HeldModifiers();
    switch (slot) {
    case Slot::MouseMove:
        return;
    case Slot::DoubleClick: {
        // Through the window: when the first press shows another frame, the
        // second goes to that one, as it does for a learner.
        QWidget* top = frame->window();
        QTest::mouseDClick(top->windowHandle(), button, modifiers, frame->mapTo(top, client));
        return;
    }
    default:
        QTest::mousePress(frame, button, modifiers, client);
        QTest::mouseRelease(frame, button, modifiers, client);
        break;
    }
    // A frame that waits for double clicks delivers the press later.
    if (!TestGuard::Until([frame] { return !frame->IsTimerRunning(IDT_DEFERRED_CLICK); }))
        qWarning("the held-back click never came");
}

Qt::KeyboardModifiers ScriptPlayer::HeldModifiers() const
{
    // Other held keys have no modifier flag and do not show here.
    Qt::KeyboardModifiers m;
    if (m_held.contains(VirtualKey::Control)) m |= Qt::ControlModifier;
    if (m_held.contains(VirtualKey::Shift)) m |= Qt::ShiftModifier;
    if (m_held.contains(VirtualKey::Alt)) m |= Qt::AltModifier;
    return m;
}

// One key event to the frame, as the keyboard sends it: a modifier key's own
// press does not carry its modifier yet, its release still does.
void ScriptPlayer::SendKey(bool press, int vk, Qt::KeyboardModifiers modifiers)
{
    const auto key = Qt::Key(qtKeyOf(vk));
    Qt::KeyboardModifiers own;
    if (vk == VirtualKey::Control) own = Qt::ControlModifier;
    if (vk == VirtualKey::Shift) own = Qt::ShiftModifier;
    if (vk == VirtualKey::Alt) own = Qt::AltModifier;
    modifiers = press ? modifiers & ~own : modifiers | own;
    const char ascii = QTest::keyToAscii(key);
    // The frame is looked up for each event. If a key's press moves the run on, its release goes
    // to the new frame. Keys without an ASCII character, such as F5, carry an empty text.
    QTest::simulateEvent(Frame(), press, key, modifiers, ascii ? QString(QChar(ascii)) : QString(),
                         false);
}

// Shift+Ctrl+M sends Shift down, Ctrl down, M down, M up, Ctrl up, Shift up; prepending to the
// list gives the reverse order for the releases.
void ScriptPlayer::Key(int vk, int modifiers)
{
    Qt::KeyboardModifiers mods = HeldModifiers();
    // The modifiers not held yet go down first and up last.
    QList<int> pressed;
    for (const auto& [bit, key] : {std::pair{Desc::Shift, int(VirtualKey::Shift)},
                                   std::pair{Desc::Ctrl, int(VirtualKey::Control)},
                                   std::pair{Desc::Alt, int(VirtualKey::Alt)}}) {
        // A key held from before is neither pressed again nor released at the end, so it stays
        // down after this call. Its flag is already in mods.
        if (!(modifiers & bit) || m_held.contains(key)) continue;
        SendKey(true, key, mods);
        mods |= QtModifiers(bit);
        pressed.prepend(key);
    }
    SendKey(true, vk, mods);
    SendKey(false, vk, mods);
    for (int key : pressed) {
        SendKey(false, key, mods);
        mods &= ~QtModifiers(key == VirtualKey::Shift     ? Desc::Shift
                             : key == VirtualKey::Control ? Desc::Ctrl
                                                          : Desc::Alt);
    }
}

// The key joins m_held after its press is sent. As m_held is a set, a key held twice needs just
// one release.
void ScriptPlayer::Hold(int vk)
{
    SendKey(true, vk, HeldModifiers());
    m_held.insert(vk);
}

void ScriptPlayer::Release(int vk)
{
    // A key that is not held sends nothing. The key is removed even when the run has no frame
    // left, and then without an event.
    if (!m_held.remove(vk) || !Frame()) return;
    SendKey(false, vk, HeldModifiers());
}

void ScriptPlayer::PointAt(QWidget* w)
{
    QTest::mouseMove(w, w->rect().center());
    // A button's hover callback runs from a 1 ms timer.
    QTest::qWait(5);
    QCoreApplication::processEvents();
}

void ScriptPlayer::ClickOn(QWidget* w)
{
    PointAt(w);
    // Held keys are not passed on: clicks on widgets carry no modifiers.
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Replaces the whole text instead of adding to it. The characters go in one by one, so the box
// passes through the shorter texts first: "12" is "1" for a moment, and change handlers can see
// that.
void ScriptPlayer::TypeInto(CEditEx* edit, const QString& text)
{
    QWidget* editor = edit->Editor();
    editor->setFocus();
    // With everything selected, the first character typed takes the place of the old text. An
    // empty text types nothing, so Delete has to clear the selection.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) line->selectAll();
    if (auto* box = qobject_cast<QPlainTextEdit*>(editor)) box->selectAll();
    if (text.isEmpty()) QTest::keyClick(editor, Qt::Key_Delete);
    // Letters from the keyboard; Chinese characters from an input method,
    // one committed character at a time.
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            QTest::keyClicks(editor, QString(ch));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(editor, &commit);
        }
    }
}

void ScriptPlayer::Choose(CComboBox_Ex* combo, int index)
{
    combo->setFocus();
    // Moves one item per key press and so passes over the items in between: from 0 to 3 takes
    // three times Down. The guard ends the loop after 100 keys if the selection does not follow,
    // and the caller is not told.
    for (int guard = 0; combo->GetCurSel() != index && guard < 100; ++guard)
        QTest::keyClick(combo, combo->GetCurSel() < index ? Qt::Key_Down : Qt::Key_Up);
}

void ScriptPlayer::Tick(CButtonEx* button, bool ticked)
{
    if (button->GetCheck() != int(ticked)) ClickOn(button);
}

// Clicks the down arrow until the position is reached or passed; if each click moved 4, a wish for
// 10 from 0 would end at 12. It does not scroll back, and it stops after 200 clicks.
void ScriptPlayer::ScrollTo(CScrollBarEx* bar, int atLeast)
{
    for (int guard = 0; bar->GetScrollPos() < atLeast && guard < 200; ++guard)
        ScrollArrow(bar, true);
}

void ScriptPlayer::ScrollArrow(CScrollBarEx* bar, bool down, int clicks)
{
    // Two pixels in from either end: in a bar 100 high the last line is 99, so the down arrow is
    // hit at 97 and the up arrow at 2.
    const QPoint arrow(bar->width() / 2, down ? bar->height() - 3 : 2);
    for (int i = 0; i < clicks; ++i) QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
}

void ScriptPlayer::ScrollPage(CScrollBarEx* bar, bool down)
{
    const QRect page =
        ScrollBarPart(bar, down ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage);
    QTest::mouseClick(bar, Qt::LeftButton, {}, page.center());
}

// Moves the mouse one pixel at a time, as the distance per position depends on the bar's range and
// size. The loop ends when the slider is exactly at the position or the mouse reaches an end of
// the bar.
void ScriptPlayer::DragThumb(CScrollBarEx* bar, int position)
{
    const QRect thumb = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
    QPoint at = thumb.center();
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    // sliderPosition() follows the mouse during a drag even when tracking is off, while value()
    // would then lag until the release.
    const bool down = position > bar->sliderPosition();
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int end = vertical ? bar->height() : bar->width();
    while (bar->sliderPosition() != position && (vertical ? at.y() : at.x()) > 0 &&
           (vertical ? at.y() : at.x()) < end) {
        (vertical ? at.ry() : at.rx()) += down ? 1 : -1;
        QTest::mouseMove(bar, at);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
}

void ScriptPlayer::Meet(const Desc::Condition& c, int frame)
{
    using CK = Desc::Condition::Kind;
    const Desc& desc = m_run->Description();
    QWidget* w = m_run->WidgetWindow(desc.findWidget(c.widget, frame));
    // A widget that is absent or of another class is passed over without a message; the condition
    // then stays as it was.
    switch (c.kind) {
    case CK::TextEquals:
        if (auto* edit = qobject_cast<CEditEx*>(w)) TypeInto(edit, c.text);
        break;
    case CK::SelectionIs:
        if (auto* combo = qobject_cast<CComboBox_Ex*>(w)) Choose(combo, c.value);
        break;
    case CK::Ticked:
    case CK::NotTicked:
        if (auto* button = qobject_cast<CButtonEx*>(w)) Tick(button, c.kind == CK::Ticked);
        break;
    case CK::PositionAtLeast:
        if (auto* bar = qobject_cast<CScrollBarEx*>(w)) ScrollTo(bar, c.value);
        break;
    }
}

void ScriptPlayer::MeetConditions(int r)
{
    const Desc& desc = m_run->Description();
    const Desc::Row& row = desc.rows.at(r);
    // Conditions on the row's own widget are left out here, since Play() meets them with the
    // action itself. Made early, the action could fire before the other conditions hold. The value
    // -1 means that the row names no widget, and then all its conditions are met here.
    const int target = row.trigger.target.isChrome() || row.trigger.target.widget.isEmpty()
                           ? -1
                           : desc.findWidget(row.trigger.target, row.frame);
    for (const Desc::Condition& c : row.conditions)
        if (target < 0 || desc.findWidget(c.widget, row.frame) != target) Meet(c, row.frame);
}

bool ScriptPlayer::Draw(const Desc::Row& row, QString* why)
{
    CDrawGesture* gesture = m_run->DrawGesture(row.frame);
    if (!gesture) return fail(why, QStringLiteral("the frame draws nothing"));
    const Desc::DrawGesture& d = gesture->Params();
    CFrame* frame = Frame();
    const QPoint start(d.start.x, d.start.y);
    const QPoint end(d.end.x, d.end.y);
    const Qt::KeyboardModifiers mods = d.needShift ? Qt::ShiftModifier : Qt::NoModifier;
    QTest::mouseMove(frame, start);
    QTest::mousePress(frame, Qt::LeftButton, mods, start);
    // Read after the press, which is what makes the overlay. The QPointer turns null if the
    // overlay is destroyed.
    QPointer<CTwoDraw> overlay = gesture->Overlay();
    if (!overlay) {
        // Lets the button go before failing, so later inputs do not start with a press left open.
        QTest::mouseRelease(frame, Qt::LeftButton, mods, start);
        return fail(why, QStringLiteral("the press made no overlay"));
    }
    // The rest of the gesture goes to the overlay. Shift, where needed, is sent with the press and
    // not with the release.
    QTest::mouseMove(overlay, end);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, end);
    return true;
}

// Makes a chrome button visible by opening the panel that holds it. The button that opens the
// panel is revealed first in the same way, so nested menus open from the outside in. The recursion
// stops at a button that is already visible, or fails with a reason.
bool ScriptPlayer::Reveal(CChromeObject* owner, const QString& stem, QString* why)
{
    CButtonST* b = owner->FindButton(stem);
    if (!b) return fail(why, stem + QStringLiteral(" is not built"));
    if (b->isVisible()) return true;
    const CChromeLayout& l = owner->layout();
    int panel = -1;
    // The first panel with the stem is taken. Case is ignored in the comparison.
    for (int p = 0; p < l.panels.size() && panel < 0; ++p)
        for (const CChromeLayout::Button& item : l.panels[p].items)
            if (item.stem.compare(stem, Qt::CaseInsensitive) == 0) panel = p;
    // A hidden button in no panel cannot be brought up by opening one.
    if (panel < 0) return fail(why, stem + QStringLiteral(" is hidden"));

    // The button that opens the panel: by a click or a hover action, or the
    // start button for the start menu itself.
    QString opener;
    // Buttons outside the panels come first, so they are preferred as openers over items inside a
    // panel.
    QList<CChromeLayout::Button> all = l.buttons;
    for (const CChromeLayout::Panel& p : l.panels) all += p.items;
    for (const CChromeLayout::Button& o : all) {
        // A panel of level 0 is opened by the start button, whose act is not among those that
        // opens() knows.
        const bool startMenu = l.panels[panel].level == 0 && o.click.act == A::StartToggle;
        if (startMenu || opens(o.click, panel) || opens(o.hover, panel)) {
            opener = o.stem;
            break;
        }
    }
    if (opener.isEmpty()) return fail(why, QStringLiteral("nothing opens ") + stem);
    if (!Reveal(owner, opener, why)) return false;
    CButtonST* o = owner->FindButton(opener);
    const auto shown = [&] { return owner->Panel(l.panels[panel].name)->isVisible(); };
    // Hovering may already open the panel. The click follows only if it did not, because a click
    // could close an open panel again.
    PointAt(o);
    if (!shown()) ClickOn(o);
    if (!shown()) return fail(why, opener + QStringLiteral(" does not open its panel"));
    return true;
}

bool ScriptPlayer::ClickChrome(const Desc::Ref& ref, int frame, QString* why)
{
    const Desc& desc = m_run->Description();
    // A reference without a frame of its own uses the one passed in.
    const int owner = desc.findChromeOwner(ref.chrome, ref.frame ? ref.frame : frame);
    CChromeObject* obj = m_run->ChromeObject(owner);
    if (!obj) return fail(why, QStringLiteral("no chrome object owns ") + ref.chrome.stem);
    if (!Reveal(obj, ref.chrome.stem, why)) return false;
    ClickOn(obj->FindButton(ref.chrome.stem));
    return true;
}

// Plays one row: checks the frame, meets the conditions on other widgets, then makes the trigger
// by its kind. True means that the events were sent; the frame they lead to is checked by
// PlayPath().
bool ScriptPlayer::Play(int r, QString* why)
{
    const Desc& desc = m_run->Description();
    const Desc::Row& row = desc.rows.at(r);
    const Desc::Trigger& t = row.trigger;
    if (m_run->m_nCurFrame != row.frame)
        return fail(why, QStringLiteral("row %1 is on frame %2, the run on %3")
                             .arg(r)
                             .arg(row.frame)
                             .arg(m_run->m_nCurFrame));
    MeetConditions(r);
    QWidget* target = t.target.isChrome() || t.target.widget.isEmpty()
                          ? nullptr
                          : m_run->WidgetWindow(desc.findWidget(t.target, row.frame));
    // A condition on the row's own widget is what its action makes.
    const Desc::Condition* own = nullptr;
    // If several conditions name the target, the last one sets the value.
    for (const Desc::Condition& c : row.conditions)
        if (target && m_run->WidgetWindow(desc.findWidget(c.widget, row.frame)) == target) own = &c;
    switch (t.kind) {
    case Kind::Mouse: {
        QPoint at(400, 300);
        bool found = true;
        // On a frame that does not hold single clicks back, the first press of
        // a double click is a left-down of its own: a double click is played
        // where no left-down row of the frame would take that press.
        QList<Desc::Region> avoid;
        const Desc::Frame* setup = desc.frame(row.frame);
        if (t.slot == Slot::DoubleClick && !(setup && setup->waitDoubleClick))
            for (const Desc::Row& other : desc.rows)
                if (other.frame == row.frame && other.trigger.kind == Kind::Mouse &&
                    other.trigger.slot == Slot::LeftDown)
                    avoid += other.trigger.regions;
        if (!t.regions.isEmpty()) {
            at = PointIn(t.regions.first(), &found, avoid);
        } else {
            // A row without regions accepts the whole frame, so the search starts from the middle
            // of it.
            at = PointIn({0, Desc::kFrameWidth - 1, 0, Desc::kFrameHeight - 1}, &found);
        }
        if (!found) return fail(why, QStringLiteral("row %1: its region is covered").arg(r));
        // Set before the mouse event, during which the menu opens and asks for its answer.
        if (t.menu) AnswerMenus(t.command);
        Mouse(t.slot, at, QtModifiers(t.modifiers));
        return true;
    }
    case Kind::Key:
        Key(t.vk, t.modifiers);
        return true;
    case Kind::Click: {
        if (t.target.isChrome()) return ClickChrome(t.target, row.frame, why);
        if (!target)
            return fail(why, QStringLiteral("row %1: no button %2").arg(r).arg(t.target.widget));
        ClickOn(target);
        return true;
    }
    case Kind::Change: {
        auto* edit = qobject_cast<CEditEx*>(target);
        if (!edit) return fail(why, QStringLiteral("row %1: no edit box").arg(r));
        // Without a condition an x is added to the present text, so that the text does change.
        TypeInto(edit, own ? own->text : edit->GetWindowText() + u'x');
        return true;
    }
    case Kind::Select: {
        auto* combo = qobject_cast<CComboBox_Ex*>(target);
        if (!combo) return fail(why, QStringLiteral("row %1: no combo box").arg(r));
        // Without a condition, item 0 goes to 1 and anything else goes to 0, so a different item
        // is asked for.
        Choose(combo, own ? own->value : (combo->GetCurSel() == 0 ? 1 : 0));
        return true;
    }
    case Kind::Scroll: {
        auto* bar = qobject_cast<CScrollBarEx*>(target);
        if (!bar) return fail(why, QStringLiteral("row %1: no scroll bar").arg(r));
        // One more than the present position forces at least one click, as ScrollTo() does nothing
        // when the position is already reached.
        ScrollTo(bar, own ? own->value : bar->GetScrollPos() + 1);
        return true;
    }
    case Kind::Draw:
        return Draw(row, why);
    case Kind::Drag: {
        const Desc::Frame* setup = desc.frame(row.frame);
        if (!setup || !setup->hasDrag) return fail(why, QStringLiteral("the frame has no drag"));
        CFrame* frame = Frame();
        const QPoint from = centre(setup->drag.source);
        const QPoint to = centre(setup->drag.drop);
        QTest::mouseMove(frame, from);
        QTest::mousePress(frame, Qt::LeftButton, {}, from);
        QTest::mouseMove(frame, to);  // with the button held
        QTest::mouseRelease(frame, Qt::LeftButton, {}, to);
        return true;
    }
    }
    // Each case above returns, so this is reached just for a kind that has no case.
    return fail(why, QStringLiteral("row %1: an action the player does not know").arg(r));
}

// Plays the rows in order and stops at the first that fails or ends on the wrong frame, since the
// following rows would then act on a frame they were not written for.
bool ScriptPlayer::PlayPath(const QList<int>& rows, QString* why)
{
    for (int r : rows) {
        // Read before Play(), which may change it.
        const int before = m_run->m_nCurFrame;
        if (!Play(r, why)) return false;
        const Desc::Row& row = m_run->Description().rows[r];
        // A row on frame 2 must end on frame 3, or on frame 5 if it jumps to 5. The frame is
        // compared right after the row, without waiting for a later change.
        const int expected = row.jumpTo ? row.jumpTo : before + 1;
        if (m_run->m_nCurFrame != expected)
            return fail(why, QStringLiteral("row %1 (line %2) left the run on frame %3, not %4")
                                 .arg(r)
                                 .arg(row.line)
                                 .arg(m_run->m_nCurFrame)
                                 .arg(expected));
    }
    return true;
}

// Gives the first row with this frame and method. The result is -1 when there is none, so test it
// before using it as an index.
int ScriptPlayer::RowOf(int frame, int method) const
{
    const Desc& desc = m_run->Description();
    for (int r = 0; r < desc.rows.size(); ++r)
        if (desc.rows[r].frame == frame && desc.rows[r].method == method) return r;
    return -1;
}
