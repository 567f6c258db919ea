#include "CExamDlg.h"

#include "app/CQuillonDlg.h"
#include "platform/base/IniFile.h"

CExamDlg::CExamDlg() : HtmlDialog(IDD, ChildPage)
{
    const QString cfg = CQuillonDlg::CfgPath();
    m_bQuickTest = IniFile::readInt(cfg, QStringLiteral("Test"), QStringLiteral("NeedLogin"), 0);
    m_bShowHelp = IniFile::readInt(cfg, QStringLiteral("Test"), QStringLiteral("ShowHelp"), 0);
}

void CExamDlg::BuildTestListPage() {}

void CExamDlg::StartTestSequence(CTest*) {}
