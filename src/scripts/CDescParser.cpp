#include "scripts/CDescParser.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "platform/ui/VirtualKey.h"
#include "scripts/CChromeCatalog.h"

using Desc = CQuestionDesc;

namespace {

struct Token {
    enum Type { Word, Number, String, Punct, End };
    Type type = End;
    QString text;
    int value = 0;
};

struct Fail {
    QString message;
};

[[noreturn]] void fail(const QString& message)
{
    throw Fail{message};
}

bool isWordChar(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'\\';
}

QList<Token> tokenize(const QString& line)
{
    QList<Token> out;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        const QChar c = line[i];
        if (c.isSpace() || c == u'`') {
            ++i;
        } else if (c == u'#') {
            break;
        } else if (c == u'"') {
            QString s;
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == u'\\' && i + 1 < n &&
                    (line[i + 1] == u'"' || line[i + 1] == u'\\')) {
                    s += line[i + 1];
                    i += 2;
                } else if (line[i] == u'"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    s += line[i++];
                }
            }
            if (!closed) fail(QStringLiteral("unterminated string"));
            out.append({Token::String, s, 0});
        } else if (isWordChar(c)) {
            int j = i;
            while (j < n &&
                   (isWordChar(line[j]) || (line[j] == u'-' && j > i && line[j - 1].isLetter() &&
                                            j + 1 < n && line[j + 1].isLetter())))
                ++j;
            const QString w = line.mid(i, j - i);
            bool allDigits = true;
            for (QChar d : w) allDigits = allDigits && d.isDigit();
            out.append({allDigits ? Token::Number : Token::Word, w, allDigits ? w.toInt() : 0});
            i = j;
        } else if (c == u'>' && i + 1 < n && line[i + 1] == u'=') {
            out.append({Token::Punct, QStringLiteral(">="), 0});
            i += 2;
        } else if (QStringLiteral("|(),;:=+-@·.×›").contains(c) || c == QChar(0x2013)) {
            // The en dash of the question blocks reads as a hyphen.
            out.append({Token::Punct, c == QChar(0x2013) ? QStringLiteral("-") : QString(c), 0});
            ++i;
        } else {
            fail(QStringLiteral("unexpected character '%1'").arg(c));
        }
    }
    return out;
}

const QHash<QString, int>& keyCodes()
{
    static const QHash<QString, int> codes = [] {
        using VK = VirtualKey;
        QHash<QString, int> h{
            {"Backspace", VK::Back}, {"Tab", VK::Tab},           {"Enter", VK::Enter},
            {"Shift", VK::Shift},    {"Ctrl", VK::Control},      {"Alt", VK::Alt},
            {"Esc", VK::Escape},     {"Escape", VK::Escape},     {"Space", VK::Space},
            {"PageUp", VK::PageUp},  {"PageDown", VK::PageDown}, {"End", VK::End},
            {"Home", VK::Home},      {"Left", VK::Left},         {"Up", VK::Up},
            {"Right", VK::Right},    {"Down", VK::Down},         {"Insert", VK::Insert},
            {"Delete", VK::Delete}};
        for (char ch = 'A'; ch <= 'Z'; ++ch) h.insert(QString(QChar(ch)), ch);
        for (int f = 1; f <= 12; ++f) h.insert(QStringLiteral("F%1").arg(f), VK::F1 + f - 1);
        return h;
    }();
    return codes;
}

// Words that end an optional reference in a row.
bool isRowKeyword(const QString& w)
{
    static const QSet<QString> words{
        "x",    "with",    "without", "if",      "and", "or",  "jump",   "record", "every", "keep",
        "menu", "context", "command", "default", "at",  "not", "ticked", "also",   "corner"};
    return words.contains(w);
}

