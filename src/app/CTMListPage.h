#pragma once

#include <QString>

class CTM;

// The pieces the two question list pages (exercises, review) share: the head
// with the row styles, one row per question, the start footer with its
// position box and the start and help buttons.
class CTMListPage {
public:
    CTMListPage() = delete;

    // From the html element to the opening body tag.
    static QString Head();
    // The header row of a list table whose requirement column is that wide.
    static QString HeaderRow(int nDescWidth);
    // A question's row: its state picture, display number, knowledge point
    // (its description as tool tip) and requirement. A record without
    // knowledge point shows empty knowledge-point cells.
    static QString Row(const CTM& tm, int nDescWidth);
    // The state picture of a row, empty for a question never done.
    static QString StatePicture(int nStatus);
    // The footer table of the given width: "从第" [seq] "题", start and help.
    static QString Footer(int nTableWidth);
};
