#include "CQuillonDlg.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "app/CErrorDlg.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CIndexDlg.h"
#include "app/CPlanDlg.h"
#include "app/CQuillonApp.h"
#include "app/CSplashWnd.h"
#include "app/CStatDlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CKM.h"
#include "data/CSaveFailure.h"
#include "data/CZhangjie.h"
#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "platform/base/AppPaths.h"
#include "platform/base/IniFile.h"
#include "platform/base/MsgBox.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ui/AltF4Watch.h"
#include "platform/ui/FontMapper.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalPageScheme.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

namespace {

CQuillonDlg* g_main = nullptr;

// The longest the window waits for its home page before it shows.
constexpr int kShowAtLatestMs = 10000;
int g_showAtLatestMs = kShowAtLatestMs;
const QString kNoChineseFont = QStringLiteral(
    "系统中没有能显示中文的字体，题目要求可能显示为乱码。请安装中文字体"
    "（Debian/Ubuntu：sudo apt install fonts-noto-cjk）后重新启动程序！");

// Every page of the program, its style sheets and pictures lie in the data
// folder of the app folder, and the web views serve nothing else. Before main:
// every page class reaches the main window, so this file is in every program
// that shows pages, tests included.
[[maybe_unused]] const bool g_pagesFromDataFolder = [] {
    LocalPageScheme::setFolder(
        [] { return AppPaths::find(Globals::m_strAppDir, Globals::m_strDataFolder); });
    return true;
}();

QString dataUrl(const QString& name)
{
    return QStringLiteral("file://") + Globals::DataPath(name);
}

struct HomeButton {
    const char* id;
    const char* stem;
    const char* alt;
};

QString homeButton(const HomeButton& b)
{
    return HtmlPage::imageButton(QString::fromLatin1(b.id), QString::fromLatin1(b.stem),
                                 QString::fromUtf8(b.alt),
                                 QStringLiteral("STYLE=\"WIDTH:100;HEIGHT:26; margin-top:0px\"")) +
           QStringLiteral("\r\n");
}

// The first subject of the course model with that id; none when none has it.
CKM* subjectWithID(int id)
{
    for (CKM* km : std::as_const(Globals::m_arrKM))
        if (km->m_nID == id) return km;
    return nullptr;
}

QString menuItem(int id, const QString& className, const QString& text)
{
    return QStringLiteral("<li class=\"title1\"><a href=\"#\" id=\"%1\" class=\"%2\">%3</a></li>")
        .arg(id)
        .arg(className, HtmlPage::escapeText(text));
}

}  // namespace

CQuillonDlg::CQuillonDlg() : HtmlDialog(IDD, TopLevel)
{
    g_main = this;
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(Globals::m_strProductName);
    setMouseTracking(true);
    SetClientMargins(QMargins(kFrame, kFrame + kCaption, kFrame, kFrame));
    m_hIcon = QIcon(QStringLiteral(":/app/quillon.png"));
    m_nCustomerID =
        IniFile::readInt(CfgPath(), QStringLiteral("Home"), QStringLiteral("CustomerID"), 0);

    // Keys typed anywhere in the window reach the running question once; the
    // home page's own hook takes F1-F12 and Ctrl keys from the browser.
    KeyRouter::SetRoute(this, KeyRouter::Forward);
    AltF4Watch::Guard(this, [this] { ForwardAltF4(); });
    HtmlView* view = View();
    view->setKeyHook([](int vk) { CFrameMgr::ForwardKey(vk); });
    view->bindValue(QStringLiteral("category"), &m_strCategory);
    view->onChange(QStringLiteral("category"),
                   [this](const HtmlView::Event&) { OnCategoryChange(); });
    const auto bind = [view](const char* id, int (CQuillonDlg::*handler)(), CQuillonDlg* self) {
        view->onClick(QString::fromLatin1(id),
                      [self, handler](const HtmlView::Event&) { (self->*handler)(); });
    };
    bind("ButtonUpdate", &CQuillonDlg::OnButtonUpdate, this);
    bind("ButtonKSDG", &CQuillonDlg::OnButtonKSDG, this);
    bind("ButtonPlan", &CQuillonDlg::OnButtonPlan, this);
    bind("ButtonVideo", &CQuillonDlg::OnButtonVideo, this);
    bind("ButtonExer", &CQuillonDlg::OnButtonExer, this);
    bind("ButtonTest", &CQuillonDlg::OnButtonTest, this);
    bind("ButtonErrors", &CQuillonDlg::OnButtonErrors, this);
    bind("ButtonStat", &CQuillonDlg::OnButtonStat, this);
    bind("ButtonHelp", &CQuillonDlg::OnButtonHelp, this);
}

