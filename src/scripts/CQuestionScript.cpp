/*
 * Turns a description's widgets and rows into a working question. SetupFrame builds the objects of
 * one frame and fills m_chrome and m_windows, which run parallel to the description's widgets,
 * along with the gestures by frame and m_rowsOf. The installed callbacks are static and hold no
 * script pointer, so they go through Running, and input that can take a step reaches a method that
 * picks a row by m_nCurFrame and hands it to TakeStep. Resolve and Button join both halves: they
 * turn a reference in the description into what set-up made. Building has to precede attaching,
 * which needs the finished objects.
 */
#include "scripts/CQuestionScript.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "chrome/CChromeClass.h"
#include "chrome/CChromeObject.h"
#include "chrome/CChromeRegistry.h"
#include "data/CKM.h"
#include "data/Globals.h"
#include "engine/CButtonEx.h"
#include "engine/CButtonST.h"
#include "engine/CComboBox_Ex.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "engine/CFrameInfo.h"
#include "engine/CScrollBarEx.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/InputState.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/VirtualKey.h"
#include "platform/ui/WindowStyle.h"
#include "scripts/CDescLibrary.h"
#include "scripts/CDragGesture.h"
#include "scripts/CDrawGesture.h"

using Desc = CQuestionDesc;
using Slot = CQuestionDesc::Slot;
using Kind = CQuestionDesc::Trigger::Kind;

namespace {

// Maps a slot to the dialog member that stores its callback, so InstallCloser can assign through
// one expression. The return after the switch only serves a value outside the enumeration.
CBkDialog::Callback CBkDialog::*slotMember(Slot slot)
{
    switch (slot) {
    case Slot::LeftDown:
        return &CBkDialog::m_pfnOnLButtonDown;
    case Slot::LeftUp:
        return &CBkDialog::m_pfnOnLButtonUp;
    case Slot::DoubleClick:
        return &CBkDialog::m_pfnOnLButtonDblClk;
    case Slot::RightDown:
        return &CBkDialog::m_pfnOnRButtonDown;
    case Slot::RightUp:
        return &CBkDialog::m_pfnOnRButtonUp;
    case Slot::MouseMove:
        return &CBkDialog::m_pfnOnMouseMove;
    }
    return &CBkDialog::m_pfnOnLButtonDown;
}

// The callback receives just the dialog, so the slot has to be part of the function itself: one
// OnCloser instance per slot.
CBkDialog::Callback closerFor(Slot slot)
{
    switch (slot) {
    case Slot::LeftDown:
        return &CQuestionScript::OnCloser<Slot::LeftDown>;
    case Slot::LeftUp:
        return &CQuestionScript::OnCloser<Slot::LeftUp>;
    case Slot::DoubleClick:
        return &CQuestionScript::OnCloser<Slot::DoubleClick>;
    case Slot::RightDown:
        return &CQuestionScript::OnCloser<Slot::RightDown>;
    case Slot::RightUp:
        return &CQuestionScript::OnCloser<Slot::RightUp>;
    case Slot::MouseMove:
        return &CQuestionScript::OnCloser<Slot::MouseMove>;
    }
    return nullptr;
}

// The Desc::Modifier bits held now.
int modifiersHeld()
{
    return (InputState::IsKeyDown(VirtualKey::Control) ? Desc::Ctrl : 0) |
           (InputState::IsKeyDown(VirtualKey::Shift) ? Desc::Shift : 0) |
           (InputState::IsKeyDown(VirtualKey::Alt) ? Desc::Alt : 0);
}

// The modifiers a row names held, those it names with 'without' up; others do not matter.
bool modifiersHold(const Desc::Trigger& t)
{
    // With Ctrl and Shift held, a row that names Ctrl holds, unless it also lists Shift in
    // withoutModifiers. A row that names neither kind holds whatever is pressed.
    const int held = modifiersHeld();
    return (held & t.modifiers) == t.modifiers && !(held & t.withoutModifiers);
}

// Code compares the key that arrived, State ignores it and asks whether the row's key is down now,
// and CodeAndState wants both. A State row can therefore match on the press of a different key.
bool keyHolds(const Desc::Trigger& t, int vk)
{
    switch (t.keyTest) {
    case Desc::Trigger::KeyTest::Code:
        return t.vk == vk;
    case Desc::Trigger::KeyTest::State:
        return InputState::IsKeyDown(t.vk);
    case Desc::Trigger::KeyTest::CodeAndState:
        return t.vk == vk && InputState::IsKeyDown(t.vk);
    }
    return false;
}

// These kinds are found through m_rowsOf by their sender; mouse, key and gesture rows are found by
// scanning all rows instead.
bool isWidgetTrigger(Kind kind)
{
    return kind == Kind::Click || kind == Kind::Change || kind == Kind::Select ||
           kind == Kind::Scroll;
}

}  // namespace