class Cursor {
public:
    explicit Cursor(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

    const Token& peek(int ahead = 0) const
    {
        static const Token end;
        return m_pos + ahead < m_tokens.size() ? m_tokens[m_pos + ahead] : end;
    }
    bool atEnd() const { return m_pos >= m_tokens.size(); }
    Token next()
    {
        if (atEnd()) fail(QStringLiteral("unexpected end of line"));
        return m_tokens[m_pos++];
    }
    bool isWord(const char* w, int ahead = 0) const
    {
        return peek(ahead).type == Token::Word && peek(ahead).text == QLatin1String(w);
    }
    bool isPunct(const char* p, int ahead = 0) const
    {
        return peek(ahead).type == Token::Punct && peek(ahead).text == QString::fromUtf8(p);
    }
    bool accept(const char* w)
    {
        if (!isWord(w)) return false;
        ++m_pos;
        return true;
    }
    bool acceptPunct(const char* p)
    {
        if (!isPunct(p)) return false;
        ++m_pos;
        return true;
    }
    void expect(const char* w)
    {
        if (!accept(w)) fail(QStringLiteral("expected '%1'%2").arg(QLatin1String(w), near()));
    }
    void expectPunct(const char* p)
    {
        if (!acceptPunct(p))
            fail(QStringLiteral("expected '%1'%2").arg(QString::fromUtf8(p), near()));
    }
    int number(const char* what)
    {
        if (peek().type != Token::Number)
            fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
        return next().value;
    }
    QString word(const char* what)
    {
        if (peek().type != Token::Word)
            fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
        return next().text;
    }
    QString string(const char* what)
    {
        if (peek().type != Token::String)
            fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
        return next().text;
    }
    void skipSeparators()
    {
        while (isPunct(",") || isPunct(";")) ++m_pos;
    }
    QString near() const
    {
        if (atEnd()) return QStringLiteral(" at the end of the line");
        const Token& t = peek();
        return QStringLiteral(" near '%1'")
            .arg(t.type == Token::String ? u'"' + t.text + u'"' : t.text);
    }
    void expectEnd()
    {
        skipSeparators();
        if (!atEnd()) fail(QStringLiteral("unexpected '%1'").arg(peek().text));
    }

    Desc::Point point()
    {
        expectPunct("(");
        Desc::Point p;
        p.x = number("x");
        expectPunct(",");
        p.y = number("y");
        expectPunct(")");
        return p;
    }
    // "(l, t, r, b)" or "at (x, y) W×H".
    Desc::Rect rect()
    {
        Desc::Rect r;
        if (accept("at")) {
            const Desc::Point p = point();
            const int w = number("a width");
            expectPunct("×");
            const int h = number("a height");
            r = {p.x, p.y, p.x + w, p.y + h};
        } else {
            if (!isPunct("("))
                fail(QStringLiteral("expected a rectangle '(left, top, right, bottom)'%1")
                         .arg(near()));
            next();
            r.left = number("left");
            expectPunct(",");
            r.top = number("top");
            expectPunct(",");
            r.right = number("right");
            expectPunct(",");
            r.bottom = number("bottom");
            expectPunct(")");
        }
        return r;
    }
    // "x A-B, y C-D".
    Desc::Region region()
    {
        Desc::Region r;
        expect("x");
        r.x1 = number("a left bound");
        expectPunct("-");
        r.x2 = number("a right bound");
        acceptPunct(",");
        expect("y");
        r.y1 = number("a top bound");
        expectPunct("-");
        r.y2 = number("a bottom bound");
        return r;
    }

    // A reference to a widget or a chrome button.
    Desc::Ref ref()
    {
        Desc::Ref r;
        if (isWord("item") || isWord("title")) {
            const bool item = next().text == QLatin1String("item");
            const Token dd = next();
            if (dd.type != Token::Number && dd.type != Token::Word)
                fail(QStringLiteral("expected a drop-down number"));
            QString stem = QStringLiteral("menu_ruvomain\\btn_") + dd.text;
            if (item) {
                if (!acceptPunct("·") && !acceptPunct("."))
                    fail(QStringLiteral("expected 'item DD·II'%1").arg(near()));
                if (peek().type != Token::Number)
                    fail(QStringLiteral("expected an item number%1").arg(near()));
                stem += u'_' + next().text;
            }
            r.chrome.stem = stem;
        } else {
            const QString w = word("a widget or a picture stem");
            if (w.contains(u'\\')) {
                r.chrome.stem = w;
                if (accept("of")) r.chrome.owner = word("the owning chrome class or name");
            } else {
                r.widget = w;
            }
        }
        if (acceptPunct("@")) r.frame = number("a frame number");
        return r;
    }

private:
    QList<Token> m_tokens;
    int m_pos = 0;
};

bool parseSlot(const QString& w, Desc::Slot* slot, bool* deferred)
{
    static const QHash<QString, Desc::Slot> slotNames{
        {"left-down", Desc::Slot::LeftDown},   {"single-click", Desc::Slot::LeftDown},
        {"left-up", Desc::Slot::LeftUp},       {"double-click", Desc::Slot::DoubleClick},
        {"right-down", Desc::Slot::RightDown}, {"right-up", Desc::Slot::RightUp},
        {"mouse-move", Desc::Slot::MouseMove}};
    const auto it = slotNames.find(w);
    if (it == slotNames.end()) return false;
    *slot = it.value();
    if (deferred) *deferred = w == QLatin1String("single-click");
    return true;
}

// "Ctrl+S", "Alt+F4", "Enter", "115".
void parseKey(Cursor& c, Desc::Trigger& t)
{
    for (;;) {
        const Token tok = c.next();
        if (tok.type == Token::Number) {
            t.vk = tok.value;
            break;
        }
        if (tok.type != Token::Word) fail(QStringLiteral("expected a key name"));
        if (c.isPunct("+")) {
            c.next();
            if (tok.text == QLatin1String("Ctrl"))
                t.modifiers |= Desc::Ctrl;
            else if (tok.text == QLatin1String("Shift"))
                t.modifiers |= Desc::Shift;
            else if (tok.text == QLatin1String("Alt"))
                t.modifiers |= Desc::Alt;
            else
                fail(QStringLiteral("unknown modifier '%1'").arg(tok.text));
            continue;
        }
        const auto it = keyCodes().find(tok.text);
        if (it == keyCodes().end()) fail(QStringLiteral("unknown key '%1'").arg(tok.text));
        t.vk = it.value();
        break;
    }
    // "(state)", "(code and state)", "(115)", "(F4 = 115)", "(key state, 13)": a
    // code given must agree.
    if (c.acceptPunct("(")) {
        bool state = false;
        bool code = false;
        while (!c.acceptPunct(")")) {
            const Token tok = c.next();
            if (tok.type == Token::Word &&
                (tok.text == QLatin1String("state") || tok.text == QLatin1String("key") ||
                 tok.text == QLatin1String("code") || tok.text == QLatin1String("and"))) {
                state = state || tok.text == QLatin1String("state");
                code = code || tok.text == QLatin1String("code");
            } else if (tok.type == Token::Number) {
                if (tok.value != t.vk)
                    fail(QStringLiteral("the key's code is %1, not %2").arg(t.vk).arg(tok.value));
            } else if (tok.type == Token::Word && c.isPunct("=")) {
                c.next();
            } else if (!(tok.type == Token::Punct && tok.text == QLatin1String(","))) {
                fail(QStringLiteral("unexpected '%1' in the key's note").arg(tok.text));
            }
        }
        if (state)
            t.keyTest = code ? Desc::Trigger::KeyTest::CodeAndState : Desc::Trigger::KeyTest::State;
    }
}

// "Ctrl", "Ctrl+Shift": Desc::Modifier bits.
int parseModifiers(Cursor& c)
{
    int mods = Desc::NoModifier;
    do {
        const QString m = c.word("Ctrl, Shift or Alt");
        if (m == QLatin1String("Ctrl"))
            mods |= Desc::Ctrl;
        else if (m == QLatin1String("Shift"))
            mods |= Desc::Shift;
        else if (m == QLatin1String("Alt"))
            mods |= Desc::Alt;
        else
            fail(QStringLiteral("unknown modifier '%1'").arg(m));
    } while (c.acceptPunct("+"));
    return mods;
}

bool startsCondition(const Cursor& c)
{
    return c.isPunct("=") || c.isPunct(">=") || c.isWord("ticked") || c.isWord("not");
}

Desc::Condition conditionOn(Cursor& c, const Desc::Ref& ref)
{
    Desc::Condition cond;
    cond.widget = ref;
    if (c.acceptPunct("=")) {
        if (c.peek().type == Token::String) {
            cond.kind = Desc::Condition::Kind::TextEquals;
            cond.text = c.next().text;
        } else {
            cond.kind = Desc::Condition::Kind::SelectionIs;
            cond.value = c.number("a text or a selection index");
            // The chosen item's text as a note: "= 6 ("66%")" or "= 6 "66%"".
            if (c.isPunct("(") && c.peek(1).type == Token::String) {
                c.next();
                cond.caption = c.next().text;
                c.expectPunct(")");
            } else if (c.peek().type == Token::String) {
                cond.caption = c.next().text;
            }
        }
    } else if (c.acceptPunct(">=")) {
        cond.kind = Desc::Condition::Kind::PositionAtLeast;
        cond.value = c.number("a scroll position");
    } else if (c.accept("ticked")) {
        cond.kind = Desc::Condition::Kind::Ticked;
    } else if (c.accept("not")) {
        c.expect("ticked");
        cond.kind = Desc::Condition::Kind::NotTicked;
    } else {
        fail(QStringLiteral(
                 "expected '= \"text\"', '= index', '>= position', 'ticked' or 'not ticked'%1")
                 .arg(c.near()));
    }
    return cond;
}

void parseRowClauses(Cursor& c, Desc::Row& row)
{
    bool haveTrigger = false;
    auto setTrigger = [&](Desc::Trigger::Kind kind) {
        if (haveTrigger) fail(QStringLiteral("a row has one action"));
        haveTrigger = true;
        row.trigger.kind = kind;
    };
    while (!c.atEnd()) {
        c.skipSeparators();
        if (c.atEnd()) break;
        const Token tok = c.peek();
        Desc::Slot slot;
        bool deferred = false;
        if (tok.type == Token::Word && parseSlot(tok.text, &slot, &deferred)) {
            c.next();
            setTrigger(Desc::Trigger::Kind::Mouse);
            row.trigger.slot = slot;
            row.trigger.deferred = deferred;
        } else if (c.accept("key")) {
            setTrigger(Desc::Trigger::Kind::Key);
            parseKey(c, row.trigger);
        } else if (c.isWord("click") || c.isWord("change") || c.isWord("select") ||
                   c.isWord("scroll")) {
            const QString verb = c.next().text;
            setTrigger(verb == QLatin1String("click")    ? Desc::Trigger::Kind::Click
                       : verb == QLatin1String("change") ? Desc::Trigger::Kind::Change
                       : verb == QLatin1String("select") ? Desc::Trigger::Kind::Select
                                                         : Desc::Trigger::Kind::Scroll);
            if (verb != QLatin1String("click") &&
                (c.atEnd() || startsCondition(c) || c.peek().type != Token::Word ||
                 isRowKeyword(c.peek().text))) {
                // The frame's only widget of the kind.
                row.trigger.target.widget = verb == QLatin1String("change") ? QStringLiteral("edit")
                                            : verb == QLatin1String("select")
                                                ? QStringLiteral("combo")
                                                : QStringLiteral("scroll");
            } else {
                row.trigger.target = c.ref();
            }
            if (startsCondition(c)) row.conditions.append(conditionOn(c, row.trigger.target));
        } else if (c.accept("drag")) {
            setTrigger(Desc::Trigger::Kind::Drag);
        } else if (c.accept("draw")) {
            setTrigger(Desc::Trigger::Kind::Draw);
        } else if (c.isWord("x")) {
            row.trigger.regions.append(c.region());
        } else if (c.accept("or")) {
            if (!c.isWord("x"))
                fail(QStringLiteral("expected a region after 'or'%1").arg(c.near()));
        } else if (c.accept("with")) {
            row.trigger.modifiers |= parseModifiers(c);
        } else if (c.accept("without")) {
            row.trigger.withoutModifiers |= parseModifiers(c);
        } else if (c.accept("context") || c.isWord("menu")) {
            c.expect("menu");
            row.trigger.menu = c.number("a menu resource number");
        } else if (c.accept("command")) {
            row.trigger.command = c.number("a command number");
            if (c.acceptPunct("(")) {
                row.trigger.caption = c.string("a quoted caption");
                c.expectPunct(")");
            } else if (c.peek().type == Token::String) {
                row.trigger.caption = c.next().text;
            }
        } else if (c.accept("default")) {
            row.trigger.defaultCommand = c.number("the default item's command");
        } else if (c.isWord("at") || c.isWord("corner")) {
            if (row.trigger.hasFixedPoint) fail(QStringLiteral("the menu's point is given twice"));
            row.trigger.fixedPointIsCorner = c.next().text == QLatin1String("corner");
            row.trigger.hasFixedPoint = true;
            row.trigger.fixedPoint = c.point();
        } else if (c.accept("if") || c.accept("and")) {
            const Desc::Ref r = c.ref();
            row.conditions.append(conditionOn(c, r));
        } else if (c.accept("jump")) {
            row.jumpTo = c.number("the frame to jump to");
        } else if (c.accept("record")) {
            c.expect("frame");
            row.recordFrame = c.number("the frame to record");
        } else if (c.accept("every")) {
            c.expect("attempt");
            row.everyAttempt = true;
        } else if (c.accept("keep")) {
            c.expect("flag");
            row.keepFlag = true;
        } else if (c.accept("also")) {
            c.expect("after");
            c.expect("leaving");
            row.alsoAfterLeaving = true;
        } else {
            fail(QStringLiteral("unexpected '%1' in a row").arg(tok.text));
        }
    }
    if (!haveTrigger) fail(QStringLiteral("the row names no action"));
}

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
    fail(QStringLiteral("expected a shape (line, rectangle, right-triangle, diamond, ellipse, "
                        "rectangle with inner rectangle, ellipse with inner ellipse)%1")
             .arg(c.near()));
}