CQuillonDlg::~CQuillonDlg()
{
    // A check under way ends here: its answer never reaches a closed window.
    CloseInternetSession();
    CQuillonApp::DeleteInstanceRecord();
    if (g_main == this) g_main = nullptr;
}

CQuillonDlg* CQuillonDlg::Main()
{
    return g_main;
}

QString CQuillonDlg::CfgPath()
{
    return AppPaths::find(Globals::m_strAppDir, QStringLiteral("cfg.ini"));
}

QRect CQuillonDlg::ScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

QSize CQuillonDlg::ScreenSize()
{
    return ScreenRect().size();
}

bool CQuillonDlg::OnInitDialog()
{
    const auto picture = [](const char* name) {
        return Globals::LoadPictureFile(
            Globals::DataPath(QStringLiteral("img/") + QString::fromLatin1(name)));
    };
    m_bmpMinIn = picture("btn_min_in.jpg");
    m_bmpMinOut = picture("btn_min_out.jpg");
    m_bmpQuitIn = picture("btn_quit_in.jpg");
    m_bmpQuitOut = picture("btn_quit_out.jpg");
    m_bmpTitle = picture("bk_title.jpg");
    setWindowIcon(m_hIcon);

    const QSize screen = ScreenSize();
    if (screen.width() < 1024 || screen.height() < 600)
        MsgBox::show(
            QStringLiteral("您的显示器分辨率设置过低，建议不低于1024*768，最低为1024*600，"
                           "否则程序不能正常使用"));
    resize(1017, screen.height() <= 600 ? 600 : 688);
    // The frame is our own painting, so there is no themed frame to switch off.
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
    m_rcSaved = QRect(pos(), size());
    hide();

    if (CQuillonApp* app = CQuillonApp::Current()) app->WriteInstanceRecord();
    CSplashWnd::ShowSplash(nullptr);
    // A run tells once why its pages cannot be written.
    HtmlPage::resetTold();
    Refresh();
    Globals::WriteLog(QStringLiteral("Refresh();!"));

    Globals::LoadKMFromXML();
    if (CQuillonApp* app = CQuillonApp::Current()) app->m_bCourseLoaded = true;
    Globals::WriteLog(QStringLiteral("Globals::LoadKMFromXML();!"));
    Globals::loadVideoStatus();
    Globals::WriteLog(QStringLiteral("Globals::loadVideoStatus();!"));
    Globals::loadTMStatus();
    Globals::WriteLog(QStringLiteral("Globals::loadTMStatus();!"));
    Globals::loadTestStatus();
    Globals::WriteLog(QStringLiteral("Globals::loadTestStatus();!"));

    if (Globals::m_arrKM.size() == 1) {
        m_pKM = Globals::m_arrKM.first();
        m_strCategory = QString::number(m_pKM->m_nID);
    } else {
        m_pKM = subjectWithID(m_nKmID);
    }
    if (!m_pKM) MsgBox::show(QStringLiteral("没有找到指定的科目"));

    QWidget* client = Client();
    // Made before the pages, so that they lie above it.
    m_pPlayerEdge = new QWidget(client);
    m_pPlayerEdge->setAutoFillBackground(true);
    QPalette edge = m_pPlayerEdge->palette();
    edge.setColor(QPalette::Window, kFrameColor);
    m_pPlayerEdge->setPalette(edge);
    m_pPlayerEdge->hide();
    m_pLeftHtmlDlg = new CHtmlDlg(nullptr, 1);
    m_pLeftHtmlDlg->Create(CHtmlDlg::IDD_PANE, client);
    MakePage(m_pLeftHtmlDlg, 4, 42, 248, 562, "m_pLeftHtmlDlg");
    m_pRightHtmlDlg = new CHtmlDlg(nullptr, 1);
    m_pRightHtmlDlg->Create(CHtmlDlg::IDD_PANE, client);
    MakePage(m_pRightHtmlDlg, 250, 42, 763, 562, "m_pRightHtmlDlg");
    m_pIndexDlg = MakePage(new CIndexDlg, 2, 42, 1013, 562, "m_pIndexDlg");
    m_pPlanDlg = MakePage(new CPlanDlg, 2, 42, 1013, 562, "m_pPlanDlg");
    m_pVideoDlg = MakePage(new CVideoDlg, 250, 42, 763, 562, "m_pVideoDlg");
    m_pVideoPlayDlg = MakePage(new CVideoPlayDlg, 4, 4, 1013, 602, "m_pVideoPlayDlg");
    m_pExerDlg = MakePage(new CExerDlg, 250, 42, 763, 562, "m_pExerDlg");
    m_pExamDlg = MakePage(new CExamDlg, 250, 42, 763, 562, "m_pExamDlg");
    m_pTestPlayDlg = MakePage(new CTestPlayDlg, 4, 2, 1013, 602, "m_pTestPlayDlg");
    // Two rows higher than the frame below its top margin needs, so that the
    // frame's last rows are not cut off.
    m_pExerPlayDlg = MakePage(new CExerPlayDlg, 4, 0, 1013, kPlayerHeight, "m_pExerPlayDlg");
    m_pStatDlg = MakePage(new CStatDlg, 4, 42, 1013, 562, "m_pStatDlg");
    m_pErrorDlg = MakePage(new CErrorDlg, 4, 42, 1013, 562, "m_pErrorDlg");
    for (QWidget* player :
         {static_cast<QWidget*>(m_pVideoPlayDlg), static_cast<QWidget*>(m_pExerPlayDlg)})
        player->installEventFilter(this);

    // Quillon decodes the course's GBK text itself, so the locale changes
    // nothing it shows; what garbles Chinese text here is a missing CJK font.
    if (!FontMapper::CanDraw(QStringLiteral("题目要求显示为乱码"))) MsgBox::show(kNoChineseFont);

    if (OpenInternetSession() != 0) return true;
    if ((m_nCustomerID == 0 || m_nCustomerID == 1) && !m_bUpdateBusy) {
        m_bUpdateBusy = 1;
        CheckForUpdate();
    }
    return true;
}

