/*
 * Turns the papers of the main window's m_pKM into an HTML table and reads the form back through
 * bound members: UpdateData(true) brings the page's values in before they are used,
 * UpdateData(false) puts the members into a newly shown page. A start checks the paper number,
 * sets the static m_bTestBusy, then opens the login pane or goes straight to StartTestSequence,
 * which arranges toolbar and stage before question 1 runs. In this code the flag is cleared only
 * by the constructor and by a sequence that cannot start.
 */
#include "CExamDlg.h"

#include <QDateTime>

#include "app/CHtmlDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CKM.h"
#include "data/CTest.h"
#include "data/Globals.h"
#include "platform/base/Clock.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"

using namespace Qt::StringLiterals;

QString CExamDlg::PaperRow(const CTest& test, bool bShortTime)
{
    // A kind other than 0 adds the prefix: id 3 gives 试卷3 for kind 0 and 随机试卷3 for kind 1.
    const QString number =
        u"%1试卷%2"_s.arg(test.m_nKind != 0 ? u"随机"_s : QString()).arg(test.m_nID);
    QString state = u"&nbsp;"_s, score = u"&nbsp;"_s, when = u"&nbsp;"_s, used = u"&nbsp;"_s;
    // A last change of 0 means there is no result yet, and the four result cells keep their blank.
    // Otherwise a score of 59 gets img_w and 60 gets img_r, and the seconds used are cut to whole
    // minutes, so 119 shows as 1.
    if (test.m_tLastChange > 0) {
        state = u"<img src=\"%1\">"_s.arg(test.m_nStoredScore < 60 ? u"img/img_w.png"_s
                                                                   : u"img/img_r.png"_s);
        score = u"%1分"_s.arg(test.m_nStoredScore);
        when = bShortTime
                   ? QDateTime::fromSecsSinceEpoch(test.m_tLastChange).toString(u"MM-dd HH:mm"_s)
                   : Clock::localText(test.m_tLastChange);
        used = u"%1分钟"_s.arg(test.m_nTimeUsed / 60);
    }
    // All five texts go into one arg call, which fills the places in a single pass; a percent sign
    // inside one text is not taken for a place.
    return u"<tr class=\"row\"><th align=\"center\" width=\"50\" class=\"numcell\">%1</th>"
           "<td align=\"center\" width=\"100\">%2</td><td align=\"center\" width=\"100\">%3</td>"
           "<td align=\"center\" width=\"200\">%4</td><td align=\"center\" width=\"100\">%5"
           "</td></tr>\r\n"_s.arg(state, number, score, when, used);
}

CExamDlg::CExamDlg() : HtmlDialog(IDD, ChildPage)
{
    const QString cfg = CQuillonDlg::CfgPath();
    m_bQuickTest = IniFile::readInt(cfg, u"Test"_s, u"NeedLogin"_s, 0);
    m_bShowHelp = IniFile::readInt(cfg, u"Test"_s, u"ShowHelp"_s, 0);
    // A new main window has no test under way.
    m_bTestBusy = 0;

    HtmlView* view = View();
    view->bindCheckBox(u"login"_s, &m_bQuickTest);
    view->bindCheckBox(u"showhelp"_s, &m_bShowHelp);
    view->bindValue(u"seq"_s, &m_strSeq);
    view->onClick(u"btnStart"_s, [this](const HtmlView::Event&) { StartExam(); });
    view->onClick(u"btnHelp"_s, [this](const HtmlView::Event&) { OnBtnHelp(); });
    view->onClick(u"login"_s, [this](const HtmlView::Event&) { OnOptionChange(); });
    view->onClick(u"showhelp"_s, [this](const HtmlView::Event&) { OnOptionChange(); });
}

bool CExamDlg::OnInitDialog()
{
    BuildTestListPage();
    return true;
}

