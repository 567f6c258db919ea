/*
 * Feeds short question descriptions to the parser and compares what comes back with one-line
 * texts. The summary overloads, helped by ref and mods, turn a parsed row, widget or frame into
 * such a text, so one string comparison covers many fields at once. Tests of good input go through
 * parseOk, which gives an empty list as soon as one error is reported; they therefore check the
 * list's size before indexing it. Tests of bad input call the parser directly and look at the
 * error's line and message. The worked example reads a stored question from the library instead of
 * a text of its own.
 */
#include <QtTest>

#include "TestMain.h"
#include "scripts/CDescLibrary.h"
#include "scripts/CDescParser.h"

using Desc = CQuestionDesc;

namespace {

// Writes a reference as the chrome button's stem or the widget's name, then its owner and frame
// where given. A widget C looked up on frame 2 becomes C@2.
QString ref(const Desc::Ref& r)
{
    QString s = r.isChrome() ? r.chrome.stem : r.widget;
    if (!r.chrome.owner.isEmpty()) s += QStringLiteral(" of ") + r.chrome.owner;
    // Frame 0 stands for a reference that names no frame, so nothing is added.
    if (r.frame) s += QStringLiteral("@%1").arg(r.frame);
    return s;
}

// Each word brings its own leading blank, so the result can be appended directly and is empty for
// 0. The order is fixed at Ctrl, Shift, Alt, however the bits were written in the description.
QString mods(int m)
{
    QString s;
    if (m & Desc::Ctrl) s += QStringLiteral(" Ctrl");
    if (m & Desc::Shift) s += QStringLiteral(" Shift");
    if (m & Desc::Alt) s += QStringLiteral(" Alt");
    return s;
}

// One line per row, in the description's own words, so expectations read like the text.
QString summary(const Desc::Row& r)
{
    using K = Desc::Trigger::Kind;
    const Desc::Trigger& t = r.trigger;
    // A row whose method is 'none' shows up as m0.
    QString s = QStringLiteral("f%1 m%2 ").arg(r.frame).arg(r.method);
    switch (t.kind) {
    case K::Mouse:
        // A single-click row has the slot of left-down and differs only by the deferred flag, so
        // the flag has to be printed to tell the two apart.
        s += Desc::slotWord(t.slot) + (t.deferred ? QStringLiteral(" deferred") : QString());
        break;
    case K::Key:
        // The key test's numeric value picks the suffix: 0 adds nothing, 1 the key state, 2 code
        // and state. Reordering that enum would change these texts.
        s += QStringLiteral("key %1").arg(t.vk) +
             QStringList{"", " state", " code and state"}[int(t.keyTest)];
        break;
    case K::Click:
        s += QStringLiteral("click ") + ref(t.target);
        break;
    case K::Change:
        s += QStringLiteral("change ") + ref(t.target);
        break;
    case K::Select:
        s += QStringLiteral("select ") + ref(t.target);
        break;
    case K::Scroll:
        s += QStringLiteral("scroll ") + ref(t.target);
        break;
    case K::Drag:
        s += QStringLiteral("drag");
        break;
    case K::Draw:
        s += QStringLiteral("draw");
        break;
    }
    // Several regions are alternatives; they are listed in the order they were read, without a
    // separator word.
    for (const Desc::Region& g : t.regions)
        s += QStringLiteral(" x%1-%2 y%3-%4").arg(g.x1).arg(g.x2).arg(g.y1).arg(g.y2);
    s += mods(t.modifiers);
    if (t.withoutModifiers) s += QStringLiteral(" without") + mods(t.withoutModifiers);
    // Menu 0 means that no context menu is involved, and the command is then left out as well.
    if (t.menu) s += QStringLiteral(" menu %1 command %2").arg(t.menu).arg(t.command);
    if (!t.caption.isEmpty()) s += QStringLiteral(" \"%1\"").arg(t.caption);
    if (t.defaultCommand) s += QStringLiteral(" default %1").arg(t.defaultCommand);
    // The menu's point is either the place to click (at) or the menu's corner. Both carry the same
    // coordinates, so only the word shows which one was meant.
    if (t.hasFixedPoint)
        s += QStringLiteral(" %1 %2,%3")
                 .arg(t.fixedPointIsCorner ? "corner" : "at")
                 .arg(t.fixedPoint.x)
                 .arg(t.fixedPoint.y);
    // Conditions keep their written order, and each starts with its own "if", even where the
    // description joins them with "and".
    for (const Desc::Condition& c : r.conditions) {
        s += QStringLiteral(" if ") + ref(c.widget);
        switch (c.kind) {
        case Desc::Condition::Kind::TextEquals:
            s += QStringLiteral(" = \"%1\"").arg(c.text);
            break;
        case Desc::Condition::Kind::SelectionIs:
            s += QStringLiteral(" = %1").arg(c.value);
            // The item's text is a note beside the index; it is printed only when the description
            // gives one.
            if (!c.caption.isEmpty()) s += QStringLiteral(" (\"%1\")").arg(c.caption);
            break;
        case Desc::Condition::Kind::Ticked:
            s += QStringLiteral(" ticked");
            break;
        case Desc::Condition::Kind::NotTicked:
            s += QStringLiteral(" not ticked");
            break;
        case Desc::Condition::Kind::PositionAtLeast:
            s += QStringLiteral(" >= %1").arg(c.value);
            break;
        }
    }
    // These endings have a fixed order that is independent of the text: a row written as "record
    // frame 2, jump 3" gives "jump 3 record 2".
    if (r.jumpTo) s += QStringLiteral(" jump %1").arg(r.jumpTo);
    if (r.recordFrame) s += QStringLiteral(" record %1").arg(r.recordFrame);
    if (r.everyAttempt) s += QStringLiteral(" every attempt");
    if (r.keepFlag) s += QStringLiteral(" keep flag");
    if (r.alsoAfterLeaving) s += QStringLiteral(" also after leaving");
    return s;
}

// Chrome objects and image buttons return early, since they are placed by a point; the other kinds
// go on to print a rectangle and a control id.
QString summary(const Desc::Widget& w)
{
    using K = Desc::WidgetKind;
    QString s = Desc::kindWord(w.kind);
    if (!w.name.isEmpty()) s += u' ' + w.name;
    if (w.kind == K::Chrome) {
        s += QStringLiteral(" %1 at %2,%3").arg(w.chromeClass).arg(w.at.x).arg(w.at.y);
        if (!w.builds.isEmpty()) s += QStringLiteral(" build ") + w.builds.join(u',');
        // The two-argument form of arg fills both markers in one pass, so a percent sign in the
        // first stem could not be taken for a marker.
        for (const Desc::PictureSwap& p : w.pictures)
            s += QStringLiteral(" pictures %1=%2").arg(p.target.stem, p.stem);
        return s;
    }
    if (w.kind == K::ImageButton) {
        s += QStringLiteral(" %1 at %2,%3").arg(w.stem).arg(w.at.x).arg(w.at.y);
        if (!w.tip.isEmpty()) s += QStringLiteral(" tip \"%1\"").arg(w.tip);
        return s;
    }
    s += QStringLiteral(" (%1,%2,%3,%4) id %5")
             .arg(w.rect.left)
             .arg(w.rect.top)
             .arg(w.rect.right)
             .arg(w.rect.bottom)
             .arg(w.id);
    switch (w.kind) {
    case K::Edit:
        // The edit kind's numeric value is the index here, so this list has to follow the enum:
        // plain, auto-scroll, multi-line, password.
        s += QStringList{" plain", " auto-scroll", " multi-line", " password"}[int(w.editKind)];
        s += QStringLiteral(" \"%1\"").arg(w.text);
        // Font height 0 means that none was given.
        if (w.fontHeight) s += QStringLiteral(" font %1").arg(w.fontHeight);
        break;
    case K::Combo:
        // The selection is a zero-based index, or -1 when the description names no initial item.
        s += QStringLiteral(" items %1 initial %2").arg(w.items.join(u'/')).arg(w.selection);
        break;
    case K::Check:
    case K::Radio:
        s += w.checked ? QStringLiteral(" ticked") : QStringLiteral(" not ticked");
        break;
    case K::ScrollBar:
        s += QStringLiteral(" range %1-%2 position %3")
                 .arg(w.rangeMin)
                 .arg(w.rangeMax)
                 .arg(w.position);
        break;
    default:
        break;
    }
    return s;
}

// Collects only what the frame sets and joins it with semicolons. A frame with nothing but widgets
// therefore gives an empty string.
QString summary(const Desc::Frame& f)
{
    QStringList parts;
    if (!f.blink.isEmpty()) {
        QStringList b;
        for (const Desc::Ref& r : f.blink) b.append(ref(r));
        parts.append(QStringLiteral("blink ") + b.join(u','));
    }
    // A closing slot may also keep its flags or let rows be tried afterwards; each addition
    // appears only when it is set.
    for (const Desc::Closer& c : f.closers)
        parts.append(Desc::slotWord(c.slot) + QStringLiteral(" closes") +
                     (c.keepFlags ? QStringLiteral(" keep") : QString()) +
                     (c.thenRows ? QStringLiteral(" then rows") : QString()));
    if (f.waitDoubleClick) parts.append(QStringLiteral("wait"));
    if (f.hasDrag)
        parts.append(QStringLiteral("drag %1x%2 source x%3-%4 y%5-%6 drop x%7-%8 y%9-%10")
                         .arg(f.drag.width)
                         .arg(f.drag.height)
                         .arg(f.drag.source.x1)
                         .arg(f.drag.source.x2)
                         .arg(f.drag.source.y1)
                         .arg(f.drag.source.y2)
                         .arg(f.drag.drop.x1)
                         .arg(f.drag.drop.x2)
                         .arg(f.drag.drop.y1)
                         .arg(f.drag.drop.y2));
    if (f.hasDraw) {
        const Desc::DrawGesture& d = f.draw;
        // Fourteen markers are filled in ascending order, so the order of the arg calls has to
        // match the numbering. The pen is written as six hexadecimal digits padded with zeros,
        // which makes red ff0000; the last marker takes either " shift" or nothing.
        parts.append(
            QStringLiteral(
                "draw %1,%2/%3 cross %4,%5/%6 target %7,%8 end %9,%10/%11 shape %12 pen %13%14")
                .arg(d.start.x)
                .arg(d.start.y)
                .arg(d.pressTolerance)
                .arg(d.cross.x)
                .arg(d.cross.y)
                .arg(d.crossTolerance)
                .arg(d.target.x)
                .arg(d.target.y)
                .arg(d.end.x)
                .arg(d.end.y)
                .arg(d.releaseTolerance)
                .arg(int(d.shape))
                .arg(d.pen, 6, 16, QChar(u'0'))
                .arg(d.needShift ? QStringLiteral(" shift") : QString()));
    }
    return parts.join(QStringLiteral("; "));
}

// Any reported error turns the whole result into an empty list, so a partly read text cannot pass
// as a good one. The errors go to the test log first, because the caller's failed size check would
// not say what was wrong.
QList<Desc> parseOk(const QString& text)
{
    QList<CDescParser::Error> errors;
    const QList<Desc> out = CDescParser::parse(text, QStringLiteral("t.txt"), &errors);
    for (const CDescParser::Error& e : errors) qWarning() << e.toString();
    return errors.isEmpty() ? out : QList<Desc>();
}

}  // namespace