template <class Page>
Page* CQuillonDlg::MakePage(Page* pPage, int x, int y, int w, int h, const char* member)
{
    pPage->Create(Client());
    pPage->setGeometry(x, y, w, h);
    pPage->hide();
    Globals::WriteLog(QStringLiteral("Globals::%1();!").arg(QLatin1String(member)));
    return pPage;
}

bool CQuillonDlg::eventFilter(QObject* watched, QEvent* e)
{
    if ((watched == m_pVideoPlayDlg || watched == m_pExerPlayDlg) &&
        (e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == QEvent::Move ||
         e->type() == QEvent::Resize))
        UpdatePlayerEdge();
    return HtmlDialog::eventFilter(watched, e);
}

void CQuillonDlg::UpdatePlayerEdge()
{
    if (!m_pPlayerEdge) return;
    for (QWidget* player :
         {static_cast<QWidget*>(m_pVideoPlayDlg), static_cast<QWidget*>(m_pExerPlayDlg)}) {
        if (player && player->isVisibleTo(this) && player->x() > 0) {
            m_pPlayerEdge->setGeometry(0, player->y(), player->x(), player->height());
            m_pPlayerEdge->show();
            return;
        }
    }
    m_pPlayerEdge->hide();
}

QList<QWidget*> CQuillonDlg::Pages() const
{
    return {m_pRightHtmlDlg, m_pLeftHtmlDlg, m_pIndexDlg, m_pPlanDlg,
            m_pExerDlg,      m_pExerPlayDlg, m_pVideoDlg, m_pVideoPlayDlg,
            m_pExamDlg,      m_pTestPlayDlg, m_pStatDlg,  m_pErrorDlg};
}