QString CExamDlg::Page() const
{
    const CQuillonDlg* main = CQuillonDlg::Main();
    const bool small = main && main->IsSmallScreen();
    QString html = HtmlPage::listPageStart();
    html +=
        u"<div id=\"test-r\">\r\n<div style=\"overflow-y:auto; height:%1px;\">\r\n"
        "<table id=\"examtable\" width=\"550\" cellpadding=\"0\" cellspacing=\"0\">\r\n"
        "<tr><th align=\"center\" width=\"50\" class=\"thl\">状态</th>"
        "<th align=\"center\" width=\"100\">编号</th>"
        "<th align=\"center\" width=\"100\">上次得分</th>"
        "<th align=\"center\" width=\"200\">上次考试时间</th>"
        "<th align=\"center\" width=\"100\">上次用时</th></tr>\r\n"_s.arg(small ? 412 : 500);
    // Without a main window or a subject the table keeps just its heading row.
    if (main && main->m_pKM)
        for (const CTest* test : std::as_const(main->m_pKM->m_arrTest)) html += PaperRow(*test);
    html +=
        u"</table></div>\r\n<table width=\"550\" cellpadding=\"0\" cellspacing=\"0\"><tr>"
        "<td align=\"right\" valign=\"center\" class=\"t2\">"
        "<input type=\"checkbox\" id=\"showhelp\" name=\"showhelp\">考试时可以看答案&nbsp;"
        "<input type=\"checkbox\" id=\"login\" name=\"login\">快速考试&nbsp;&nbsp;从第"
        "<input style=\"width:50px;color:red\" value=\"1\" type=\"text\" id=\"seq\" "
        "name=\"seq\">套"_s;
    html +=
        HtmlPage::imageButton(u"btnStart"_s, u"btn_start"_s, u"开始考试"_s,
                              u"class=\"btnStart\" style=\"margin-top:3px\""_s) +
        u"&nbsp;\r\n"_s +
        HtmlPage::imageButton(u"btnHelp"_s, u"btn_czsm"_s, u"使用帮助"_s, u"class=\"btnHelp\""_s) +
        u"</td></tr></table>\r\n</div>\r\n"_s;
    html += HtmlPage::rowSelectionScript(u"examtable"_s) + u"</body></html>"_s;
    return html;
}

void CExamDlg::BuildTestListPage()
{
    const QString path = Globals::DataPath(u".test.htm"_s);
    HtmlPage::show(*View(), path, Page());
    // The new page shows the options as they are; its box starts at paper 1.
    m_strSeq = u"1"_s;
    // Page() writes both check boxes unticked, so without this step options that are on would show
    // as off.
    UpdateData(false);
}

int CExamDlg::OnOptionChange()
{
    // A changed option is kept at once, not only when a test starts or the
    // program closes.
    UpdateData(true);
    if (CQuillonDlg* main = CQuillonDlg::Main()) main->SaveSettings();
    return 0;
}

int CExamDlg::StartExam()
{
    // Both clicks of a double click reach here, the second after the first
    // has started the test.
    if (m_bTestBusy) return 1;
    UpdateData(true);
    m_nPaperNo = IniFile::atoi(m_strSeq);
    CQuillonDlg* main = CQuillonDlg::Main();
    CKM* km = main ? main->m_pKM : nullptr;
    // The number is a position in the list counted from 1, not the paper's m_nID: with 4 papers, 0
    // and 5 are refused and 4 takes index 3.
    if (!km || m_nPaperNo < 1 || m_nPaperNo > km->m_arrTest.size()) {
        MsgBox::show(u"错误！您输入的试卷不存在！"_s);
        return 1;
    }
    // Set only after the checks, so a refused number does not block the next try.
    m_bTestBusy = 1;
    hide();
    CTest* test = km->m_arrTest[m_nPaperNo - 1];
    if (m_bQuickTest) {
        StartTestSequence(test);
        return 0;
    }
    if (main->m_pLeftHtmlDlg) main->m_pLeftHtmlDlg->hide();
    // The pane carries the paper in m_pTest; the function returns while the login is still open,
    // with the busy flag set.
    auto* login = new CHtmlDlg(nullptr, 1);
    login->m_bLoginPane = 1;
    login->Create(CHtmlDlg::IDD_PANE, main->Client());
    login->Navigate(u"file://"_s + Globals::DataPath(u"TestLogin.htm"_s));
    login->m_pTest = test;
    login->show();
    login->resize(1017, 738);
    return 0;
}

