/*
 * Binds the end buttons at construction; initialisation sets flat scroll bars, then opens the
 * starting page.
 */
#include "CPlanDlg.h"

#include "platform/web/HtmlView.h"

CPlanDlg::CPlanDlg() : HtmlDialog(IDD, ChildPage)
{
    BindEndButtons(QStringLiteral("ButtonOK"), QStringLiteral("ButtonCancel"));
}

bool CPlanDlg::OnInitDialog()
{
    View()->setFlatScrollBars(true);
    NavigateToBlankPage();
    return true;
}
