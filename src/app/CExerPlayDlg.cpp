#include "CExerPlayDlg.h"

#include "app/CQuillonDlg.h"
#include "platform/base/IniFile.h"

CExerPlayDlg::CExerPlayDlg() : HtmlDialog(IDD, ChildPage)
{
    const QString cfg = CQuillonDlg::CfgPath();
    const QString section = QStringLiteral("ExerPlay");
    m_bAutoNext = IniFile::readInt(cfg, section, QStringLiteral("AutoNext"), 0);
    m_bAutoHelp = IniFile::readInt(cfg, section, QStringLiteral("AutoHelp"), 0);
    m_nSlideInterval = IniFile::readInt(cfg, section, QStringLiteral("SlideInterval"), 5);
}