// A centred stage leaves (cx - 800) / 2 at its right, so the toolbar fits when 2 * w + 800 is
// below cx; height works alike with 600. A 200 by 100 toolbar goes to (1040, 812) on a 1280 by
// 1024 screen, and to the corner (824, 668) on 1024 by 768.
QPoint CExamDlg::ToolbarPlace(QSize screen, QSize toolbar)
{
    const int cx = screen.width(), cy = screen.height();
    const int w = toolbar.width(), h = toolbar.height();
    return {2 * w + 800 < cx ? cx / 2 + 400 : cx - w, 2 * h + 600 < cy ? cy / 2 + 300 : cy - h};
}

// The first test of each axis matches ToolbarPlace, so both agree on whether the stage is centred.
// Failing that, the stage moves left or up just enough to clear the toolbar: with 200 by 100 on
// 1024 by 768 it goes to (24, 68). With too little room even for that it starts at 0 and the two
// overlap.
QPoint CExamDlg::StagePlace(QSize screen, QSize toolbar)
{
    const int cx = screen.width(), cy = screen.height();
    const int w = toolbar.width(), h = toolbar.height();
    const int x = 2 * w + 800 < cx ? cx / 2 - 400 : (w + 800 < cx ? cx - w - 800 : 0);
    const int y = 2 * h + 600 < cy ? cy / 2 - 300 : (h + 600 < cy ? cy - h - 600 : 0);
    return {x, y};
}

void CExamDlg::StartTestSequence(CTest* pTest)
{
    CQuillonDlg* main = CQuillonDlg::Main();
    CTestPlayDlg* host = main ? main->m_pTestPlayDlg : nullptr;
    if (!host || !pTest) {
        // The caller has already set the flag, so it must be released here or later starts would
        // be turned away.
        m_bTestBusy = 0;
        return;
    }
    host->m_pTest = pTest;
    main->EnterTestPlayMode();
    const QRect screen = CQuillonDlg::ScreenRect();

    auto* toolbar = new CTest4Dlg(main);
    toolbar->m_pTest = pTest;
    pTest->m_tStart = Clock::now();
    toolbar->Create();
    toolbar->show();
    // Measured after show(), because the window frame is not part of the geometry before that.
    const QSize size = toolbar->frameGeometry().size();
    toolbar->move(screen.topLeft() + ToolbarPlace(screen.size(), size));
    toolbar->raise();

    if (main->m_pLeftHtmlDlg) main->m_pLeftHtmlDlg->hide();
    // The main window's client area covers the screen in the test layout.
    host->setGeometry(QRect(StagePlace(screen.size(), size), QSize(800, 600)));
    host->show();
    main->ShowPage(host);
    // Comes last, when the host has its paper, size and place on screen.
    host->RunQuestion(1);
}

int CExamDlg::OnBtnHelp()
{
    CHtmlPopupDlg::ShowForPage(this, u"help_exam.htm"_s);
    return 0;
}

void CExamDlg::ShowOperationNotes()
{
    // The pane is made once and reused; the QPointer turns null if the pane is destroyed, and the
    // next call then makes a new one.
    if (!m_pNotes) {
        m_pNotes = new CHtmlDlg(nullptr, 1);
        m_pNotes->Create(CHtmlDlg::IDD_POPUP, this);
    }
    m_pNotes->Navigate(Globals::DataPath(u"czts.htm"_s));
    m_pNotes->resize(350, 420);
    m_pNotes->show();
}
