#include "CErrorDlg.h"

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

CErrorDlg::CErrorDlg() : HtmlDialog(IDD, ChildPage)
{
    View()->bindValue(u"seq"_s, &m_strSeq);
    View()->onClick(u"btnStart"_s, [this](const HtmlView::Event&) { StartReview(); });
    View()->onClick(u"btnHelp"_s, [this](const HtmlView::Event&) { OnBtnHelp(); });
}

bool CErrorDlg::OnInitDialog()
{
    Navigate(u"about:blank"_s);
    return true;
}

void CErrorDlg::BuildErrorPage()
{
    UpdateData(true);
    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool small = main && main->IsSmallScreen();
    QString html = CTMListPage::Head();
    html += u"<div style=\"overflow-y:auto; height:%1px;\">"_s.arg(small ? 412 : 500);
    html += u"<table id=\"errortable\" width=\"980\" cellpadding=\"0\" cellspacing=\"0\">\r\n"_s;
    html += CTMListPage::HeaderRow(800);
    m_arrShown.clear();
    for (CTM* tm : std::as_const(Globals::m_arrTM)) {
        if (tm->m_nStatus != -1) continue;
        m_arrShown.append(tm);
        html += CTMListPage::Row(*tm, 800);
    }
    html += u"</table></div>\r\n"_s + CTMListPage::Footer(980);
    html += HtmlPage::rowSelectionScript(u"errortable"_s);
    html += u"</body></html>"_s;

    const QString path = Globals::DataPath(u".error.htm"_s);
    if (!HtmlPage::write(path, html)) {
        MsgBox::show(u"文件创建失败!"_s);
        return;
    }
    Navigate(path);
}

int CErrorDlg::StartReview()
{
    UpdateData(true);
    CQuillonDlg* main = CQuillonDlg::Main();
    CExerPlayDlg* player = main ? main->m_pExerPlayDlg : nullptr;
    if (player) {
        player->ClearPlayList();
        for (CTM* tm : std::as_const(m_arrShown)) player->AddToPlayList(tm);
    }
    if (!player || player->m_arrPlayList.isEmpty()) {
        MsgBox::show(u"错误！没有题目！"_s);
        return 0;
    }
    const int count = int(player->m_arrPlayList.size());
    const int seq = m_strSeq.isEmpty() ? 0 : IniFile::atoi(m_strSeq);
    player->LoadQuestion(seq >= 1 && seq <= count ? seq : 1);
    if (main->IsSmallScreen()) main->EnterTestPlayMode();
    if (main->m_pLeftHtmlDlg) main->m_pLeftHtmlDlg->hide();
    main->ShowPage(player);
    player->repaint();
    player->update();
    player->m_nReturnMode = CExerPlayDlg::ReturnToReview;
    return 0;
}

int CErrorDlg::OnBtnHelp()
{
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    CHtmlPopupDlg dlg(Globals::DataPath(u"help_review.htm"_s), origin.x(), origin.y(), nullptr, 1);
    dlg.DoModal();
    return 0;
}