void CQuillonDlg::ShowPage(QWidget* pPage)
{
    ++m_nPageChanges;
    // A page that replaces the running player ends its run, so that the
    // question is recorded and the next start is not turned away.
    if (m_pExerPlayDlg && pPage != m_pExerPlayDlg && !m_pExerPlayDlg->isHidden() &&
        m_pExerPlayDlg->IsRunning())
        m_pExerPlayDlg->EndRun();
    // Nor does a lesson play on behind another page: a click on an area
    // button that the page hands over only once the player has shown.
    if (m_pVideoPlayDlg && pPage != m_pVideoPlayDlg && m_pVideoPlayDlg->IsOpen())
        m_pVideoPlayDlg->Leave();
    // The page takes the focus before the others go, so that Qt does not pass
    // it along to a page that keys should not reach.
    if (pPage) {
        pPage->show();
        pPage->setFocus(Qt::OtherFocusReason);
    }
    for (QWidget* page : Pages())
        if (page && page != pPage && page != m_pLeftHtmlDlg) page->hide();
    if (pPage) pPage->repaint();
}

void CQuillonDlg::EnterTestPlayMode()
{
    // Entered again, the layout keeps the normal rectangle it saved first.
    if (!m_bTestPlayMode) m_rcSaved = QRect(pos(), size());
    m_bTestPlayMode = true;
    View()->navigate(Globals::DataPath(QStringLiteral("TestPlay.htm")));
    // Window managers keep windows from lying above the screen, so the
    // window takes the screen's geometry and drops its caption and frame:
    // the client area covers the screen.
    hide();
    SetClientMargins(QMargins());
    setGeometry(ScreenRect());
    // On a screen too short for the player, the player moves up so that the
    // whole frame shows.
    if (m_pExerPlayDlg) m_pExerPlayDlg->move(4, qMin(0, Client()->height() - kPlayerHeight));
    show();
    raise();
}

void CQuillonDlg::LeaveTestPlayMode()
{
    m_bTestPlayMode = false;
    Refresh();
    SetClientMargins(QMargins(kFrame, kFrame + kCaption, kFrame, kFrame));
    setGeometry(m_rcSaved);
    if (m_pExerPlayDlg) m_pExerPlayDlg->move(4, 0);
    show();
}

void CQuillonDlg::Refresh()
{
    static const HomeButton left[] = {
        {"ButtonVideo", "btn_video", "我要听讲"}, {"ButtonExer", "btn_exer", "我要练习"},
        {"ButtonTest", "btn_test", "我要考试"},   {"ButtonErrors", "btn_review", "我要复习"},
        {"ButtonKSDG", "btn_ana", "我要分析"},
    };
    static const HomeButton update = {"ButtonUpdate", "btn_update", "我要升级"};
    static const HomeButton help = {"ButtonHelp", "btn_help", "我要帮助"};

    QString html = QStringLiteral(
                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>%1</head>"
                       "<body background=\"img/bg.jpg\" bgproperties=fixed "
                       "style=\"font-size:12.0pt;color:#ffffff;margin-top:0px;\" >"
                       "<style type=\"text/css\" media=\"all\">@import \"css/css.css\";</style>"
                       "<TABLE WIDTH=100%><TR><TD WIDTH=60% ALIGN=LEFT VALIGN=top>\r\n")
                       .arg(HtmlPage::charsetMeta());
    for (const HomeButton& b : left) {
        if (qstrcmp(b.id, "ButtonVideo") == 0 && Globals::m_bNoVideo) continue;
        if (qstrcmp(b.id, "ButtonKSDG") == 0 && !Globals::m_pConnection) continue;
        html += homeButton(b);
    }
    html += QStringLiteral("</TD>\r\n<TD WIDTH=40% ALIGN=right VALIGN=CENTER>\r\n");
    if (Globals::m_bUpdateReady) html += homeButton(update);
    html += homeButton(help);
    html += QStringLiteral("</TD></TR></TABLE>");
    const int spacer = IsSmallScreen() ? 468 : 556;
    html += QStringLiteral(
                "<TABLE WIDTH=100% HEIGHT=%1px><TR WIDTH=100% HEIGHT=%1px "
                "align=\"center\"> <TD>&nbsp;</TD> </TR></table>\r\n")
                .arg(spacer);
    html += QStringLiteral(
                "<TABLE WIDTH=100% HEIGHT=32px><TR WIDTH=100% HEIGHT=32px align=\"center\">\r\n"
                "<TD WIDTH=85% ALIGN=LEFT VALIGN=CENTER "
                "style=\"font-size:12.0pt;font-family:宋体;\">%1</TD>"
                "<TD WIDTH=15% ALIGN=RIGHT VALIGN=CENTER "
                "style=\"font-size:12.0pt;font-family:宋体;\">"
                "<a href=\"#\" id=\"ButtonDownload\">3.6</a></TD>"
                " </TR></table></BODY></HTML>")
                .arg(HtmlPage::escapeText(FooterText()));

    HtmlPage::show(*View(), Globals::DataPath(QStringLiteral(".home.htm")), html);
    UpdateData(false);
    Globals::WriteLog(QStringLiteral("CQuillonDlg::Refresh()!"));
}

