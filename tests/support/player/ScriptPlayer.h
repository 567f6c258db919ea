#pragma once

#include <QList>
#include <QPoint>
#include <QSet>
#include <QString>

#include "scripts/CQuestionDesc.h"

class CButtonEx;
class CChromeObject;
class CComboBox_Ex;
class CEditEx;
class CFrame;
class CScrollBarEx;
class CQuestionScript;
class QWidget;
class TempAppFolder;

// Plays question scripts from their descriptions with real input, as a
// learner would: QTest mouse and key events on the current frame, chrome
// buttons reached by opening their menus and panels, image buttons clicked,
// context menus answered by the popup-menu test hook. One player serves one
// running script; the hook is cleared when the player goes.
//
//     ScriptPlayer player(run);
//     for (const QList<int>& path : ScriptPlayer::Paths(run->Description()))
//         QVERIFY2(player.PlayPath(path, &why), qPrintable(why));
class ScriptPlayer {
public:
    using Desc = CQuestionDesc;

    explicit ScriptPlayer(CQuestionScript* run);
    ~ScriptPlayer();
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // The pack of a described question in the app folder: frames = last step
    // frame + 1, each with as many hint lines as the highest method its rows
    // record, one screenshot per frame, the pictures of its image buttons and
    // its drag picture.
    static bool WritePack(const TempAppFolder& app, const Desc& desc);
    // Hint lines per frame of that pack.
    static QList<int> HintLines(const Desc& desc);
    // One path per method m: from frame 1 to the last frame, on each frame the
    // first row of method m, or else the first row of the lowest method, then
    // on to the frame the row leads to. Rows as indexes into desc.rows.
    static QList<QList<int>> Paths(const Desc& desc);

    // Plays the input of a row on the current frame; false, with the reason,
    // when the input cannot be made (the row's button does not exist...).
    bool Play(int row, QString* why = nullptr);
    bool PlayPath(const QList<int>& rows, QString* why = nullptr);
    // The first row of a frame that records a method; -1 when there is none.
    int RowOf(int frame, int method) const;

    // Input primitives. A mouse action on a frame slot at a client point:
    // left-down and left-up click, double-click clicks twice (through the
    // window, which hands each press to the frame shown then), right-down and
    // right-up click the right button, mouse-move moves; a held-back click is
    // waited for. Held modifiers join every input.
    void Mouse(Desc::Slot slot, QPoint client, Qt::KeyboardModifiers modifiers = {});
    // A key by its key number with Desc::Modifier bits held.
    void Key(int vk, int modifiers = Desc::NoModifier);
    // Presses a key and keeps it down across the inputs that follow (its
    // press arrives like any press), and lets it go.
    void Hold(int vk);
    void Release(int vk);
    // The modifiers of the keys held by Hold, which join every input.
    Qt::KeyboardModifiers HeldModifiers() const;
    // Qt's modifiers of Desc::Modifier bits.
    static Qt::KeyboardModifiers QtModifiers(int modifiers);
    // Opens the way to a chrome button (its menus and panels) and clicks it.
    bool ClickChrome(const Desc::Ref& ref, int frame, QString* why = nullptr);
    // Makes a chrome button visible as a learner does: clicks or points at
    // the buttons that open its panels, the outermost first.
    bool Reveal(CChromeObject* owner, const QString& stem, QString* why = nullptr);
    static void PointAt(QWidget* w);
    static void ClickOn(QWidget* w);
    // A learner's changes of the controls: the whole text typed over (or
    // deleted), an entry chosen with the arrow keys, a box clicked until it
    // has the state, the bar's lower arrow clicked until the position is
    // reached.
    static void TypeInto(CEditEx* edit, const QString& text);
    static void Choose(CComboBox_Ex* combo, int index);
    static void Tick(CButtonEx* button, bool ticked);
    static void ScrollTo(CScrollBarEx* bar, int atLeast);
    // The bar's own inputs: arrow clicks, a click on the page above or below
    // the thumb, the thumb dragged until it reaches a position.
    static void ScrollArrow(CScrollBarEx* bar, bool down, int clicks = 1);
    static void ScrollPage(CScrollBarEx* bar, bool down);
    static void DragThumb(CScrollBarEx* bar, int position);
    // Gives every widget that a row's conditions name the state they ask
    // for, the row's own widget left out.
    void MeetConditions(int row);

    // What the next context menus answer: a command, or 0 to dismiss them.
    void AnswerMenus(int command) { m_answer = command; }
    struct ShownMenu {
        int menu = 0;  // resource id
        QPoint screen;
        int defaultItem = 0;
    };
    const QList<ShownMenu>& ShownMenus() const { return m_shown; }

    // A point of the region that no window on the frame covers and none of
    // the regions to avoid holds (the region's centre where it can); none when
    // there is no such point.
    QPoint PointIn(const Desc::Region& region, bool* found = nullptr,
                   const QList<Desc::Region>& avoid = {}) const;
    CFrame* Frame() const;
    CQuestionScript* Run() const { return m_run; }

private:
    bool Covered(QPoint client) const;
    void SendKey(bool press, int vk, Qt::KeyboardModifiers modifiers);
    void Meet(const Desc::Condition& c, int frame);
    bool Draw(const Desc::Row& row, QString* why);

    CQuestionScript* m_run;
    int m_answer = 0;
    QList<ShownMenu> m_shown;
    QSet<int> m_held;  // keys held by Hold, by key number
};
