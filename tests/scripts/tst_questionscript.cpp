/*
 * Plays question descriptions written as text and checks which rows the inputs take and which
 * frame they lead to. Rows taken are recorded as methods, written step.row, so 2.1 is the first
 * row of step 2. The data-driven cases pair a description with an edge row, which names the
 * methods already taken, the inputs and the outcome, and QuestionRuns::playEdge plays the pair.
 * The other tests start the script through QuestionRuns::start, drive it by ScriptPlayer, mouse
 * events or a direct callback, then read the methods back.
 */
#include <QtTest>

#include "EdgeTable.h"
#include "QuestionRuns.h"
#include "ScriptPlayer.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "engine/CButtonEx.h"
#include "engine/CButtonST.h"
#include "engine/CComboBox_Ex.h"
#include "engine/CEditEx.h"
#include "engine/CFrame.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/InputState.h"
#include "platform/ui/VirtualKey.h"
#include "platform/ui/WindowMessages.h"
#include "scripts/CDescValidator.h"

using namespace Qt::StringLiterals;
using Desc = CQuestionDesc;

namespace {

// Questions with their behaviours cut down to the rows that show them.
const char* const kHeldEnter = R"(
question 1300 selecting a slide and inserting a new slide
steps 1-2
| 1 | 1 | left-down | x 580–620, y 80–200 |
| 2 | 1 | key Ctrl+M (77) | |
| 2 | 2 | key Enter (key state, 13) | |
)";
// Step 2 has no other key row, so a press of X can take 2.1 only because Delete is held.
const char* const kStateRow = R"(
question 1300 removing an effect
steps 1-2
| 1 | 1 | left-down | x 586–777, y 313–341 |
| 2 | 1 | key Delete (state) | |
)";
// keyReportAfterItsRelease swaps the text "key F5 (code and state)" for another row, so the
// wording here and there must stay the same or the swap does nothing.
const char* const kCodeAndState = R"(
question 1300 starting the show
steps 1-2
| 1 | 1 | left-down | x 586–777, y 313–341 |
| 2 | 1 | key F5 (code and state) | |
)";
// Both F5 rows stand in the same step, so the recorded method, 1.2 or 1.3, tells which of them
// matched.
const char* const kWithoutShift = R"(
question 1300 starting the show
steps 1
| 1 | 1 | left-down | x 38–53, y 501–516 |
| 1 | 2 | key F5 without Shift | |
| 1 | 3 | key Shift+F5 | |
)";
// Here the upper F5 row says nothing about Shift, so it matches first and row 1.3 is not reached.
const char* const kF5First = R"(
question 1300 starting the show, rows as the table lists them
steps 1
| 1 | 1 | left-down | x 38–53, y 501–516 |
| 1 | 2 | key F5 | |
| 1 | 3 | key Shift+F5 | |
)";
// The bar starts at 0, so four lines down reach the limit and jump to frame 3 while the scroll has
// yet to report its end. One data row cuts out ", also after leaving" by its exact text.
const char* const kLate = R"(
question 1300 an effect further down the list
steps 1-3
frame 2
    scroll (770, 169, 787, 335) range 0-5 position 0
| 1 | 1 | left-down | x 1–100, y 1–100 |
| 2 | 1 | scroll >= 4, record frame 2, jump 3, also after leaving | |
| 3 | 1 | left-down | x 584–676, y 274–299 |
)";
// The regions differ by a few pixels: (325, 140) lies in the double-click region of row 1.2 but
// not in the left-down region of 1.1, while (274, 152) lies in all three.
const char* const kSplitDoubleClick = R"(
question 1300 into a folder of the save dialog
steps 1-2
| 1 | 1 | left-down | x 222–324, y 142–166 |
| 1 | 2 | double-click | x 222–326, y 139–166 |
| 2 | 1 | key Enter | |
| 2 | 2 | double-click | x 222–326, y 142–165 |
)";
// One description serves four kinds of input; the edge rows reach the later frames by naming the
// steps before them, such as 1.1 2.1.
const char* const kDialog = R"(
question 1300 a dialog, a picture dragged and a shape drawn
steps 1-4
frame 1
    edit A (290, 238, 330, 251) auto-scroll "0.8"
    combo D (355, 283, 416, 352) items "行", "磅" initial 1
    check (248, 305, 258, 315)
    image button btn_ok at (404, 327)
