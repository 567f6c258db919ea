#pragma once

#include <QList>
#include <QString>

#include "scripts/CDescParser.h"
#include "scripts/CQuestionDesc.h"

// The question descriptions compiled into the program: one text file per group
// of questions under :/scripts, read once on first use.
class CDescLibrary {
public:
    static const QList<CQuestionDesc>& all();
    // The description of a question number; none when the question has no description yet.
    static const CQuestionDesc* find(int number);
    // Errors of the embedded texts (none in a sound build).
    static const QList<CDescParser::Error>& errors();
    // The embedded files, by resource path, in name order.
    static QStringList files();
};
