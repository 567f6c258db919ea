#include "ScriptPlayer.h"

#include <algorithm>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QRegularExpression>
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
#include "scripts/CDescParser.h"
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
    for (int k = Qt::Key_Space; k <= Qt::Key_AsciiTilde; ++k)
        if (VirtualKey::FromQtKey(k) == vk) return k;
    for (int k = Qt::Key_Escape; k <= Qt::Key_F35; ++k)
        if (VirtualKey::FromQtKey(k) == vk) return k;
    return 0;
}

Qt::KeyboardModifiers qtModifiers(int modifiers)
{
    Qt::KeyboardModifiers m;
    if (modifiers & Desc::Ctrl) m |= Qt::ControlModifier;
    if (modifiers & Desc::Shift) m |= Qt::ShiftModifier;
    if (modifiers & Desc::Alt) m |= Qt::AltModifier;
    return m;
}

QPoint centre(const Desc::Region& r)
{
    return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
}

// Whether a button opens a panel with an action.
bool opens(const CChromeLayout::Action& a, int panel)
{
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
    PopupMenu::SetTestHook([this](const PopupMenu& menu, const QPoint& screen) {
        m_shown.append({menu.GetID(), screen, menu.GetDefaultItem()});
        return m_answer;
    });
}

ScriptPlayer::~ScriptPlayer()
{
    for (int vk : QSet<int>(m_held)) Release(vk);
    PopupMenu::SetTestHook({});
}

// --- Packs and paths ------------------------------------------------------

QList<int> ScriptPlayer::HintLines(const Desc& desc)
{
    QList<int> lines(desc.frameCount(), 0);
    for (const Desc::Row& row : desc.rows) {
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
        const QColor colour = it.key().endsWith(QLatin1String("_in.jpg"))     ? Qt::yellow
                              : it.key().startsWith(QLatin1String("bk_drag")) ? Qt::blue
                                                                              : Qt::white;
        if (!pack.AddFile(it.key(), TestCourse::Picture("JPG", it->width(), it->height(), colour)))
            return false;
    }
    return pack.WriteToFile(app.file(QStringLiteral("dat/tmdb/%1.dat").arg(desc.number)));
}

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
                if (chosen < 0 || row.method < desc.rows[chosen].method) chosen = r;
            }
            if (chosen < 0) break;
            usesM = usesM || desc.rows[chosen].method == m;
            path.append(chosen);
            f = desc.rows[chosen].jumpTo ? desc.rows[chosen].jumpTo : f + 1;
        }
        if (usesM || m == 1) paths.append(path);
    }
    return paths;
}

// --- Playing ----------------------------------------------------------------

CFrame* ScriptPlayer::Frame() const
{
    return m_run->GetCurrentFrameWnd();
}

bool ScriptPlayer::Covered(QPoint client) const
{
    CFrame* frame = Frame();
    QWidget* top = frame->window();
    return top->childAt(frame->mapTo(top, client)) != frame;
}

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
    for (int y = region.y1; y <= region.y2; ++y)
        for (int x = region.x1; x <= region.x2; ++x)
            if (free(QPoint(x, y))) return QPoint(x, y);
    if (found) *found = false;
    return c;
}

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
    QTest::simulateEvent(Frame(), press, key, modifiers, ascii ? QString(QChar(ascii)) : QString(),
                         false);
}

void ScriptPlayer::Key(int vk, int modifiers)
{
    Qt::KeyboardModifiers mods = HeldModifiers();
    // The modifiers not held yet go down first and up last.
    QList<int> pressed;
    for (const auto& [bit, key] : {std::pair{Desc::Shift, int(VirtualKey::Shift)},
                                   std::pair{Desc::Ctrl, int(VirtualKey::Control)},
                                   std::pair{Desc::Alt, int(VirtualKey::Alt)}}) {
        if (!(modifiers & bit) || m_held.contains(key)) continue;
        SendKey(true, key, mods);
        mods |= qtModifiers(bit);
        pressed.prepend(key);
    }
    SendKey(true, vk, mods);
    SendKey(false, vk, mods);
    for (int key : pressed) {
        SendKey(false, key, mods);
        mods &= ~qtModifiers(key == VirtualKey::Shift     ? Desc::Shift
                             : key == VirtualKey::Control ? Desc::Ctrl
                                                          : Desc::Alt);
    }
}

void ScriptPlayer::Hold(int vk)
{
    SendKey(true, vk, HeldModifiers());
    m_held.insert(vk);
}

