/*
 * Reads one table row, given as tokens, into a Desc::Row. read() splits the tokens at the bars,
 * checks the frame and method cells, then joins the action and condition cells into one list for
 * readClauses, so a clause may stand in either. readClauses takes the clauses one after another
 * and leaves keys, modifiers and conditions to the helpers, which share its cursor and throw a
 * Failure on bad input. The table of key names also answers keyCode.
 */
#include "scripts/CDescRowParser.h"

#include <QHash>
#include <QSet>

#include "platform/ui/VirtualKey.h"

using Desc = CQuestionDesc;
using Cursor = CDescCursor;
using Token = CDescCursor::Token;

namespace {

// Built once and then shared. Names are case-sensitive, so "S" is known and "s" is not.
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
        // A letter's key code equals its capital's ASCII code: 'A' is 65.
        for (char ch = 'A'; ch <= 'Z'; ++ch) h.insert(QString(QChar(ch)), ch);
        // The function keys have consecutive codes, so F4 is F1 + 3, that is 112 + 3 = 115.
        for (int f = 1; f <= 12; ++f) h.insert(QStringLiteral("F%1").arg(f), VK::F1 + f - 1);
        return h;
    }();
    return codes;
}

// Words that end an optional reference in a row.
bool isRowKeyword(const QString& w)
{
    // Without this list, the "if" in "change if ..." would be taken for a widget's name. A new
    // clause word that can follow an action belongs here as well as in readClauses.
    static const QSet<QString> words{
        "x",    "with",    "without", "if",      "and", "or",  "jump",   "record", "every", "keep",
        "menu", "context", "command", "default", "at",  "not", "ticked", "also",   "corner"};
    return words.contains(w);
}

// "Ctrl+S", "Alt+F4", "Enter", "115".
void parseKey(Cursor& c, Desc::Trigger& t)
{
    // Each pass reads one name. In "Ctrl+Shift+S" the first two set modifier bits and go round
    // again, and "S" sets vk and ends the loop.
    for (;;) {
        const Token tok = c.next();
        if (tok.type == Token::Number) {
            // A bare number is taken as the key code itself, without a look at the table.
            t.vk = tok.value;
            break;
        }
        if (tok.type != Token::Word) Cursor::fail(QStringLiteral("expected a key name"));
        // The '+' decides: "Ctrl" followed by one is a modifier, while "Ctrl" alone is looked up
        // as a key.
        if (c.isPunct("+")) {
            c.next();
            if (tok.text == QLatin1String("Ctrl"))
                t.modifiers |= Desc::Ctrl;
            else if (tok.text == QLatin1String("Shift"))
                t.modifiers |= Desc::Shift;
            else if (tok.text == QLatin1String("Alt"))
                t.modifiers |= Desc::Alt;
            else
                Cursor::fail(QStringLiteral("unknown modifier '%1'").arg(tok.text));
            continue;
        }
        const auto it = keyCodes().find(tok.text);
        if (it == keyCodes().end()) Cursor::fail(QStringLiteral("unknown key '%1'").arg(tok.text));
        t.vk = it.value();
        break;
    }
    // "(state)", "(code and state)", "(115)", "(F4 = 115)", "(key state, 13)": a
    // code given must agree.
    if (c.acceptPunct("(")) {
        bool state = false;
        bool code = false;
        // A missing ')' cannot loop for ever, as next() throws at the end of the line.
        while (!c.acceptPunct(")")) {
            const Token tok = c.next();
            if (tok.type == Token::Word &&
                (tok.text == QLatin1String("state") || tok.text == QLatin1String("key") ||
                 tok.text == QLatin1String("code") || tok.text == QLatin1String("and"))) {
                state = state || tok.text == QLatin1String("state");
                code = code || tok.text == QLatin1String("code");
            } else if (tok.type == Token::Number) {
                // The number is compared and never stored: "F4 (115)" passes and "F4 (116)" fails.
                if (tok.value != t.vk)
                    Cursor::fail(
                        QStringLiteral("the key's code is %1, not %2").arg(t.vk).arg(tok.value));
            } else if (tok.type == Token::Word && c.isPunct("=")) {
                // The name before '=' is skipped; the number after it is checked on the next pass.
                c.next();
            } else if (!(tok.type == Token::Punct && tok.text == QLatin1String(","))) {
                Cursor::fail(QStringLiteral("unexpected '%1' in the key's note").arg(tok.text));
            }
        }
        // "state" is what changes the test: alone it gives State, together with "code"
        // CodeAndState. A note with "code" alone leaves the default.
        if (state)
            t.keyTest = code ? Desc::Trigger::KeyTest::CodeAndState : Desc::Trigger::KeyTest::State;
    }
}

// "Ctrl", "Ctrl+Shift": Desc::Modifier bits.
int parseModifiers(Cursor& c)
{
    // At least one name is required, and each '+' demands another, since word() throws when none
    // follows.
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
            Cursor::fail(QStringLiteral("unknown modifier '%1'").arg(m));
    } while (c.acceptPunct("+"));
    return mods;
}

// Has to list every opening that conditionOn accepts; readClauses relies on it to see where a
// condition follows an action. It peeks and consumes nothing.
bool startsCondition(const Cursor& c)
{
    return c.isPunct("=") || c.isPunct(">=") || c.isWord("ticked") || c.isWord("not");
}

// The widget has already been read by the caller; the next token picks the kind. After '=', a
// quoted text compares the text and a number the selection index, so = "6" and = 6 are different
// conditions.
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
                // Kept beside the index as a note; the kind stays SelectionIs.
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
        Cursor::fail(
            QStringLiteral(
                "expected '= \"text\"', '= index', '>= position', 'ticked' or 'not ticked'%1")
                .arg(c.near()));
    }
    return cond;
}

