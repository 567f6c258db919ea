/*
 * Reads one set-up line of a frame block and stores what it says in the question description.
 * read() first tries the line as a chrome object, then picks a branch by its head word. Widgets go
 * to the question's common list, stamped with the frame's number, while gestures, closers,
 * blinking buttons and the double-click wait go into the frame itself. Build, check mark and
 * picture lines attach to the last chrome object read, so they must come after it. A line that
 * fits no branch, or has words left over, ends in a failure thrown through the cursor.
 */
#include "scripts/CDescSetupParser.h"

using Desc = CQuestionDesc;
using Cursor = CDescCursor;
using Token = CDescCursor::Token;

namespace {

// The word "with" decides between the plain and the inner form. "rectangle" alone gives Rectangle;
// once "with" has been taken, "inner rectangle" must follow, so "rectangle with diamond" fails
// instead of falling back to the plain shape.
Desc::Shape parseShape(Cursor& c)
{
    if (c.accept("line")) return Desc::Shape::Line;
    if (c.accept("right-triangle")) return Desc::Shape::RightTriangle;
    if (c.accept("diamond")) return Desc::Shape::Diamond;
    if (c.accept("rectangle")) {
        if (!c.accept("with")) return Desc::Shape::Rectangle;
        c.expect("inner");
        c.expect("rectangle");
        return Desc::Shape::InnerRectangle;
    }
    if (c.accept("ellipse")) {
        if (!c.accept("with")) return Desc::Shape::Ellipse;
        c.expect("inner");
        c.expect("ellipse");
        return Desc::Shape::InnerEllipse;
    }
    Cursor::fail(
        QStringLiteral("expected a shape (line, rectangle, right-triangle, diamond, ellipse, "
                       "rectangle with inner rectangle, ellipse with inner ellipse)%1")
            .arg(c.near()));
}

// "draw from (x, y) within A, cross (x, y) [within C], target (x, y), release (x, y) within B,
// SHAPE, COLOUR[, shift]"
Desc::DrawGesture parseDraw(Cursor& c)
{
    // The phrases have one fixed order. Only the cross tolerance and the final "shift" may be left
    // out; their fields then keep the values DrawGesture starts with.
    Desc::DrawGesture d;
    c.expect("from");
    d.start = c.point();
    c.expect("within");
    d.pressTolerance = c.number("the press tolerance");
    c.skipSeparators();
    c.expect("cross");
    d.cross = c.point();
    if (c.accept("within")) d.crossTolerance = c.number("the cross tolerance");
    c.skipSeparators();
    c.expect("target");
    d.target = c.point();
    c.skipSeparators();
    c.expect("release");
    d.end = c.point();
    c.expect("within");
    d.releaseTolerance = c.number("the release tolerance");
    c.skipSeparators();
    d.shape = parseShape(c);
    c.skipSeparators();
    // The colour is required and has red in the high byte: 0xFF0000 is red. Both spellings of grey
    // give the same pen.
    if (c.accept("red"))
        d.pen = 0xFF0000;
    else if (c.accept("grey") || c.accept("gray"))
        d.pen = 0x808080;
    else
        Cursor::fail(QStringLiteral("expected the pen colour (red or grey)%1").arg(c.near()));
    c.skipSeparators();
    if (c.accept("shift")) d.needShift = true;
    c.expectEnd();
    return d;
}

// An optional name between a widget's kind word and its rectangle.
QString optionalName(Cursor& c)
{
    // "at" begins the position, so it is never taken as a name: in "main menu at (28, 27)" the
    // name stays empty.
    if (c.peek().type == Token::Word && !c.isWord("at")) return c.next().text;
    return {};
}

}  // namespace

// The question is held by reference and must outlive the parser. The frame is kept as an index and
// looked up again at each use, so no pointer into the frame list is stored.
CDescSetupParser::CDescSetupParser(CQuestionDesc& question, int frame, int line)
    : m_question(question), m_frame(frame), m_line(line)
{
}

// Stores the frame's number, not its index, because lastChrome() and the validator compare
// numbers. The widget is a local copy and joins the question only when read() appends it.
Desc::Widget CDescSetupParser::newWidget(Desc::WidgetKind kind)
{
    Desc::Widget w;
    w.kind = kind;
    w.frame = frameNumber();
    w.line = m_line;
    return w;
}

