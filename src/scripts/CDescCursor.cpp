/*
 * Cuts one line of a description into tokens and reads them from left to right. tokenize builds
 * the list, a cursor takes it over, and m_pos then moves forward without ever going back. The peek
 * and is... tests leave the position alone, the accept... calls advance on a match, and the
 * expect... calls and typed readers throw a Failure on a mismatch. The larger readers, such as
 * rect and ref, are built from these, so a failure inside one leaves the cursor part-way through,
 * and callers choose their branch by peeking first.
 */
#include "scripts/CDescCursor.h"

#include <QHash>

#include "scripts/CChromeCatalog.h"

using Desc = CQuestionDesc;

namespace {

// The backslash counts as a word character so that a picture stem with its folder stays one token,
// which ref() later recognises by that backslash. Letters outside ASCII are refused here and end
// in the 'unexpected character' failure unless they are quoted.
bool isWordChar(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'\\';
}

}  // namespace

void CDescCursor::fail(const QString& message)
{
    throw Failure{message};
}

QList<CDescCursor::Token> CDescCursor::tokenize(const QString& line)
{
    QList<Token> out;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        const QChar c = line[i];
        // A backtick works as white space, so Markdown code marks around a word vanish, but one
        // inside a word splits it in two.
        if (c.isSpace() || c == u'`') {
            ++i;
        } else if (c == u'#') {
            // Quoted texts are consumed whole in the next branch, so a '#' between quotes does not
            // start a comment.
            break;
        } else if (c == u'"') {
            QString s;
            ++i;
            bool closed = false;
            while (i < n) {
                // A backslash escapes a quote or another backslash; before other characters it is
                // kept as it stands.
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
            // A hyphen joins a word when it has a letter on both sides: "left-down" is one token,
            // while "10-50" becomes 10, '-' and 50, which the range readers depend on.
            while (j < n &&
                   (isWordChar(line[j]) || (line[j] == u'-' && j > i && line[j - 1].isLetter() &&
                                            j + 1 < n && line[j + 1].isLetter())))
                ++j;
            const QString w = line.mid(i, j - i);
            // A run made of digits alone is a Number and keeps its text too, because ref() needs
            // leading zeros; "3a" stays a Word. toInt() yields 0 for digits beyond the range of
            // int.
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

CDescCursor::CDescCursor(QList<Token> tokens) : m_tokens(std::move(tokens)) {}

// Looking past the last token gives a shared End token, which matches no word or mark, so callers
// can look ahead without a bounds check.
const CDescCursor::Token& CDescCursor::peek(int ahead) const
{
    static const Token end;
    return m_pos + ahead < m_tokens.size() ? m_tokens[m_pos + ahead] : end;
}

bool CDescCursor::atEnd() const
{
    return m_pos >= m_tokens.size();
}

// Throws at the end of the line, which also stops loops that wait for a closing mark.
CDescCursor::Token CDescCursor::next()
{
    if (atEnd()) fail(QStringLiteral("unexpected end of line"));
    return m_tokens[m_pos++];
}

// The type is compared as well as the text, so a quoted "steps" is not taken for the keyword. Case
// matters.
bool CDescCursor::isWord(const char* w, int ahead) const
{
    return peek(ahead).type == Token::Word && peek(ahead).text == QLatin1String(w);
}

bool CDescCursor::isPunct(const char* p, int ahead) const
{
    // Marks such as "×" and "·" take several bytes in a char literal and need decoding as UTF-8;
    // keywords are plain ASCII.
    return peek(ahead).type == Token::Punct && peek(ahead).text == QString::fromUtf8(p);
}

bool CDescCursor::accept(const char* w)
{
    if (!isWord(w)) return false;
    ++m_pos;
    return true;
}

bool CDescCursor::acceptPunct(const char* p)
{
    if (!isPunct(p)) return false;
    ++m_pos;
    return true;
}

void CDescCursor::expect(const char* w)
{
    if (!accept(w)) fail(QStringLiteral("expected '%1'%2").arg(QLatin1String(w), near()));
}

void CDescCursor::expectPunct(const char* p)
{
    if (!acceptPunct(p)) fail(QStringLiteral("expected '%1'%2").arg(QString::fromUtf8(p), near()));
}

// The argument is the noun for the message, as in "expected a width near 'foo'". The result is not
// negative, since a minus sign is a token of its own.
int CDescCursor::number(const char* what)
{
    if (peek().type != Token::Number)
        fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
    return next().value;
}

QString CDescCursor::word(const char* what)
{
    if (peek().type != Token::Word)
        fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
    return next().text;
}

QString CDescCursor::string(const char* what)
{
    if (peek().type != Token::String)
        fail(QStringLiteral("expected %1%2").arg(QLatin1String(what), near()));
    return next().text;
}

void CDescCursor::skipSeparators()
{
    while (isPunct(",") || isPunct(";")) ++m_pos;
}

QString CDescCursor::near() const
{
    if (atEnd()) return QStringLiteral(" at the end of the line");
    const Token& t = peek();
    // A quoted text gets its quotes back so that the message tells it from a bare word.
    return QStringLiteral(" near '%1'")
        .arg(t.type == Token::String ? u'"' + t.text + u'"' : t.text);
}

void CDescCursor::expectEnd()
{
    skipSeparators();
    if (!atEnd()) fail(QStringLiteral("unexpected '%1'").arg(peek().text));
}

Desc::Point CDescCursor::point()
{
    expectPunct("(");
    Desc::Point p;
    p.x = number("x");
    expectPunct(",");
    p.y = number("y");
    expectPunct(")");
    return p;
}

Desc::Rect CDescCursor::rect()
{
    Desc::Rect r;
    // The size form is turned into edges: "at (10, 20) 30×40" gives 10, 20, 40, 60. The sign must
    // be '×', because "30x40" with a letter is a single word and fails as a width.
    if (accept("at")) {
        const Desc::Point p = point();
        const int w = number("a width");
        expectPunct("×");
        const int h = number("a height");
        r = {p.x, p.y, p.x + w, p.y + h};
    } else {
        if (!isPunct("("))
            fail(QStringLiteral("expected a rectangle '(left, top, right, bottom)'%1").arg(near()));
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

Desc::Region CDescCursor::region()
{
    Desc::Region r;
    // "x 10-50, y 20-80" gives x1 10, x2 50, y1 20, y2 80; the comma may be left out. The order of
    // the bounds is not checked.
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

Desc::Ref CDescCursor::ref()
{
    Desc::Ref r;
    if (isWord("item") || isWord("title")) {
        const bool item = next().text == QLatin1String("item");
        const Token dd = next();
        if (dd.type != Token::Number && dd.type != Token::Word)
            fail(QStringLiteral("expected a drop-down number"));
        // Built from the token's text, not its value, so "item 03·07" gives a stem ending in
        // "btn_03_07" and "title 03" one ending in "btn_03".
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
        // A backslash marks a picture stem, which may name its owner after "of"; a word without
        // one is a widget's name.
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

QString CDescCursor::chromeClass()
{
    // Both words are checked before either is consumed, so a lone "main" still reaches the plain
    // lookup below. The catalogue must resolve both aliases, as the result is dereferenced at
    // once.
    for (const char* alias : {"main", "start"}) {
        if (isWord(alias) && isWord("menu", 1)) {
            next();
            next();
            return CChromeCatalog::find(QLatin1String(alias) + QStringLiteral(" menu"))->name;
        }
    }
    // Looked up before it is read, so an unknown word stays in place for the caller's message. The
    // catalogue's own name is returned, not the spelling in the line.
    if (peek().type == Token::Word && CChromeCatalog::find(peek().text))
        return CChromeCatalog::find(next().text)->name;
    return {};
}

// "left-down" and "single-click" give the same slot and differ in the deferred flag alone. When
// the word names no slot, both outputs stay untouched; deferred may be null, slot may not.
bool CDescCursor::slotNamed(const QString& w, Desc::Slot* slot, bool* deferred)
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