// The action of a row and the clauses that go with it, from its third and
// fourth cells.
void readClauses(Cursor& c, Desc::Row& row)
{
    // A flag of its own, because the trigger's kind has no value here that would mean 'not named
    // yet'. It catches both a second action and, after the loop, a missing one.
    bool haveTrigger = false;
    auto setTrigger = [&](Desc::Trigger::Kind kind) {
        if (haveTrigger) Cursor::fail(QStringLiteral("a row has one action"));
        haveTrigger = true;
        row.trigger.kind = kind;
    };
    while (!c.atEnd()) {
        c.skipSeparators();
        // Tested again because trailing commas may have been the last tokens.
        if (c.atEnd()) break;
        // A copy, so the text is still at hand for the message after the cursor has moved.
        const Token tok = c.peek();
        Desc::Slot slot;
        bool deferred = false;
        // slot has no value until slotNamed returns true, so it must not be read outside this
        // branch.
        if (tok.type == Token::Word && Cursor::slotNamed(tok.text, &slot, &deferred)) {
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
            // "click" needs a target, the other verbs can do without: change = "12" gets the
            // widget "edit" and a text condition on it, while "change total = ..." names its own
            // widget.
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
            // A condition right behind the action applies to the action's target; later ones name
            // their widget after "if" or "and".
            if (startsCondition(c)) row.conditions.append(conditionOn(c, row.trigger.target));
        } else if (c.accept("drag")) {
            setTrigger(Desc::Trigger::Kind::Drag);
        } else if (c.accept("draw")) {
            setTrigger(Desc::Trigger::Kind::Draw);
        } else if (c.isWord("x")) {
            row.trigger.regions.append(c.region());
        } else if (c.accept("or")) {
            // Nothing is read beyond "or" itself; the region is appended on the next pass. "x 1-9,
            // y 1-9 or x 20-29, y 1-9" gives two regions.
            if (!c.isWord("x"))
                Cursor::fail(QStringLiteral("expected a region after 'or'%1").arg(c.near()));
        } else if (c.accept("with")) {
            // Bits add up, so "with Ctrl with Shift" means the same as "with Ctrl+Shift".
            row.trigger.modifiers |= parseModifiers(c);
        } else if (c.accept("without")) {
            row.trigger.withoutModifiers |= parseModifiers(c);
        } else if (c.accept("context") || c.isWord("menu")) {
            // The test consumes "context" but leaves "menu" in place, so that expect() serves both
            // "context menu 5" and "menu 5".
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
            // "at" and "corner" fill the same point, so a row may use one of them, once.
            if (row.trigger.hasFixedPoint)
                Cursor::fail(QStringLiteral("the menu's point is given twice"));
            row.trigger.fixedPointIsCorner = c.next().text == QLatin1String("corner");
            row.trigger.hasFixedPoint = true;
            row.trigger.fixedPoint = c.point();
        } else if (c.accept("if") || c.accept("and")) {
            // "if" and "and" are read alike, each adding one condition to the same list.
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
            Cursor::fail(QStringLiteral("unexpected '%1' in a row").arg(tok.text));
        }
    }
    // Checked after the loop because the action need not be the first clause.
    if (!haveTrigger) Cursor::fail(QStringLiteral("the row names no action"));
}

}  // namespace

// Gives nothing for an empty row, a header or a rule, which the caller skips, and throws for a
// malformed row.
std::optional<Desc::Row> CDescRowParser::read(const QList<Token>& tokens, int line)
{
    // The list starts with the cell before the first bar, which is dropped below. Empty cells at
    // the end go too, so "| 3 | 2 | drag | |" leaves three cells and the closing bar is optional.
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
    if (cells.isEmpty()) return std::nullopt;
    const QList<Token>& first = cells[0];
    // Tested before the number of cells, so a header or rule of any width is passed over. A rule
    // such as "---" arrives as separate '-' tokens.
    if (first.isEmpty() || first[0].type != Token::Number) {
        if (!first.isEmpty() &&
            (first[0].text == QLatin1String("Frame") || first[0].text == QLatin1String("-")))
            return std::nullopt;  // a pasted table header or its rule
        Cursor::fail(QStringLiteral("a row starts with its frame number"));
    }
    if (cells.size() < 3 || cells.size() > 4)
        Cursor::fail(
            QStringLiteral("a row has the cells | frame | method | action | where / condition |"));
    Desc::Row row;
    row.line = line;
    if (first.size() != 1) Cursor::fail(QStringLiteral("a row starts with its frame number"));
    row.frame = first[0].value;
    const QList<Token>& m = cells[1];
    // Zero is how "none" is stored, so a written 0 is refused instead of silently meaning no
    // method.
    if (m.size() == 1 && m[0].type == Token::Number && m[0].value >= 1)
        row.method = m[0].value;
    else if (m.size() == 1 && m[0].text == QLatin1String("none"))
        row.method = 0;
    else
        Cursor::fail(QStringLiteral("the method is a number from 1 or 'none'"));
    // One list lets the last cell go on where the action cell stops: "click ok" and "if edit = 5"
    // are read as a single run of clauses.
    QList<Token> clauses = cells[2];
    if (cells.size() == 4) clauses += cells[3];
    CDescCursor c(clauses);
    readClauses(c, row);
    return row;
}

// Looks up a single key name: a combination such as "Ctrl+S" is not in the table and gives 0.
int CDescRowParser::keyCode(const QString& name)
{
    return keyCodes().value(name, 0);
}
