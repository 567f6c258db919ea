#pragma once

#include <QList>
#include <QString>

#include "scripts/CQuestionDesc.h"

// Reads the text form of question descriptions (docs/SCRIPTS.md): one block per
// question, one line per widget, frame set-up line and row. Bad lines are
// reported with their line numbers and skipped; the rest is still read.
class CDescParser {
public:
    struct Error {
        QString file;
        int line = 0;
        QString message;
        QString toString() const;
    };

    static QList<CQuestionDesc> parse(const QString& text, const QString& file,
                                      QList<Error>* errors);
    // The key number of a key name of the rows ("F5", "Enter", "M"); 0 for none.
    static int keyCode(const QString& name);
};