class TestDescParser : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void setupLines_data();
    void setupLines();
    void getters();
    void frameOnlyQuestions();
    void topicsAreFreeText();
    void workedExample();
    void badInputs_data();
    void badInputs();
    void readsOnAfterABadLine();
};

void TestDescParser::rows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected");
    // The texts hold en dashes, middle dots and Chinese captions, so they are converted from UTF-8
    // explicitly.
    auto row = [](const char* name, const char* text, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(expected);
    };
    row("context menu at the cursor",
        "| 1 | 3 | right-down, context menu 272, command 32792 | x 16–728, y 1–23 |",
        "f1 m3 right-down x16-728 y1-23 menu 272 command 32792");
    // A second region follows "or"; both belong to the same row.
    row("two regions",
        "| 3 | 3 | right-down, context menu 281, command 32900 | x 262–527, y 286–484, or x 4–258, "
        "y 74–273 |",
        "f3 m3 right-down x262-527 y286-484 x4-258 y74-273 menu 281 command 32900");
    // Ranges take a plain hyphen as well as an en dash.
    row("held modifier, hyphens", "| 2 | 1 | left-down with Ctrl+Shift | x 22-113, y 269-340 |",
        "f2 m1 left-down x22-113 y269-340 Ctrl Shift");
    // The code in brackets is a cross-check and leaves no trace in the result; a wrong one is an
    // error.
    row("system key with its code", "| 1 | 5 | key Alt+F4 (F4 = 115) | |", "f1 m5 key 115 Alt");
    row("key state", "| 1 | 4 | key Enter (key state, 13) | |", "f1 m4 key 13 state");
    row("key code and state", "| 1 | 2 | key F5 (code and state) | |",
        "f1 m2 key 116 code and state");
    row("a modifier that must be up", "| 1 | 3 | key F5 without Shift | |",
        "f1 m3 key 116 without Shift");
    row("held and up", "| 2 | 1 | left-down with Ctrl without Shift+Alt | x 1-2, y 1-2 |",
        "f2 m1 left-down x1-2 y1-2 Ctrl without Shift Alt");
    // A bare number after the modifiers is taken as the key code itself.
    row("raw key code", "| 2 | 1 | key Ctrl+83 |", "f2 m1 key 83 Ctrl");
    row("task-pane menu at a fixed point",
        "| 1 | 2 | left-down, context menu 276, command 33713 (\"幻灯片设计\") at (583, 125) | x "
        "578–781, y 98–122 |",
        "f1 m2 left-down x578-781 y98-122 menu 276 command 33713 \"幻灯片设计\" at 583,125");
    // Same menu and numbers as the row before, but "corner" marks the point as the menu's corner
    // instead of the spot to click.
    row("task-pane menu by its corner",
        "| 1 | 2 | left-down, context menu 276, command 33713, corner (583, 125) | x 578–781, y "
        "98–122 |",
        "f1 m2 left-down x578-781 y98-122 menu 276 command 33713 corner 583,125");
    // The jump follows a semicolon here and a comma in other rows; both separate the parts of an
    // action.
    row("default item and a jump",
        "| 3 | 2 | right-down, context menu 277, command 32794, default 33651; jump 5 | x 221–316, "
        "y 156–179 |",
        "f3 m2 right-down x221-316 y156-179 menu 277 command 32794 default 33651 jump 5");
    row("deferred single click", "| 3 | 1 | single-click | x 221–317, y 158–180 |",
        "f3 m1 left-down deferred x221-317 y158-180");
    // The part before the middle dot names the drop-down and sub-menu, the part after it the item,
    // and both end up in the stem: 03_06·02 becomes btn_03_06_02.
    row("sub-menu item", "| 1 | 1 | click item 03_06·02 | |",
        "f1 m1 click menu_ruvomain\\btn_03_06_02");
    // The fourth cell may be left out altogether when the action needs no region.
    row("title, three cells", "| 1 | 1 | click title 05 |", "f1 m1 click menu_ruvomain\\btn_05");
    row("toolbar stem with its owner",
        "| 2 | 1 | click `gjl_general\\btn_01_16` of CTbRuvoGeneral | |",
        "f2 m1 click gjl_general\\btn_01_16 of CTbRuvoGeneral");
    // A quoted value is compared as text, while a bare number is a selection index. C@2 reads the
    // widget C of frame 2 although the row itself belongs to frame 2 as well, so the frame is kept
    // when it is written out.
    row("image button and conditions",
        "| 2 | 1 | click btn_ok | if A = \"2\" and B = \"0.5\" and C@2 = \"0.5\" and D = 1 |",
        "f2 m1 click btn_ok if A = \"2\" if B = \"0.5\" if C@2 = \"0.5\" if D = 1");
    // The fourth cell may hold conditions and a jump instead of a region. "not ticked" names no
    // widget, so it applies to the check box being clicked.
    row("check box state after the click", "| 2 | 2 | click check | not ticked; jump 4 |",
        "f2 m2 click check if check not ticked jump 4");
    // Without a name the reference falls back to the kind's word, so the widget is called "combo".
    // The chosen index becomes a condition on that same widget.
    row("the frame's combo box", "| 1 | 2 | select = 6, jump 4 | |",
        "f1 m2 select combo if combo = 6 jump 4");
    row("the chosen item's text as a note", "| 1 | 2 | select = 6 (\"66%\") | jump 4 |",
        "f1 m2 select combo if combo = 6 (\"66%\") jump 4");
    // The note may follow the index with or without brackets; the result is the same.
    row("an item's note in a condition", "| 2 | 1 | click btn_ok | if D = 1 \"磅\" and A = \"2\" |",
        "f2 m1 click btn_ok if D = 1 (\"磅\") if A = \"2\"");
    // The value after the trigger's widget becomes the first condition, and those joined by "and"
    // come after it.
    row("named combo and an edit", "| 2 | 1 | select fonts = 9 and edit = \"内容提示\" |",
        "f2 m1 select fonts if fonts = 9 if edit = \"内容提示\"");
    row("edit change", "| 1 | 1 | change notes = \"考点知识\" | |",
        "f1 m1 change notes if notes = \"考点知识\"");
    // "none" is stored as method 0, and the change trigger carries no value of its own, so both
    // conditions come from the "if".
    row("no method recorded", "| 3 | none | change B if A = \"150\" and B = \"150\" | |",
        "f3 m0 change B if A = \"150\" if B = \"150\"");
    // The threshold is stored as a condition on the scroll bar, not in the trigger.
    row("scroll, recorded frame", "| 2 | 1 | scroll >= 2, record frame 2, jump 3 | |",
        "f2 m1 scroll scroll if scroll >= 2 jump 3 record 2");
    // The late-notification flag is accepted from the fourth cell too.
    row("a late notification", "| 2 | 1 | scroll >= 4 | also after leaving |",
        "f2 m1 scroll scroll if scroll >= 4 also after leaving");
    row("every attempt", "| 5 | 1 | change = \"00:03\", every attempt | |",
        "f5 m1 change edit if edit = \"00:03\" every attempt");
    row("chrome step keeping its flag", "| 1 | 1 | click menu_smenu\\btn_prog_17_03, keep flag | |",
        "f1 m1 click menu_smenu\\btn_prog_17_03 keep flag");
    row("mouse row with a condition",
        "| 4 | 1 | left-down if edit = \"知识\" | x 112–540, y 107–436 |",
        "f4 m1 left-down x112-540 y107-436 if edit = \"知识\"");
    // After C++ unescaping the row holds a backslash before the quote and a doubled backslash; the
    // parser resolves both, which leaves a\"b\\c without its escapes.
    row("escaped quote", "| 1 | 1 | change = \"a\\\"b\\\\c\" |",
        "f1 m1 change edit if edit = \"a\"b\\c\"");
    row("gestures", "| 1 | 1 | drag |", "f1 m1 drag");
}

