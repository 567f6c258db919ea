/*
 * Hosts HTML pages whose buttons drive the rest of the main window. Clicks are matched by element
 * class or id: class handlers take the element's id as their argument, to pick a data page for the
 * right pane, a chapter, a report or a question. The same class also serves as the login pane of a
 * test, where a valid login starts a short countdown that ends in CExamDlg::StartTestSequence, and
 * a cancel stops it. Reports and random papers are made elsewhere and only shown or announced from
 * here.
 */
#include "CHtmlDlg.h"

#include <QPointer>

#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CQuillonDlg.h"
#include "app/CStudyReport.h"
#include "app/CTest4Dlg.h"
#include "data/CKM.h"
#include "data/CRandomPaper.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoDlg.h"

namespace {

// The stem and the clicked id form the file name: "ksjs_" with id "3" gives ksjs_3.htm in the data
// path.
QString dataFile(const QString& stem, const QString& id)
{
    return Globals::DataPath(stem + id + QStringLiteral(".htm"));
}

}  // namespace

CHtmlDlg::CHtmlDlg(QWidget* pParent, int bFlatScroll)
    : HtmlDialog(IDD_PANE, ChildPage), m_bFlatScroll(bFlatScroll)
{
    if (pParent) setParent(pParent);
    HtmlView* view = View();
    view->bindValue(QStringLiteral("seat"), &m_strSeat);
    view->bindValue(QStringLiteral("sfzid"), &m_strSfzid);

    // Class handlers need the clicked element's id; without one they do nothing.
    const auto byClass = [this, view](const char* name, int (CHtmlDlg::*handler)(const QString&)) {
        // The event carries the id of the element clicked, so one registration covers a whole menu
        // of buttons sharing a class.
        view->onClassClick(QString::fromLatin1(name), [this, handler](const HtmlView::Event& e) {
            if (!e.id.isEmpty()) (this->*handler)(e.id);
        });
    };
    byClass("btnKSJS", &CHtmlDlg::OnBtnKSJS);
    byClass("btnKSDG", &CHtmlDlg::OnBtnKSDG);
    byClass("btnVideo", &CHtmlDlg::OnBtnVideo);
    byClass("btnExer", &CHtmlDlg::OnBtnExer);
    byClass("btnHelp", &CHtmlDlg::OnBtnHelp);
    byClass("btnAna", &CHtmlDlg::OnBtnAna);
    byClass("btnSelTM", &CHtmlDlg::OnBtnSelTM);
    const auto byId = [this, view](const char* id, int (CHtmlDlg::*handler)()) {
        view->onClick(QString::fromLatin1(id),
                      [this, handler](const HtmlView::Event&) { (this->*handler)(); });
    };
    byId("Login", &CHtmlDlg::OnLogin);
    byId("LoginCancel", &CHtmlDlg::OnLoginCancel);
    byId("CZTSCancel", &CHtmlDlg::OnCZTSCancel);
    byId("btnSelectTM", &CHtmlDlg::OnBtnSelectTM);
    byId("btnRandom", &CHtmlDlg::MakeRandomPaper);
}

CHtmlDlg::~CHtmlDlg() = default;

bool CHtmlDlg::Create(int nTemplate, QWidget* pParent)
{
    // The kind is set before the base class creates the dialog; a template other than IDD_POPUP
    // makes a child page.
    SetKind(nTemplate == IDD_POPUP ? Popup : ChildPage);
    return HtmlDialog::Create(pParent);
}

bool CHtmlDlg::OnInitDialog()
{
    if (m_bFlatScroll) View()->setFlatScrollBars(true);
    // Starts blank; the owner navigates to the real page afterwards.
    Navigate(QStringLiteral("about:blank"));
    return false;
}

int CHtmlDlg::OnBtnKSJS(const QString& id)
{
    if (CQuillonDlg* main = CQuillonDlg::Main())
        main->m_pRightHtmlDlg->Navigate(dataFile(QStringLiteral("ksjs_"), id));
    return 0;
}

int CHtmlDlg::OnBtnKSDG(const QString& id)
{
    if (CQuillonDlg* main = CQuillonDlg::Main())
        main->m_pRightHtmlDlg->Navigate(dataFile(QStringLiteral("ksdg_"), id));
    return 0;
}

int CHtmlDlg::OnBtnHelp(const QString& id)
{
    if (CQuillonDlg* main = CQuillonDlg::Main())
        main->m_pRightHtmlDlg->Navigate(dataFile(QStringLiteral("help_"), id));
    return 0;
}

int CHtmlDlg::OnBtnVideo(const QString& id)
{
    CQuillonDlg* main = CQuillonDlg::Main();
    if (!main || !main->m_pVideoDlg) return 0;
    // Pushes the video page's members into its controls before the list for the chosen number is
    // built.
    main->m_pVideoDlg->UpdateData(false);
    main->m_pVideoDlg->BuildVideoListPage(IniFile::atoi(id));
    return 0;
}

int CHtmlDlg::OnBtnExer(const QString& id)
{
    CQuillonDlg* main = CQuillonDlg::Main();
    if (!main || !main->m_pExerDlg) return 0;
    CExerDlg* exer = main->m_pExerDlg;
    exer->m_strMatch.clear();
    exer->m_strSeq = QStringLiteral("1");
    exer->m_nFilter = 0;
    // BuildExerPage begins by reading the page back into these members, so the reset values must
    // reach the page first; otherwise the previous keyword and filter would return and narrow the
    // new chapter's list.
    exer->UpdateData(false);
    exer->BuildExerPage(IniFile::atoi(id));
    return 0;
}