CQuestionScript::CQuestionScript(int nNumber)
{
    if (const Desc* d = CDescLibrary::find(nNumber)) {
        m_desc = *d;
    } else {
        // Without a description the script keeps its number and is marked frameOnly, so HasSteps
        // is false and SetupFrame stops after the common callbacks.
        m_desc.number = nNumber;
        m_desc.frameOnly = true;
    }
    // Both lists get one null entry per widget, so a widget's index is valid in either list before
    // its frame is set up.
    m_chrome.resize(m_desc.widgets.size());
    m_windows.resize(m_desc.widgets.size());
}

CQuestionScript::CQuestionScript(Desc desc) : m_desc(std::move(desc))
{
    m_chrome.resize(m_desc.widgets.size());
    m_windows.resize(m_desc.widgets.size());
}

// Destroying m_alive is what expires the weak copy that PopContextMenu holds while its menu is
// open. The raw chrome and gesture pointers are not deleted here.
CQuestionScript::~CQuestionScript() = default;

CQuestionScript* CQuestionScript::Running()
{
    // The cast gives null when no manager is current or when it is of another class, so each
    // callback has to test the result.
    return dynamic_cast<CQuestionScript*>(Globals::m_pCurrentFrameMgr);
}

CFrame* CQuestionScript::FrameWindow(int n) const
{
    // Frames count from 1 and the array from 0: frame 1 is entry 0, while 0 and size + 1 give
    // null.
    if (n < 1 || n > m_arrFrames.size()) return nullptr;
    return m_arrFrames[n - 1]->m_pFrame;
}

// --- Set-up -----------------------------------------------------------------

void CQuestionScript::SetupFrame(int n)
{
    CFrame* frame = FrameWindow(n);
    if (!frame) return;
    // The key callback belongs to the script, not to the frame, so each set-up stores the same one
    // again. The mouse slots below are per frame and are filled before the set-up lines run,
    // because closers and gestures replace some of them.
    m_pfnOnKeyDown = &CQuestionScript::OnKeyDown;
    frame->m_pfnOnLButtonDblClk = &CQuestionScript::OnMouse<Slot::DoubleClick>;
    frame->m_pfnOnRButtonDown = &CQuestionScript::OnMouse<Slot::RightDown>;
    frame->m_pfnOnRButtonUp = &CQuestionScript::OnMouse<Slot::RightUp>;
    frame->m_pfnOnLButtonDown = &CQuestionScript::OnMouse<Slot::LeftDown>;
    frame->m_pfnOnLButtonUp = &CQuestionScript::OnMouse<Slot::LeftUp>;
    if (m_desc.frameOnly) return;

    // The frame's set-up lines in their order.
    struct Line {
        int line;
        std::function<void()> run;
    };
    // Widgets, closers and gestures sit in separate lists of the description, so they are gathered
    // here as deferred calls and merged by line number. Nothing is created until the sorted list
    // runs.
    QList<Line> lines;
    for (int i : m_desc.widgetsOf(n))
        lines.append({m_desc.widgets[i].line, [this, i, frame] { CreateWidget(i, frame); }});
    const Desc::Frame* setup = m_desc.frame(n);
    if (setup) {
        for (const Desc::Closer& c : setup->closers)
            lines.append({c.line, [this, c, frame] { InstallCloser(c, frame); }});
        if (setup->hasDrag)
            lines.append({setup->drag.line, [this, n, frame] { InstallDrag(n, frame); }});
        if (setup->hasDraw)
            lines.append({setup->draw.line, [this, n, frame] { InstallDraw(n, frame); }});
        // This flag is no set-up line: it is set at once, before the deferred calls run.
        if (setup->waitDoubleClick) frame->m_bWaitDblClk = 1;
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) { return a.line < b.line; });
    for (const Line& l : lines) l.run();

    // Mouse-move rows need the slot; the other five hold the common callbacks.
    for (const Desc::Row& row : m_desc.rows)
        if (row.frame == n && row.trigger.kind == Kind::Mouse &&
            row.trigger.slot == Slot::MouseMove && !frame->m_pfnOnMouseMove)
            frame->m_pfnOnMouseMove = &CQuestionScript::OnMouse<Slot::MouseMove>;

    // Initial texts and selections are set: callbacks now take no step for them.
    AttachWidgetCallbacks(n);
    // Has to follow the deferred calls, since Button only finds buttons that already exist.
    FillBlinkList(n, frame);
}