// Walks back from the end of the widget list and stops at the first widget of another frame, so
// the widgets of the current frame must be the last ones in the list. Other widgets of the same
// frame are passed over: after a chrome object and an edit box, a build line still finds the
// chrome object. The reference points into the list, so append no widget while it is in use.
Desc::Widget& CDescSetupParser::lastChrome()
{
    for (int i = m_question.widgets.size() - 1; i >= 0; --i) {
        Desc::Widget& w = m_question.widgets[i];
        if (w.frame != frameNumber()) break;
        if (w.kind == Desc::WidgetKind::Chrome) return w;
    }
    Cursor::fail(QStringLiteral("no chrome object on this frame to build for"));
}

void CDescSetupParser::read(Cursor& c)
{
    // Chrome objects: "main menu at (28, 27)", "CTbRuvoGeneral at (2, 48)".
    const QString cls = c.chromeClass();
    // An empty class means that the line is no chrome object and is read by its head word below.
    if (!cls.isEmpty()) {
        Desc::Widget w = newWidget(Desc::WidgetKind::Chrome);
        w.chromeClass = cls;
        w.name = optionalName(c);
        c.expect("at");
        w.at = c.point();
        c.expectEnd();
        m_question.widgets.append(w);
        return;
    }
    const QString head = c.word("a set-up line");
    // Filled by slotNamed() in the test of the closer branch; the other branches don't use it.
    Desc::Slot slot;
    if (head == QLatin1String("build")) {
        Desc::Widget& owner = lastChrome();
        QString builder;
        // Builds the builder's name by capitalising each word and each hyphenated part and joining
        // them, with a closing number added: "tool-bar left 2" becomes "ToolBarLeft2". The
        // validator looks this name up among the class's builders.
        while (c.peek().type == Token::Word) {
            for (const QString& part : c.next().text.split(u'-')) {
                if (part.isEmpty()) continue;
                builder += part.left(1).toUpper() + part.mid(1);
            }
        }
        // Tested before the number is read, so a number alone does not name a builder.
        if (builder.isEmpty())
            Cursor::fail(QStringLiteral("expected what to build%1").arg(c.near()));
        if (c.peek().type == Token::Number) builder += c.next().text;
        c.expectEnd();
        owner.builds.append(builder);
    } else if (head == QLatin1String("check") && c.accept("mark")) {
        // Only "check" followed by "mark" comes here; any other "check" line goes on to the check
        // box branch. A check box therefore cannot be named "mark".
        const Desc::Ref r = c.ref();
        if (!r.isChrome()) Cursor::fail(QStringLiteral("a check mark goes on a chrome button"));
        c.expectEnd();
        // A tick is a picture swap like those of the pictures line: the button's own stem with
        // "_ck" added.
        addPictures(r.chrome, r.chrome.stem + QStringLiteral("_ck"));
    } else if (head == QLatin1String("pictures")) {
        const Desc::Ref r = c.ref();
        if (!r.isChrome()) Cursor::fail(QStringLiteral("pictures are swapped on a chrome button"));
        c.acceptPunct("=");
        const QString stem = c.word("the new picture stem");
        c.expectEnd();
        addPictures(r.chrome, stem);
    } else if (head == QLatin1String("blink")) {
        // Needs at least one reference. The comma that the loop test sees is skipped at the start
        // of the next round.
        do {
            c.skipSeparators();
            frame().blink.append(c.ref());
        } while (c.isPunct(","));
        c.expectEnd();
    } else if (head == QLatin1String("image")) {
        c.accept("button");
        Desc::Widget w = newWidget(Desc::WidgetKind::ImageButton);
        w.stem = c.word("the image button's picture stem");
        c.expect("at");
        w.at = c.point();
        // The line has no words for an id, so this one is fixed; check boxes and radio buttons get
        // the same number.
        w.id = 1001;
        if (c.peek().type == Token::String) w.tip = c.next().text;
        c.expectEnd();
        m_question.widgets.append(w);
    } else if (head == QLatin1String("edit")) {
        Desc::Widget w = newWidget(Desc::WidgetKind::Edit);
        w.name = optionalName(c);
        w.rect = c.rect();
        w.id = 1;
        if (c.accept("plain"))
            w.editKind = Desc::EditKind::Plain;
        else if (c.accept("auto-scroll"))
            w.editKind = Desc::EditKind::AutoScroll;
        else if (c.accept("multi-line"))
            w.editKind = Desc::EditKind::MultiLine;
        else if (c.accept("password"))
            w.editKind = Desc::EditKind::Password;
        // The word "initial" may be left out before a quoted text, so both spellings set the same
        // field.
        if (c.accept("initial") || c.peek().type == Token::String)
            w.text = c.string("the initial text");
        if (c.accept("font")) w.fontHeight = c.number("the font height");
        c.expectEnd();
        m_question.widgets.append(w);
    } else if (head == QLatin1String("combo")) {
        Desc::Widget w = newWidget(Desc::WidgetKind::Combo);
        w.name = optionalName(c);
        w.rect = c.rect();
        // Stands unless the line ends with its own "id" and number, read below.
        w.id = 1005;
        c.expect("items");
        do {
            c.skipSeparators();
            w.items.append(c.string("a quoted item"));
        } while (c.isPunct(","));
        c.skipSeparators();
        if (c.accept("initial")) w.selection = c.number("the initial selection");
        c.skipSeparators();
        if (c.accept("id")) w.id = c.number("the control id");
        c.expectEnd();
        m_question.widgets.append(w);
    } else if (head == QLatin1String("check") || head == QLatin1String("radio")) {
        Desc::Widget w = newWidget(head == QLatin1String("check") ? Desc::WidgetKind::Check
                                                                  : Desc::WidgetKind::Radio);
        w.name = optionalName(c);
        w.rect = c.rect();
        w.id = 1001;
        c.skipSeparators();
        // "not ticked" states the starting value in words and changes nothing; "not" without
        // "ticked" fails.
        if (c.accept("ticked"))
            w.checked = true;
        else if (c.accept("not"))
            c.expect("ticked");
        c.expectEnd();
        m_question.widgets.append(w);
    } else if (head == QLatin1String("scroll")) {
        Desc::Widget w = newWidget(Desc::WidgetKind::ScrollBar);
        w.name = optionalName(c);
        w.rect = c.rect();
        w.id = 1004;
        c.skipSeparators();
        c.expect("range");
        // Only the numbers are read here. Whether the range is in order and holds the position is
        // left to the validator.
        w.rangeMin = c.number("the range's minimum");
        c.expectPunct("-");
        w.rangeMax = c.number("the range's maximum");
        c.skipSeparators();
        c.expect("position");
        w.position = c.number("the initial position");
        c.expectEnd();
        m_question.widgets.append(w);
    } else if (head == QLatin1String("drag")) {
        Desc::DragGesture d;
        c.expect("image");
        d.width = c.number("the image width");
        c.expectPunct("×");
        d.height = c.number("the image height");
        c.skipSeparators();
        c.expect("source");
        d.source = c.region();
        c.skipSeparators();
        c.expect("drop");
        d.drop = c.region();
        c.expectEnd();
        d.line = m_line;
        // Tested before anything is stored, so a second drag line fails and leaves the first one
        // as it was.
        if (frame().hasDrag) Cursor::fail(QStringLiteral("the frame already has a drag"));
        frame().hasDrag = true;
        frame().drag = d;
    } else if (head == QLatin1String("draw")) {
        Desc::DrawGesture d = parseDraw(c);
        d.line = m_line;
        if (frame().hasDraw)
            Cursor::fail(QStringLiteral("the frame already has a drawing gesture"));
        frame().hasDraw = true;
        frame().draw = d;
    } else if (Cursor::slotNamed(head, &slot, nullptr)) {
        Desc::Closer closer;
        closer.slot = slot;
        closer.line = m_line;
        c.expect("closes");
        c.skipSeparators();
        // Both options may be missing, but "keep flags" has to stand before "then rows".
        if (c.accept("keep")) {
            c.expect("flags");
            closer.keepFlags = true;
        }
        c.skipSeparators();
        if (c.accept("then")) {
            c.expect("rows");
            closer.thenRows = true;
        }
        c.expectEnd();
        // A frame has at most one closer for a slot, as two could disagree about flags and rows.
        for (const Desc::Closer& other : frame().closers)
            if (other.slot == slot) Cursor::fail(QStringLiteral("the slot already closes"));
        frame().closers.append(closer);
    } else if (head == QLatin1String("wait")) {
        c.expect("double-click");
        c.expectEnd();
        // From here on the frame's left-down rows must be written as single clicks, which the
        // validator checks.
        frame().waitDoubleClick = true;
    } else {
        Cursor::fail(QStringLiteral("unknown set-up line '%1'").arg(head));
    }
}

// The swap is stored on the frame's last chrome object, while the target names the button it
// changes. Neither is looked up here; the validator tests the target button and the folder of the
// new stem.
void CDescSetupParser::addPictures(const Desc::ChromeRef& target, const QString& stem)
{
    Desc::Widget& owner = lastChrome();
    owner.pictures.append({target, stem});
}