QString CQuillonDlg::FooterText() const
{
    switch (m_nCustomerID) {
    case 0:
    case 1:
        return QStringLiteral("砺学舟 演示文稿操作考试练习　技术支持：请联系您的软件供应商");
    case 2:
        return QStringLiteral("砺学舟 培训版　技术支持：请联系您的培训机构");
    default:
        return {};
    }
}

QString CQuillonDlg::DownloadUrl() const
{
    const QString url = AddressSetting(QStringLiteral("DownloadUrl"));
    // Anything else (a file, a program, a script) is never named to the
    // learner as the site, nor opened.
    return UrlOpener::IsWebAddress(QUrl(url)) ? url : QString();
}

void CQuillonDlg::WriteLeftMenu(const QString& body, bool bWithStyleSheet)
{
    QString html = QStringLiteral("<html><head><title></title>") + HtmlPage::charsetMeta();
    if (bWithStyleSheet)
        html += QStringLiteral(
            "<style type=\"text/css\" media=\"all\">@import \"css/css.css\";</style>");
    html += QStringLiteral("</head>") + body;
    const QString path = Globals::DataPath(QStringLiteral(".left.htm"));
    HtmlPage::show(*m_pLeftHtmlDlg->View(), path, html, QStringLiteral("创建文件失败！"));
    m_pLeftHtmlDlg->repaint();
}

void CQuillonDlg::WriteChapterMenu(const QString& className)
{
    QString items = menuItem(0, className, QStringLiteral("全部章节"));
    if (m_pKM) {
        for (const CZhangjie* zj : std::as_const(m_pKM->m_arrZhangjie))
            items += menuItem(zj->m_nZjid, className,
                              QStringLiteral("%1.%2").arg(zj->m_nZjid).arg(zj->m_strName));
    }
    WriteMenuList(items);
}

void CQuillonDlg::WriteMenuList(const QString& items)
{
    WriteLeftMenu(QStringLiteral("<body background=\"img/main_left.png\" bgproperties=fixed "
                                 "bgcolor=\"white\" style=\"overflow:hidden\" "
                                 "leftmargin=\"0\" topmargin=\"0\" marginwidth=\"0\" "
                                 "marginheight=\"0\"><ul class=\"chaptertype\">") +
                      items + QStringLiteral("</ul></body></html>"),
                  true);
}

int CQuillonDlg::OnButtonKSDG()
{
    ShowPage(m_pRightHtmlDlg);
    m_pLeftHtmlDlg->show();
    m_pRightHtmlDlg->Navigate(dataUrl(QStringLiteral("help_ana.htm")));
    const QString items = menuItem(3, QStringLiteral("btnAna"), QStringLiteral("进度分析")) +
                          menuItem(1, QStringLiteral("btnAna"), QStringLiteral("用时统计")) +
                          menuItem(2, QStringLiteral("btnAna"), QStringLiteral("活动记录"));
    WriteMenuList(items);
    return 0;
}