void CQuestionScript::CreateWidget(int i, CFrame* pFrame)
{
    switch (m_desc.widgets[i].kind) {
    case Desc::WidgetKind::Chrome:
        CreateChrome(i, pFrame);
        break;
    case Desc::WidgetKind::ImageButton:
        CreateImageButton(i, pFrame);
        break;
    default:
        CreateControl(i, pFrame);
        break;
    }
}

// An unknown chrome class leaves m_chrome[i] null, and every lookup that goes through ChromeObject
// then treats the object as absent.
void CQuestionScript::CreateChrome(int i, CFrame* pFrame)
{
    const Desc::Widget& w = m_desc.widgets[i];
    const CChromeClass* cls = CChromeRegistry::Find(w.chromeClass);
    if (!cls) return;
    CChromeObject* obj = cls->create(pFrame, w.at.x, w.at.y);
    // Stored before the getter is set and the builders run, so that Instance can already return
    // this object if it is asked for during Build.
    m_chrome[i] = obj;
    SetGetter(w.chromeClass);
    for (const QString& builder : w.builds) obj->Build(builder);
    CKM* km = Globals::m_pCurrentKM;
    // The swaps come after all builds, so that the finished object is searched. A stem "a" loads
    // "a_in.jpg" and "a_out.jpg" from the current CKM; without a CKM, or when the button is not
    // found, the swap is skipped.
    for (const Desc::PictureSwap& swap : w.pictures) {
        CButtonST* b = obj->FindButton(swap.target.stem);
        if (!b || !km) continue;
        b->SetStateBitmaps(km->GetImage(swap.stem + QStringLiteral("_in.jpg")), 0,
                           km->GetImage(swap.stem + QStringLiteral("_out.jpg")), 0);
    }
}

// Unlike the chrome pictures, these come from the script's own GetImage, under a key that starts
// with the question number: number text "12" and stem "go" give "12\go_in.jpg" and
// "12\go_out.jpg".
void CQuestionScript::CreateImageButton(int i, CFrame* pFrame)
{
    const Desc::Widget& w = m_desc.widgets[i];
    auto* b = new CButtonST;
    b->Create(QString(), WindowStyle::Child | WindowStyle::Visible | WindowStyle::ClipSiblings,
              QRect(w.at.x, w.at.y, 5, 5), pFrame, w.id);
    const QString key = m_strNumber + u'\\' + w.stem;
    b->SetStateBitmaps(GetImage(key + QStringLiteral("_in.jpg")), 0,
                       GetImage(key + QStringLiteral("_out.jpg")), 0);
    // Has to come after SetStateBitmaps, because the 5 by 5 rectangle given to Create is only a
    // starting size and the fit needs the pictures.
    b->FitToBitmap();
    if (!w.tip.isEmpty()) b->SetTipText(w.tip, 1);
    m_windows[i] = b;
    // Image buttons join the blink list here on creation; the description's own blink references
    // are added later by FillBlinkList.
    pFrame->m_arrChildren.append(b);
    pFrame->m_arrBlinkWnds.append(b);
}

