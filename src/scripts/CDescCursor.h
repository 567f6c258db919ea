#pragma once

#include <QList>
#include <QString>

#include "scripts/CQuestionDesc.h"

// The tokens of one line of a description (docs/SCRIPTS.md) and a reader
// of them: words, numbers, quoted texts and punctuation, and what several
// kinds of line share (points, rectangles, regions, references to widgets
// and chrome buttons, chrome classes, the frame's slots). What does not read
// throws a Failure, which the parser reports with the line's number.
class CDescCursor {
public:
    struct Token {
        enum Type { Word, Number, String, Punct, End };
        Type type = End;
        QString text;
        int value = 0;
    };
    struct Failure {
        QString message;
    };

    [[noreturn]] static void fail(const QString& message);
    // The tokens of a line, to its end or a '#'.
    static QList<Token> tokenize(const QString& line);

    explicit CDescCursor(QList<Token> tokens);

    const Token& peek(int ahead = 0) const;
    bool atEnd() const;
    Token next();
    bool isWord(const char* w, int ahead = 0) const;
    bool isPunct(const char* p, int ahead = 0) const;
    bool accept(const char* w);
    bool acceptPunct(const char* p);
    void expect(const char* w);
    void expectPunct(const char* p);
    int number(const char* what);
    QString word(const char* what);
    QString string(const char* what);
    void skipSeparators();
    // Where the cursor stands, for a message: " near 'x'".
    QString near() const;
    void expectEnd();

    CQuestionDesc::Point point();
    // "(l, t, r, b)" or "at (x, y) W×H".
    CQuestionDesc::Rect rect();
    // "x A-B, y C-D".
    CQuestionDesc::Region region();
    // A reference to a widget or a chrome button.
    CQuestionDesc::Ref ref();
    // A chrome class by name or as "main menu" / "start menu"; empty, and
    // nothing read, when the line does not go on with one.
    QString chromeClass();

    // The slot a mouse word names ("left-down", "single-click": a left-down
    // held back for a double click); false for a word that names none.
    static bool slotNamed(const QString& word, CQuestionDesc::Slot* slot, bool* deferred);

private:
    QList<Token> m_tokens;
    int m_pos = 0;
};
