/*
 * Opens on a blank page with flat scroll bars; the statistics page is loaded only once
 * ShowStatPage is called.
 */
#include "CStatDlg.h"

#include "data/Globals.h"
#include "platform/web/HtmlView.h"

CStatDlg::CStatDlg() : HtmlDialog(IDD, ChildPage)
{
    BindEndButtons(QStringLiteral("ButtonOK"), QStringLiteral("ButtonCancel"));
}

bool CStatDlg::OnInitDialog()
{
    View()->setFlatScrollBars(true);
    Navigate(QStringLiteral("about:blank"));
    return true;
}

void CStatDlg::ShowStatPage()
{
    Navigate(Globals::DataPath(QStringLiteral("stat.htm")));
}