// "draw from (x, y) within A, cross (x, y) [within C], target (x, y), release (x, y) within B,
// SHAPE, COLOUR[, shift]"
Desc::DrawGesture parseDraw(Cursor& c)
{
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
    if (c.accept("red"))
        d.pen = 0xFF0000;
    else if (c.accept("grey") || c.accept("gray"))
        d.pen = 0x808080;
    else
        fail(QStringLiteral("expected the pen colour (red or grey)%1").arg(c.near()));
    c.skipSeparators();
    if (c.accept("shift")) d.needShift = true;
    c.expectEnd();
    return d;
}

// A chrome class by name or as "main menu" / "start menu"; empty, and nothing
// read, when the line does not start with one.
QString chromeClass(Cursor& c)
{
    for (const char* alias : {"main", "start"}) {
        if (c.isWord(alias) && c.isWord("menu", 1)) {
            c.next();
            c.next();
            return CChromeCatalog::find(QLatin1String(alias) + QStringLiteral(" menu"))->name;
        }
    }
    if (c.peek().type == Token::Word && CChromeCatalog::find(c.peek().text))
        return CChromeCatalog::find(c.next().text)->name;
    return {};
}

// An optional name between a widget's kind word and its rectangle.
QString optionalName(Cursor& c)
{
    if (c.peek().type == Token::Word && !c.isWord("at")) return c.next().text;
    return {};
}

