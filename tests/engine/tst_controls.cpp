/*
 * Puts scroll bars, edit boxes, combo boxes and buttons on the frame of a RunStage, works them by
 * mouse, keys and direct calls, and checks what a script's callbacks get to see. The callbacks
 * append to g_controlCalls who was called and what it read at that moment, so one comparison of
 * the list covers the number of calls, their order and the state during the call. init() empties
 * the shared lists before each case, and longer cases clear the record between steps. Controls on
 * the stage's frame are registered with its run and are deleted when the run ends.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleOptionComboBox>
#include <QtTest>

#include "RunStage.h"
#include "ScrollBarPart.h"

#include "TestGuard.h"
#include "TestMain.h"
#include "data/Globals.h"
#include "engine/CButtonEx.h"
#include "engine/CComboBox_Ex.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "engine/CFrameMgr.h"
#include "engine/CScrollBarEx.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowLayer.h"
#include "platform/ui/WindowMessages.h"

using namespace Qt::StringLiterals;

namespace {

// What the callbacks saw, in order: who was called and what it read.
QStringList g_controlCalls;

// Records the call without a position, so in a mixed list it marks where the frame was told
// relative to the bar.
int frameVScroll(CBkDialog*)
{
    g_controlCalls << u"frame"_s;
    return 0;
}
// Reads the position during the call, so the record shows whether the bar had already moved by
// then.
int barVScroll(CScrollBarEx* bar)
{
    g_controlCalls << u"bar %1"_s.arg(bar->GetScrollPos());
    return 0;
}
// Reads the text back from the box, which shows that the change is in place before the callback
// runs.
int editChange(CEditEx* edit)
{
    g_controlCalls << u"change %1"_s.arg(edit->GetWindowText());
    return 0;
}
int editEnter(CEditEx*)
{
    g_controlCalls << u"enter"_s;
    return 0;
}
// Reads the index during the call. Together with comboEndOk it shows that the new entry is already
// current at the first of the two notifications.
int comboSel(CComboBox_Ex* combo)
{
    g_controlCalls << u"sel %1"_s.arg(combo->GetCurSel());
    return 0;
}
int comboEndOk(CComboBox_Ex* combo)
{
    g_controlCalls << u"endok %1"_s.arg(combo->GetCurSel());
    return 0;
}
int comboEdit(CComboBox_Ex* combo)
{
    g_controlCalls << u"edit %1"_s.arg(combo->GetWindowText());
    return 0;
}
// Records the key code alone: 65 for A and 13 for Enter.
int keyDown(int nChar, int, int)
{
    g_controlCalls << u"key %1"_s.arg(nChar);
    return 0;
}

// Text as an input method commits it, a character at a time.
void typeText(QWidget* w, const QString& text)
{
    // One event for each character, so the box can report each of them; the whole string in a
    // single commit would be a single change. A QChar is one UTF-16 unit, which is enough for the
    // characters used here.
    for (const QChar c : text) {
        QInputMethodEvent commit;
        commit.setCommitString(c);
        QApplication::sendEvent(w, &commit);
    }
}

// The buttons of a frame as the click callback reads them.
QList<CButtonEx*> g_buttons;
// Writes the index of the clicked button and then one digit for each button in g_buttons. "click 2
// 0011" means that button 2 was clicked while buttons 2 and 3 were set.
int buttonClick(CButtonEx* clicked)
{
    QString states;
    for (CButtonEx* b : std::as_const(g_buttons)) states += QString::number(b->GetCheck());
    g_controlCalls << u"click %1 %2"_s.arg(g_buttons.indexOf(clicked)).arg(states);
    return 0;
}

// Makes a bar with positions 0 to max. The range is set before the position, so the position falls
// into a range that is already valid, and the callback comes last, so setting up leaves nothing in
// the record.
CScrollBarEx* makeBar(QWidget* frame, int max, int pos)
{
    auto* bar = new CScrollBarEx;
    bar->Create(0x50000003, QRect(775, 165, 17, 330), frame, 1004);
    bar->SetScrollRange(0, max, 1);
    bar->SetScrollPos(pos, 1);
    bar->m_pfnOnVScroll = &barVScroll;
    return bar;
}

}  // namespace

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void scrollStepping_data();
    void scrollStepping();
    void scrollWithTheMouse();
    void editNotifications();
    void editKinds();
    void enterInAnEditBox();
    void comboNotifications();
    void typingAnEntrysTextChoosesNothing_data();
    void typingAnEntrysTextChoosesNothing();
    void radioAndCheckButtons();
    void fontAndTeardown();
};

void TestControls::initTestCase()
{
    WindowLayer::Install();
}

void TestControls::init()
{
    g_controlCalls.clear();
    g_buttons.clear();
}

void TestControls::scrollStepping_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("code");
    // The position sent along with the code. It counts for the two thumb codes; the other codes
    // work from the bar's own position.
    QTest::addColumn<int>("carried");
    QTest::addColumn<int>("read");  // what the bar's callback reads
    using namespace ScrollCode;
    QTest::newRow("line up") << 10 << 5 << LineUp << 0 << 4;
    QTest::newRow("line up at the top") << 10 << 0 << LineUp << 0 << 0;
    QTest::newRow("line down") << 10 << 5 << LineDown << 0 << 6;
    QTest::newRow("line down at the bottom") << 10 << 10 << LineDown << 0 << 10;
    QTest::newRow("line down one short of the bottom") << 10 << 9 << LineDown << 0 << 10;
    // In a range of 10 a page is 6 positions: 8 goes to 2, while 3 stops at 0 instead of going to
    // -3.
    QTest::newRow("page up") << 10 << 8 << PageUp << 0 << 2;
    QTest::newRow("page up past the top") << 10 << 3 << PageUp << 0 << 0;
    QTest::newRow("page up at the top") << 10 << 0 << PageUp << 0 << 0;
    QTest::newRow("page down") << 10 << 0 << PageDown << 0 << 6;
    // 8 and a page of 6 would be 14, so the position stops at 10.
    QTest::newRow("page down past the bottom") << 10 << 8 << PageDown << 0 << 10;
    QTest::newRow("page down at the bottom") << 4 << 4 << PageDown << 0 << 4;
    QTest::newRow("thumb track") << 10 << 2 << ThumbTrack << 7 << 7;
    QTest::newRow("thumb position") << 6 << 5 << ThumbPosition << 3 << 3;
    QTest::newRow("top") << 10 << 7 << Top << 0 << 0;
    QTest::newRow("bottom") << 5 << 1 << Bottom << 0 << 5;
    // Carries 9 with the bar at 5, so a bar that took over the carried value would be noticed.
    QTest::newRow("end of scroll keeps the position") << 10 << 5 << EndScroll << 9 << 5;
}

void TestControls::scrollStepping()
{
    QFETCH(int, max);
    QFETCH(int, start);
    QFETCH(int, code);
    QFETCH(int, carried);
    QFETCH(int, read);
    RunStage stage;
    CScrollBarEx* bar = makeBar(stage.frame, max, start);
    // The limit counts the positions, 0 included: 11 for a maximum of 10.
    QCOMPARE(bar->GetScrollLimit() - 1, max);
    // Goes straight to the bar, past the frame, so the record holds the bar's call alone. That
    // call comes even when the position cannot change, as with a line up at the top.
    bar->VScroll(code, carried);
    QCOMPARE(g_controlCalls, QStringList{u"bar %1"_s.arg(read)});
    QCOMPARE(bar->GetScrollPos(), read);
}

void TestControls::scrollWithTheMouse()
{
    RunStage stage;
    QVERIFY(TestGuard::WindowExposed(&stage.host));
    stage.frame->m_pfnOnVScroll = &frameVScroll;
    CScrollBarEx* bar = makeBar(stage.frame, 10, 0);
    // The events go to the host's native window and find their widget by position, so points
    // inside the bar are converted with at().
    QWindow* w = stage.window();

    // The frame hears of each notification first; the bar then steps and
    // calls its own callback, also for the end of the action.
    QTest::mouseClick(w, Qt::LeftButton, {},
                      stage.at(bar, ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine).center()));
    // One click makes two notifications, the step and the end of the action, and each reaches the
    // frame and then the bar. The end moves nothing, so the bar reads 1 twice.
    QCOMPARE(g_controlCalls, (QStringList{u"frame"_s, u"bar 1"_s, u"frame"_s, u"bar 1"_s}));

    g_controlCalls.clear();
    QTest::mouseClick(w, Qt::LeftButton, {},
                      stage.at(bar, ScrollBarPart(bar, QStyle::SC_ScrollBarAddPage).center()));
    // From 1, a page of 6 leads to 7.
    QCOMPARE(g_controlCalls, (QStringList{u"frame"_s, u"bar 7"_s, u"frame"_s, u"bar 7"_s}));

    g_controlCalls.clear();
    QTest::mouseClick(w, Qt::LeftButton, {},
                      stage.at(bar, ScrollBarPart(bar, QStyle::SC_ScrollBarSubLine).center()));
    QCOMPARE(g_controlCalls, (QStringList{u"frame"_s, u"bar 6"_s, u"frame"_s, u"bar 6"_s}));

    // Dragging the thumb to the top: tracked positions, the position where
    // it was let go, then the end.
    g_controlCalls.clear();
    // Both points are taken before the press, because the thumb's rectangle moves along with the
    // position.
    const QPoint thumb = stage.at(bar, ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).center());
    const QPoint top = stage.at(bar, ScrollBarPart(bar, QStyle::SC_ScrollBarSubLine).center());
    QTest::mousePress(w, Qt::LeftButton, {}, thumb);
    // A stop halfway gives the bar a position to track before the thumb reaches the end.
    QTest::mouseMove(w, (thumb + top) / 2);
    QTest::mouseMove(w, top);
    QTest::mouseRelease(w, Qt::LeftButton, {}, top);
    // At least a tracked position, the position at release and the end, with two entries each. How
    // many positions are tracked on the way depends on the style's geometry, so the exact check is
    // left to the last four entries.
    QVERIFY(g_controlCalls.size() >= 6);
    QCOMPARE(g_controlCalls.mid(g_controlCalls.size() - 4),
             (QStringList{u"frame"_s, u"bar 0"_s, u"frame"_s, u"bar 0"_s}));
    QCOMPARE(bar->GetScrollPos(), 0);

    // The wheel does nothing.
    g_controlCalls.clear();
    // One notch down. The bar stands at 0 with room below, so a bar that followed the wheel would
    // move; a notch up would prove nothing here.
    QWheelEvent wheel(QPointF(8, 100), bar->mapToGlobal(QPointF(8, 100)), {}, QPoint(0, -120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &wheel);
    QCOMPARE(bar->GetScrollPos(), 0);
    QVERIFY(g_controlCalls.isEmpty());
}

void TestControls::editNotifications()
{
    RunStage stage;
    auto* edit = new CEditEx;
    QVERIFY(edit->Create(0x50010080, QRect(259, 270, 67, 28), stage.frame, 1));
    edit->SetWindowText(u"单击添加备注"_s);  // before the callback, as the scripts do
    edit->m_pfnOnChange = &editChange;
    QVERIFY(g_controlCalls.isEmpty());

    // The program's text is a change too; the same text again is none.
    edit->SetWindowText(QString());
    edit->SetWindowText(QString());
    // Two calls, one entry: the first empties the box, the second finds it empty already.
    QCOMPARE(g_controlCalls, QStringList{u"change "_s});

    // Each typed character.
    g_controlCalls.clear();
    // Input goes to the inner widget that Editor() returns, not to the CEditEx around it.
    typeText(edit->Editor(), u"知识"_s);
    QCOMPARE(g_controlCalls, (QStringList{u"change 知"_s, u"change 知识"_s}));
    // Deleting a character is reported like typing one.
    QTest::keyClick(edit->Editor(), Qt::Key_Backspace);
    QCOMPARE(g_controlCalls.last(), u"change 知"_s);
    QCOMPARE(edit->GetWindowText(), u"知"_s);
}

void TestControls::editKinds()
{
    RunStage stage;
    const QString longText = QString(40, u'x');
    // One line without auto-scroll stops at its edge; the program's text is
    // taken whole all the same.
    auto* plain = new CEditEx;
    plain->Create(0x50010000, QRect(10, 10, 60, 18), stage.frame, 1);
    QTest::keyClicks(plain->Editor(), longText);
    const int typed = int(plain->GetWindowText().size());
    // How many characters fit into 60 pixels depends on the font, so the check is a range: some
    // were taken, but not all 40. The message shows the number when it fails.
    QVERIFY2(typed > 3 && typed < 40, qPrintable(QString::number(typed)));
    plain->SetWindowText(longText);
    QCOMPARE(plain->GetWindowText(), longText);

    auto* scrolling = new CEditEx;
    // With 0x80 added to the style, a box of the same width takes all 40 characters.
    scrolling->Create(0x50010080, QRect(10, 40, 60, 18), stage.frame, 1);
    QTest::keyClicks(scrolling->Editor(), longText);
    QCOMPARE(scrolling->GetWindowText(), longText);

    auto* password = new CEditEx;
    password->Create(0x500100A0, QRect(10, 70, 60, 18), stage.frame, 1);
    QTest::keyClicks(password->Editor(), u"secret99"_s);
    // Masking affects the display alone; the program reads the text as typed.
    QCOMPARE(password->GetWindowText(), u"secret99"_s);
    auto* line = qobject_cast<QLineEdit*>(password->Editor());
    QVERIFY(line);
    QCOMPARE(line->echoMode(), QLineEdit::Password);
    QVERIFY(!line->displayText().contains(u"secret"_s));

    auto* lines = new CEditEx;
    lines->Create(0x50010004, QRect(10, 100, 120, 60), stage.frame, 1);
    // The style decides the class of the inner widget: a QPlainTextEdit here, a QLineEdit for the
    // password box above. qobject_cast gives null for any other class, hence the check before its
    // use.
    auto* text = qobject_cast<QPlainTextEdit*>(lines->Editor());
    QVERIFY(text);
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    lines->SetWindowText(u"a\nb"_s);
    QCOMPARE(lines->GetWindowText(), u"a\nb"_s);

    // No border; black on white until the colours change.
    QVERIFY(!qobject_cast<QLineEdit*>(plain->Editor())->hasFrame());
    QCOMPARE(plain->Editor()->palette().color(QPalette::Base), QColor(Qt::white));
    plain->m_crBk = MakeColorRef(0, 0, 255);
    plain->m_crText = MakeColorRef(255, 255, 0);
    // CtlColor() returns a brush in the new background colour. The editor's palette is read after
    // this call, not straight after the two assignments.
    QCOMPARE(plain->CtlColor().color(), QColor(Qt::blue));
    QCOMPARE(plain->Editor()->palette().color(QPalette::Text), QColor(Qt::yellow));
}

void TestControls::enterInAnEditBox()
{
    RunStage stage;
    // Set on the run, not on the box: one key callback for what is typed on its frame.
    stage.run->m_pfnOnKeyDown = &keyDown;
    auto* edit = new CEditEx;
    edit->Create(0x50010004, QRect(10, 10, 120, 60), stage.frame, 1);
    edit->m_pfnOnChange = &editChange;
    edit->m_pfnOnEnter = &editEnter;
    // On a frame the key callback gets Enter and the frame keeps it.
    QTest::keyClick(edit->Editor(), Qt::Key_A);
    QTest::keyClick(edit->Editor(), Qt::Key_Return);
    // The key callback comes before the character enters the text, so "key 65" precedes "change
    // a". Enter leaves its key entry alone, with neither a change nor a call of the box's own
    // callback.
    QCOMPARE(g_controlCalls, (QStringList{u"key 65"_s, u"change a"_s, u"key 13"_s}));

    // Elsewhere Enter calls the box's callback instead of starting a line.
    Window panel;
    // The run is still current and its key callback still set, yet the record below holds no "key
    // 13": what counts is that this box lies on a plain window. The panel is declared after the
    // stage, so it goes first and takes the box along.
    auto* loose = new CEditEx;
    loose->Create(0x50010004, QRect(10, 10, 120, 60), &panel, 1);
    loose->m_pfnOnEnter = &editEnter;
    g_controlCalls.clear();
    QTest::keyClick(loose->Editor(), Qt::Key_Return);
    QCOMPARE(g_controlCalls, QStringList{u"enter"_s});
    // Still empty, so Enter did not add a line break either.
    QCOMPARE(loose->GetWindowText(), QString());
}

void TestControls::comboNotifications()
{
    RunStage stage;
    QVERIFY(TestGuard::WindowExposed(&stage.host));
    auto* combo = new CComboBox_Ex;
    QVERIFY(combo->Create(0x50210002, QRect(409, 52, 62, 217), stage.frame, 1005));
    combo->m_pfnOnSelChange = &comboSel;
    combo->m_pfnOnSelEndOk = &comboEndOk;
    combo->m_pfnOnEditChange = &comboEdit;
    QVERIFY(combo->isEditable());
    QVERIFY(combo->height() < 40);  // the rest of the rectangle is the list

    // Entries, selection and text from the program report nothing.
    for (const QString& s : {u"25%"_s, u"33%"_s, u"50%"_s, u"66%"_s}) combo->AddString(s);
    // A plain QComboBox makes its first entry current when it is filled; this one stays without a
    // selection and with an empty edit part.
    QCOMPARE(combo->GetCurSel(), -1);
    QCOMPARE(combo->GetWindowText(), QString());
    combo->SetCurSel(3);
    QCOMPARE(combo->GetWindowText(), u"66%"_s);
    // Not an entry's text, so the edit part may show something the list does not hold; the
    // SetCurSel() after it selects again.
    combo->SetWindowText(u"70%"_s);
    combo->SetCurSel(1);
    QVERIFY(g_controlCalls.isEmpty());

    // The learner's choice in the list: the selection, then its end.
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    GUARDED_VERIFY(list->isVisible());
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // the list ignores an early release
    // Row 2 is "50%". visualRect() gives viewport coordinates, so the click goes to the viewport
    // and not to the view itself.
    const QPoint item = list->visualRect(list->model()->index(2, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
    GUARDED_VERIFY(!list->isVisible());
    QCOMPARE(g_controlCalls, (QStringList{u"sel 2"_s, u"endok 2"_s}));

    // Keys on the box choose too.
    g_controlCalls.clear();
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    // From entry 2 to entry 3 with the list closed: both notifications come here too, in the same
    // order.
    QCOMPARE(g_controlCalls, (QStringList{u"sel 3"_s, u"endok 3"_s}));

    // Typing in the edit part.
    g_controlCalls.clear();
    // Selected so that the typed character replaces the entry's text; otherwise the callback would
    // read it joined to the old text.
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), u"8"_s);
    QCOMPARE(g_controlCalls, QStringList{u"edit 8"_s});

    // -1 takes the selection away and empties the edit part.
    combo->SetCurSel(-1);
    QCOMPARE(combo->GetWindowText(), QString());
    // With four entries 9 is out of range, and the call returns -1.
    QCOMPARE(combo->SetCurSel(9), -1);
    // Still the one entry from typing: neither SetCurSel() call was reported.
    QCOMPARE(g_controlCalls.size(), 1);
}

void TestControls::typingAnEntrysTextChoosesNothing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("byInputMethod");
    // Names the action that ends the typing. "Enter" and "arrow" have branches of their own, and
    // the remaining value clicks the other box.
    QTest::addColumn<QString>("then");
    QTest::newRow("an entry, Enter") << u"50%"_s << false << u"Enter"_s;
    QTest::newRow("an entry, a click on the arrow") << u"50%"_s << false << u"arrow"_s;
    QTest::newRow("an entry, a click on another box") << u"50%"_s << false << u"other box"_s;
    // Typed by input method events, since QTest's key clicks work with Latin-1 characters and
    // cannot carry these.
    QTest::newRow("a Chinese entry, a click on the arrow") << u"隶书"_s << true << u"arrow"_s;
}

// Typing into the edit part changes no selection, even when the text typed is
// an entry's: the box keeps its entry, and what finishes the typing (Enter, a
// click on the arrow that drops the list, another box taking the focus)
// chooses nothing.
void TestControls::typingAnEntrysTextChoosesNothing()
{
    QFETCH(QString, text);
    QFETCH(bool, byInputMethod);
    QFETCH(QString, then);
    RunStage stage;
    // Active and not just exposed, because the checks of keyboard focus below need an active
    // window.
    QVERIFY(TestGuard::WindowActive(&stage.host));
    auto* combo = new CComboBox_Ex;
    QVERIFY(combo->Create(0x50210002, QRect(409, 52, 100, 217), stage.frame, 1005));
    for (const QString& s : {u"25%"_s, u"33%"_s, u"50%"_s, u"隶书"_s}) combo->AddString(s);
    // Entry 1 is "33%", while the texts typed are those of entries 2 and 3, so a box that matched
    // the text to an entry would show another index. The callbacks are set after this call, and
    // the edit callback is left out, so any entry in the record means a choice.
    combo->SetCurSel(1);
    combo->m_pfnOnSelChange = &comboSel;
    combo->m_pfnOnSelEndOk = &comboEndOk;
    auto* other = new CEditEx;
    QVERIFY(other->Create(0x50010000, QRect(10, 10, 60, 18), stage.frame, 1));

    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    GUARDED_VERIFY(combo->lineEdit()->hasFocus());
    combo->lineEdit()->selectAll();
    if (byInputMethod)
        typeText(combo->lineEdit(), text);
    else
        QTest::keyClicks(combo->lineEdit(), text);
    // Checked before the finishing action, so a failure to type is not taken for an effect of that
    // action.
    QCOMPARE(combo->GetWindowText(), text);

    if (then == u"Enter"_s) {
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    } else if (then == u"arrow"_s) {
        // The arrow's place comes from the style. initFrom() fills in the general part, such as
        // the rectangle and the state, but not what is special to combo boxes, so editable is set
        // by hand.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = true;
        const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxArrow, combo);
        QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
        GUARDED_VERIFY(combo->view()->isVisible());
        // Escape closes the list without a choice, so anything recorded would come from opening
        // it.
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        GUARDED_VERIFY(!combo->view()->isVisible());
    } else {
        QTest::mouseClick(other->Editor(), Qt::LeftButton);
        GUARDED_VERIFY(other->Editor()->hasFocus());
    }
    QCOMPARE(g_controlCalls, QStringList());
    // Index and text may differ: the box stays on entry 1 while its edit part shows the text of
    // another entry.
    QCOMPARE(combo->GetCurSel(), 1);
    QCOMPARE(combo->GetWindowText(), text);
}

void TestControls::radioAndCheckButtons()
{
    RunStage stage;
    // The radio buttons get the indexes 0 to 2 in g_buttons and the check box gets 3, which is
    // also the order of the digits in the record.
    for (int i = 0; i < 3; ++i) {
        auto* radio = new CButtonEx;
        radio->Create(u"单选按钮"_s, 0x50000009, QRect(100, 100 + 20 * i, 13, 13), stage.frame,
                      1001);
        radio->m_pfnOnClick = &buttonClick;
        g_buttons << radio;
    }
    auto* check = new CButtonEx;
    check->Create(u"复选框"_s, 0x50000003, QRect(589, 528, 10, 10), stage.frame, 1001);
    check->m_pfnOnClick = &buttonClick;
    g_buttons << check;
    // With the check box set as well, the clicks below start from 1001.
    g_buttons[0]->SetCheck(1);
    check->SetCheck(1);
    QVERIFY(g_controlCalls.isEmpty());

    // A click sets the radio button and clears the others before the callback
    // reads them; check boxes stay out of it.
    QTest::mouseClick(g_buttons[2], Qt::LeftButton);
    // A second click on a button already set changes no state but calls the callback again.
    QTest::mouseClick(g_buttons[2], Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    QTest::mouseClick(g_buttons[1], Qt::LeftButton);
    QTest::mouseClick(check, Qt::LeftButton);
    // Traced from 1001: button 2 gives 0011, twice; the check box clears itself, 0010; button 1
    // takes over from button 2, 0100; the check box sets itself again, 0101.
    QCOMPARE(g_controlCalls, (QStringList{u"click 2 0011"_s, u"click 2 0011"_s, u"click 3 0010"_s,
                                          u"click 1 0100"_s, u"click 3 0101"_s}));

    // The program sets one button only and may clear a radio button.
    g_controlCalls.clear();
    g_buttons[0]->SetCheck(1);
    // Button 1 was set by the last radio click and stays set beside button 0: clearing the others
    // belongs to the click, not to SetCheck().
    QCOMPARE(g_buttons[1]->GetCheck(), 1);
    g_buttons[1]->SetCheck(0);
    QCOMPARE(g_buttons[1]->GetCheck(), 0);
    QVERIFY(g_controlCalls.isEmpty());

    // A radio button that is not automatic keeps its state on a click.
    auto* manual = new CButtonEx;
    manual->Create(QString(), 0x50000004, QRect(300, 100, 13, 13), stage.frame, 1001);
    QTest::mouseClick(manual, Qt::LeftButton);
    QCOMPARE(manual->GetCheck(), 0);
    // The click left the other radio buttons alone too: button 0 is still set from above.
    QCOMPARE(g_buttons[0]->GetCheck(), 1);
}

void TestControls::fontAndTeardown()
{
    RunStage stage;
    QFont* font = Globals::m_pFont;
    // Dereferenced in the loop below, so a missing font has to stop the case here.
    QVERIFY(font);
    auto* edit = new CEditEx;
    edit->Create(0x50010000, QRect(10, 10, 60, 18), stage.frame, 1);
    auto* combo = new CComboBox_Ex;
    combo->Create(0x50210002, QRect(10, 40, 60, 100), stage.frame, 1005);
    auto* button = new CButtonEx;
    button->Create(u"复选框"_s, 0x50000003, QRect(10, 80, 10, 10), stage.frame, 1001);
    auto* bar = new CScrollBarEx;
    bar->Create(0x50000003, QRect(10, 100, 17, 100), stage.frame, 1004);
    // A QPointer turns null when its widget is deleted, so the list can still be read after the
    // run has gone.
    QList<QPointer<QWidget>> controls{edit, combo, button, bar};
    // The inner editors are listed beside their boxes, because they draw the text and a font set
    // on the outer widget alone would not show.
    for (QWidget* w : {static_cast<QWidget*>(edit), edit->Editor(), static_cast<QWidget*>(combo),
                       static_cast<QWidget*>(combo->lineEdit()), static_cast<QWidget*>(button),
                       static_cast<QWidget*>(bar)})
        QCOMPARE(w->font(), *font);
    for (const QPointer<QWidget>& w : controls) QVERIFY(stage.run->m_arrWindows.contains(w.data()));

    // A control lives on a frame; without a parent it is not made.
    auto* orphan = new CEditEx;
    // Create() reports the refusal by returning false.
    QVERIFY(!orphan->Create(0x50010000, QRect(0, 0, 10, 10), nullptr, 1));

    // Ends the run while the host window still exists, so the controls go because of the run and
    // not with their parent window. No events are processed in between: they have to be gone when
    // reset() returns. The stage's destructor later finds the run empty.
    stage.run.reset();
    for (const QPointer<QWidget>& w : controls) QVERIFY(!w);
}

QUILLON_TEST_MAIN(TestControls)
#include "tst_controls.moc"
