/*
 * Lists the course's questions as table rows, narrowed by chapter, keyword and progress state, and
 * starts practice on the rows shown. A search, a filter click or a new chapter leads to
 * BuildExerPage, which reads the page's controls, puts the questions through Passes and shows a
 * new page with the controls set again. It also keeps the matching records in row order, and
 * StartExercise passes that list to the player. Globals::m_bExerRunning, claimed at the start,
 * keeps a second run from beginning.
 */
#include "CExerDlg.h"

#include <QMutexLocker>

#include "app/CExerPlayDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CTMListPage.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

namespace {

struct Filter {
    const char* label;
    int status;  // the state kept; any for the first
};
// The index is both the radio button's value and m_nFilter, so the order carries meaning: choosing
// the third button gives 2, and Passes then keeps status -1.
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

// A question must pass all three tests; chapter 0, an empty keyword or a filter outside 1 to 4
// switches the matching test off.
bool CExerDlg::Passes(const CTM& tm, int nChapter, const QString& strMatch, int nFilter)
{
    if (nChapter != 0 && nChapter != tm.m_nZjid) return false;
    if (!strMatch.isEmpty()) {
        // A keyword that begins with a number asks for that question.
        const int number = IniFile::atoi(strMatch);
        // With "12" only the question whose m_nID is 12 passes; a keyword that converts to 0, such
        // as plain words, is searched for in the description.
        if (number != 0 ? number != tm.m_nID : !tm.m_strTmDesc.contains(strMatch)) return false;
    }
    if (nFilter >= 1 && nFilter <= 4) return tm.m_nStatus == kFilters[nFilter].status;
    return true;
}

void CExerDlg::BuildExerPage(int nChapter)
{
    m_nStartSeq = -1;
    m_strSeq.clear();
    // Overwrites the bound members with what the page holds, so a caller that sets the filter or
    // keyword itself must push them with UpdateData(false) first.
    UpdateData(true);
    m_arrShown.clear();
    m_nChapter = nChapter;
    const QString match = m_strMatch;

    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool small = main && main->IsSmallScreen();
    QString rows;
    bool bLeftOut = false;
    for (CTM* tm : std::as_const(Globals::m_arrTM)) {
        if (!Passes(*tm, m_nChapter, match, m_nFilter)) continue;
        if (!tm->m_pZSD) {
            // One faulty record must not hide every other question.
            Globals::WriteLog(
                u"题目%1的知识点%2不在课程文件中，未列入练习列表"_s.arg(tm->m_nID).arg(
                    tm->m_nZsdid));
            bLeftOut = true;
            continue;
        }
        rows += CTMListPage::Row(*tm, 450);
        // Added together with its row, so row n is position n of the play list.
        m_arrShown.append(tm);
    }
    // The old page stays here although m_arrShown is already empty, so a start would find nothing
    // to play. When no question matched at all, the table is shown without rows.
    if (bLeftOut && m_arrShown.isEmpty()) {
        MsgBox::show(u"知识点为空!"_s);
        return;
    }
    CTMListPage::Show(this, u".exer.htm"_s,
                      CTMListPage::Page(topBar(), u"tmtable"_s, 730, 450, small ? 382 : 470, rows));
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
        // Test and set share one lock, so only one of two starts goes on. The claim lasts until
        // the player's EndRun clears it, but the lock ends with this block, before a box can open.
        QMutexLocker lock(&Globals::m_csExerRunning);
        if (Globals::m_bExerRunning) return 0;
        Globals::m_bExerRunning = 1;
    }
    CQuillonDlg* main = CQuillonDlg::Main();
    CExerPlayDlg* player = CExerPlayDlg::FillPlayList(m_arrShown);
    if (!player || player->m_arrPlayList.isEmpty()) {
        MsgBox::show(u"当前习题集为空，请重新选择！"_s);
        QMutexLocker lock(&Globals::m_csExerRunning);
        Globals::m_bExerRunning = 0;
        return 0;
    }
    // FillPlayList returns a player only when there is a main window, so main is not null here.
    if (main->IsSmallScreen()) main->EnterTestPlayMode();

    // With 5 rows, "3" starts at question 3, while "7" is out of range and StartPosition turns it
    // into 1, as it does the -1 set by BuildExerPage.
    if (!m_strSeq.isEmpty()) m_nStartSeq = IniFile::atoi(m_strSeq);
    // A page the learner chose as a box of the first question closed stands.
    if (!player->LoadQuestion(player->StartPosition(m_nStartSeq))) return 0;
    player->ShowStarted(CExerPlayDlg::ReturnToExercises);
    return 0;
}

int CExerDlg::OnBtnHelp()
{
    CHtmlPopupDlg::ShowForPage(this, u"help_exer.htm"_s);
    return 0;
}