void TestDescParser::rows()
{
    QFETCH(QString, row);
    QFETCH(QString, expected);
    const QList<Desc> d = parseOk(QStringLiteral("question 1001 t\nsteps 1-5\n| Frame | Method | "
                                                 "Action | Where |\n|---|---|---|---|\n") +
                                  row);
    QCOMPARE(d.size(), 1);
    // Checked before indexing, since a failed comparison returns from the test function.
    QCOMPARE(d[0].rows.size(), 1);
    QCOMPARE(summary(d[0].rows[0]), expected);
    QCOMPARE(d[0].rows[0].line, 5);
}

void TestDescParser::setupLines_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("widgets");
    QTest::addColumn<QString>("frame");
    auto add = [](const char* name, const char* lines, const char* widgets, const char* frame) {
        QTest::newRow(name) << QString::fromUtf8(lines) << QString::fromUtf8(widgets)
                            << QString::fromUtf8(frame);
    };
    // A check mark is stored as a picture swap to the same stem with _ck added, whereas a pictures
    // line names its new stem itself. Both land in one list, in written order.
    add("menu with builds, check mark and pictures",
        "main menu at (28, 27)\nbuild drop-down 03\nbuild sub-menu 03_06\ncheck mark item "
        "03_06·02\n"
        "pictures item 03·01 = menu_ruvomain\\btn_03_0101_ck\nblink item 03_06·02, item 03·06, "
        "title 03\nleft-down closes",
        "chrome CMenu_RuvoMain at 28,27 build DropDown03,SubMenu03_06 pictures "
        "menu_ruvomain\\btn_03_06_02=menu_ruvomain\\btn_03_06_02_ck"
        " pictures menu_ruvomain\\btn_03_01=menu_ruvomain\\btn_03_0101_ck",
        "blink menu_ruvomain\\btn_03_06_02,menu_ruvomain\\btn_03_06,menu_ruvomain\\btn_03; "
        "left-down closes");
    // Build lines attach to the chrome object placed last, so the panels go to the toolbar and the
    // main menu keeps none.
    add("two chrome objects, builds go to the last",
        "main menu at (31, 31)\nCTbRUVODraw at (3, 522)\nbuild panel 03\nbuild panel "
        "03_03\nleft-down closes, keep flags, then rows",
        "chrome CMenu_RuvoMain at 31,31 | chrome CTbRUVODraw at 3,522 build Panel03,Panel03_03",
        "left-down closes keep then rows");
    // "build prog" with a number appends it to the builder's name; without one it gives plain
    // Prog.
    add("start menu", "start menu at (0, 0)\nbuild prog\nbuild prog 17",
        "chrome CTbXPSMenu at 0,0 build Prog,Prog17", "");
    add("image button with a tooltip", "image button `btn_ok` at (322, 363) \"确定\"",
        "image btn_ok at 322,363 tip \"确定\"", "");
    // The second box is given by corner and size: 252 + 338 = 590 and 386 + 16 = 402 become its
    // right and bottom edges. An edit box without a stated kind is plain, and each box gets id 1
    // by default.
    add("edit boxes",
        "edit A (290, 238, 330, 251) auto-scroll \"0.8\"\nedit at (252,386) 338×16\n"
        "edit title (148, 138, 522, 184) auto-scroll initial \"单击此处添加标题\" font 24\nedit "
        "(1, 2, 3, 4) multi-line\nedit P (1, 2, 3, 4) password",
        "edit A (290,238,330,251) id 1 auto-scroll \"0.8\" | edit (252,386,590,402) id 1 plain "
        "\"\" | "
        "edit title (148,138,522,184) id 1 auto-scroll \"单击此处添加标题\" font 24 | edit "
        "(1,2,3,4) id 1 multi-line \"\" | "
        "edit P (1,2,3,4) id 1 password \"\"",
        "");
    // The default id is 1005 and can be overridden. The second box ends at 645 + 148 = 793 and 220
    // + 121 = 341, and has selection -1 because no initial item is named.
    add("combo boxes",
        "combo D (355, 283, 416, 352) items \"行\", \"磅\" initial 1\ncombo at (645,220) 148×121 "
        "items \"左下\" id 1006",
        "combo D (355,283,416,352) id 1005 items 行/磅 initial 1 | combo (645,220,793,341) id 1006 "
        "items 左下 initial -1",
        "");
    // The comma before the state is optional, and a button without a state counts as not ticked.
    add("check and radio buttons",
        "check (589, 528, 599, 538) ticked\nradio B (243, 265, 255, 278), not ticked\nradio (1, 1, "
        "9, 9)",
        "check (589,528,599,538) id 1001 ticked | radio B (243,265,255,278) id 1001 not ticked | "
        "radio (1,1,9,9) id 1001 not ticked",
        "");
    add("scroll bar", "scroll (775, 165, 792, 495) range 0–10 position 0",
        "scroll (775,165,792,495) id 1004 range 0-10 position 0", "");
    // A drag belongs to the frame, not to a widget, so the widget text stays empty.
    add("drag", "drag image 18×20, source x 296–314, y 99–115, drop x 333–348, y 100–123", "",
        "drag 18x20 source x296-314 y99-115 drop x333-348 y100-123");
    // The cross has no "within" here and gets a tolerance of 20; the press and release tolerances
    // are written out.
    add("draw",
        "draw from (200, 229) within 10, cross (200, 229), target (383, 338), release (383, 338) "
        "within 10, line, red",
        "", "draw 200,229/10 cross 200,229/20 target 383,338 end 383,338/10 shape 0 pen ff0000");
    // The order of the closing words is shape, colour, modifier. The ellipse with an inner ellipse
    // is shape 6, against 0 for the plain line.
    add("draw with shift, inner shape, grey pen",
        "draw from (200, 231) within 20, cross (200, 230) within 20, target (383, 337), release "
        "(383, 337) within 10, "
        "ellipse with inner ellipse, grey, shift",
        "",
        "draw 200,231/20 cross 200,230/20 target 383,337 end 383,337/10 shape 6 pen 808080 shift");
    add("wait for double clicks", "wait double-click", "", "wait");
}