int CQuillonDlg::OnButtonVideo()
{
    ShowPage(m_pVideoDlg);
    m_pLeftHtmlDlg->show();
    WriteChapterMenu(QStringLiteral("btnVideo"));
    return 0;
}

int CQuillonDlg::OnButtonExer()
{
    ShowPage(m_pExerDlg);
    m_pLeftHtmlDlg->show();
    WriteChapterMenu(QStringLiteral("btnExer"));
    m_pExerDlg->BuildExerPage(m_pExerDlg->m_nChapter);
    return 0;
}

int CQuillonDlg::OnButtonTest()
{
    ShowPage(m_pExamDlg);
    m_pExamDlg->BuildTestListPage();
    m_pLeftHtmlDlg->show();
    const QString body =
        QStringLiteral(
            "<body background=\"img/test_left.jpg\" bgproperties=fixed bgcolor=\"white\" "
            "style=\"overflow:hidden\" leftmargin=\"0\" topmargin=\"0\" marginwidth=\"0\" "
            "marginheight=\"0\">\r\n"
            "<table width=\"100%\" height=\"480\"><tr><td>&nbsp;</td></tr></table>\r\n"
            "<table width=\"100%\" height=\"51\"><tr><td align=\"center\">") +
        HtmlPage::imageButton(QStringLiteral("btnRandom"), QStringLiteral("btn_random"),
                              QStringLiteral("随机组卷"), QStringLiteral("class=\"btnRandom\"")) +
        QStringLiteral("&nbsp;</td></tr></table>\r\n</body></html>\r\n");
    WriteLeftMenu(body, false);
    return 0;
}

int CQuillonDlg::OnButtonErrors()
{
    ShowPage(m_pErrorDlg);
    m_pErrorDlg->BuildErrorPage();
    return 0;
}

int CQuillonDlg::OnButtonHelp()
{
    ShowPage(m_pRightHtmlDlg);
    m_pLeftHtmlDlg->show();
    static const char* const items[] = {"软件说明", "考试简介", "考试大纲",
                                        "常见问题", "使用说明", "用户协议"};
    QString list;
    for (int i = 0; i < 6; ++i)
        list += menuItem(i + 1, QStringLiteral("btnHelp"), QString::fromUtf8(items[i]));
    WriteMenuList(list);
    ShowPage(m_pRightHtmlDlg);
    m_pRightHtmlDlg->Navigate(dataUrl(QStringLiteral("help_1.htm")));
    return 0;
}

int CQuillonDlg::OnButtonPlan()
{
    ShowPage(m_pPlanDlg);
    m_pPlanDlg->Navigate(dataUrl(QStringLiteral("plan.htm")));
    return 0;
}

int CQuillonDlg::OnButtonStat()
{
    m_pStatDlg->ShowStatPage();
    ShowPage(m_pStatDlg);
    return 0;
}

int CQuillonDlg::OnButtonUpdate()
{
    const QString url = DownloadUrl();
    static const QString kCloseFirst = QStringLiteral(
        "注意:安装前请关闭当前运行的砺学舟程序！\r\n"
        "否则会因为无法覆盖导致更新失败");
    if (url.isEmpty()) {
        // No download site is known here: the installer comes from whoever
        // supplied the program.
        MsgBox::show(
            QStringLiteral("砺学舟有新版本了！请向您的供应商索取新版本的安装程序，"
                           "安装后即完成升级。"));
        MsgBox::show(kCloseFirst);
        return 0;
    }
    MsgBox::show(QStringLiteral("砺学舟有新版本了！请从下载网站 %1 下载新版本的安装程序，"
                                "安装后即完成升级。")
                     .arg(url));
    MsgBox::show(kCloseFirst);
    MsgBox::show(QStringLiteral("现在为您打开下载网站 %1 。").arg(url));
    // The browser may fail long after this returns (xdg-open ending with an
    // error when no browser is set up, or when the browser it ran itself
    // ends so): the learner is told where to go then.
    UrlOpener::open(QUrl(url), [url](bool opened) {
        Globals::WriteLog(
            QStringLiteral("xdg-open %1: %2")
                .arg(url, opened ? QStringLiteral("已打开") : QStringLiteral("失败")));
        if (!opened)
            MsgBox::show(QStringLiteral("无法打开下载网站。请在浏览器中打开 %1 ，"
                                        "下载新版本的安装程序。")
                             .arg(url));
    });
    return 0;
}

