#include "CErrorDlg.h"

#include "platform/ui/HtmlView.h"

CErrorDlg::CErrorDlg() : HtmlDialog(IDD, ChildPage)
{
    View()->bindValue(QStringLiteral("seq"), &m_strSeq);
}

bool CErrorDlg::OnInitDialog()
{
    Navigate(QStringLiteral("about:blank"));
    return true;
}

void CErrorDlg::BuildErrorPage() {}