// Makes one edit, combo, check, radio or scroll bar and gives it its initial state. Any other kind
// creates nothing and leaves m_windows[i] null.
void CQuestionScript::CreateControl(int i, CFrame* pFrame)
{
    using namespace WindowStyle;
    const Desc::Widget& w = m_desc.widgets[i];
    const QRect rect = w.rect.toQRect();
    switch (w.kind) {
    case Desc::WidgetKind::Edit: {
        quint32 style = Child | Visible | TabStop;
        // At most one of these tests is true, and a kind that matches none keeps the base style. A
        // password field gets horizontal scrolling as well.
        if (w.editKind == Desc::EditKind::AutoScroll) style |= EditStyle::AutoHScroll;
        if (w.editKind == Desc::EditKind::MultiLine) style |= EditStyle::MultiLine;
        if (w.editKind == Desc::EditKind::Password)
            style |= EditStyle::Password | EditStyle::AutoHScroll;
        auto* edit = new CEditEx;
        edit->Create(style, rect, pFrame, w.id);
        // A height of 0 leaves the control's own font in place.
        if (w.fontHeight)
            edit->setFont(FontMapper::Font(QStringLiteral("宋体"), w.fontHeight, 300));
        edit->SetWindowText(w.text);
        m_windows[i] = edit;
        break;
    }
    case Desc::WidgetKind::Combo: {
        auto* combo = new CComboBox_Ex;
        combo->Create(Child | Visible | VScroll | TabStop | ComboStyle::DropDown, rect, pFrame,
                      w.id);
        // The items go in before the selection is set, because the selection is an index into
        // them.
        for (const QString& item : w.items) combo->AddString(item);
        combo->SetCurSel(w.selection);
        m_windows[i] = combo;
        break;
    }
    case Desc::WidgetKind::Check:
    case Desc::WidgetKind::Radio: {
        // Both kinds use the same class and differ in caption and button type, so ConditionHolds
        // can read either one through GetCheck.
        const bool check = w.kind == Desc::WidgetKind::Check;
        auto* button = new CButtonEx;
        button->Create(
            check ? QStringLiteral("复选框") : QStringLiteral("单选按钮"),
            Child | Visible | (check ? ButtonType::AutoCheckBox : ButtonType::AutoRadioButton),
            rect, pFrame, w.id);
        button->SetCheck(w.checked ? 1 : 0);
        m_windows[i] = button;
        break;
    }
    case Desc::WidgetKind::ScrollBar: {
        auto* bar = new CScrollBarEx;
        bar->Create(Child | Visible | ScrollBarStyle::Vertical | ScrollBarStyle::LeftAlign, rect,
                    pFrame, w.id);
        // The range comes first so that the position is set against this widget's own limits.
        bar->SetScrollRange(w.rangeMin, w.rangeMax, 1);
        bar->SetScrollPos(w.position, 1);
        m_windows[i] = bar;
        break;
    }
    default:
        break;
    }
}

// The getter captures only the class name and looks the object up when it is called. Setting it
// again for a second object of the same class therefore changes nothing: Instance decides which
// object is meant.
void CQuestionScript::SetGetter(const QString& className)
{
    const CChromeClass* cls = CChromeRegistry::Find(className);
    if (!cls) return;
    // Asks the running script, so that a getter left set after this run
    // never reaches a script that is gone.
    cls->setGetter([className]() -> CChromeObject* {
        const CQuestionScript* run = Running();
        return run ? run->Instance(className) : nullptr;
    });
}

// Replaces the common callback in that slot. Mouse rows for the slot are then reached only through
// OnCloser, and only when the closer has thenRows set.
void CQuestionScript::InstallCloser(const Desc::Closer& closer, CFrame* pFrame)
{
    pFrame->*slotMember(closer.slot) = closerFor(closer.slot);
}

// Takes over the left-down, move and left-up slots, so ordinary mouse rows in those slots no
// longer run while these callbacks stay in place. When the gesture reports back, the Drag rows
// run. The stored function captures this, so the gesture must not call it after the script is
// gone.
void CQuestionScript::InstallDrag(int n, CFrame* pFrame)
{
    const Desc::DragGesture& d = m_desc.frame(n)->drag;
    const QImage picture = GetImage(m_strNumber + QStringLiteral("\\bk_drag.jpg"));
    m_drags.insert(n, new CDragGesture(pFrame, QSize(d.width, d.height), picture, d.source, d.drop,
                                       [this] { RunGestureRows(Kind::Drag); }));
    pFrame->m_pfnOnLButtonDown = &CQuestionScript::OnDrag<Slot::LeftDown>;
    pFrame->m_pfnOnMouseMove = &CQuestionScript::OnDrag<Slot::MouseMove>;
    pFrame->m_pfnOnLButtonUp = &CQuestionScript::OnDrag<Slot::LeftUp>;
}

// Takes only the left-down and move slots and leaves left-up as it was. If a frame has both
// gestures, the one with the later set-up line ends up with the two shared slots.
void CQuestionScript::InstallDraw(int n, CFrame* pFrame)
{
    m_draws.insert(
        n, new CDrawGesture(pFrame, m_desc.frame(n)->draw, [this] { RunGestureRows(Kind::Draw); }));
    pFrame->m_pfnOnLButtonDown = &CQuestionScript::OnDraw<Slot::LeftDown>;
    pFrame->m_pfnOnMouseMove = &CQuestionScript::OnDraw<Slot::MouseMove>;
}

