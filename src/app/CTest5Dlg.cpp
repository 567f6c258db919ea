/*
 * Turns an ended test into its result page: OnInitDialog walks the paper to count the done
 * questions and build the table rows, hands the count to StoreResult, and then shows what Page
 * assembles. StoreResult has to run before Page, because Page prints the time used that
 * StoreResult puts in the paper. The buttons lead on to the exercise player or the test page, and
 * both handlers go through TakeAction, which dismisses this page first. The paper in m_pTest must
 * be set before initialisation.
 */
#include "CTest5Dlg.h"

#include "app/CExerPlayDlg.h"
#include "app/CQuillonDlg.h"
#include "data/CAppSession.h"
#include "data/CProgressStore.h"
#include "data/CTM.h"
#include "data/CTest.h"
#include "data/CTestTM.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

CTest5Dlg::CTest5Dlg() : HtmlDialog(IDD, ChildPage)
{
    // The names must match the ids Page gives its image buttons; ButtonReview is in the page only
    // when a question was left undone.
    View()->onClick(u"ButtonReview"_s, [this](const HtmlView::Event&) { ReviewWrongQuestions(); });
    View()->onClick(u"ButtonExit"_s, [this](const HtmlView::Event&) { OnButtonExit(); });
    // The page covers the window: Tab never leads into the pages below it.
    KeyRouter::SetTabScope(this);
}

QString CTest5Dlg::ScoreText(int nCorrect)
{
    // An odd count ends in a half point and gets one decimal, 7 giving 17.5; an even count stays a
    // whole number, 8 giving 20.
    if (nCorrect % 2 != 0) return u"本次考试得分为: %1 分"_s.arg(nCorrect * 2.5, 0, 'f', 1);
    return u"本次考试得分为: %1 分"_s.arg(nCorrect / 2 * 5);
}

QString CTest5Dlg::TimeText(qint64 nSeconds)
{
    // Whole minutes from 60 seconds on, the rest dropped: 59 shows as 59 seconds, 119 as 1 minute.
    if (nSeconds >= 60) return u"用时:%1分"_s.arg(nSeconds / 60);
    return u"用时:%1秒"_s.arg(nSeconds);
}

bool CTest5Dlg::OnInitDialog()
{
    m_bPageShown = false;
    if (!m_pTest) return false;

    int correct = 0;
    bool review = false;
    QString rows;
    for (qsizetype i = 0; i < m_pTest->m_arrTestTM.size(); ++i) {
        const CTM* tm = m_pTest->m_arrTestTM[i]->m_pTM;
        // A slot without its record gets no row and counts neither as done nor for review, while i
        // still advances, so later rows keep their place number in the paper.
        if (!tm) continue;
        if (tm->m_bDoneInTest)
            ++correct;
        else
            review = true;
        // The two texts go in through one arg call, so a percent sequence inside the first is not
        // taken for the placeholder of the second.
        rows +=
            u"<tr class=\"row\"><th align=\"center\" width=\"50\" class=\"numcell\">"
            "<img src=\"%1\"></th><td align=\"center\" width=\"150\">第%2题</td>"
            "<td align=\"center\" width=\"50\">%3</td><td align=\"left\" width=\"750\">%4"
            "</td></tr>\r\n"_s.arg(tm->m_bDoneInTest ? u"img/img_r.png"_s : u"img/img_w.png"_s)
                .arg(i + 1, 2, 10, QChar(u'0'))
                .arg(HtmlPage::escapeText(tm->m_strNo), HtmlPage::escapeText(tm->m_strTmDesc));
    }
    for (const CTestTM* slot : std::as_const(m_pTest->m_arrTestTM))
        if (!slot->m_pTM) MsgBox::show(u"题目%1不存在"_s.arg(slot->m_nTmid));

    // The result is kept before anything can fail with the page.
    StoreResult(correct);

    const QString path = Globals::DataPath(u".testresult.htm"_s);
    HtmlPage::show(*View(), path, Page(rows, correct, review));
    m_bPageShown = true;
    return true;
}

