#pragma once

#include <QString>

class CTM;
class HtmlDialog;

// The pieces the two question list pages (exercises, review) share: the head
// with the row styles, one row per question, the start footer with its
// position box and the start and help buttons.
class CTMListPage {
public:
    CTMListPage() = delete;

    // The whole page: the head, the top bar, the scrolling table of the rows
    // (nHeight high, nWidth wide, requirement column nDescWidth wide) with its
    // row selection, and the footer.
    static QString Page(const QString& strTopBar, const QString& strTableId, int nWidth,
                        int nDescWidth, int nHeight, const QString& strRows);
    // Writes the page as a file of the data folder and shows it in the list
    // page (from memory, after the message, when the file cannot be written).
    static void Show(HtmlDialog* pPage, const QString& strFile, const QString& strHtml);
    // A question's row: its state picture, display number, knowledge point
    // (its description as tool tip) and requirement. A record without
    // knowledge point shows empty knowledge-point cells.
    static QString Row(const CTM& tm, int nDescWidth);
    // The state picture of a row, empty for a question never done.
    static QString StatePicture(int nStatus);
    // The footer table of the given width: "从第" [seq] "题", start and help.
    static QString Footer(int nTableWidth);
};