frame 2
    drag image 18×20, source x 296–314, y 99–115, drop x 333–348, y 100–123
frame 3
    draw from (200, 231) within 20, cross (200, 230), target (383, 337), release (383, 337) within 10, rectangle, red, shift
frame 4
    scroll (770, 169, 787, 335) range 0-5 position 2
| 1 | 1 | click btn_ok | if A = "2" and D = 0 ("行") and check ticked |
| 2 | 1 | drag | |
| 3 | 1 | draw | |
| 4 | 1 | scroll >= 4 | |
)";
// The point (583, 124) is the menu's anchor, so the expected corner is (583, 125).
const char* const kTaskPaneMenu = R"(
question 1300 a slide layout from the task pane's menu
steps 1
| 1 | 1 | left-down, context menu 276, command 33742 ("幻灯片版式") at (583, 124) | x 580–780, y 101–123 |
)";
const char* const kTaskPaneCorner = R"(
question 1300 a slide layout from the task pane's menu, its corner given
steps 1
| 1 | 1 | left-down, context menu 276, command 33742, corner (583, 125) | x 580–780, y 99–120 |
)";

}  // namespace

// How a question script plays its rows, shown on descriptions cut down to the
// rows that show it: held keys and state rows, modifiers, late notifications,
// held-back clicks, menus at their points, and the controls of a dialog.
class TestQuestionScript : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_runs.initTestCase(); }
    // Qt Test calls init and cleanup around each test function and again around each data row, so
    // every case of a data-driven test gets its own pair of calls.
    void init() { m_runs.init(false); }
    void cleanup() { m_runs.cleanup(false); }
    void cleanupTestCase() { m_runs.cleanupTestCase(); }

    void behaviours_data();
    void behaviours();
    void keyReportAfterItsRelease_data();
    void keyReportAfterItsRelease();
    void ownFontIsLight();
    void heldBackClickReadsTheCursorWhenTheTimerFires_data();
    void heldBackClickReadsTheCursorWhenTheTimerFires();
    void controlsOfADialog();

private:
    void moveTo(QPoint client);

    QuestionRuns m_runs;
};

// Puts the cursor on a point of the current frame and checks that InputState reads the same point
// back, since a held-back click is judged by that position. A failed QCOMPARE marks the test as
// failed but returns only from this helper.
void TestQuestionScript::moveTo(QPoint client)
{
    CFrame* frame = m_runs.run->GetCurrentFrameWnd();
    QTest::mouseMove(frame, client);
    QCOMPARE(InputState::CursorPos(frame), client);
}

