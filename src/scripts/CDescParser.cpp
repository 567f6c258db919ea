/*
 * Reads a whole description text, line by line, into a list of questions. A heading is matched on
 * the raw line; other lines are cut into tokens and sorted by how they begin, with rows and set-up
 * lines handed to their own parsers. The question being built stays in m_q until the next heading,
 * a frame-only line or the end of the text closes it through finishQuestion. A Failure thrown
 * within a line becomes an Error carrying that line's number, and reading goes on with the next
 * line.
 */
#include "scripts/CDescParser.h"

#include <QRegularExpression>
#include <optional>

#include "scripts/CDescCursor.h"
#include "scripts/CDescRowParser.h"
#include "scripts/CDescSetupParser.h"

using Desc = CQuestionDesc;
using Cursor = CDescCursor;
using Token = CDescCursor::Token;

namespace {

// The blocks of a description file: a question's line, its steps, its frame
// blocks with their set-up lines, its getters and its table's rows, and the
// frame-only questions.
class Reader {
public:
    // The list must not be null and must outlive the reader; parse() supplies a local one when its
    // caller wants no errors.
    Reader(const QString& file, QList<CDescParser::Error>* errors) : m_file(file), m_errors(errors)
    {
    }

    QList<Desc> read(const QString& text)
    {
        // The carriage return of a CRLF ending stays on the line and is dropped later as white
        // space.
        const QStringList lines = text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            m_line = i + 1;
            // What a line had stored before it failed is kept, such as the earlier ranges of a
            // frame-only line.
            try {
                readLine(lines[i]);
            } catch (const Cursor::Failure& f) {
                error(f.message);
            }
        }
        // The last question has no heading after it to close it.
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
        // Matched before tokenizing, because a topic may hold characters or a lone quote that
        // tokenize would reject. "question 1234: Some topic" gives 1234 and "Some topic".
        if (const QRegularExpressionMatch m = questionLine.match(raw); m.hasMatch()) {
            // Must come before m_q is overwritten below, or the previous question would be lost.
            finishQuestion();
            Desc d;
            d.number = m.captured(1).toInt();
            d.file = m_file;
            d.line = m_line;
            d.topic = m.captured(2).trimmed();
            m_q = d;
            m_inQuestion = true;
            // Set-up lines are refused until this question opens a frame block of its own.
            m_frame = -1;
            return;
        }
        const QList<Token> tokens = Cursor::tokenize(raw);
        if (tokens.isEmpty()) return;
        Cursor c(tokens);
        // A heading that the pattern refused comes here, so "question 12ab" is reported for its
        // number instead of as a strange set-up line.
        if (c.accept("question")) c.number("the question number");
        if (c.accept("frame-only")) {
            // Closing the open question first keeps the output in file order; lines after this one
            // need a new heading.
            finishQuestion();
            while (!c.atEnd()) {
                // "frame-only 10-12, 20" would read as the numbers 10, 11, 12 and 20. The bounds
                // below are checked for ranges, not for a single number.
                const int from = c.number("a question number");
                int to = from;
                if (c.acceptPunct("-")) to = c.number("the last question number");
                if (to < from) Cursor::fail(QStringLiteral("empty range %1-%2").arg(from).arg(to));
                // A range is spelt out question by question: one past the
                // course's numbers would make a description per number.
                if (to > from &&
                    (from < CQuestionDesc::kFirstNumber || to > CQuestionDesc::kLastNumber))
                    Cursor::fail(QStringLiteral("range %1-%2 leaves the question numbers %3-%4")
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
        // The branches below all write into m_q, so a question must be open.
        if (!m_inQuestion) Cursor::fail(QStringLiteral("expected 'question NNNN' first"));
        if (c.accept("steps")) {
            // "steps 1-5" gives 5 and a plain "steps 1" gives 1: the first number stands as the
            // last frame until a range replaces it.
            m_q.lastStepFrame = c.number("the last step frame");
            const int first = m_q.lastStepFrame;
            if (c.acceptPunct("-")) m_q.lastStepFrame = c.number("the last step frame");
            if (first != 1) Cursor::fail(QStringLiteral("steps start on frame 1"));
            c.expectEnd();
            m_hasSteps = true;
            return;
        }
        // The number is part of the test, so a line with something else after "frame" goes on to
        // the set-up parser.
        if (c.isWord("frame") && c.peek(1).type == Token::Number) {
            c.next();
            Desc::Frame f;
            f.number = c.number("a frame number");
            f.line = m_line;
            c.acceptPunct(":");
            c.expectEnd();
            if (m_q.frame(f.number))
                Cursor::fail(QStringLiteral("frame %1 is set up twice").arg(f.number));
            m_q.frames.append(f);
            // Kept as an index because appending further frames can move the list's elements.
            m_frame = m_q.frames.size() - 1;
            return;
        }
        if (c.accept("getter")) {
            readGetter(c);
            return;
        }
        if (c.isPunct("|")) {
            // A table's header and rule lines give no row and no error.
            if (const std::optional<Desc::Row> row = CDescRowParser::read(tokens, m_line))
                m_q.rows.append(*row);
            return;
        }
        if (m_frame < 0)
            Cursor::fail(QStringLiteral("unexpected '%1': set-up lines belong to a 'frame N' block")
                             .arg(tokens[0].text));
        CDescSetupParser(m_q, m_frame, m_line).read(c);
    }

    // "getter CLASS: frame K always" or "getter CLASS: frame K on F, ..., none elsewhere".
    void readGetter(Cursor& c)
    {
        Desc::Getter g;
        g.line = m_line;
        g.chromeClass = c.chromeClass();
        if (g.chromeClass.isEmpty())
            Cursor::fail(QStringLiteral("unknown chrome class '%1'").arg(c.peek().text));
        c.expectPunct(":");
        // "frame 2 on 3, 4, frame 5 on 6, none elsewhere" maps frames 3 and 4 to 2 and frame 6 to
        // 5, and leaves elsewhere unset. "none elsewhere", "always" or "elsewhere" ends the list,
        // as does the end of the line.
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
                    // A comma continues the list of frames when a number follows it; before a word
                    // it starts the next clause.
                    do {
                        c.skipSeparators();
                        g.onFrame.insert(c.number("a frame number"), source);
                    } while (c.isPunct(",") && c.peek(1).type == Token::Number);
                }
            }
            if (c.atEnd()) break;
        }
        c.expectEnd();
        // Checked before the append, so a repeated getter line adds nothing to the question.
        for (const Desc::Getter& other : m_q.getters)
            if (other.chromeClass == g.chromeClass)
                Cursor::fail(QStringLiteral("a second getter line for %1").arg(g.chromeClass));
        m_q.getters.append(g);
    }

    void finishQuestion()
    {
        // Does nothing when no question is open, so callers need not check.
        if (!m_inQuestion) return;
        m_inQuestion = false;
        // A heading with nothing under it becomes a frame-only question. One with content but no
        // steps line is reported and still kept.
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
    return CDescRowParser::keyCode(name);
}
