#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "scripts/CDescCursor.h"
#include "scripts/CQuestionDesc.h"

// Reads a row of a question's table, "| frame | method | action | where /
// condition |": its action (a mouse slot, a key, a widget's notification, a
// drag, a drawing), the regions and modifiers it takes, the conditions it
// asks, the context menu and command it answers, the frame it jumps to or
// records, and how often it records. What does not read throws the cursor's
// Failure.
class CDescRowParser {
public:
    // The row of a line's tokens; none for a pasted table header or its rule.
    static std::optional<CQuestionDesc::Row> read(const QList<CDescCursor::Token>& tokens,
                                                  int line);
    // The key number of a key name of the rows ("F5", "Enter", "M"); 0 for none.
    static int keyCode(const QString& name);
};