void TestQuestionScript::behaviours_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("edge");
    // The edge row is parsed here for its name, which becomes the data tag. A row that does not
    // parse ends the program with its text and the reason, before any case is played. The text
    // itself is passed on, and behaviours parses it again.
    const auto add = [](const char* description, const char* edge) {
        EdgeTable::Row row;
        QString why;
        if (!EdgeTable::parseRow(QString::fromUtf8(edge), &row, &why))
            qFatal("%s: %s", edge, qPrintable(why));
        QTest::newRow(qPrintable(row.name))
            << QString::fromUtf8(description) << QString::fromUtf8(edge);
    };
    // A state row: any key pressed while its key is held counts as it.
    add(kHeldEnter, "| 1300 | | left-down 600 150; key Enter | 1.1 2.2 | Enter alone |");
    // X has no row of its own on frame 2, so the state row 2.2 takes it.
    add(kHeldEnter,
        "| 1300 | | hold Enter; left-down 600 150; key X | 1.1 2.2 | "
        "any key while Enter is held counts as Enter |");
    // Both rows of step 2 match this press; the upper one wins and the state row adds nothing.
    add(kHeldEnter,
        "| 1300 | | hold Ctrl; hold Enter; left-down 600 150; key M | 1.1 2.1 | "
        "Ctrl+M with Enter held takes its own row, once |");
    add(kHeldEnter,
        "| 1300 | | hold Enter; left-down 600 150; release Enter; key X | 1.1 | "
        "a key let go no longer counts |");
    // Step 1 has only a mouse row, so neither key leaves a method.
    add(kHeldEnter, "| 1300 | | hold Enter; key X | | no state row on frame 1 |");
    add(kStateRow,
        "| 1300 | | hold Delete; left-down 600 320; key X | 1.1 2.1 | "
        "a key while Delete is held |");
    add(kStateRow,
        "| 1300 | | hold Delete; left-down 600 320; release Delete; key X | 1.1 | "
        "a released Delete does nothing |");
    add(kCodeAndState, "| 1300 | 1.1 | key F5 | 1.1 2.1 | F5 pressed |");
    // F5 is down but the key reported is Escape, so only half of the row's condition holds.
    add(kCodeAndState,
        "| 1300 | | hold F5; left-down 600 320; key Escape | 1.1 | "
        "another key while F5 is held does nothing |");
    // A modifier that must be up keeps the table's row order.
    add(kWithoutShift, "| 1300 | | key F5 | 1.2 | F5 without Shift |");
    add(kWithoutShift, "| 1300 | | key Shift+F5 | 1.3 | Shift+F5 past the F5 row above it |");
    // Shift comes from an earlier press, not from the key input itself, and still rules out row
    // 1.2.
    add(kWithoutShift, "| 1300 | | hold Shift; key F5 | 1.3 | F5 with Shift held from before |");
    add(kWithoutShift, "| 1300 | | key Ctrl+F5 | 1.2 | other modifiers do not matter |");
    add(kF5First, "| 1300 | | key Shift+F5 | 1.2 | a plain F5 row above takes Shift+F5 |");
    // A scroll notification after its frame was left takes its row again.
    add(kLate,
        "| 1300 | 1.1 | scroll scroll down 3 | 1.1 | three lines down leave the step open |");
    // Position 4 takes 2.1 and jumps to frame 3; the closing notification takes 2.1 once more and
    // the frame stays at 3.
    add(kLate,
        "| 1300 | 1.1 | scroll scroll down 4 | 1.1 2.1 2.1, frame 3 | "
        "the fourth line, and the end of the scroll after frame 3 showed |");
    add(kLate,
        "| 1300 | 1.1 | scroll scroll page-down | 1.1 2.1 2.1, frame 3 | "
        "one page down reaches the maximum |");
    add(kLate,
        "| 1300 | 1.1 | scroll scroll thumb 4 | 1.1 2.1 2.1, frame 3 | "
        "the thumb dragged to 4 |");
    add(kLate,
        "| 1300 | 1.1 | scroll scroll down 4; left-down 600 280 | 1.1 2.1 2.1 3.1, frame 4 | "
        "frame 3 goes on as before |");
    // The edited QByteArray is a temporary that lives until the call ends, which is enough because
    // add copies the text into a QString.
    add(QByteArray(kLate).replace(", also after leaving", "").constData(),
        "| 1300 | 1.1 | scroll scroll down 4 | 1.1 2.1, frame 3 | "
        "without the clause the late notification is dropped |");
    // The second press of a double click whose first press took a step.
    add(kSplitDoubleClick,
        "| 1300 | | double-click 274 152 | 1.1 | "
        "a double click split across two frames |");
    add(kSplitDoubleClick,
        "| 1300 | | double-click 325 140 | 1.2 | "
        "a double click outside the left-down region |");
    // The single press moves on to frame 2, so the whole double click falls there and takes 2.2.
    add(kSplitDoubleClick,
        "| 1300 | | left-down 274 152; double-click 274 152 | 1.1 2.2 | "
        "a double click of its own on the next frame |");
    // The other inputs of the edge rows.
    add(kDialog,
        "| 1300 | | type A \"2\"; choose D 0; tick check; click btn_ok | 1.1 | "
        "typed, chosen, ticked and OK |");
    // The value is compared as text, so "2 " is not "2" although both read as the same number.
    add(kDialog,
        "| 1300 | | type A \"2 \"; choose D 0; tick check; click btn_ok | | "
        "a trailing blank |");
    add(kDialog,
        "| 1300 | | type A \"2\"; choose D 0; tick check; untick check; click btn_ok | | "
        "the box ticked and unticked again |");
    // The drop region starts at x 333, so 333 is its first pixel that counts and the 332 of the
    // next row misses by one.
    add(kDialog,
        "| 1300 | 1.1 | drag 300 100 333 110 | 1.1 2.1 | a picture dropped on its place |");
    add(kDialog, "| 1300 | 1.1 | drag 300 100 332 110 | 1.1 | a picture dropped beside it |");
    add(kDialog,
        "| 1300 | 1.1 2.1 | draw 200 231 383 337 with Shift | 1.1 2.1 3.1 | "
        "a shape drawn with Shift |");
    add(kDialog,
        "| 1300 | 1.1 2.1 | draw 200 231 383 337 | 1.1 2.1 | a shape drawn without Shift |");
    // The bar starts at 2, which leaves room to go up; that first scroll stays below 4 and takes
    // no row.
    add(kDialog,
        "| 1300 | 1.1 2.1 3.1 | scroll scroll up; wait 10; scroll scroll to 4 | "
        "1.1 2.1 3.1 4.1 | a bar scrolled up, then down to 4 |");
    // An anchored menu has its corner one pixel below the anchor, as at the cursor;
    // a menu given by its corner opens there, wherever the press fell.
    add(kTaskPaneMenu,
        "| 1300 | | left-down 580 101 answer 33742 | 1.1, menu at 583 125 | "
        "task-pane menu pressed at the region's left end |");
    add(kTaskPaneMenu,
        "| 1300 | | left-down 780 123 answer 33742 | 1.1, menu at 583 125 | "
        "task-pane menu pressed at the region's right end |");
    // One pixel left of the region, whose x starts at 580.
    add(kTaskPaneMenu,
        "| 1300 | | left-down 579 101 answer 33742 | , no menu | "
        "no task-pane menu outside the region |");
    add(kTaskPaneCorner,
        "| 1300 | | left-down 580 99 answer 33742 | 1.1, menu at 583 125 | "
        "menu by its corner pressed at the region's left end |");
    add(kTaskPaneCorner,
        "| 1300 | | left-down 780 120 answer 33742 | 1.1, menu at 583 125 | "
        "menu by its corner pressed at the region's right end |");
}