void ScriptPlayer::Release(int vk)
{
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
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void ScriptPlayer::TypeInto(CEditEx* edit, const QString& text)
{
    QWidget* editor = edit->Editor();
    editor->setFocus();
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
    for (int guard = 0; combo->GetCurSel() != index && guard < 100; ++guard)
        QTest::keyClick(combo, combo->GetCurSel() < index ? Qt::Key_Down : Qt::Key_Up);
}

void ScriptPlayer::Tick(CButtonEx* button, bool ticked)
{
    if (button->GetCheck() != int(ticked)) ClickOn(button);
}

void ScriptPlayer::ScrollTo(CScrollBarEx* bar, int atLeast)
{
    for (int guard = 0; bar->GetScrollPos() < atLeast && guard < 200; ++guard)
        ScrollArrow(bar, true);
}

void ScriptPlayer::ScrollArrow(CScrollBarEx* bar, bool down, int clicks)
{
    const QPoint arrow(bar->width() / 2, down ? bar->height() - 3 : 2);
    for (int i = 0; i < clicks; ++i) QTest::mouseClick(bar, Qt::LeftButton, {}, arrow);
}

void ScriptPlayer::ScrollPage(CScrollBarEx* bar, bool down)
{
    const QRect page =
        ScrollBarPart(bar, down ? QStyle::SC_ScrollBarAddPage : QStyle::SC_ScrollBarSubPage);
    QTest::mouseClick(bar, Qt::LeftButton, {}, page.center());
}

void ScriptPlayer::DragThumb(CScrollBarEx* bar, int position)
{
    const QRect thumb = ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
    QPoint at = thumb.center();
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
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
    QPointer<CTwoDraw> overlay = gesture->Overlay();
    if (!overlay) {
        QTest::mouseRelease(frame, Qt::LeftButton, mods, start);
        return fail(why, QStringLiteral("the press made no overlay"));
    }
    QTest::mouseMove(overlay, end);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, end);
    return true;
}

bool ScriptPlayer::Reveal(CChromeObject* owner, const QString& stem, QString* why)
{
    CButtonST* b = owner->FindButton(stem);
    if (!b) return fail(why, stem + QStringLiteral(" is not built"));
    if (b->isVisible()) return true;
    const CChromeLayout& l = owner->layout();
    int panel = -1;
    for (int p = 0; p < l.panels.size() && panel < 0; ++p)
        for (const CChromeLayout::Button& item : l.panels[p].items)
            if (item.stem.compare(stem, Qt::CaseInsensitive) == 0) panel = p;
    if (panel < 0) return fail(why, stem + QStringLiteral(" is hidden"));

    // The button that opens the panel: by a click or a hover action, or the
    // start button for the start menu itself.
    QString opener;
    QList<CChromeLayout::Button> all = l.buttons;
    for (const CChromeLayout::Panel& p : l.panels) all += p.items;
    for (const CChromeLayout::Button& o : all) {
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
    PointAt(o);
    if (!shown()) ClickOn(o);
    if (!shown()) return fail(why, opener + QStringLiteral(" does not open its panel"));
    return true;
}

bool ScriptPlayer::ClickChrome(const Desc::Ref& ref, int frame, QString* why)
{
    const Desc& desc = m_run->Description();
    const int owner = desc.findChromeOwner(ref.chrome, ref.frame ? ref.frame : frame);
    CChromeObject* obj = m_run->ChromeObject(owner);
    if (!obj) return fail(why, QStringLiteral("no chrome object owns ") + ref.chrome.stem);
    if (!Reveal(obj, ref.chrome.stem, why)) return false;
    ClickOn(obj->FindButton(ref.chrome.stem));
    return true;
}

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
            at = PointIn({0, Desc::kFrameWidth - 1, 0, Desc::kFrameHeight - 1}, &found);
        }
        if (!found) return fail(why, QStringLiteral("row %1: its region is covered").arg(r));
        if (t.menu) AnswerMenus(t.command);
        Mouse(t.slot, at, qtModifiers(t.modifiers));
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
        TypeInto(edit, own ? own->text : edit->GetWindowText() + u'x');
        return true;
    }
    case Kind::Select: {
        auto* combo = qobject_cast<CComboBox_Ex*>(target);
        if (!combo) return fail(why, QStringLiteral("row %1: no combo box").arg(r));
        Choose(combo, own ? own->value : (combo->GetCurSel() == 0 ? 1 : 0));
        return true;
    }
    case Kind::Scroll: {
        auto* bar = qobject_cast<CScrollBarEx*>(target);
        if (!bar) return fail(why, QStringLiteral("row %1: no scroll bar").arg(r));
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
    return fail(why, QStringLiteral("row %1: an action the player does not know").arg(r));
}