void TestDescParser::setupLines()
{
    QFETCH(QString, lines);
    QFETCH(QString, widgets);
    QFETCH(QString, frame);
    // The set-up lines start inside frame 1, whose heading may end with a colon.
    const QList<Desc> d = parseOk(QStringLiteral("question 1001 t\nsteps 1\nframe 1:\n") + lines);
    QCOMPARE(d.size(), 1);
    QStringList w;
    for (const Desc::Widget& x : d[0].widgets) {
        // Each widget has to carry the frame of the block it was written in.
        QCOMPARE(x.frame, 1);
        w.append(summary(x));
    }
    QCOMPARE(w.join(QStringLiteral(" | ")), widgets);
    // The frame block gives one frame entry even when it holds only widgets and its summary is
    // empty.
    QCOMPARE(d[0].frames.size(), 1);
    QCOMPARE(summary(d[0].frames[0]), frame);
}

// A getter line tells which frame's chrome object answers on which frame. Frames listed one by one
// go into the map; "elsewhere" covers the rest.
void TestDescParser::getters()
{
    const QList<Desc> d =
        parseOk(QStringLiteral("question 1001 t\nsteps 1\ngetter main menu: frame 1 on 1, frame 3 "
                               "on 3, 4, none elsewhere\n"
                               "getter CTbRuvoGeneral: frame 5 always\ngetter CTbRUVODraw: frame 2 "
                               "on 2, frame 1 elsewhere\n"));
    QCOMPARE(d.size(), 1);
    QCOMPARE(d[0].getters.size(), 3);
    QCOMPARE(d[0].getters[0].chromeClass, QStringLiteral("CMenu_RuvoMain"));
    // The key is the current frame and the value the frame that answers: "frame 3 on 3, 4" gives 3
    // to 3 and 4 to 3.
    QCOMPARE(d[0].getters[0].onFrame, (QMap<int, int>{{1, 1}, {3, 3}, {4, 3}}));
    // "none elsewhere" is stored as 0.
    QCOMPARE(d[0].getters[0].elsewhere, 0);
    // "always" needs no map entries; it is just the fallback frame.
    QCOMPARE(d[0].getters[1].onFrame.size(), 0);
    QCOMPARE(d[0].getters[1].elsewhere, 5);
    QCOMPARE(d[0].getters[2].onFrame, (QMap<int, int>{{2, 2}}));
    QCOMPARE(d[0].getters[2].elsewhere, 1);
}

