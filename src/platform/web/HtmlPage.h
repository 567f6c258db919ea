#pragma once

#include <QString>

class HtmlView;

// Pieces every generated page shares: the file itself (GBK), its character-set
// declaration, text from the course file made safe for HTML, the image buttons
// and the start and row-selection script of the list pages.
class HtmlPage {
public:
    // Goes into the head of every page we write.
    static QString charsetMeta();

    // Encodes the page as GBK and replaces the file whole. False when it cannot be
    // written (pError: the reason); the file then keeps its previous content, so
    // the caller reports the failure and the view goes on showing the old page.
    static bool write(const QString& path, const QString& html, QString* pError = nullptr);
    // Writes the page and shows it in the view. A page that cannot be written
    // is shown all the same, from memory, at the file's address, so that its
    // pictures and style sheets load from beside it (one too large for that
    // shows the file's last copy); the learner is told (tellWriteFailure).
    // False when the file was not written.
    static bool show(HtmlView& view, const QString& path, const QString& html,
                     const QString& text = QStringLiteral("文件创建失败!"));
    // Tells the learner that a page file could not be written: the text, the
    // file and the reason, the first time in a run that a page fails for that
    // reason. A full disk fails every page the program writes; one message
    // says so, and the pages still show.
    static void tellWriteFailure(const QString& text, const QString& path, const QString& reason);
    // A new run: every reason may be told again.
    static void resetTold();

    // Text for element content: markup characters escaped, the line breaks of
    // course texts ("<BR>" in any case, CR LF, LF) kept as <br>.
    static QString escapeText(const QString& text);
    // Text for a double- or single-quoted attribute value (a tool tip): markup
    // characters and quotes escaped, line breaks as a line feed.
    static QString escapeAttribute(const QString& text);

    // An image input that shows img/<stem>_out.png and img/<stem>_in.png while the
    // mouse is over it. attributes go into the tag as they are (class, style).
    static QString imageButton(const QString& id, const QString& stem, const QString& alt,
                               const QString& attributes = {});

    // The start of a list page up to its body: the character set, the row
    // styles (bgOver, bgOut, bgSelect), the list style sheet and a body that
    // does not scroll.
    static QString listPageStart();

    // The list pages' row selection: a click on a row of the table unmarks the
    // row marked before ("bgOut"), then marks the clicked one ("bgSelect"), so a
    // row clicked twice stays marked; the rows keep their own classes (the list
    // style sheet draws body rows through "row"). The row's index (the header
    // row is 0) goes into the text box, when one is named.
    static QString rowSelectionScript(const QString& tableId,
                                      const QString& inputId = QStringLiteral("seq"));
};