// Links each click, change, select or scroll row to the object that sends its notification, and
// gives that object its callback.
void CQuestionScript::AttachWidgetCallbacks(int n)
{
    for (int r = 0; r < m_desc.rows.size(); ++r) {
        const Desc::Row& row = m_desc.rows[r];
        if (!isWidgetTrigger(row.trigger.kind)) continue;
        const int i = Resolve(row.trigger.target, row.frame);
        // The widget's frame decides, not the row's. A row of frame 3 that names a widget of frame
        // 2 is attached while frame 2 is set up, since that is when its sender exists.
        if (i < 0 || m_desc.widgets[i].frame != n) continue;
        QObject* sender = row.trigger.target.isChrome()
                              ? static_cast<QObject*>(Button(row.trigger.target, row.frame))
                              : m_windows[i].data();
        if (!sender) continue;
        // Rows are appended in ascending order, so RunSenderRows tries them as the description
        // lists them. If rows 4 and 9 name one button, its entry is 4, 9 and the same callback is
        // simply stored twice.
        m_rowsOf[sender].append(r);
        if (auto* b = qobject_cast<CButtonST*>(sender)) b->m_pfnOnClick = &OnButtonClick;
        if (auto* b = qobject_cast<CButtonEx*>(sender)) b->m_pfnOnClick = &OnControl<CButtonEx>;
        if (auto* e = qobject_cast<CEditEx*>(sender)) e->m_pfnOnChange = &OnControl<CEditEx>;
        if (auto* c = qobject_cast<CComboBox_Ex*>(sender))
            c->m_pfnOnSelChange = &OnControl<CComboBox_Ex>;
        if (auto* b = qobject_cast<CScrollBarEx*>(sender))
            b->m_pfnOnVScroll = &OnControl<CScrollBarEx>;
    }
}

// References to buttons that do not exist are left out, so the list never receives a null from
// here.
void CQuestionScript::FillBlinkList(int n, CFrame* pFrame)
{
    const Desc::Frame* setup = m_desc.frame(n);
    if (!setup) return;
    for (const Desc::Ref& ref : setup->blink)
        if (CButtonST* b = Button(ref, n)) pFrame->m_arrBlinkWnds.append(b);
}

// --- Lookups ----------------------------------------------------------------

int CQuestionScript::Resolve(const Desc::Ref& ref, int f) const
{
    // A chrome reference may carry its own frame; 0 there means the frame passed in. Any negative
    // search result is reduced to -1, which ChromeObject and WidgetWindow accept and answer with
    // null.
    const int i = ref.isChrome() ? m_desc.findChromeOwner(ref.chrome, ref.frame ? ref.frame : f)
                                 : m_desc.findWidget(ref, f);
    return i >= 0 ? i : -1;
}

CChromeObject* CQuestionScript::ChromeObject(int i) const
{
    return i >= 0 && i < m_chrome.size() ? m_chrome[i] : nullptr;
}

QWidget* CQuestionScript::WidgetWindow(int i) const
{
    // The entries are QPointers, so a widget that has been destroyed since also reads as null.
    return i >= 0 && i < m_windows.size() ? m_windows[i].data() : nullptr;
}

CButtonST* CQuestionScript::Button(const Desc::Ref& ref, int f) const
{
    const int i = Resolve(ref, f);
    if (i < 0) return nullptr;
    if (ref.isChrome()) {
        const CChromeObject* obj = ChromeObject(i);
        return obj ? obj->FindButton(ref.chrome.stem) : nullptr;
    }
    // A reference to an edit, combo or other control that is no CButtonST gives null here.
    return qobject_cast<CButtonST*>(WidgetWindow(i));
}

CDragGesture* CQuestionScript::DragGesture(int f) const
{
    return m_drags.value(f);
}

CDrawGesture* CQuestionScript::DrawGesture(int f) const
{
    return m_draws.value(f);
}

