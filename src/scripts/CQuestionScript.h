#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>

#include "engine/CFrameMgr.h"
#include "scripts/CQuestionDesc.h"

class CBkDialog;
class CButtonST;
class CChromeObject;
class CDragGesture;
class CDrawGesture;
class CFrame;

// A question script played from its description (docs/SCRIPTS.md): every
// CTMnnnn hands its number, and with it its description, to this class. The
// set-up of a frame stores the key callback and the five common mouse
// callbacks, then creates what the frame's set-up lines say in their order
// (chrome objects with their getters, builds and pictures, image buttons,
// controls with their initial state, closing slots, gestures), then attaches
// the callbacks of the widgets that rows name, then fills the blink list.
//
// A callback finds the running script, and then the rows of the current frame
// for its slot, key or widget. The first row whose region, modifiers and
// conditions hold decides: it records its method (SaveMethod) and advances,
// jumps, or does what its clauses say; a wrong action finds no row and
// changes nothing. The cursor is read when the callback runs.
class CQuestionScript : public CFrameMgr {
public:
    using Desc = CQuestionDesc;

    // The description of the number in the program's descriptions; a number
    // without one only shows its frames.
    explicit CQuestionScript(int nNumber);
    // A description of one's own (tests, tools).
    explicit CQuestionScript(Desc desc);
    ~CQuestionScript() override;

    void SetupFrame(int n) override;
    bool HasSteps() const override { return !m_desc.frameOnly; }

    const Desc& Description() const { return m_desc; }
    // The running script when it is one of these.
    static CQuestionScript* Running();

    // The chrome object the getter line of a class returns on the current
    // frame; none without a line or before the object's frame was set up.
    CChromeObject* Instance(const QString& className) const;
    // What the set-up made for the description's widget i; none before.
    CChromeObject* ChromeObject(int i) const;
    QWidget* WidgetWindow(int i) const;
    // The button a reference names on frame f: a chrome button by stem or an
    // image button; none when it does not exist (yet).
    CButtonST* Button(const Desc::Ref& ref, int f) const;
    // The gestures of a frame; none on a frame without one.
    CDragGesture* DragGesture(int f) const;
    CDrawGesture* DrawGesture(int f) const;

    // The callbacks the set-up installs.
    static int OnKeyDown(int nChar, int nRepCnt, int nFlags);
    template <Desc::Slot S>
    static int OnMouse(CBkDialog* pFrame);
    template <Desc::Slot S>
    static int OnCloser(CBkDialog* pFrame);
    template <Desc::Slot S>
    static int OnDrag(CBkDialog* pFrame);
    template <Desc::Slot S>
    static int OnDraw(CBkDialog* pFrame);
    static int OnButtonClick(CButtonST* pButton);
    // Clicks of check and radio buttons, edit changes, selection changes,
    // vertical scrolls.
    template <class W>
    static int OnControl(W* pControl);

private:
    CFrame* FrameWindow(int n) const;
    void CreateWidget(int i, CFrame* pFrame);
    void CreateChrome(int i, CFrame* pFrame);
    void CreateImageButton(int i, CFrame* pFrame);
    void CreateControl(int i, CFrame* pFrame);
    void InstallCloser(const Desc::Closer& closer, CFrame* pFrame);
    void InstallDrag(int n, CFrame* pFrame);
    void InstallDraw(int n, CFrame* pFrame);
    void AttachWidgetCallbacks(int n);
    void FillBlinkList(int n, CFrame* pFrame);
    void SetGetter(const QString& className);

    // The index of the widget a reference names on frame f, or of the chrome
    // object that owns the chrome button it names; -1 when none.
    int Resolve(const Desc::Ref& ref, int f) const;

    void RunMouseRows(Desc::Slot slot);
    void RunKeyRows(int vk);
    void RunSenderRows(const QObject* sender);
    void RunGestureRows(Desc::Trigger::Kind kind);
    void CloseChromeOf(int n, bool bKeepFlags);
    void PopContextMenu(int first, const QPoint& at);
    bool TriggerHolds(const Desc::Trigger& t, const QPoint& at) const;
    bool ConditionsHold(const Desc::Row& row) const;
    bool ConditionHolds(const Desc::Condition& c, int f) const;
    // Records the row's method and advances (or jumps); a row that records on
    // every attempt advances only when its conditions hold.
    void TakeStep(const Desc::Row& row);

    Desc m_desc;
    QList<CChromeObject*> m_chrome;              // per description widget; owned by the run
    QList<QPointer<QWidget>> m_windows;          // per description widget; owned by the run
    QHash<const QObject*, QList<int>> m_rowsOf;  // widget rows by their sender
    QHash<int, CDragGesture*> m_drags;           // by frame; owned by the run
    QHash<int, CDrawGesture*> m_draws;           // by frame; owned by the run
    // Shared with nothing: a callback that waits in a nested loop (a context
    // menu) checks through a copy that the script still exists.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