// Plays one description with one edge row. The description must first parse and pass the
// validator, so a case cannot fail in play merely because its text is malformed; all problems are
// joined into one message.
void TestQuestionScript::behaviours()
{
    QFETCH(QString, description);
    QFETCH(QString, edge);
    const Desc desc = QuestionRuns::parseOne(description);
    QVERIFY(desc.number);
    QStringList problems;
    for (const CDescValidator::Problem& p : CDescValidator::check(desc)) problems << p.toString();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    EdgeTable::Row row;
    QString why;
    QVERIFY2(EdgeTable::parseRow(edge, &row, &why), qPrintable(why));
    // The row's own number gives way to kCustom, under which the description passed beside it is
    // played.
    row.question = QuestionRuns::kCustom;
    m_runs.playEdge(row, &desc);
}

// Both lists begin with 1.1, the step played before the report; only a second entry shows that the
// report was taken.
void TestQuestionScript::keyReportAfterItsRelease_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a code row takes it") << u"key F5"_s << QStringList{u"1.1"_s, u"2.1"_s};
    QTest::newRow("a row that reads the key's state too does not")
        << u"key F5 (code and state)"_s << QStringList{u"1.1"_s};
}

void TestQuestionScript::keyReportAfterItsRelease()
{
    // The key callback reports F5 while F5 is up.
    QFETCH(QString, row);
    QFETCH(QStringList, expected);
    const Desc desc = QuestionRuns::parseOne(
        QString::fromUtf8(kCodeAndState).replace(u"key F5 (code and state)"_s, row));
    CQuestionScript* run = m_runs.start(QuestionRuns::kCustom, &desc);
    QVERIFY(run);
    ScriptPlayer player(run);
    QString why;
    QVERIFY2(player.PlayPath({0}, &why), qPrintable(why));
    // If F5 were down, the row that also reads the state would match too and the two cases could
    // not be told apart.
    QVERIFY(!InputState::IsKeyDown(VirtualKey::F1 + 4));
    // F1 + 4 is F5, as the function keys have consecutive virtual key codes. Calling the callback
    // directly delivers the report without a key press.
    CQuestionScript::OnKeyDown(VirtualKey::F1 + 4, 0, 0);
    QCOMPARE(m_runs.methods(QuestionRuns::kCustom), expected);
}