CChromeObject* CQuestionScript::Instance(const QString& className) const
{
    for (const Desc::Getter& g : m_desc.getters) {
        if (g.chromeClass != className) continue;
        // With onFrame mapping 3 to 2 and elsewhere set to 1, frame 3 gets the object made on
        // frame 2 and every other frame the one made on frame 1. The first chrome widget of the
        // class on that source frame is returned, which is null until that frame has been set up.
        const int source = g.onFrame.value(m_nCurFrame, g.elsewhere);
        for (int i : m_desc.widgetsOf(source))
            if (m_desc.widgets[i].kind == Desc::WidgetKind::Chrome &&
                m_desc.widgets[i].chromeClass == className)
                return m_chrome[i];
    }
    return nullptr;
}

// --- Callbacks --------------------------------------------------------------

int CQuestionScript::OnKeyDown(int nChar, int, int)
{
    if (CQuestionScript* run = Running()) run->RunKeyRows(nChar);
    return 0;
}

template <Slot S>
int CQuestionScript::OnMouse(CBkDialog*)
{
    if (CQuestionScript* run = Running()) run->RunMouseRows(S);
    return 0;
}

// Uses the first closer of the current frame for slot S. The chrome is closed before any rows run,
// so a step taken by thenRows starts with the menus and panels already shut.
template <Slot S>
int CQuestionScript::OnCloser(CBkDialog*)
{
    CQuestionScript* run = Running();
    if (!run) return 0;
    const Desc::Frame* setup = run->m_desc.frame(run->m_nCurFrame);
    if (!setup) return 0;
    for (const Desc::Closer& c : setup->closers) {
        if (c.slot != S) continue;
        run->CloseChromeOf(run->m_nCurFrame, c.keepFlags);
        if (c.thenRows) run->RunMouseRows(S);
        break;
    }
    return 0;
}

template <Slot S>
int CQuestionScript::OnDrag(CBkDialog*)
{
    CQuestionScript* run = Running();
    CDragGesture* drag = run ? run->m_drags.value(run->m_nCurFrame) : nullptr;
    if (!drag) return 0;
    // The branch is chosen at compile time; a slot other than these three would compile to a
    // callback that does nothing.
    if constexpr (S == Slot::LeftDown)
        drag->OnLButtonDown();
    else if constexpr (S == Slot::MouseMove)
        drag->OnMouseMove();
    else if constexpr (S == Slot::LeftUp)
        drag->OnLButtonUp();
    return 0;
}

template <Slot S>
int CQuestionScript::OnDraw(CBkDialog*)
{
    CQuestionScript* run = Running();
    CDrawGesture* draw = run ? run->m_draws.value(run->m_nCurFrame) : nullptr;
    if (!draw) return 0;
    if constexpr (S == Slot::LeftDown)
        draw->OnLButtonDown();
    else if constexpr (S == Slot::MouseMove)
        draw->OnMouseMove();
    return 0;
}

template <class W>
int CQuestionScript::OnControl(W* pControl)
{
    if (CQuestionScript* run = Running()) run->RunSenderRows(pControl);
    return 0;
}

int CQuestionScript::OnButtonClick(CButtonST* pButton)
{
    if (CQuestionScript* run = Running()) run->RunSenderRows(pButton);
    return 0;
}

// The template bodies are in this source file only, so any other source file that names one of
// these callbacks links to the instances listed here. A new combination used elsewhere needs its
// own line.
template int CQuestionScript::OnMouse<Slot::LeftDown>(CBkDialog*);
template int CQuestionScript::OnMouse<Slot::LeftUp>(CBkDialog*);
template int CQuestionScript::OnMouse<Slot::DoubleClick>(CBkDialog*);
template int CQuestionScript::OnMouse<Slot::RightDown>(CBkDialog*);
template int CQuestionScript::OnMouse<Slot::RightUp>(CBkDialog*);
template int CQuestionScript::OnMouse<Slot::MouseMove>(CBkDialog*);
template int CQuestionScript::OnCloser<Slot::LeftDown>(CBkDialog*);
template int CQuestionScript::OnCloser<Slot::LeftUp>(CBkDialog*);
template int CQuestionScript::OnCloser<Slot::DoubleClick>(CBkDialog*);
template int CQuestionScript::OnCloser<Slot::RightDown>(CBkDialog*);
template int CQuestionScript::OnCloser<Slot::RightUp>(CBkDialog*);
template int CQuestionScript::OnCloser<Slot::MouseMove>(CBkDialog*);
template int CQuestionScript::OnDraw<Slot::LeftDown>(CBkDialog*);
template int CQuestionScript::OnDraw<Slot::MouseMove>(CBkDialog*);
template int CQuestionScript::OnControl<CButtonEx>(CButtonEx*);
template int CQuestionScript::OnControl<CEditEx>(CEditEx*);
template int CQuestionScript::OnControl<CComboBox_Ex>(CComboBox_Ex*);
template int CQuestionScript::OnControl<CScrollBarEx>(CScrollBarEx*);
template int CQuestionScript::OnDrag<Slot::LeftDown>(CBkDialog*);
template int CQuestionScript::OnDrag<Slot::MouseMove>(CBkDialog*);
template int CQuestionScript::OnDrag<Slot::LeftUp>(CBkDialog*);