void CTest5Dlg::StoreResult(int nCorrect)
{
    CTest* test = m_pTest;
    // Integer arithmetic drops the half point: 7 correct stores 17, while ScoreText shows 17.5
    // from the same count.
    test->m_nScore = nCorrect * 5 / 2;
    test->m_nStoredScore = test->m_nScore;
    test->m_nTimeUsed = int(test->m_tEnd - test->m_tStart);
    test->m_tLastChange = test->m_tEnd;
    test->m_bChanged = 1;

    const CAppSession* session = CAppSession::Current();
    const QString start = Clock::localText(test->m_tStart);
    // The subject column holds 1000 whatever the paper's subject; stored rows
    // have always had it.
    Globals::ExecuteSQL(
        u"insert into tb_op_test (f_sessionid,f_opid,f_kmid,f_userid,f_id,"
        "f_start,f_end,f_score,f_jifen) values(?,?,?,?,?,?,?,?,?)"_s,
        {session ? session->m_strSessionID : QString(), u"test"_s + start, 1000,
         CProgressStore::UserID(), test->m_nID, start, Clock::localText(test->m_tEnd),
         test->m_nScore, 1});
    Globals::saveTestStatus();
}

QString CTest5Dlg::Page(const QString& strRows, int nCorrect, bool bReview) const
{
    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool small = main && main->IsSmallScreen();
    QString html = HtmlPage::listPageStart();
    html +=
        u"<div style=\"overflow-y:auto; width:1000px; height:%1px;\">\r\n"
        "<table id=\"tmtable\" width=\"980\" cellpadding=\"0\" cellspacing=\"0\">\r\n"
        "<tr><th align=\"center\" width=\"50\" class=\"thl\">状态</th>"
        "<th align=\"center\" width=\"150\">序号</th><th align=\"center\" width=\"50\">题号"
        "</th><th align=\"center\" width=\"750\">题目要求</th></tr>\r\n"_s.arg(small ? 492 : 580);
    // Appended rather than passed to arg, so percent signs in the question texts stay as they are.
    html += strRows;
    html +=
        u"</table></div>\r\n<table width=\"980\"><tr>"
        "<td class=\"t2\" id=\"score\" align=\"left\">%1</td>"
        "<td class=\"t2\" id=\"timeused\" align=\"left\">%2</td>"
        "<td class=\"t2\" align=\"right\">"_s.arg(ScoreText(nCorrect),
                                                  TimeText(m_pTest->m_nTimeUsed));
    if (bReview)
        html += HtmlPage::imageButton(u"ButtonReview"_s, u"btn_doerror"_s, u"复习未完成的题目"_s) +
                u"&nbsp;"_s;
    html += HtmlPage::imageButton(u"ButtonExit"_s, u"btn_exit"_s, u"退出"_s);
    // The rows are marked as the lists' are; the page has no position box.
    html += u"</td></tr></table>\r\n"_s + HtmlPage::rowSelectionScript(u"tmtable"_s, {}) +
            u"</body></html>"_s;
    return html;
}

bool CTest5Dlg::TakeAction()
{
    // A double click reaches the handlers twice.
    if (m_bActed) return false;
    m_bActed = true;
    hide();
    // Deletion waits for the event loop, so the calling handler can still read m_pTest afterwards.
    deleteLater();
    return true;
}

int CTest5Dlg::ReviewWrongQuestions()
{
    if (!TakeAction()) return 0;
    CQuillonDlg* main = CQuillonDlg::Main();
    CExerPlayDlg* player = main ? main->m_pExerPlayDlg : nullptr;
    if (!player || !m_pTest) return 0;
    // Emptied first, so that the review list is filled from this paper's undone questions alone.
    player->ClearPlayList();
    for (const CTestTM* slot : std::as_const(m_pTest->m_arrTestTM))
        if (slot->m_pTM && !slot->m_pTM->m_bDoneInTest) player->AddToPlayList(slot->m_pTM);
    if (main->IsSmallScreen()) main->EnterTestPlayMode();
    player->ShowStarted(CExerPlayDlg::ReturnToTests);
    Window::PostMessage(player, WM_QUESTION_FINISHED, 1, 0);
    return 0;
}

int CTest5Dlg::OnButtonExit()
{
    if (!TakeAction()) return 0;
    if (CQuillonDlg* main = CQuillonDlg::Main()) main->OnButtonTest();
    return 0;
}
