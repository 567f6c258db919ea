#include "CExerDlg.h"

#include "platform/ui/HtmlView.h"

CExerDlg::CExerDlg() : HtmlDialog(IDD, ChildPage)
{
    View()->bindRadio(QStringLiteral("filter"), &m_nFilter);
    View()->bindValue(QStringLiteral("match"), &m_strMatch);
    View()->bindValue(QStringLiteral("seq"), &m_strSeq);
}

void CExerDlg::BuildExerPage(int nChapter)
{
    m_nChapter = nChapter;
}