// --- Rows -------------------------------------------------------------------

bool CQuestionScript::TriggerHolds(const Desc::Trigger& t, const QPoint& at) const
{
    // An empty region list means anywhere on the frame; otherwise one region that contains the
    // point is enough.
    if (!t.regions.isEmpty() &&
        std::none_of(t.regions.begin(), t.regions.end(),
                     [&](const Desc::Region& r) { return r.contains(at.x(), at.y()); }))
        return false;
    return modifiersHold(t);
}

// Rows are tried in description order and the first match ends the search. The return right after
// the step matters: the step may have changed the frame, and one click must not go on to act on
// the next one.
void CQuestionScript::RunMouseRows(Slot slot)
{
    const int f = m_nCurFrame;
    CFrame* frame = FrameWindow(f);
    if (!frame) return;
    const QPoint at = InputState::CursorPos(frame);
    for (int r = 0; r < m_desc.rows.size(); ++r) {
        const Desc::Row& row = m_desc.rows[r];
        const Desc::Trigger& t = row.trigger;
        if (row.frame != f || t.kind != Kind::Mouse || t.slot != slot) continue;
        if (!TriggerHolds(t, at)) continue;
        // An everyAttempt row is taken even when its conditions fail, because TakeStep still has
        // to record the attempt. It therefore also keeps later rows from being tried.
        if (!row.everyAttempt && !ConditionsHold(row)) continue;
        if (t.menu)
            PopContextMenu(r, at);
        else
            TakeStep(row);
        return;
    }
}

void CQuestionScript::PopContextMenu(int first, const QPoint& at)
{
    const Desc::Row& row = m_desc.rows[first];
    const Desc::Trigger& t = row.trigger;
    const std::optional<PopupMenu> resource = PopupMenu::Find(t.menu);
    const PopupMenu* items = resource ? resource->GetSubMenu(0) : nullptr;
    CFrame* frame = FrameWindow(row.frame);
    if (!items || !frame) return;
    // The entry found in the resource is const, so the default item is set on a copy.
    PopupMenu menu = *items;
    if (t.defaultCommand) menu.SetDefaultItem(t.defaultCommand);
    // A cursor at (100, 50) puts the menu's corner at (100, 51), while a fixed corner of (100, 50)
    // is used unchanged.
    const QPoint client = t.hasFixedPoint ? QPoint(t.fixedPoint.x, t.fixedPoint.y) : at;
    // The corner drops one pixel below the cursor or an anchor, not below a given corner.
    const int drop = t.fixedPointIsCorner ? 0 : 1;
    const std::weak_ptr<int> alive = m_alive;
    const int command = menu.Track(frame->mapToGlobal(client) + QPoint(0, drop), frame);
    // The menu ran a loop of its own: the run may have ended or moved on.
    if (alive.expired() || m_nCurFrame != row.frame || command == 0) return;
    // Rows that share the menu and hold at the press compare the same choice.
    for (int r = first; r < m_desc.rows.size(); ++r) {
        const Desc::Row& other = m_desc.rows[r];
        const Desc::Trigger& o = other.trigger;
        if (other.frame != row.frame || o.kind != Kind::Mouse || o.slot != t.slot ||
            o.menu != t.menu || o.command != command || !TriggerHolds(o, at))
            continue;
        if (!other.everyAttempt && !ConditionsHold(other)) continue;
        TakeStep(other);
        return;
    }
}

void CQuestionScript::RunKeyRows(int vk)
{
    const int f = m_nCurFrame;
    for (const Desc::Row& row : m_desc.rows) {
        const Desc::Trigger& t = row.trigger;
        if (row.frame != f || t.kind != Kind::Key || !keyHolds(t, vk)) continue;
        if (!modifiersHold(t)) continue;
        if (!row.everyAttempt && !ConditionsHold(row)) continue;
        TakeStep(row);
        return;
    }
}