// Covers both spellings of a question without steps. Ranges include both ends, so 1336-1338 adds
// three numbers, and with 1086 and 1169 there are five.
void TestDescParser::frameOnlyQuestions()
{
    const QList<Desc> d = parseOk(
        QStringLiteral("# list\nframe-only 1086, 1336-1338\nquestion 1169 shows its frames\n"));
    QCOMPARE(d.size(), 5);
    QList<int> numbers;
    for (const Desc& q : d) {
        QVERIFY(q.frameOnly);
        QVERIFY(q.rows.isEmpty());
        numbers.append(q.number);
    }
    // The order is that of the text, not sorted: 1169 stays last.
    QCOMPARE(numbers, (QList<int>{1086, 1336, 1337, 1338, 1169}));
}

// Everything after the number is kept as it stands, so a quote, percent sign or hash in a title
// neither starts a string nor a comment. A colon after the number is dropped, and a missing topic
// gives an empty string.
void TestDescParser::topicsAreFreeText()
{
    const QList<Desc> d = parseOk(QString::fromUtf8(
        "question 1047 a title typed into the document's properties (\"摘要\"), 100% # kept\n"
        "steps 1\n| 1 | 1 | key F1 |\n"
        "question 1048: three fields\nsteps 1\n| 1 | 1 | key F1 |\n"
        "question 1049\nsteps 1\n| 1 | 1 | key F1 |\n"));
    QCOMPARE(d.size(), 3);
    QCOMPARE(
        d[0].topic,
        QString::fromUtf8("a title typed into the document's properties (\"摘要\"), 100% # kept"));
    QCOMPARE(d[0].rows.size(), 1);
    QCOMPARE(d[1].topic, QStringLiteral("three fields"));
    QCOMPARE(d[2].number, 1049);
    QVERIFY(d[2].topic.isEmpty());
}