// An edit whose description gives a font size must show that size in pixels and a light weight.
void TestQuestionScript::ownFontIsLight()
{
    const Desc desc = QuestionRuns::parseOne(
        u"question 1300 a title typed\nsteps 1\nframe 1\n"
        "    edit (148, 138, 522, 184) auto-scroll \"单击此处添加标题\" font 24\n"
        "| 1 | 1 | change = \"考试\" |\n"_s);
    CQuestionScript* run = m_runs.start(QuestionRuns::kCustom, &desc);
    QVERIFY(run);
    auto* edit = qobject_cast<CEditEx*>(run->WidgetWindow(0));
    QVERIFY(edit);
    const QFont font = edit->Editor()->font();
    QCOMPARE(font.weight(), QFont::Light);
    QCOMPARE(font.pixelSize(), 24);
    // The expected family is asked of FontMapper, so the check holds whichever font it picks for
    // this name.
    QCOMPARE(font.family(), FontMapper::Family(u"宋体"_s));
}

// Both rows of the question cover x and y 100 to 200, so (500, 500) is outside; an empty expected
// text means that no row is taken.
void TestQuestionScript::heldBackClickReadsTheCursorWhenTheTimerFires_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("then");  // where the cursor is when the timer fires
    QTest::addColumn<QString>("expected");
    QTest::newRow("pressed inside, moved out") << QPoint(150, 150) << QPoint(500, 500) << u""_s;
    QTest::newRow("pressed outside, moved in") << QPoint(500, 500) << QPoint(150, 150) << u"1.1"_s;
    QTest::newRow("stays inside") << QPoint(150, 150) << QPoint(160, 160) << u"1.1"_s;
}

void TestQuestionScript::heldBackClickReadsTheCursorWhenTheTimerFires()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, then);
    QFETCH(QString, expected);
    const Desc desc = QuestionRuns::parseOne(
        u"question 1300 held back\nsteps 1\nframe 1\n    wait double-click\n"
        "| 1 | 1 | single-click | x 100-200, y 100-200 |\n"
        "| 1 | 2 | double-click | x 100-200, y 100-200 |\n"_s);
    CQuestionScript* run = m_runs.start(QuestionRuns::kCustom, &desc);
    QVERIFY(run);
    CFrame* frame = run->GetCurrentFrameWnd();
    // The "wait double-click" line must have reached the frame, since it is what holds the single
    // click back.
    QCOMPARE(frame->m_bWaitDblClk, 1);
    QTest::mouseMove(frame, press);
    QTest::mousePress(frame, Qt::LeftButton, {}, press);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, press);
    QVERIFY(frame->IsTimerRunning(IDT_DEFERRED_CLICK));
    moveTo(then);
    // The timer has not decided yet, so neither the press nor the move may have taken a step.
    QCOMPARE(run->m_nCurFrame, 1);
    GUARDED_VERIFY(!frame->IsTimerRunning(IDT_DEFERRED_CLICK));
    // SkipEmptyParts turns the empty text into an empty list; a plain split would give one empty
    // entry and never equal "no methods".
    QCOMPARE(m_runs.methods(QuestionRuns::kCustom), expected.split(u' ', Qt::SkipEmptyParts));

    // A double click takes its own row, never the held-back one.
    if (expected.isEmpty()) {
        // Only the case without a method is still on frame 1, so the double click can be tried in
        // the same run.
        ScriptPlayer player(run);
        player.Mouse(Desc::Slot::DoubleClick, QPoint(120, 120));
        // Waiting 60 ms beyond the double-click time lets a click that was wrongly held back show
        // itself as an extra 1.1.
        QTest::qWait(QuestionRuns::kDoubleClick + 60);
        QCOMPARE(m_runs.methods(QuestionRuns::kCustom), QStringList{u"1.2"_s});
        QCOMPARE(run->m_nCurFrame, 2);
    }
}

