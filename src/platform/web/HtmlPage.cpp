/*
 * Builds the shared HTML fragments of generated pages as strings, and encodes finished pages as
 * GBK to store them on disk or show them in a view. Course text goes through one escaping routine,
 * which differs between element content and attribute values only in what replaces a line break.
 * The reasons for failed writes already reported are the only state kept between calls, until they
 * are cleared for a new run.
 */
#include "HtmlPage.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/TextFile.h"
#include "platform/web/HtmlView.h"

namespace {

// The reasons a page file could not be written that the learner was told of
// in this run.
QSet<QString> g_toldReasons;

// The course file marks line breaks with <BR>; everything else in it is text.
const QRegularExpression& lineBreaks()
{
    static const QRegularExpression re(QStringLiteral("<br\\s*/?>|\\r\\n|\\n"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Breaks are found in the raw text and only the pieces between them are escaped; escaping first
// would turn <BR> into &lt;BR&gt; and hide it. With <br> as lineBreak, "a<b<BR>c" becomes
// "a&lt;b<br>c". The apostrophe is replaced last because toHtmlEscaped leaves it alone, and would
// escape the & of an earlier &#39;.
QString escapePieces(const QString& text, const QString& lineBreak)
{
    QString out;
    qsizetype from = 0;
    auto it = lineBreaks().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(from, m.capturedStart() - from).toHtmlEscaped().replace(u'\'', "&#39;");
        out += lineBreak;
        from = m.capturedEnd();
    }
    out += text.mid(from).toHtmlEscaped().replace(u'\'', "&#39;");
    return out;
}

}  // namespace

QString HtmlPage::charsetMeta()
{
    // Must agree with Gbk::encode, which write and show apply to the whole page.
    return QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">");
}

bool HtmlPage::write(const QString& path, const QString& html, QString* pError)
{
    return TextFile::writeAtomic(path, Gbk::encode(html), pError);
}

bool HtmlPage::show(HtmlView& view, const QString& path, const QString& html, const QString& text)
{
    const QByteArray bytes = Gbk::encode(html);
    QString reason;
    const bool written = TextFile::writeAtomic(path, bytes, &reason);
    if (!written) tellWriteFailure(text, path, reason);
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // showContent is tried only after a failed write; if it refuses the page, the view loads
    // whatever the file still holds.
    if (written || !view.showContent(url, bytes)) view.navigateUrl(url);
    return written;
}

void HtmlPage::tellWriteFailure(const QString& text, const QString& path, const QString& reason)
{
    // Only the reason is compared, so a second page failing for the same reason stays silent even
    // with another path or text.
    if (g_toldReasons.contains(reason)) return;
    g_toldReasons.insert(reason);
    MsgBox::show(TextFile::failureMessage(text, path, reason));
}

void HtmlPage::resetTold()
{
    g_toldReasons.clear();
}

QString HtmlPage::escapeText(const QString& text)
{
    return escapePieces(text, QStringLiteral("<br>"));
}

QString HtmlPage::escapeAttribute(const QString& text)
{
    return escapePieces(text, QStringLiteral("&#10;"));
}

QString HtmlPage::imageButton(const QString& id, const QString& stem, const QString& alt,
                              const QString& attributes)
{
    const QString out = QStringLiteral("img/%1_out.png").arg(stem);
    const QString in = QStringLiteral("img/%1_in.png").arg(stem);
    // One arg call fills all places in a single pass, so a "%1" inside alt or attributes stays
    // literal text; chained calls would substitute into it.
    return QStringLiteral(
               "<input type=\"image\" %1 ID=\"%2\" src=\"%3\" onMouseMove=\"this.src='%4'\" "
               "onMouseOut=\"this.src='%3'\" alt=\"%5\"/>")
        .arg(attributes, escapeAttribute(id), out, in, escapeAttribute(alt));
}

QString HtmlPage::listPageStart()
{
    return QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>") +
           charsetMeta() +
           QStringLiteral(
               "</head>\r\n"
               "<style type=\"text/css\">.bgOver{background-color: yellow} .bgOut "
               "{background-color: white} .bgSelect {background-color: blue}</style>\r\n"
               "<style type=\"text/css\" media=\"all\">@import \"css/css_list.css\";</style>\r\n"
               "<body  style=\"overflow:hidden\" >\r\n");
}

QString HtmlPage::rowSelectionScript(const QString& tableId, const QString& inputId)
{
    // The script looks up the table as soon as it runs, so it belongs after the table and the text
    // box in the page. Clicking row 2 and then row 5 returns row 2 to bgOut, marks row 5 and puts
    // 5 in the box; selectIndex is -1 until the first click.
    return QStringLiteral(
               "<script language=\"javascript\" type=\"text/javascript\">"
               "var rows=document[\"getElementById\"](\"%1\").rows;"
               "var seq=document[\"getElementById\"](\"%2\");"
               "var selectIndex=-1;"
               "for(var i=0;i<rows.length;i++) {"
               "var row=rows[i];"
               "row.onclick=function(){"
               "if(selectIndex!=-1){var last=rows[selectIndex].classList;"
               "last.remove(\"bgSelect\");last.add(\"bgOut\");}"
               "this.classList.remove(\"bgOut\");this.classList.add(\"bgSelect\");"
               "selectIndex=this.rowIndex; if(seq)seq.value=selectIndex;};"
               "} "
               "</script>")
        .arg(escapeAttribute(tableId), escapeAttribute(inputId));
}
