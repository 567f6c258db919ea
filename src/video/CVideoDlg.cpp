/*
 * Builds the lesson list as an HTML page and hands the listed videos to the player. A chapter
 * filter is stored when the list is written and read again when the playlist is filled, so both go
 * through the same videos in the same order and row n is section n. The number box travels through
 * m_strSeq: read from the page before a start, and written back after the page is rebuilt. The
 * main window supplies both the course model and the player; the playlist receives the model's own
 * CVideo pointers, not copies.
 */
#include "CVideoDlg.h"

#include "app/CHtmlDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CQuillonDlg.h"
#include "data/CKM.h"
#include "data/CVideo.h"
#include "data/Globals.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoPlayDlg.h"

namespace {

// Both parts are padded to two digits and minutes never roll over into hours: 65 gives 01:05, 4500
// gives 75:00.
QString minutesSeconds(int seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString videoRow(const CVideo& v)
{
    // File name and description are text, so they are escaped before they go into the markup.
    const QString number = HtmlPage::escapeText(CVideoDlg::NumberText(v.m_strFileName));
    const QString desc = HtmlPage::escapeText(v.m_strDesc);
    // Status 0 leaves the picture and the listened time blank, whatever m_nPos holds.
    if (v.m_nStatus == 0)
        return QStringLiteral(
                   "<tr class=\"row\"><th  width=\"50\" class=\"spec\">&nbsp;</th>"
                   "<td align=center width=\"64\">%1</td><td width=\"380\">%2</td>"
                   "<td  align=center width=\"64\">%3</td>"
                   "<td align=center width=\"64\">&nbsp;</td></tr>\r\n")
            .arg(number, desc, minutesSeconds(v.m_nLength));
    const QString picture =
        v.m_nStatus == 1 ? QStringLiteral("img/img_r.png") : QStringLiteral("img/img_hr.png");
    // One arg() call with all the strings fills the places in a single pass, so a "%1" inside a
    // description is not taken for a place.
    return QStringLiteral(
               "<tr class=\"row\" ><th  align=\"center\" width=\"50\" class=\"spec\">"
               "<img src=\"%1\"></th><td align=center width=\"64\">%2</td>"
               "<td width=\"380\">%3</td><td align=center width=\"64\">%4</td>"
               "<td  width=\"64\">%5</td></tr>\r\n")
        .arg(picture, number, desc, minutesSeconds(v.m_nLength), minutesSeconds(v.m_nPos));
}

// Shared by the page and the playlist; a different test in either would make the typed number
// point at another lesson.
bool listed(const CVideo& v, int nChapter)
{
    return nChapter == 0 || v.m_nZjid == nChapter;
}

}  // namespace

CVideoDlg::CVideoDlg(QWidget* pParent) : HtmlDialog(IDD, ChildPage)
{
    if (pParent) setParent(pParent);
    View()->bindValue(QStringLiteral("seq"), &m_strSeq);
    View()->onClick(QStringLiteral("btnHelp"), [this](const HtmlView::Event&) { OnBtnHelp(); });
    View()->onClick(QStringLiteral("btnStart"), [this](const HtmlView::Event&) { OnBtnStart(); });
}

bool CVideoDlg::OnInitDialog()
{
    View()->setFlatScrollBars(true);
    BuildVideoListPage(0);
    return true;
}

// For "a.12.b" the dots are at 1 and 4, so mid(2, 2) gives "12". A name with no dot or just one,
// such as "a.b", gives an empty text.
QString CVideoDlg::NumberText(const QString& strFileName)
{
    const qsizetype first = strFileName.indexOf(u'.');
    const qsizetype last = strFileName.lastIndexOf(u'.');
    if (first < 0 || first == last) return {};
    return strFileName.mid(first + 1, last - first - 1);
}

int CVideoDlg::BuildVideoListPage(int nZjid)
{
    // Kept for StartPlaylist, and for the player, which rebuilds the same list on return.
    m_nChapterFilter = nZjid;
    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool small = main && main->IsSmallScreen();

    QString html = HtmlPage::listPageStart();
    html += QStringLiteral("<div style=\"overflow-y:auto; height:%1px;\">").arg(small ? 412 : 500);
    html += QStringLiteral(
        "<table id =\"videotable\" width=730px  cellpadding=\"0\" cellspacing=\"0\">\r\n"
        "<tr><th align=\"center\" width=\"50\" class=\"thl\">状态</th>"
        "<th align=\"center\" width=\"64\">编号</th><th align=\"center\"width=\"380\">内容</th>"
        "<th align=\"center\"width=\"64\">时长</th><th align=\"center\"width=\"64\">已听</th>"
        "</tr>\r\n");
    // Without a main window or a subject the page still appears, with its heading row and no
    // lessons.
    if (main && main->m_pKM) {
        for (const CVideo* v : std::as_const(main->m_pKM->m_arrVideo))
            if (listed(*v, nZjid)) html += videoRow(*v);
    }
    html += QStringLiteral(
        "</table></div>\r\n"
        "<TABLE   width=730px cellpadding=\"0\" cellspacing=\"0\" >\r\n"
        "<TR width=100% >\r\n"
        "<TD ALIGN=\"RIGHT\" VALIGN=\"CENTER\"  class=\"t2\" width=630px >从第<input  "
        "style=\"width:50px;color:red\"  value = \"1\" type=\"text\" id=\"seq\" name=\"seq\">节");
    html += HtmlPage::imageButton(QStringLiteral("btnStart"), QStringLiteral("btn_start"),
                                  QStringLiteral("开始听课"),
                                  QStringLiteral("class=\"btnStart\" style=\"margin-top:3px\"")) +
            QStringLiteral("&nbsp;\r\n");
    html += HtmlPage::imageButton(QStringLiteral("btnHelp"), QStringLiteral("btn_czsm"),
                                  QStringLiteral("软件使用说明"),
                                  QStringLiteral("class=\"btnHelp\" style=\"margin-top:3px\"")) +
            QStringLiteral("&nbsp;\r\n");
    html += QStringLiteral("</TD></TR></TABLE>\r\n");
    // The id has to match the one given to the table above.
    html += HtmlPage::rowSelectionScript(QStringLiteral("videotable"));
    html += QStringLiteral("</body></html>");

    const QString path = Globals::DataPath(QStringLiteral(".video.htm"));
    const bool written = HtmlPage::show(*View(), path, html);
    // An empty text leaves the box its own "1".
    if (!m_strSeq.isEmpty()) UpdateData(false);
    return written ? 0 : -1;
}

int CVideoDlg::OnBtnStart()
{
    // Brings the typed number into m_strSeq, which StartPlaylist reads.
    UpdateData(true);
    StartPlaylist();
    return 0;
}

int CVideoDlg::StartPlaylist()
{
    CQuillonDlg* main = CQuillonDlg::Main();
    if (!main || !main->m_pVideoPlayDlg) return 1;
    CVideoPlayDlg* player = main->m_pVideoPlayDlg;
    // Emptied before the new list is known, so a chapter without videos leaves the player with no
    // sections.
    player->ClearPlaylist();
    if (main->m_pKM) {
        for (CVideo* v : std::as_const(main->m_pKM->m_arrVideo))
            if (listed(*v, m_nChapterFilter)) player->AddToPlaylist(v);
    }
    const int count = player->PlaylistSize();
    if (count == 0) {
        MsgBox::show(QStringLiteral("播放列表为空，请重新选择！"));
        return 1;
    }
    // An empty box keeps the section of the last start. The number is stored unchecked and its
    // range tested below: with 12 videos, 15 starts section 1 while m_nStartSection stays 15.
    if (!m_strSeq.isEmpty()) m_nStartSection = IniFile::atoi(m_strSeq);
    // The opening's messages run the event loop: a page the learner chose as
    // one of them closed stands, and the player stays behind it.
    if (!player->GoToSection(m_nStartSection < 1 || m_nStartSection > count ? 1 : m_nStartSection))
        return 0;
    // Pages are switched only once the section stands, so a start that was overtaken leaves the
    // current page alone.
    if (main->m_pLeftHtmlDlg) main->m_pLeftHtmlDlg->hide();
    main->ShowPage(player);
    player->repaint();
    return 0;
}

int CVideoDlg::OnBtnHelp()
{
    CHtmlPopupDlg::ShowForPage(this, QStringLiteral("help_video.htm"));
    return 0;
}