void TestDescParser::workedExample()
{
    // Question 1003 as the anatomy of a script walks through it.
    const Desc* d = CDescLibrary::find(1003);
    QVERIFY(d);
    QCOMPARE(d->topic, QStringLiteral("closing the application"));
    QCOMPARE(d->lastStepFrame, 1);
    // The last step is on frame 1, and one more frame follows it as the closing one.
    QCOMPARE(d->frameCount(), 2);
    QCOMPARE(d->widgets.size(), 1);
    QCOMPARE(summary(d->widgets[0]),
             QStringLiteral("chrome CMenu_RuvoMain at 28,27 build DropDown01"));
    QCOMPARE(
        summary(d->frames[0]),
        QStringLiteral(
            "blink menu_ruvomain\\btn_01_11,menu_ruvomain\\btn_01; left-down closes then rows"));
    QCOMPARE(d->getters.size(), 1);
    // The single getter answers with frame 1 wherever no other frame is listed.
    QCOMPARE(d->getters[0].elsewhere, 1);
    QStringList rows;
    for (const Desc::Row& r : d->rows) rows.append(summary(r));
    // Rows have to stay in written order, since they are compared as a list.
    QCOMPARE(rows, (QStringList{
                       "f1 m1 click menu_ruvomain\\btn_01_11",
                       "f1 m2 left-down x776-798 y1-24",
                       "f1 m3 right-down x16-728 y1-23 menu 272 command 32792",
                       "f1 m4 right-down x104-264 y568-598 menu 273 command 32792",
                       "f1 m5 key 115 Alt",
                   }));
    QCOMPARE(d->findChromeOwner(d->rows[0].trigger.target.chrome, 1), 0);
}