void CQuillonDlg::OnCategoryChange()
{
    UpdateData(true);
    m_nKmID = IniFile::atoi(m_strCategory);
    m_pKM = subjectWithID(m_nKmID);
    if (!m_pKM) MsgBox::show(QStringLiteral("没有找到指定的科目"));
}

void CQuillonDlg::OnUpdateChecked(qintptr wParam, qintptr)
{
    if (wParam != 0) Refresh();
}

qintptr CQuillonDlg::OnMessage(int nMsg, qintptr wParam, qintptr lParam)
{
    switch (nMsg) {
    case WM_UPDATE_CHECKED:
        OnUpdateChecked(wParam, lParam);
        return 0;
    case WM_UPDATE_FAILED:
        return 0;
    default:
        return HtmlDialog::OnMessage(nMsg, wParam, lParam);
    }
}

bool CQuillonDlg::SaveSettings()
{
    QList<IniFile::Setting> settings;
    const auto add = [&settings](const char* section, const char* key, int value) {
        settings.append(
            {QString::fromLatin1(section), QString::fromLatin1(key), QString::number(value)});
    };
    if (m_pExerPlayDlg) {
        add("ExerPlay", "AutoNext", m_pExerPlayDlg->m_bAutoNext);
        add("ExerPlay", "AutoHelp", m_pExerPlayDlg->m_bAutoHelp);
    }
    if (m_pExamDlg) {
        add("Test", "NeedLogin", m_pExamDlg->m_bQuickTest);
        add("Test", "ShowHelp", m_pExamDlg->m_bShowHelp);
    }
    if (settings.isEmpty()) return true;
    // One rewrite for all four, so that a failure cannot leave some written.
    // The rewritten file is the program's own: the addresses of one it did
    // not trust would be taken by the next run.
    QList<IniFile::Key> addresses;
    for (const QString& key : AddressKeys()) addresses.append({QStringLiteral("Home"), key});
    const QString path = CfgPath();
    QString reason;
    if (IniFile::write(path, settings, &reason, addresses)) return true;
    CSaveFailure::Report(QStringLiteral("设置"), path, reason);
    return false;
}

void CQuillonDlg::SetShowAtLatestForTest(int ms)
{
    g_showAtLatestMs = ms < 0 ? kShowAtLatestMs : ms;
}

void CQuillonDlg::ShowModal()
{
    HtmlView* view = View();
    if (!view->isLoading()) {
        show();
        return;
    }
    // A page that never finishes does not keep the window hidden for good.
    auto* guard = new QTimer(this);
    guard->setSingleShot(true);
    const auto showOnce = [this, guard] {
        guard->deleteLater();
        if (!isVisible()) show();
    };
    connect(view, &HtmlView::loadFinished, guard, showOnce, Qt::SingleShotConnection);
    connect(guard, &QTimer::timeout, this, showOnce);
    guard->start(g_showAtLatestMs);
}

void CQuillonDlg::OnTimer(int nID)
{
    // Nothing starts the step timer; were it running, each tick would advance
    // the running question.
    if (nID == IDT_STEP_TICK && Globals::m_pCurrentFrameMgr)
        Globals::m_pCurrentFrameMgr->NextFrame();
    HtmlDialog::OnTimer(nID);
}

int Globals::StopStepTimer()
{
    if (CQuillonDlg* main = CQuillonDlg::Main()) main->KillTimer(IDT_STEP_TICK);
    return 0;
}
