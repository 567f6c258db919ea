#include "CExerDlg.h"

#include <QMutexLocker>

#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CTMListPage.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/HtmlPage.h"
#include "platform/ui/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

struct Filter {
    const char* label;
    int status;  // the state kept; any for the first
};
constexpr Filter kFilters[] = {
    {"全部", 0}, {"未做", 0}, {"未完成", -1}, {"完成", 1}, {"掌握", 2},
};

QString topBar()
{
    QString html =
        u"<table width=\"730\" cellpadding=\"0\" cellspacing=\"0\"><tr>"
        "<td align=\"left\" class=\"t1\">过滤"_s;
    for (int i = 0; i < 5; ++i)
        html +=
            u"<input type=\"radio\" class=\"filterrb\" name=\"filter\" id=\"filter\" "
            "value=\"%1\">%2"_s.arg(i)
                .arg(QString::fromUtf8(kFilters[i].label));
    html +=
        u"&nbsp;&nbsp;&nbsp;关键字<input type=\"text\" id=\"match\" name=\"match\" "
        "style=\"width:150px\">"_s;
    html += HtmlPage::imageButton(u"ButtonSearch"_s, u"btn_search"_s, u"查找题目"_s,
                                  u"class=\"ButtonReview\""_s);
    html += u"</td></tr></table>\r\n"_s;
    return html;
}

}  // namespace

CExerDlg::CExerDlg() : HtmlDialog(IDD, ChildPage)
{
    HtmlView* view = View();
    view->bindRadio(u"filter"_s, &m_nFilter);
    view->bindValue(u"match"_s, &m_strMatch);
    view->bindValue(u"seq"_s, &m_strSeq);
    view->onClick(u"ButtonSearch"_s, [this](const HtmlView::Event&) { OnButtonSearch(); });
    view->onClick(u"btnHelp"_s, [this](const HtmlView::Event&) { OnBtnHelp(); });
    view->onClick(u"btnStart"_s, [this](const HtmlView::Event&) { StartExercise(); });
    view->onClassClick(u"filterrb"_s, [this](const HtmlView::Event&) { OnFilterChange(); });
}

bool CExerDlg::OnInitDialog()
{
    View()->setFlatScrollBars(true);
    BuildExerPage(0);
    return true;
}

bool CExerDlg::Passes(const CTM& tm, int nChapter, const QString& strMatch, int nFilter)
{
    if (nChapter != 0 && nChapter != tm.m_nZjid) return false;
    if (!strMatch.isEmpty()) {
        // A keyword that begins with a number asks for that question.
        const int number = IniFile::atoi(strMatch);
        if (number != 0 ? number != tm.m_nID : !tm.m_strTmDesc.contains(strMatch)) return false;
    }
    if (nFilter >= 1 && nFilter <= 4) return tm.m_nStatus == kFilters[nFilter].status;
    return true;
}

void CExerDlg::BuildExerPage(int nChapter)
{
    m_nStartSeq = -1;
    m_strSeq.clear();
    UpdateData(true);
    m_arrShown.clear();
    m_nChapter = nChapter;
    const QString match = m_strMatch;

    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool small = main && main->IsSmallScreen();
    QString html = CTMListPage::Head() + topBar();
    html += u"<div style=\"overflow-y:auto; height:%1px;\">"_s.arg(small ? 382 : 470);
    html += u"<table id=\"tmtable\" width=\"730\" cellpadding=\"0\" cellspacing=\"0\">\r\n"_s;
    html += CTMListPage::HeaderRow(450);
    for (CTM* tm : std::as_const(Globals::m_arrTM)) {
        if (!Passes(*tm, m_nChapter, match, m_nFilter)) continue;
        if (!tm->m_pZSD) {
            MsgBox::show(u"知识点为空!"_s);
            return;
        }
        html += CTMListPage::Row(*tm, 450);
        m_arrShown.append(tm);
    }
    html += u"</table></div>\r\n"_s + CTMListPage::Footer(730);
    html += HtmlPage::rowSelectionScript(u"tmtable"_s);
    html += u"</body></html>"_s;

    const QString path = Globals::DataPath(u".exer.htm"_s);
    if (!HtmlPage::write(path, html)) {
        MsgBox::show(u"文件创建失败!"_s);
        return;
    }
    Navigate(path);
    m_strMatch = match;
    // The new page shows the filter and keyword it was made with; an empty
    // position leaves the box its own "1".
    View()->setRadioIndex(u"filter"_s, m_nFilter);
    View()->setValue(u"match"_s, m_strMatch);
    if (!m_strSeq.isEmpty()) View()->setValue(u"seq"_s, m_strSeq);
}

int CExerDlg::OnButtonSearch()
{
    BuildExerPage(m_nChapter);
    return 0;
}

int CExerDlg::OnFilterChange()
{
    BuildExerPage(m_nChapter);
    return 0;
}

int CExerDlg::StartExercise()
{
    UpdateData(true);
    {
        QMutexLocker lock(&Globals::m_csExerRunning);
        if (Globals::m_bExerRunning) return 0;
        Globals::m_bExerRunning = 1;
    }
    CQuillonDlg* main = CQuillonDlg::Main();
    CExerPlayDlg* player = main ? main->m_pExerPlayDlg : nullptr;
    if (player) {
        player->ClearPlayList();
        for (CTM* tm : std::as_const(m_arrShown)) player->AddToPlayList(tm);
    }
    if (!player || player->m_arrPlayList.isEmpty()) {
        MsgBox::show(u"当前习题集为空，请重新选择！"_s);
        QMutexLocker lock(&Globals::m_csExerRunning);
        Globals::m_bExerRunning = 0;
        return 0;
    }
    if (main->IsSmallScreen()) main->EnterTestPlayMode();

    if (!m_strSeq.isEmpty()) m_nStartSeq = IniFile::atoi(m_strSeq);
    const int count = int(player->m_arrPlayList.size());
    player->LoadQuestion(m_nStartSeq >= 1 && m_nStartSeq <= count ? m_nStartSeq : 1);
    if (main->m_pLeftHtmlDlg) main->m_pLeftHtmlDlg->hide();
    main->ShowPage(player);
    player->repaint();
    player->update();
    player->m_nReturnMode = CExerPlayDlg::ReturnToExercises;
    return 0;
}

int CExerDlg::OnBtnHelp()
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    CHtmlPopupDlg dlg(Globals::DataPath(u"help_exer.htm"_s), origin.x(), origin.y(), nullptr, 1);
    dlg.DoModal();
    return 0;
}