bool ScriptPlayer::PlayPath(const QList<int>& rows, QString* why)
{
    for (int r : rows) {
        const int before = m_run->m_nCurFrame;
        if (!Play(r, why)) return false;
        const Desc::Row& row = m_run->Description().rows[r];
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

int ScriptPlayer::RowOf(int frame, int method) const
{
    const Desc& desc = m_run->Description();
    for (int r = 0; r < desc.rows.size(); ++r)
        if (desc.rows[r].frame == frame && desc.rows[r].method == method) return r;
    return -1;
}

// --- The edge rows' input language ------------------------------------------

namespace {

// Words, numbers and quoted strings (quotes dropped, \" and \\ inside).
QStringList words(const QString& input)
{
    static const QRegularExpression word(QStringLiteral(R"re("((?:[^"\\]|\\.)*)"|\S+)re"));
    QStringList out;
    for (auto it = word.globalMatch(input); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(1) < 0) {
            out << m.captured(0);
            continue;
        }
        QString text = m.captured(1);
        text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
            .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        out << u'"' + text;  // marks a string
    }
    return out;
}

// "Ctrl+Shift": Desc::Modifier bits; -1 for a word that is none.
int modifierBits(const QString& text)
{
    int bits = 0;
    for (const QString& m : text.split(u'+')) {
        if (m == QLatin1String("Ctrl"))
            bits |= Desc::Ctrl;
        else if (m == QLatin1String("Shift"))
            bits |= Desc::Shift;
        else if (m == QLatin1String("Alt"))
            bits |= Desc::Alt;
        else
            return -1;
    }
    return bits;
}

// "Ctrl+M", "F5", "Alt+115": the key number and the modifier bits; 0 for none.
int keyOf(const QString& text, int* modifiers)
{
    QStringList parts = text.split(u'+');
    const QString key = parts.takeLast();
    *modifiers = parts.isEmpty() ? 0 : modifierBits(parts.join(u'+'));
    if (*modifiers < 0) return 0;
    bool number = false;
    const int vk = key.toInt(&number);
    return number ? vk : CDescParser::keyCode(key);
}

}  // namespace

bool ScriptPlayer::PlayInput(const QString& inputs, QString* why)
{
    for (const QString& input : inputs.split(u';', Qt::SkipEmptyParts))
        if (!PlayOne(input.trimmed(), why)) return false;
    return true;
}

bool ScriptPlayer::PlayOne(const QString& input, QString* why)
{
    const Desc& desc = m_run->Description();
    QStringList w = words(input);
    if (w.isEmpty()) return true;
    const QString verb = w.takeFirst();
    const auto bad = [&](const QString& what) {
        return fail(why, QStringLiteral("\"%1\": %2").arg(input, what));
    };
    const auto number = [&](int i, bool* ok) {
        bool good = false;
        const int n = i < w.size() ? w[i].toInt(&good) : 0;
        *ok = *ok && good;
        return n;
    };
    // The widget a name gives on the current frame: its name, kind word or stem.
    const auto widget = [&](const QString& name) -> QWidget* {
        return m_run->WidgetWindow(desc.findWidget({name, 0, {}}, m_run->m_nCurFrame));
    };

    static const QHash<QString, Slot> mouseSlots{
        {"left-down", Slot::LeftDown},       {"left-up", Slot::LeftUp},
        {"double-click", Slot::DoubleClick}, {"right-down", Slot::RightDown},
        {"right-up", Slot::RightUp},         {"move", Slot::MouseMove}};
    if (mouseSlots.contains(verb)) {
        bool ok = true;
        const QPoint at(number(0, &ok), number(1, &ok));
        int mods = 0;
        for (int i = 2; ok && i < w.size(); ++i) {
            if (w[i] == QLatin1String("answer")) {
                AnswerMenus(number(++i, &ok));
            } else if (w[i] == QLatin1String("with") && i + 1 < w.size()) {
                mods = modifierBits(w[++i]);
                ok = mods >= 0;
            } else {
                ok = false;
            }
        }
        if (!ok) return bad(QStringLiteral("expected X Y [answer COMMAND] [with MODIFIERS]"));
        Mouse(mouseSlots.value(verb), at, qtModifiers(mods));
        return true;
    }
    if (verb == QLatin1String("key") || verb == QLatin1String("hold") ||
        verb == QLatin1String("release")) {
        int mods = 0;
        const int vk = w.size() == 1 ? keyOf(w[0], &mods) : 0;
        if (!vk) return bad(QStringLiteral("expected a key such as Ctrl+M, F5 or 115"));
        if (verb == QLatin1String("key")) {
            Key(vk, mods);
        } else if (mods) {
            return bad(QStringLiteral("hold and release one key at a time"));
        } else if (verb == QLatin1String("hold")) {
            Hold(vk);
        } else {
            Release(vk);
        }
        return true;
    }
    if (verb == QLatin1String("click")) {
        if (w.isEmpty()) return bad(QStringLiteral("expected what to click"));
        QString stem = w.join(u' ');
        // "item 01·11", "title 01": the main menu's buttons.
        static const QRegularExpression item(QStringLiteral(R"(^item (\w+)[·.](\d+)$)"));
        static const QRegularExpression title(QStringLiteral(R"(^title (\d+)$)"));
        if (const auto m = item.match(stem); m.hasMatch())
            stem = QStringLiteral("menu_ruvomain\\btn_%1_%2").arg(m.captured(1), m.captured(2));
        else if (const auto t = title.match(stem); t.hasMatch())
            stem = QStringLiteral("menu_ruvomain\\btn_") + t.captured(1);
        if (stem.contains(u'\\')) return ClickChrome({{}, 0, {stem, {}}}, m_run->m_nCurFrame, why);
        QWidget* target = widget(stem);
        if (!target) return bad(QStringLiteral("no widget %1 on this frame").arg(stem));
        ClickOn(target);
        return true;
    }
    if (verb == QLatin1String("type")) {
        auto* edit =
            w.size() == 2 && w[1].startsWith(u'"') ? qobject_cast<CEditEx*>(widget(w[0])) : nullptr;
        if (!edit) return bad(QStringLiteral("expected an edit box and a quoted text"));
        TypeInto(edit, w[1].mid(1));
        return true;
    }
    if (verb == QLatin1String("choose")) {
        bool ok = w.size() == 2;
        const int index = number(1, &ok);
        auto* combo = ok ? qobject_cast<CComboBox_Ex*>(widget(w[0])) : nullptr;
        if (!combo || index < 0 || index >= combo->count())
            return bad(QStringLiteral("expected a combo box and an item's index"));
        Choose(combo, index);
        return true;
    }
    if (verb == QLatin1String("tick") || verb == QLatin1String("untick")) {
        auto* box = w.size() == 1 ? qobject_cast<CButtonEx*>(widget(w[0])) : nullptr;
        if (!box) return bad(QStringLiteral("expected a check box or radio button"));
        Tick(box, verb == QLatin1String("tick"));
        return true;
    }
    if (verb == QLatin1String("scroll")) {
        auto* bar = w.size() >= 2 ? qobject_cast<CScrollBarEx*>(widget(w[0])) : nullptr;
        if (!bar) return bad(QStringLiteral("expected a scroll bar and what to do with it"));
        bool ok = true;
        const QString how = w[1];
        const int n = w.size() > 2 ? number(2, &ok) : 1;
        if (!ok || w.size() > 3) return bad(QStringLiteral("expected one number at the end"));
        if (how == QLatin1String("down") || how == QLatin1String("up"))
            ScrollArrow(bar, how == QLatin1String("down"), n);
        else if (how == QLatin1String("page-down") || how == QLatin1String("page-up"))
            ScrollPage(bar, how == QLatin1String("page-down"));
        else if (how == QLatin1String("thumb") && w.size() == 3)
            DragThumb(bar, n);
        else if (how == QLatin1String("to") && w.size() == 3)
            ScrollTo(bar, n);
        else
            return bad(QStringLiteral("expected down, up, page-down, page-up, thumb P or to P"));
        return true;
    }
    if (verb == QLatin1String("drag") || verb == QLatin1String("draw")) {
        bool ok = w.size() == 4 ||
                  (verb == QLatin1String("draw") && w.size() == 6 && w[4] == QLatin1String("with"));
        const QPoint from(number(0, &ok), number(1, &ok));
        const QPoint to(number(2, &ok), number(3, &ok));
        const int mods = w.size() == 6 ? modifierBits(w[5]) : 0;
        if (!ok || mods < 0) return bad(QStringLiteral("expected X1 Y1 X2 Y2"));
        CFrame* frame = Frame();
        const Qt::KeyboardModifiers held = qtModifiers(mods) | HeldModifiers();
        QTest::mouseMove(frame, from);
        QTest::mousePress(frame, Qt::LeftButton, held, from);
        if (verb == QLatin1String("drag")) {
            QTest::mouseMove(frame, to);  // with the button held
            QTest::mouseRelease(frame, Qt::LeftButton, held, to);
            return true;
        }
        CDrawGesture* gesture = m_run->DrawGesture(m_run->m_nCurFrame);
        QPointer<CTwoDraw> overlay = gesture ? gesture->Overlay() : nullptr;
        QWidget* on = overlay ? static_cast<QWidget*>(overlay.data()) : frame;
        QTest::mouseMove(on, to);
        QTest::mouseRelease(on, Qt::LeftButton, held, to);
        return true;
    }
    if (verb == QLatin1String("wait")) {
        bool ok = w.size() == 1;
        const int ms = number(0, &ok);
        if (!ok) return bad(QStringLiteral("expected the milliseconds"));
        QTest::qWait(ms);
        return true;
    }
    return bad(QStringLiteral("unknown input '%1'").arg(verb));
}