class Reader {
public:
    Reader(const QString& file, QList<CDescParser::Error>* errors) : m_file(file), m_errors(errors)
    {
    }

    QList<Desc> read(const QString& text)
    {
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            try {
                readLine(lines[i]);
            } catch (const Fail& f) {
                error(f.message);
            }
        }
        finishQuestion();
        return m_out;
    }

private:
    void error(const QString& message)
    {
        m_errors->append(CDescParser::Error{m_file, m_line, message});
    }

    void readLine(const QString& raw)
    {
        // The topic is free text to the end of the line: only the number is read.
        static const QRegularExpression questionLine(
            QStringLiteral("^\\s*question\\s+(\\d+)(?:\\s+|\\s*:\\s*|$)(.*)$"));
        if (const QRegularExpressionMatch m = questionLine.match(raw); m.hasMatch()) {
            finishQuestion();
            Desc d;
            d.number = m.captured(1).toInt();
            d.file = m_file;
            d.line = m_line;
            d.topic = m.captured(2).trimmed();
            m_q = d;
            m_inQuestion = true;
            m_frame = -1;
            return;
        }
        const QList<Token> tokens = tokenize(raw);
        if (tokens.isEmpty()) return;
        Cursor c(tokens);
        if (c.accept("question")) c.number("the question number");
        if (c.accept("frame-only")) {
            finishQuestion();
            while (!c.atEnd()) {
                const int from = c.number("a question number");
                int to = from;
                if (c.acceptPunct("-")) to = c.number("the last question number");
                if (to < from) fail(QStringLiteral("empty range %1-%2").arg(from).arg(to));
                // A range is spelt out question by question: one past the
                // course's numbers would make a description per number.
                if (to > from &&
                    (from < CQuestionDesc::kFirstNumber || to > CQuestionDesc::kLastNumber))
                    fail(QStringLiteral("range %1-%2 leaves the question numbers %3-%4")
                             .arg(from)
                             .arg(to)
                             .arg(CQuestionDesc::kFirstNumber)
                             .arg(CQuestionDesc::kLastNumber));
                for (int n = from; n <= to; ++n) {
                    Desc d;
                    d.number = n;
                    d.frameOnly = true;
                    d.topic = QStringLiteral("shows its frames");
                    d.file = m_file;
                    d.line = m_line;
                    m_out.append(d);
                }
                c.skipSeparators();
            }
            return;
        }
        if (!m_inQuestion) fail(QStringLiteral("expected 'question NNNN' first"));
        if (c.accept("steps")) {
            m_q.lastStepFrame = c.number("the last step frame");
            const int first = m_q.lastStepFrame;
            if (c.acceptPunct("-")) m_q.lastStepFrame = c.number("the last step frame");
            if (first != 1) fail(QStringLiteral("steps start on frame 1"));
            c.expectEnd();
            m_hasSteps = true;
            return;
        }
        if (c.isWord("frame") && c.peek(1).type == Token::Number) {
            c.next();
            Desc::Frame f;
            f.number = c.number("a frame number");
            f.line = m_line;
            c.acceptPunct(":");
            c.expectEnd();
            if (m_q.frame(f.number)) fail(QStringLiteral("frame %1 is set up twice").arg(f.number));
            m_q.frames.append(f);
            m_frame = m_q.frames.size() - 1;
            return;
        }
        if (c.accept("getter")) {
            readGetter(c);
            return;
        }
        if (c.isPunct("|")) {
            readRow(tokens);
            return;
        }
        if (m_frame < 0)
            fail(QStringLiteral("unexpected '%1': set-up lines belong to a 'frame N' block")
                     .arg(tokens[0].text));
        readSetup(c);
    }

    Desc::Frame& frame() { return m_q.frames[m_frame]; }
    int frameNumber() const { return m_q.frames[m_frame].number; }

    Desc::Widget newWidget(Desc::WidgetKind kind)
    {
        Desc::Widget w;
        w.kind = kind;
        w.frame = frameNumber();
        w.line = m_line;
        return w;
    }

    Desc::Widget& lastChrome()
    {
        for (int i = m_q.widgets.size() - 1; i >= 0; --i) {
            Desc::Widget& w = m_q.widgets[i];
            if (w.frame != frameNumber()) break;
            if (w.kind == Desc::WidgetKind::Chrome) return w;
        }
        fail(QStringLiteral("no chrome object on this frame to build for"));
    }

    void readSetup(Cursor& c)
    {
        // Chrome objects: "main menu at (28, 27)", "CTbRuvoGeneral at (2, 48)".
        const QString cls = chromeClass(c);
        if (!cls.isEmpty()) {
            Desc::Widget w = newWidget(Desc::WidgetKind::Chrome);
            w.chromeClass = cls;
            w.name = optionalName(c);
            c.expect("at");
            w.at = c.point();
            c.expectEnd();
            m_q.widgets.append(w);
            return;
        }
        const QString head = c.word("a set-up line");
        Desc::Slot slot;
        if (head == QLatin1String("build")) {
            Desc::Widget& owner = lastChrome();
            QString builder;
            while (c.peek().type == Token::Word) {
                for (const QString& part : c.next().text.split(u'-')) {
                    if (part.isEmpty()) continue;
                    builder += part.left(1).toUpper() + part.mid(1);
                }
            }
            if (builder.isEmpty()) fail(QStringLiteral("expected what to build%1").arg(c.near()));
            if (c.peek().type == Token::Number) builder += c.next().text;
            c.expectEnd();
            owner.builds.append(builder);
        } else if (head == QLatin1String("check") && c.accept("mark")) {
            const Desc::Ref r = c.ref();
            if (!r.isChrome()) fail(QStringLiteral("a check mark goes on a chrome button"));
            c.expectEnd();
            addPictures(r.chrome, r.chrome.stem + QStringLiteral("_ck"));
        } else if (head == QLatin1String("pictures")) {
            const Desc::Ref r = c.ref();
            if (!r.isChrome()) fail(QStringLiteral("pictures are swapped on a chrome button"));
            c.acceptPunct("=");
            const QString stem = c.word("the new picture stem");
            c.expectEnd();
            addPictures(r.chrome, stem);
        } else if (head == QLatin1String("blink")) {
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
            w.id = 1001;
            if (c.peek().type == Token::String) w.tip = c.next().text;
            c.expectEnd();
            m_q.widgets.append(w);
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
            if (c.accept("initial") || c.peek().type == Token::String)
                w.text = c.string("the initial text");
            if (c.accept("font")) w.fontHeight = c.number("the font height");
            c.expectEnd();
            m_q.widgets.append(w);
        } else if (head == QLatin1String("combo")) {
            Desc::Widget w = newWidget(Desc::WidgetKind::Combo);
            w.name = optionalName(c);
            w.rect = c.rect();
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
            m_q.widgets.append(w);
        } else if (head == QLatin1String("check") || head == QLatin1String("radio")) {
            Desc::Widget w = newWidget(head == QLatin1String("check") ? Desc::WidgetKind::Check
                                                                      : Desc::WidgetKind::Radio);
            w.name = optionalName(c);
            w.rect = c.rect();
            w.id = 1001;
            c.skipSeparators();
            if (c.accept("ticked"))
                w.checked = true;
            else if (c.accept("not"))
                c.expect("ticked");
            c.expectEnd();
            m_q.widgets.append(w);
        } else if (head == QLatin1String("scroll")) {
            Desc::Widget w = newWidget(Desc::WidgetKind::ScrollBar);
            w.name = optionalName(c);
            w.rect = c.rect();
            w.id = 1004;
            c.skipSeparators();
            c.expect("range");
            w.rangeMin = c.number("the range's minimum");
            c.expectPunct("-");
            w.rangeMax = c.number("the range's maximum");
            c.skipSeparators();
            c.expect("position");
            w.position = c.number("the initial position");
            c.expectEnd();
            m_q.widgets.append(w);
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
            if (frame().hasDrag) fail(QStringLiteral("the frame already has a drag"));
            frame().hasDrag = true;
            frame().drag = d;
        } else if (head == QLatin1String("draw")) {
            Desc::DrawGesture d = parseDraw(c);
            d.line = m_line;
            if (frame().hasDraw) fail(QStringLiteral("the frame already has a drawing gesture"));
            frame().hasDraw = true;
            frame().draw = d;
        } else if (parseSlot(head, &slot, nullptr)) {
            Desc::Closer closer;
            closer.slot = slot;
            closer.line = m_line;
            c.expect("closes");
            c.skipSeparators();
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
            for (const Desc::Closer& other : frame().closers)
                if (other.slot == slot) fail(QStringLiteral("the slot already closes"));
            frame().closers.append(closer);
        } else if (head == QLatin1String("wait")) {
            c.expect("double-click");
            c.expectEnd();
            frame().waitDoubleClick = true;
        } else {
            fail(QStringLiteral("unknown set-up line '%1'").arg(head));
        }
    }

    void addPictures(const Desc::ChromeRef& target, const QString& stem)
    {
        Desc::Widget& owner = lastChrome();
        owner.pictures.append({target, stem});
    }

    // "getter CLASS: frame K always" or "getter CLASS: frame K on F, ..., none elsewhere".
    void readGetter(Cursor& c)
    {
        Desc::Getter g;
        g.line = m_line;
        g.chromeClass = chromeClass(c);
        if (g.chromeClass.isEmpty())
            fail(QStringLiteral("unknown chrome class '%1'").arg(c.peek().text));
        c.expectPunct(":");
        bool done = false;
        while (!done) {
            c.skipSeparators();
            if (c.accept("none")) {
                c.expect("elsewhere");
                done = true;
            } else {
                c.expect("frame");
                const int source = c.number("the frame whose object it returns");
                if (c.accept("always") || c.accept("elsewhere")) {
                    g.elsewhere = source;
                    done = true;
                } else {
                    c.expect("on");
                    do {
                        c.skipSeparators();
                        g.onFrame.insert(c.number("a frame number"), source);
                    } while (c.isPunct(",") && c.peek(1).type == Token::Number);
                }
            }
            if (c.atEnd()) break;
        }
        c.expectEnd();
        for (const Desc::Getter& other : m_q.getters)
            if (other.chromeClass == g.chromeClass)
                fail(QStringLiteral("a second getter line for %1").arg(g.chromeClass));
        m_q.getters.append(g);
    }

    void readRow(const QList<Token>& tokens)
    {
        QList<QList<Token>> cells(1);
        for (const Token& t : tokens) {
            if (t.type == Token::Punct && t.text == QLatin1String("|"))
                cells.append(QList<Token>());
            else
                cells.last().append(t);
        }
        // | frame | method | action | where / condition |
        cells.removeFirst();
        while (!cells.isEmpty() && cells.last().isEmpty()) cells.removeLast();
        if (cells.isEmpty()) return;
        const QList<Token>& first = cells[0];
        if (first.isEmpty() || first[0].type != Token::Number) {
            if (!first.isEmpty() &&
                (first[0].text == QLatin1String("Frame") || first[0].text == QLatin1String("-")))
                return;  // a pasted table header or its rule
            fail(QStringLiteral("a row starts with its frame number"));
        }
        if (cells.size() < 3 || cells.size() > 4)
            fail(QStringLiteral(
                "a row has the cells | frame | method | action | where / condition |"));
        Desc::Row row;
        row.line = m_line;
        if (first.size() != 1) fail(QStringLiteral("a row starts with its frame number"));
        row.frame = first[0].value;
        const QList<Token>& m = cells[1];
        if (m.size() == 1 && m[0].type == Token::Number && m[0].value >= 1)
            row.method = m[0].value;
        else if (m.size() == 1 && m[0].text == QLatin1String("none"))
            row.method = 0;
        else
            fail(QStringLiteral("the method is a number from 1 or 'none'"));
        QList<Token> clauses = cells[2];
        if (cells.size() == 4) clauses += cells[3];
        Cursor c(clauses);
        parseRowClauses(c, row);
        m_q.rows.append(row);
    }

    void finishQuestion()
    {
        if (!m_inQuestion) return;
        m_inQuestion = false;
        if (!m_hasSteps && m_q.rows.isEmpty() && m_q.frames.isEmpty() && m_q.getters.isEmpty())
            m_q.frameOnly = true;
        else if (!m_hasSteps)
            m_errors->append(CDescParser::Error{
                m_file, m_q.line,
                QStringLiteral("question %1 has rows but no 'steps' line").arg(m_q.number)});
        m_hasSteps = false;
        m_out.append(m_q);
        m_q = Desc();
    }

    QString m_file;
    QList<CDescParser::Error>* m_errors;
    QList<Desc> m_out;
    Desc m_q;
    bool m_inQuestion = false;
    bool m_hasSteps = false;
    int m_frame = -1;
    int m_line = 0;
};

}  // namespace

QString CDescParser::Error::toString() const
{
    return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(message);
}

QList<CQuestionDesc> CDescParser::parse(const QString& text, const QString& file,
                                        QList<Error>* errors)
{
    QList<Error> local;
    Reader reader(file, errors ? errors : &local);
    return reader.read(text);
}

int CDescParser::keyCode(const QString& name)
{
    return keyCodes().value(name, 0);
}