void TestDescParser::badInputs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("message");
    auto bad = [](const char* name, const char* text, int line, const char* message) {
        QTest::newRow(name) << QString::fromUtf8(text) << line << QString::fromUtf8(message);
    };
    const char* q = "question 1001 t\nsteps 1-3\n";
    auto inQ = [&](const char* name, const char* rest, int line, const char* message) {
        // The temporary byte array lives until the call ends, and bad copies the text into a
        // QString before that.
        bad(name, (QByteArray(q) + rest).constData(), line, message);
    };
    bad("nothing before the question", "steps 1-3", 1, "expected 'question NNNN' first");
    inQ("steps from frame 2", "steps 2-4", 3, "steps start on frame 1");
    inQ("set-up line outside a frame", "main menu at (28, 27)", 3,
        "set-up lines belong to a 'frame N' block");
    inQ("unknown set-up line", "frame 1\nmenu at (28, 27)", 4, "unknown set-up line 'menu'");
    inQ("frame set up twice", "frame 1\nframe 1", 4, "frame 1 is set up twice");
    // A build line needs a chrome object placed earlier in the same frame.
    inQ("build without chrome", "frame 1\nbuild drop-down 01", 4, "no chrome object on this frame");
    inQ("check mark on a widget", "frame 1\nmain menu at (1, 1)\ncheck mark btn_ok", 5,
        "a check mark goes on a chrome button");
    inQ("menu item without its number", "frame 1\nmain menu at (1, 1)\nblink item 01", 5,
        "expected 'item DD·II'");
    inQ("rectangle with three numbers", "frame 1\nedit (1, 2, 3)", 4, "expected ','");
    inQ("combo without items", "frame 1\ncombo (1, 2, 3, 4) initial 0", 4, "expected 'items'");
    inQ("unknown shape",
        "frame 1\ndraw from (1, 1) within 20, cross (1, 1), target (5, 5), release (5, 5) within "
        "10, circle, red",
        4, "expected a shape");
    inQ("menu point given twice",
        "| 1 | 1 | left-down, context menu 276, command 33742 at (583, 124) corner (583, 125) | "
        "x 1-2, y 1-2 |",
        3, "the menu's point is given twice");
    inQ("closing slot twice", "frame 1\nmain menu at (1, 1)\nleft-down closes\nleft-down closes", 6,
        "the slot already closes");
    inQ("unknown chrome class in a getter", "getter CTbNothing: frame 1 always", 3,
        "unknown chrome class 'CTbNothing'");
    // "main menu" and CMenu_RuvoMain name the same class, so the second line counts as a repeat.
    inQ("getter twice", "getter main menu: frame 1 always\ngetter CMenu_RuvoMain: frame 1 always",
        4, "a second getter line");
    // 0 is what 'none' is stored as, and it may not be written as a number.
    inQ("method zero", "| 1 | 0 | key F1 |", 3, "the method is a number from 1 or 'none'");
    inQ("frame is not a number", "| one | 1 | key F1 |", 3, "a row starts with its frame number");
    inQ("five cells", "| 1 | 1 | key F1 | | x |", 3, "a row has the cells");
    inQ("no action", "| 1 | 1 | x 1-2, y 1-2 |", 3, "the row names no action");
    inQ("two actions", "| 1 | 1 | key F1, left-down |", 3, "a row has one action");
    inQ("unknown key", "| 1 | 1 | key Ctrl+Foo |", 3, "unknown key 'Foo'");
    inQ("unknown modifier", "| 1 | 1 | left-down with Meta | x 1-2, y 1-2 |", 3,
        "unknown modifier 'Meta'");
    // F4 is 115, so the bracketed 116 contradicts the key's name.
    inQ("key code that disagrees", "| 1 | 1 | key Alt+F4 (F4 = 116) |", 3,
        "the key's code is 115, not 116");
    inQ("unknown modifier that must be up", "| 1 | 1 | key F5 without Win |", 3,
        "unknown modifier 'Win'");
    inQ("a late row half written", "| 1 | 1 | scroll >= 4, also after |", 3, "expected 'leaving'");
    // A note has to be quoted; a bare 66 in brackets is not taken as the item's text.
    inQ("an item's note without its text", "| 1 | 1 | select = 6 (66) |", 3, "unexpected '('");
    bad("question without its number", "question first", 1, "expected the question number");
    inQ("region without y", "| 1 | 1 | left-down | x 1-2 |", 3,
        "expected 'y' at the end of the line");
    inQ("condition without a value", "| 1 | 1 | click btn_ok if A = |", 3,
        "expected a text or a selection index");
    inQ("unknown word in a row", "| 1 | 1 | left-down twice | x 1-2, y 1-2 |", 3,
        "unexpected 'twice' in a row");
    // The closing bar of the row falls inside the open string, so it does not end the cell.
    inQ("unterminated string", "| 1 | 1 | change = \"abc |", 3, "unterminated string");
    inQ("stray character", "| 1 | 1 | key F1 § |", 3, "unexpected character '§'");
    // The range is checked against 1001-1400 before it could be expanded into over a million
    // questions.
    bad("frame-only range past the course", "frame-only 1086, 1136-1131242", 1,
        "range 1136-1131242 leaves the question numbers 1001-1400");
    // The missing steps line is reported at the question's own line, which is 2 because the
    // leading empty line counts.
    bad("rows without a steps line", "\nquestion 1001 t\n| 1 | 1 | key F1 |", 2,
        "has rows but no 'steps' line");
}

