/*
 * Gathers the questions with status -1 into m_arrShown while writing their table rows, then hands
 * that same list to the exercise player. StartReview does not gather again, so BuildErrorPage has
 * to run first, and the player gets the questions in the order of the rows last shown.
 */
#include "CErrorDlg.h"

#include "app/CExerPlayDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CTMListPage.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

CErrorDlg::CErrorDlg() : HtmlDialog(IDD, ChildPage)
{
    View()->bindValue(u"seq"_s, &m_strSeq);
    View()->onClick(u"btnStart"_s, [this](const HtmlView::Event&) { StartReview(); });
    View()->onClick(u"btnHelp"_s, [this](const HtmlView::Event&) { OnBtnHelp(); });
}

bool CErrorDlg::OnInitDialog()
{
    // The page stays blank until BuildErrorPage is called, since the list is not built here.
    Navigate(u"about:blank"_s);
    return true;
}

void CErrorDlg::BuildErrorPage()
{
    UpdateData(true);
    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool small = main && main->IsSmallScreen();
    m_arrShown.clear();
    QString rows;
    for (CTM* tm : std::as_const(Globals::m_arrTM)) {
        if (tm->m_nStatus != -1) continue;
        m_arrShown.append(tm);
        rows += CTMListPage::Row(*tm, 800);
    }
    CTMListPage::Show(this, u".error.htm"_s,
                      CTMListPage::Page({}, u"errortable"_s, 980, 800, small ? 412 : 500, rows));
}

int CErrorDlg::StartReview()
{
    UpdateData(true);
    CQuillonDlg* main = CQuillonDlg::Main();
    CExerPlayDlg* player = CExerPlayDlg::FillPlayList(m_arrShown);
    // No player and an empty play list end the same way: a message, with the window layout
    // untouched.
    if (!player || player->m_arrPlayList.isEmpty()) {
        MsgBox::show(u"错误！没有题目！"_s);
        return 0;
    }
    // A page the learner chose as a box of the first question closed stands.
    if (!player->LoadQuestion(
            player->StartPosition(m_strSeq.isEmpty() ? 0 : IniFile::atoi(m_strSeq))))
        return 0;
    // The layout changes only after the question has loaded, so a start that fails above leaves
    // the main window as it was.
    if (main->IsSmallScreen()) main->EnterTestPlayMode();
    player->ShowStarted(CExerPlayDlg::ReturnToReview);
    return 0;
}

int CErrorDlg::OnBtnHelp()
{
    CHtmlPopupDlg::ShowForPage(this, u"help_review.htm"_s);
    return 0;
}
