/*
 * Builds the HTML of a question list as one string and hands it to a dialog's web view. Callers
 * join the results of Row into one string and pass it to Page, which sets it between the column
 * heads and the footer; Show then puts the finished page on screen. No state is kept between
 * calls, so widths and ids must agree across them.
 */
#include "CTMListPage.h"

#include "data/CTM.h"
#include "data/CZSD.h"
#include "data/Globals.h"
#include "platform/base/MsgBox.h"
#include "platform/web/HtmlDialog.h"
#include "platform/web/HtmlPage.h"

using namespace Qt::StringLiterals;

QString CTMListPage::Page(const QString& strTopBar, const QString& strTableId, int nWidth,
                          int nDescWidth, int nHeight, const QString& strRows)
{
    QString html = HtmlPage::listPageStart();
    html += strTopBar;
    html += u"<div style=\"overflow-y:auto; height:%1px;\">"_s.arg(nHeight);
    html += u"<table id=\"%1\" width=\"%2\" cellpadding=\"0\" cellspacing=\"0\">\r\n"_s.arg(
        strTableId, QString::number(nWidth));
    // The first three columns take 50 + 50 + 100 = 200 pixels, as in Row; nDescWidth must be the
    // value given to Row, or heads and cells ask for different widths.
    html +=
        u"<tr><th align=\"center\" width=\"50\" class=\"thl\">状态</th>"
        "<th align=\"center\" width=\"50\">编号</th>"
        "<th align=\"center\" width=\"100\">知识点</th>"
        "<th align=\"center\" width=\"%1\">题目要求</th></tr>\r\n"_s.arg(nDescWidth);
    // Appended after the arg calls, so a "%1" in a course text stays as it is. The rows must
    // arrive already escaped.
    html += strRows;
    // The scrolling div closes before the footer, which therefore stays in view while the rows
    // move.
    html += u"</table></div>\r\n"_s + Footer(nWidth);
    html += HtmlPage::rowSelectionScript(strTableId);
    html += u"</body></html>"_s;
    return html;
}

void CTMListPage::Show(HtmlDialog* pPage, const QString& strFile, const QString& strHtml)
{
    // pPage and its view are dereferenced unchecked, so both must exist by now.
    HtmlPage::show(*pPage->View(), Globals::DataPath(strFile), strHtml);
}

// Status 0 and other unlisted values give an empty string, which Row turns into a non-breaking
// space.
QString CTMListPage::StatePicture(int nStatus)
{
    switch (nStatus) {
    case -1:
        return u"img/img_w.png"_s;
    case 1:
        return u"img/img_hr.png"_s;
    case 2:
        return u"img/img_r.png"_s;
    default:
        return {};
    }
}

QString CTMListPage::Row(const CTM& tm, int nDescWidth)
{
    const QString picture = StatePicture(tm.m_nStatus);
    const QString state = picture.isEmpty() ? u"&nbsp;"_s : u"<img src=\"%1\">"_s.arg(picture);
    // Record id 57 gives both the row and its link the id "57"; the visible number is m_strNo.
    const QString number = QString::number(tm.m_nID);
    const QString tip = tm.m_pZSD ? HtmlPage::escapeAttribute(tm.m_pZSD->m_strDesc) : QString();
    // One pass, so that no course text is taken for a place marker.
    return u"<tr class=\"row\" id = \"%1\"><th  align=\"center\" width=\"50\" class=\"spec\">%2"
           "</th><td align=\"center\" width=\"50\">%3</td><td align=\"center\" width=\"100\">"
           "<SPAN TITLE=\"%4\">%5</SPAN></td><td align=\"left\" width=\"%6\"><a class=\"row\" "
           "ID=\"%1\"/>%7</a></td></tr>\r\n"_s.arg(number, state, HtmlPage::escapeText(tm.m_strNo),
                                                   tip, HtmlPage::escapeText(tm.m_strZsdDesc),
                                                   QString::number(nDescWidth),
                                                   HtmlPage::escapeText(tm.m_strTmDesc));
}

// The width fills only the first literal; the "%" of "100%" has no digit after it, so arg leaves
// it alone.
QString CTMListPage::Footer(int nTableWidth)
{
    return u"<TABLE width=%1px cellpadding=\"0\" cellspacing=\"0\" >\r\n<TR width=100% >\r\n"
           "<TD ALIGN=\"RIGHT\" VALIGN=\"CENTER\" class=\"t2\" width=630px >从第<input "
           "style=\"width:50px;color:red\" value=\"1\" type=\"text\" id=\"seq\" name=\"seq\">题"_s
               .arg(nTableWidth) +
           HtmlPage::imageButton(u"btnStart"_s, u"btn_start"_s, u"开始练习"_s,
                                 u"class=\"btnStart\" style=\"margin-top:3px\""_s) +
           u"&nbsp;\r\n"_s +
           HtmlPage::imageButton(u"btnHelp"_s, u"btn_czsm"_s, u"软件使用说明"_s,
                                 u"class=\"btnHelp\""_s) +
           u"&nbsp;\r\n</TD></TR></TABLE>\r\n"_s;
}