void TestDescParser::badInputs()
{
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(QString, message);
    QList<CDescParser::Error> errors;
    CDescParser::parse(text, QStringLiteral("bad.txt"), &errors);
    // Exactly one error: a bad line must not set off others further down.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].line, line);
    // Only part of the message is compared, so its remaining wording may change without touching
    // the table.
    QVERIFY2(errors[0].message.contains(message), qPrintable(errors[0].toString()));
    QVERIFY(errors[0].toString().startsWith(QStringLiteral("bad.txt:%1: ").arg(line)));
}

void TestDescParser::readsOnAfterABadLine()
{
    QList<CDescParser::Error> errors;
    const QList<Desc> d =
        CDescParser::parse(QStringLiteral("question 1001 t\nsteps 1-2\n| 1 | 1 | key Hyper |\n| 1 "
                                          "| 2 | key F1 |\n| 2 | 1 | wiggle |\n"
                                          "question 1002 u\nsteps 1\n| 1 | 1 | key F2 |\n"),
                           QStringLiteral("bad.txt"), &errors);
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors[0].line, 3);
    QCOMPARE(errors[1].line, 5);
    QCOMPARE(d.size(), 2);
    QCOMPARE(d[0].rows.size(), 1);
    QCOMPARE(d[0].rows[0].trigger.vk, 112);
    QCOMPARE(d[1].rows[0].trigger.vk, 113);
}

QUILLON_TEST_APPLESS_MAIN(TestDescParser)
#include "tst_descparser.moc"
