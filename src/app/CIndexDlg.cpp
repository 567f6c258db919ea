/*
 * Binds the two end buttons at construction and opens the starting page on initialisation.
 */
#include "CIndexDlg.h"

CIndexDlg::CIndexDlg() : HtmlDialog(IDD, ChildPage)
{
    BindEndButtons(QStringLiteral("ButtonOK"), QStringLiteral("ButtonCancel"));
}

bool CIndexDlg::OnInitDialog()
{
    NavigateToBlankPage();
    return true;
}