void CQuestionScript::RunSenderRows(const QObject* sender)
{
    // A sender without rows yields an empty list, and nothing happens.
    const QList<int> rows = m_rowsOf.value(sender);
    bool closed = false;
    for (int r : rows) {
        const Desc::Row& row = m_desc.rows[r];
        // A notification that comes after its frame was left counts only where
        // the row says so.
        if (row.frame != m_nCurFrame && !row.alsoAfterLeaving) continue;
        // A chrome step closes its object's menus and panels first, also when
        // its conditions then fail, as the button's own click would.
        if (row.trigger.target.isChrome() && !closed) {
            // All rows in this list share one sender and so one owner. The owner is closed once,
            // and the keepFlag of the first row that gets this far decides whether m_bOpen is
            // cleared.
            closed = true;
            if (CChromeObject* owner = ChromeObject(Resolve(row.trigger.target, row.frame))) {
                if (!row.keepFlag) owner->m_bOpen = 0;
                owner->Close();
            }
        }
        if (!row.everyAttempt && !ConditionsHold(row)) continue;
        TakeStep(row);
        return;
    }
}

// Called back by the drag and draw gestures. Regions and modifiers are not tested here, only the
// frame, the kind and the conditions.
void CQuestionScript::RunGestureRows(Kind kind)
{
    for (const Desc::Row& row : m_desc.rows) {
        if (row.frame != m_nCurFrame || row.trigger.kind != kind) continue;
        if (!row.everyAttempt && !ConditionsHold(row)) continue;
        TakeStep(row);
        return;
    }
}

// Walks every widget of the frame; those that are not chrome have a null entry and are skipped.
// With bKeepFlags the objects are closed but m_bOpen keeps its value.
void CQuestionScript::CloseChromeOf(int n, bool bKeepFlags)
{
    for (int i : m_desc.widgetsOf(n)) {
        CChromeObject* obj = ChromeObject(i);
        if (!obj) continue;
        if (!bKeepFlags) obj->m_bOpen = 0;
        obj->Close();
    }
}

bool CQuestionScript::ConditionsHold(const Desc::Row& row) const
{
    // A row without conditions holds, as all_of is true for an empty range.
    return std::all_of(row.conditions.begin(), row.conditions.end(),
                       [&](const Desc::Condition& c) { return ConditionHolds(c, row.frame); });
}

// The widget is looked up from the row's frame, so a row that runs after its frame was left still
// reads its own widgets. A missing widget or one of the wrong class fails every kind of condition,
// NotTicked included.
bool CQuestionScript::ConditionHolds(const Desc::Condition& c, int f) const
{
    using CK = Desc::Condition::Kind;
    QWidget* w = WidgetWindow(Resolve(c.widget, f));
    switch (c.kind) {
    case CK::TextEquals:
        if (auto* edit = qobject_cast<CEditEx*>(w)) return edit->GetWindowText() == c.text;
        if (auto* combo = qobject_cast<CComboBox_Ex*>(w)) return combo->GetWindowText() == c.text;
        return false;
    case CK::SelectionIs:
        if (auto* combo = qobject_cast<CComboBox_Ex*>(w)) return combo->GetCurSel() == c.value;
        return false;
    case CK::Ticked:
    case CK::NotTicked:
        if (auto* button = qobject_cast<CButtonEx*>(w))
            return button->GetCheck() == (c.kind == CK::Ticked ? 1 : 0);
        return false;
    case CK::PositionAtLeast:
        if (auto* bar = qobject_cast<CScrollBarEx*>(w)) return bar->GetScrollPos() >= c.value;
        return false;
    }
    return false;
}

void CQuestionScript::TakeStep(const Desc::Row& row)
{
    // The row's frame is the current one, unless a late notification runs it.
    if (row.method) SaveMethod(row.recordFrame ? row.recordFrame : row.frame, row.method);
    if (row.everyAttempt && !ConditionsHold(row)) return;
    // An explicit jump wins. For a late notification the target is counted from the row's frame: a
    // row of frame 2 that runs while frame 4 is current shows frame 3, where NextFrame would move
    // on from frame 4.
    if (row.jumpTo)
        ShowFrame(row.jumpTo);
    else if (row.frame != m_nCurFrame)
        ShowFrame(row.frame + 1);
    else
        NextFrame();
}