// Takes one question through four frames of controls. On each frame it first shows what must not
// count, such as a wrong value or the control's initial state, and then the input that takes the
// step.
void TestQuestionScript::controlsOfADialog()
{
    const Desc desc = QuestionRuns::parseOne(
        u"question 1300 a dialog\nsteps 1-4\n"
        "frame 1\n"
        "    edit A (290, 238, 330, 251) auto-scroll \"0.8\"\n"
        "    combo D (355, 283, 416, 352) items \"行\", \"磅\" initial 1\n"
        "    check (248, 305, 258, 315)\n"
        "    image button btn_ok at (404, 327)\n"
        "frame 2\n"
        "    combo (409, 52, 471, 269) items \"a\", \"b\", \"c\", \"d\", \"e\", \"f\", \"66%\" "
        "initial 6\n"
        "frame 3\n"
        "    edit notes (165, 133, 333, 146) \"考试重点\"\n"
        "frame 4\n"
        "    radio A (243, 247, 255, 260) ticked\n"
        "    radio B (243, 265, 255, 278)\n"
        "| 1 | 1 | click btn_ok | if A = \"2\" and D = 0 and check ticked |\n"
        "| 2 | 1 | select = 6 | |\n"
        "| 3 | 1 | change notes = \"考试重点\" | |\n"
        "| 4 | 1 | click B ticked | |\n"_s);
    CQuestionScript* run = m_runs.start(QuestionRuns::kCustom, &desc);
    QVERIFY(run);
    ScriptPlayer player(run);
    // WidgetWindow counts the controls through all frames in the order of the description, the
    // image button included: 0 to 3 on frame 1, 4 the combo of frame 2, 5 the notes, 6 and 7 the
    // radio buttons.
    auto* a = qobject_cast<CEditEx*>(run->WidgetWindow(0));
    auto* d = qobject_cast<CComboBox_Ex*>(run->WidgetWindow(1));
    auto* check = qobject_cast<CButtonEx*>(run->WidgetWindow(2));
    auto* ok = run->Button({u"btn_ok"_s, 0, {}}, 1);
    QVERIFY(a && d && check && ok);
    QCOMPARE(a->GetWindowText(), u"0.8"_s);
    QCOMPARE(d->GetCurSel(), 1);
    QCOMPARE(check->GetCheck(), 0);
    QCOMPARE(ok->size(), QSize(60, 24));
    QVERIFY(run->GetCurrentFrameWnd()->m_arrBlinkWnds.contains(ok));

    // OK compares every value as text when it is clicked.
    ScriptPlayer::ClickOn(ok);
    ScriptPlayer::TypeInto(a, u"2 "_s);
    ScriptPlayer::Choose(d, 0);
    ScriptPlayer::Tick(check, true);
    // The choice and the tick are now right, so the trailing blank in A alone keeps the question
    // on frame 1.
    ScriptPlayer::ClickOn(ok);
    QCOMPARE(run->m_nCurFrame, 1);
    QString why;
    // Play takes the row's index in the whole description, from 0, so 0 is row 1.1.
    QVERIFY2(player.Play(0, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 2);

    // The initial selection took no step; a learner's choice of it does.
    auto* combo = qobject_cast<CComboBox_Ex*>(run->WidgetWindow(4));
    QCOMPARE(combo->GetCurSel(), 6);
    QCOMPARE(run->m_nCurFrame, 2);
    // Selecting entry 5 first makes the later choice of 6 a real change, and shows that another
    // entry takes no step.
    ScriptPlayer::Choose(combo, 5);
    QCOMPARE(run->m_nCurFrame, 2);
    ScriptPlayer::Choose(combo, 6);
    QCOMPARE(run->m_nCurFrame, 3);

    // So did the initial text; typing it again does.
    QCOMPARE(qobject_cast<CEditEx*>(run->WidgetWindow(5))->GetWindowText(), u"考试重点"_s);
    QVERIFY2(player.Play(2, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 4);

    // The radio button already selected takes no step.
    ScriptPlayer::ClickOn(run->WidgetWindow(6));
    QCOMPARE(run->m_nCurFrame, 4);
    QVERIFY2(player.Play(3, &why), qPrintable(why));
    QCOMPARE(run->m_nCurFrame, 5);
    // Each step is recorded once, so none of the refused inputs left a method behind.
    QCOMPARE(m_runs.methods(QuestionRuns::kCustom),
             (QStringList{u"1.1"_s, u"2.1"_s, u"3.1"_s, u"4.1"_s}));
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QUILLON_TEST_MAIN(TestQuestionScript)
#include "tst_questionscript.moc"