int CHtmlDlg::OnBtnAna(const QString& id)
{
    // The id is the report number; one that is not 1, 2 or 3 does nothing.
    switch (IniFile::atoi(id)) {
    case 1:
        BuildTimeReport();
        break;
    case 2:
        BuildActivityReport();
        break;
    case 3:
        BuildProgressReport();
        break;
    default:
        break;
    }
    return 0;
}

int CHtmlDlg::OnBtnSelTM(const QString& id)
{
    // The grid belongs to the toolbar, which a message box of the question
    // change may see go (the clock ends the test meanwhile), the grid with it.
    const QPointer<CHtmlDlg> self(this);
    // The jump comes first and the grid closes after it, whether or not there was a toolbar to
    // take the jump.
    if (Globals::m_pTestToolbar) Globals::m_pTestToolbar->GoToQuestion(IniFile::atoi(id));
    if (self) OnOK();
    return 0;
}

int CHtmlDlg::OnLogin()
{
    UpdateData(true);
    // Only the lengths count, in bytes of the GBK text; neither value is kept.
    if (Gbk::encode(m_strSeat).size() != 2) {
        MsgBox::show(QStringLiteral("座位号为两位数字"), QStringLiteral("提示"), MsgBox::Ok,
                     MsgBox::Information);
        return 0;
    }
    const qsizetype idLength = Gbk::encode(m_strSfzid).size();
    if (idLength == 18 || idLength == 15) {
        Navigate(QStringLiteral("file://") + Globals::DataPath(QStringLiteral("TestProgress.htm")));
        // Counting restarts with each accepted login, so ticks of an earlier one cannot shorten
        // the wait.
        m_nTicks = 0;
        SetTimer(IDT_LOGIN_COUNTDOWN, 1000);
    } else {
        MsgBox::show(QStringLiteral("身份证应为18位或15位数字"), QStringLiteral("提示"), MsgBox::Ok,
                     MsgBox::Information);
    }
    return 0;
}

void CHtmlDlg::OnTimer(int nID)
{
    if (nID == IDT_LOGIN_COUNTDOWN) {
        ++m_nTicks;
        // With a period of 1000 ms the test starts about two seconds after the login; the first
        // tick only counts and goes on to the base class.
        if (m_nTicks == 2) {
            // The countdown has done its work; the login page goes once the
            // test runs.
            KillTimer(IDT_LOGIN_COUNTDOWN);
            CExamDlg::StartTestSequence(m_pTest);
            OnOK();
            // Only a login pane disposes of itself. Deletion is deferred to the event loop because
            // this object's own timer handler is still running.
            if (m_bLoginPane) deleteLater();
            return;
        }
    }
    HtmlDialog::OnTimer(nID);
}

int CHtmlDlg::OnLoginCancel()
{
    // Stopped first, so that a countdown already under way cannot start the test after the cancel.
    KillTimer(IDT_LOGIN_COUNTDOWN);
    OnCancel();
    if (m_bLoginPane) {
        // Clears the busy mark the login pane stood for; the normal path leaves it set, as the
        // test is then starting.
        CExamDlg::m_bTestBusy = 0;
        deleteLater();
    }
    if (CQuillonDlg* main = CQuillonDlg::Main()) main->OnButtonTest();
    return 0;
}

int CHtmlDlg::OnCZTSCancel()
{
    OnCancel();
    return 0;
}

int CHtmlDlg::OnBtnSelectTM()
{
    OnCancel();
    return 0;
}

// Makes a paper from the question records, then refreshes the test list so that it can appear
// there. Without a main window or its m_pKM nothing happens, and a refusal ends in a message with
// the list untouched.
int CHtmlDlg::MakeRandomPaper()
{
    CQuillonDlg* main = CQuillonDlg::Main();
    if (!main || !main->m_pKM) return 0;
    CRandomPaper::Refusal why = CRandomPaper::Refusal::None;
    if (!CRandomPaper::Make(main->m_pKM, Globals::m_arrTM, &why)) {
        // A refusal other than NoFreeId is reported as an empty question bank, so a new Refusal
        // value would need its own text here.
        MsgBox::show(why == CRandomPaper::Refusal::NoFreeId
                         ? QStringLiteral("错误！试卷编号已用完，不能组卷！")
                         : QStringLiteral("错误！题库中没有题目，不能组卷！"));
        return 0;
    }
    // Nothing reads the generator files; the paper stands without them.
    QString error;
    // A failed write is only logged, and the list is still rebuilt.
    if (!CRandomPaper::WriteGeneratorFiles(main->m_pKM->m_nID, Globals::m_arrTM, &error))
        Globals::WriteLog(QStringLiteral("随机组卷文件无法保存：") + error);
    if (main->m_pExamDlg) main->m_pExamDlg->BuildTestListPage();
    return 0;
}

void CHtmlDlg::BuildTimeReport()
{
    ShowReport(CStudyReport::TimeReport());
}

void CHtmlDlg::BuildActivityReport()
{
    ShowReport(CStudyReport::ActivityReport());
}

void CHtmlDlg::BuildProgressReport()
{
    const CQuillonDlg* main = CQuillonDlg::Main();
    // The global record stands in when there is no main window, though ShowReport then has no pane
    // to show the result in.
    ShowReport(CStudyReport::ProgressReport(main ? main->m_pKM : Globals::m_pCurrentKM));
}

void CHtmlDlg::ShowReport(const QString& html)
{
    // The three reports share this one path, so it cannot be used to keep an earlier report beside
    // a new one.
    const QString path = Globals::DataPath(QStringLiteral(".analysis.htm"));
    if (CQuillonDlg* main = CQuillonDlg::Main())
        HtmlPage::show(*main->m_pRightHtmlDlg->View(), path, html);
}
