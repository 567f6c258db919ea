#include <sys/stat.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QProcess>
#include <QRegularExpression>
#include <QStyleHints>
#include <QWebEngineView>
#include <QtTest>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "BrowserStandIn.h"
#include "HtmlViewTester.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "app/CErrorDlg.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CHtmlPopupDlg.h"
#include "app/CPlanDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CStatDlg.h"
#include "app/CTest4Dlg.h"
#include "app/CTestPlayDlg.h"
#include "data/CProgressDb.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "engine/CFrameMgr.h"
#include "engine/CStaticTrans.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoDlg.h"
#include "video/CVideoPlayDlg.h"

using namespace Qt::StringLiterals;

namespace {

const char kScreenProbe[] = "QUILLON_TEST_SCREEN";
const char kUpgradeProbe[] = "QUILLON_TEST_UPGRADE";  // the download address

QString fileName(const QUrl& url)
{
    return QFileInfo(url.toLocalFile()).fileName();
}

// Ids of the image buttons of one cell of the home page.
QStringList cellButtons(const QString& cell)
{
    QStringList ids;
    static const QRegularExpression id(QStringLiteral("ID=\"(\\w+)\""));
    for (auto it = id.globalMatch(cell); it.hasNext();) ids << it.next().captured(1);
    return ids;
}

QString evaluate(HtmlDialog* page, const char* script)
{
    return HtmlViewTester::evaluate(page->View(), QString::fromUtf8(script)).toString();
}

// The items of the left menu as "class:id=text" joined by ';'.
QString leftMenu(CQuillonDlg& main)
{
    HtmlViewTester::waitForLoaded(main.m_pLeftHtmlDlg->View());
    return evaluate(main.m_pLeftHtmlDlg,
                    "Array.from(document.querySelectorAll('a[class], input[class]'))"
                    ".map(function(a){return a.className+':'+a.id+'='+(a.textContent||a.alt);})"
                    ".join(';')");
}

QList<int> g_keys;
int onKey(int nChar, int, int)
{
    g_keys << nChar;
    return 0;
}

}  // namespace

// One main window for the whole class, made as the program makes it, on a
// small app folder with an open database and a video folder.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void webViewsOnlyForPagesShown();
    void homePage_data();
    void homePage();
    void menuButtons_data();
    void menuButtons();
    void leftPaneItems();
    void reviewKeepsTheLeftPane();
    void listRowsKeepTheirLook_data();
    void listRowsKeepTheirLook();
    void testLogin_data();
    void testLogin();
    void upgradeNotices_data();
    void upgradeNotices();
    void upgradeOpensTheBrowser_data();
    void upgradeOpensTheBrowser();
    void fullScreenPlayerLayout();
    void playersCoverTheLeftEdge_data();
    void playersCoverTheLeftEdge();
    void keysReachTheRunningQuestion_data();
    void keysReachTheRunningQuestion();
    void captionButtonsAndDragging();
    void onlyUncoveredPointsDragAfterAMove_data();
    void onlyUncoveredPointsDragAfterAMove();
    void helpPopup_data();
    void helpPopup();
    void windowSizes_data();
    void windowSizes();
    void chineseFontCheck_data();
    void chineseFontCheck();
    // Last: a close request that is not the question's hides the window.
    void closeRequestWithAltHeld_data();
    void closeRequestWithAltHeld();

private:
    // Runs this test program as a probe of the main window on a screen of
    // that size; its output lines.
    static QString probe(const QSize& screen, const QProcessEnvironment& extra = {});
    // What the last probe wrote on its error output.
    static inline QString m_probeErrors;
    AppFixture* m_fixture = nullptr;
    CQuillonDlg* m_main = nullptr;
};

void TestMainWindow::initTestCase()
{
    m_fixture = new AppFixture;
    m_fixture->addVideoFolder();
    m_main = AppMainWindow::Open(*m_fixture);
    QVERIFY(m_main);
}

void TestMainWindow::init()
{
    MsgBox::clear();
}

void TestMainWindow::cleanupTestCase()
{
    delete m_main;
    Globals::CloseConnection();
    delete m_fixture;
}

void TestMainWindow::webViewsOnlyForPagesShown()
{
    // Pages not shown since the start have neither a web view nor a load.
    const QList<HtmlDialog*> pages = m_main->findChildren<HtmlDialog*>();
    QVERIFY2(pages.size() >= 10, qPrintable(QString::number(pages.size())));
    int hidden = 0;
    for (const HtmlDialog* page : pages) {
        const bool web = !page->View()->findChildren<QWebEngineView*>().isEmpty();
        QVERIFY2(web == page->isVisible(), page->metaObject()->className());
        if (!page->isVisible()) ++hidden;
    }
    QVERIFY2(hidden >= 8, qPrintable(QString::number(hidden)));
}

void TestMainWindow::homePage_data()
{
    QTest::addColumn<int>("noVideo");
    QTest::addColumn<bool>("database");
    QTest::addColumn<int>("updateReady");
    QTest::addColumn<int>("customer");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("spacer");
    QTest::addColumn<QString>("footer");

    const QString all = "ButtonVideo ButtonExer ButtonTest ButtonErrors ButtonKSDG";
    QTest::newRow("everything") << 0 << true << 0 << 0 << 688 << all << "ButtonHelp" << 556
                                << "技术支持";
    QTest::newRow("no video folder")
        << 1 << true << 0 << 1 << 688 << "ButtonExer ButtonTest ButtonErrors ButtonKSDG"
        << "ButtonHelp" << 556 << "技术支持";
    QTest::newRow("no database") << 0 << false << 0 << 0 << 688
                                 << "ButtonVideo ButtonExer ButtonTest ButtonErrors"
                                 << "ButtonHelp" << 556 << "技术支持";
    QTest::newRow("update ready") << 0 << true << 1 << 2 << 688 << all << "ButtonUpdate ButtonHelp"
                                  << 556 << "培训版";
    QTest::newRow("small screen, other customer")
        << 0 << true << 0 << 5 << 600 << all << "ButtonHelp" << 468 << "";
}

void TestMainWindow::homePage()
{
    QFETCH(int, noVideo);
    QFETCH(bool, database);
    QFETCH(int, updateReady);
    QFETCH(int, customer);
    QFETCH(int, windowHeight);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, spacer);
    QFETCH(QString, footer);

    CProgressDb* db = Globals::m_pConnection;
    const QRect saved = m_main->m_rcSaved;
    const auto restore = qScopeGuard([&] {
        Globals::m_pConnection = db;
        Globals::m_bNoVideo = 0;
        Globals::m_bUpdateReady = 0;
        m_main->m_nCustomerID = 0;
        m_main->m_rcSaved = saved;
    });
    Globals::m_bNoVideo = noVideo;
    if (!database) Globals::m_pConnection = nullptr;
    Globals::m_bUpdateReady = updateReady;
    m_main->m_nCustomerID = customer;
    m_main->m_rcSaved.setHeight(windowHeight);
    m_main->Refresh();

    const QByteArray bytes = m_fixture->read("pf_blue/.home.htm");
    const QString html = Gbk::decode(bytes);
    QVERIFY(html.contains(HtmlPage::charsetMeta()));
    QVERIFY(bytes.contains(Gbk::encode(u"我要练习")));
    // The two cells of the button row, each button once, with its .png pictures.
    const qsizetype cellChange = html.indexOf("<TD WIDTH=40%");
    QVERIFY(cellChange > 0);
    QCOMPARE(cellButtons(html.left(cellChange)).join(' '), left);
    QCOMPARE(cellButtons(html.mid(cellChange)).join(' '), right);
    QVERIFY(!html.contains("[if"));
    QVERIFY(html.contains(
        "src=\"img/btn_exer_out.png\" onMouseMove=\"this.src='img/btn_exer_in.png'\""));
    QVERIFY(html.contains(QStringLiteral("HEIGHT=%1px").arg(spacer)));
    const QString style = "style=\"font-size:12.0pt;font-family:宋体;\">";
    const qsizetype footerAt = html.indexOf(style) + style.size();
    const QString footerCell = html.mid(footerAt, html.indexOf("</TD>", footerAt) - footerAt);
    QVERIFY2(footer.isEmpty() ? footerCell.isEmpty() : footerCell.contains(footer),
             qPrintable(footerCell));

    // The view shows that page, buttons and all.
    QVERIFY(HtmlViewTester::waitForLoaded(m_main->View()));
    QCOMPARE(evaluate(m_main,
                      "Array.from(document.querySelectorAll('input[type=image]'))"
                      ".map(function(e){return e.id;}).join(' ')"),
             left + ' ' + right);
}

void TestMainWindow::menuButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");  // the page shown, beside the left pane
    QTest::addColumn<bool>("leftPane");
    QTest::addColumn<QString>("pageUrl");  // the file the page shows, "" when not checked
    QTest::addColumn<QString>("menu");     // "" when the left menu is not written

    QTest::newRow("help") << "ButtonHelp"
                          << "right" << true << "help_1.htm"
                          << "btnHelp:1=软件说明;btnHelp:2=考试简介;btnHelp:3=考试大纲;"
                             "btnHelp:4=常见问题;btnHelp:5=使用说明;btnHelp:6=用户协议";
    QTest::newRow("analysis") << "ButtonKSDG"
                              << "right" << true << "help_ana.htm"
                              << "btnAna:3=进度分析;btnAna:1=用时统计;btnAna:2=活动记录";
    QTest::newRow("video") << "ButtonVideo"
                           << "video" << true << ".video.htm"
                           << "btnVideo:0=全部章节;btnVideo:1=1.基本操作;"
                              "btnVideo:2=2.文本&\"编辑\"";
    QTest::newRow("exercise") << "ButtonExer"
                              << "exer" << true << ""
                              << "btnExer:0=全部章节;btnExer:1=1.基本操作;"
                                 "btnExer:2=2.文本&\"编辑\"";
    QTest::newRow("test") << "ButtonTest"
                          << "exam" << true << ""
                          << "btnRandom:btnRandom=随机组卷";
    QTest::newRow("plan") << "ButtonPlan"
                          << "plan" << false << "plan.htm"
                          << "";
    QTest::newRow("statistics") << "ButtonStat"
                                << "stat" << false << "stat.htm"
                                << "";
}

void TestMainWindow::menuButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, page);
    QFETCH(bool, leftPane);
    QFETCH(QString, pageUrl);
    QFETCH(QString, menu);

    m_main->ShowPage(nullptr);
    m_main->m_pLeftHtmlDlg->hide();
    const QMap<QString, HtmlDialog*> pages = {
        {"right", m_main->m_pRightHtmlDlg}, {"video", m_main->m_pVideoDlg},
        {"exer", m_main->m_pExerDlg},       {"exam", m_main->m_pExamDlg},
        {"plan", m_main->m_pPlanDlg},       {"stat", m_main->m_pStatDlg}};
    const QMap<QString, int (CQuillonDlg::*)()> handlers = {
        {"ButtonHelp", &CQuillonDlg::OnButtonHelp},   {"ButtonKSDG", &CQuillonDlg::OnButtonKSDG},
        {"ButtonVideo", &CQuillonDlg::OnButtonVideo}, {"ButtonExer", &CQuillonDlg::OnButtonExer},
        {"ButtonTest", &CQuillonDlg::OnButtonTest},   {"ButtonPlan", &CQuillonDlg::OnButtonPlan},
        {"ButtonStat", &CQuillonDlg::OnButtonStat}};
    QCOMPARE((m_main->*handlers[button])(), 0);

    HtmlDialog* shown = pages[page];
    QVERIFY(shown->isVisible());
    QCOMPARE(m_main->m_pLeftHtmlDlg->isVisible(), leftPane);
    for (HtmlDialog* other : pages)
        if (other != shown) QVERIFY(!other->isVisible());
    if (!pageUrl.isEmpty()) {
        QVERIFY(HtmlViewTester::waitForLoaded(shown->View()));
        QCOMPARE(fileName(shown->View()->url()), pageUrl);
    }
    if (!menu.isEmpty()) QCOMPARE(leftMenu(*m_main), menu);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestMainWindow::leftPaneItems()
{
    CHtmlDlg* left = m_main->m_pLeftHtmlDlg;
    CHtmlDlg* right = m_main->m_pRightHtmlDlg;
    // A page that has just come in may not take input yet on a loaded machine; a link clicked
    // again does what the first click would have, so a click that has done nothing after a
    // while is given again, as a learner gives it, until the guard ends the wait.
    const auto clickUntil = [&](CHtmlDlg* page, const char* id, const std::function<bool()>& done) {
        if (!HtmlViewTester::waitForLoaded(page->View())) return false;
        TestGuard::Waiting waiting("a link's page");
        while (TestGuard::Left() > 0) {
            if (!HtmlViewTester::click(*page->View(), QString::fromLatin1(id))) return false;
            if (Spin::until(done, qMin(10000, TestGuard::Left()))) return true;
        }
        return done();
    };
    const auto showsOnRight = [&](const QString& name) {
        return [&, name] {
            return !right->View()->isLoading() && fileName(right->View()->url()) == name;
        };
    };
    const auto clickLeftTo = [&](const char* id, const QString& name) {
        return clickUntil(left, id, showsOnRight(name));
    };
    const auto clickRightTo = [&](const char* id, const QString& name) {
        return clickUntil(right, id, showsOnRight(name));
    };

    // The exam introduction and outline are reached from the help pages.
    m_main->OnButtonHelp();
    QVERIFY(clickLeftTo("2", "help_2.htm"));
    QVERIFY(clickRightTo("1", "ksjs_1.htm"));
    QVERIFY(clickLeftTo("3", "help_3.htm"));
    QVERIFY(clickRightTo("1", "ksdg_1.htm"));
    QVERIFY(clickLeftTo("6", "help_6.htm"));

    // A chapter of the video menu rebuilds the list for that chapter.
    m_main->OnButtonVideo();
    QVERIFY(clickUntil(left, "2", [&] { return m_main->m_pVideoDlg->m_nChapterFilter == 2; }));
    QVERIFY(HtmlViewTester::waitForLoaded(m_main->m_pVideoDlg->View()));
    QCOMPARE(evaluate(m_main->m_pVideoDlg, "document.getElementById('videotable').rows.length"),
             "2");

    // A chapter of the exercise menu resets the list's filters first.
    m_main->OnButtonExer();
    CExerDlg* exer = m_main->m_pExerDlg;
    exer->m_strMatch = "abc";
    exer->m_strSeq = "7";
    exer->m_nFilter = 3;
    QVERIFY(clickUntil(left, "1", [&] { return exer->m_nChapter == 1; }));
    QCOMPARE(exer->m_strMatch, "");
    QCOMPARE(exer->m_strSeq, "1");
    QCOMPARE(exer->m_nFilter, 0);

    // An analysis item with an id no report has does nothing.
    QCOMPARE(left->OnBtnAna("4"), 0);
    QVERIFY(MsgBox::recorded().isEmpty());
}

void TestMainWindow::reviewKeepsTheLeftPane()
{
    m_main->OnButtonHelp();
    QVERIFY(leftMenu(*m_main).startsWith("btnHelp:1"));
    m_main->OnButtonErrors();
    QVERIFY(m_main->m_pErrorDlg->isVisible());
    QVERIFY(!m_main->m_pRightHtmlDlg->isVisible());
    // The review page covers the pane's area; the pane keeps its menu.
    QVERIFY(m_main->m_pLeftHtmlDlg->isVisible());
    QVERIFY(m_main->m_pErrorDlg->geometry().contains(m_main->m_pLeftHtmlDlg->geometry().center()));
    QVERIFY(leftMenu(*m_main).startsWith("btnHelp:1"));
}

void TestMainWindow::listRowsKeepTheirLook_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("other");      // the row clicked after the first row twice
    QTest::addColumn<QString>("twice");  // the rows' classes after the first row twice
    QTest::addColumn<QString>("after");  // ... and after the other row

    QTest::newRow("exercises") << "exer"
                               << "tmtable" << 2 << "|row bgSelect|row"
                               << "|row bgOut|row bgSelect";
    QTest::newRow("review") << "error"
                            << "errortable" << 2 << "|row bgSelect|row"
                            << "|row bgOut|row bgSelect";
    QTest::newRow("test papers") << "exam"
                                 << "examtable" << 0 << "|row bgSelect"
                                 << "bgSelect|row bgOut";
    QTest::newRow("lessons") << "video"
                             << "videotable" << 3 << "|row bgSelect|row|row"
                             << "|row bgOut|row|row bgSelect";
}

void TestMainWindow::listRowsKeepTheirLook()
{
    QFETCH(QString, page);
    QFETCH(QString, table);
    QFETCH(int, other);
    QFETCH(QString, twice);
    QFETCH(QString, after);

    // Every list of the subject, with every question on the review list.
    QList<int> states;
    for (CTM* tm : std::as_const(Globals::m_arrTM)) {
        states << tm->m_nStatus;
        tm->m_nStatus = -1;
    }
    const auto restore = qScopeGuard([&] {
        for (qsizetype i = 0; i < states.size(); ++i) Globals::m_arrTM[i]->m_nStatus = states[i];
    });
    HtmlDialog* shown = nullptr;
    if (page == "exer") {
        m_main->OnButtonExer();
        m_main->m_pExerDlg->BuildExerPage(0);
        shown = m_main->m_pExerDlg;
    } else if (page == "error") {
        m_main->OnButtonErrors();
        shown = m_main->m_pErrorDlg;
    } else if (page == "exam") {
        m_main->OnButtonTest();
        shown = m_main->m_pExamDlg;
    } else {
        m_main->OnButtonVideo();
        m_main->m_pVideoDlg->BuildVideoListPage(0);
        shown = m_main->m_pVideoDlg;
    }
    HtmlView* view = shown->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    HtmlViewTester::evaluate(view,
                             "window.clicks=0;document.addEventListener('click',"
                             "function(){++window.clicks;},true);");

    const QString rows = u"document.getElementById('%1').rows"_s.arg(table);
    // Real clicks on the row's second cell, each waited for.
    int clicks = 0;
    const auto click = [&](int row) {
        if (!HtmlViewTester::clickElement(*view, u"%1[%2].cells[1]"_s.arg(rows).arg(row)))
            return false;
        ++clicks;
        return TestGuard::Until(
            [&] { return HtmlViewTester::evaluate(view, "window.clicks").toInt() == clicks; });
    };
    const auto classes = [&] {
        return HtmlViewTester::evaluate(
                   view,
                   u"Array.from(%1).map(function(r){return r.className;}).join('|')"_s.arg(rows))
            .toString();
    };
    const auto seq = [&] {
        return HtmlViewTester::evaluate(view, "document.getElementById('seq').value").toString();
    };

    // A row clicked twice stays marked, as a double click leaves it.
    QVERIFY(click(1));
    QVERIFY(click(1));
    QCOMPARE(classes(), twice);
    QCOMPARE(seq(), "1");
    QVERIFY(click(other));
    QCOMPARE(classes(), after);
    QCOMPARE(seq(), QString::number(other));
    // Body rows keep the list's look: no cell of theirs in the header's colour.
    const QString header =
        HtmlViewTester::evaluate(view,
                                 u"getComputedStyle(%1[0].cells[0]).backgroundColor"_s.arg(rows))
            .toString();
    const QString cells =
        HtmlViewTester::evaluate(
            view,
            u"Array.from(%1).slice(1).map(function(r){"
            "return getComputedStyle(r.cells[0]).backgroundColor;}).join('|')"_s.arg(rows))
            .toString();
    QVERIFY2(!cells.split(u'|').contains(header), qPrintable(header + u" in "_s + cells));
}

void TestMainWindow::testLogin_data()
{
    QTest::addColumn<QString>("seat");  // "-" keeps what the page shows
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("message");  // "" when accepted

    QTest::newRow("preset values") << "-"
                                   << "-"
                                   << "";
    QTest::newRow("seat of one digit") << "1"
                                       << "123456789012345678"
                                       << "座位号为两位数字";
    QTest::newRow("seat of three digits") << "123"
                                          << "123456789012345678"
                                          << "座位号为两位数字";
    QTest::newRow("identity of 16") << "07"
                                    << "1234567890123456"
                                    << "身份证应为18位或15位数字";
    QTest::newRow("identity of 15") << "07"
                                    << "123456789012345"
                                    << "";
    QTest::newRow("identity of 18") << "07"
                                    << "12345678901234567X"
                                    << "";
    QTest::newRow("seat of one Chinese character") << "座"
                                                   << "123456789012345"
                                                   << "";
}

void TestMainWindow::testLogin()
{
    QFETCH(QString, seat);
    QFETCH(QString, identity);
    QFETCH(QString, message);

    // The login page as the test page opens it.
    CHtmlDlg login(nullptr, 1);
    QVERIFY(login.Create(CHtmlDlg::IDD_PANE, m_main->Client()));
    login.setGeometry(0, 0, 1017, 738);
    login.Navigate("file://" + Globals::DataPath("TestLogin.htm"));
    login.show();
    QVERIFY(HtmlViewTester::waitForLoaded(login.View()));
    HtmlView* view = login.View();
    if (seat != "-") {
        // One Chinese character is typed through the input method, so it is set.
        if (seat.front().unicode() < 128)
            QVERIFY(HtmlViewTester::type(*view, "seat", seat));
        else
            view->setValue("seat", seat);
        QVERIFY(HtmlViewTester::type(*view, "sfzid", identity));
    }
    QVERIFY(HtmlViewTester::click(*view, "Login"));
    if (message.isEmpty()) {
        QVERIFY(TestGuard::Until([&] { return login.IsTimerRunning(IDT_LOGIN_COUNTDOWN); }));
        // The ticks below are played by hand: on a busy machine the real
        // one-second timer could tick while the page loads.
        login.KillTimer(IDT_LOGIN_COUNTDOWN);
        login.m_nTicks = 0;
        QVERIFY(HtmlViewTester::waitForLoaded(view));
        QCOMPARE(fileName(view->url()), "TestProgress.htm");
        QVERIFY(MsgBox::recorded().isEmpty());
        // The second tick starts the test and ends the page.
        login.OnTimer(IDT_LOGIN_COUNTDOWN);
        QVERIFY(login.isVisible());
        login.OnTimer(IDT_LOGIN_COUNTDOWN);
        QVERIFY(!login.isVisible());
    } else {
        QVERIFY(TestGuard::Until([&] { return !MsgBox::recorded().isEmpty(); }));
        QCOMPARE(MsgBox::recorded().size(), 1);
        QCOMPARE(MsgBox::recorded()[0].text, message);
        QCOMPARE(MsgBox::recorded()[0].caption, "提示");
        QCOMPARE(MsgBox::recorded()[0].icon, MsgBox::Information);
        QVERIFY(!login.IsTimerRunning(IDT_LOGIN_COUNTDOWN));
        QCOMPARE(fileName(view->url()), "TestLogin.htm");
        // Cancel ends the page and opens the test page again.
        QVERIFY(HtmlViewTester::click(*view, "LoginCancel"));
        QVERIFY(TestGuard::Until([&] { return !login.isVisible(); }));
        QVERIFY(m_main->m_pExamDlg->isVisible());
    }
}

void TestMainWindow::upgradeNotices_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("web");           // a web address, the site of the notices
    QTest::addColumn<bool>("desktopOpens");  // what the desktop answers
    QTest::addColumn<bool>("others");        // cfg.ini is another user's (nobody's)
    QTest::addColumn<int>("mode");           // cfg.ini's mode, 0: as written
    QTest::newRow("no address") << "" << false << true << false << 0;
    QTest::newRow("an address that opens")
        << "http://downloads.example.org/quillon/" << true << true << false << 0;
    QTest::newRow("an address the desktop cannot open")
        << "https://downloads.example.org/quillon/" << true << false << false << 0;
    QTest::newRow("file") << "file:///etc/passwd" << false << true << false << 0;
    QTest::newRow("script") << "javascript:alert(1)" << false << true << false << 0;
    QTest::newRow("ftp") << "ftp://downloads.example.org/" << false << true << false << 0;
    QTest::newRow("no host") << "https:///setup" << false << true << false << 0;
    // A learner's cfg.ini renamed over the program's in a shared folder.
    QTest::newRow("an address in another user's file")
        << "http://127.0.0.1:9353/learner-page" << false << true << true << 0;
    // The program's own left open to all, rewritten in place by a learner.
    QTest::newRow("an address in a file everyone may write")
        << "http://127.0.0.1:9353/learner-page" << false << true << false << 0666;
}

// The upgrade button: without a download address, or with one that is no web
// address or comes from another user's file, the learner is sent to the
// supplier, nothing opens and no address is named; with one, the notices name
// it and it goes to the desktop, and when the site does not open the learner
// is told where to find it.
void TestMainWindow::upgradeNotices()
{
    QFETCH(QString, address);
    QFETCH(bool, web);
    QFETCH(bool, desktopOpens);
    QFETCH(bool, others);
    QFETCH(int, mode);
    if (others && geteuid() != 0) QSKIP("only root can give a file to another user");
    const auto reset = qScopeGuard([this] {
        UrlOpener::setOpener({});
        // A file written again keeps its owner.
        QFile::remove(m_fixture->file("cfg.ini"));
        m_fixture->put("cfg.ini", {});
    });
    m_fixture->put("cfg.ini",
                   address.isEmpty() ? QByteArray() : "[Home]\r\nDownloadUrl=" + address.toUtf8());
    if (others)
        QCOMPARE(::chown(QFile::encodeName(m_fixture->file("cfg.ini")).constData(), 65534, 65534),
                 0);
    if (mode) QCOMPARE(::chmod(QFile::encodeName(m_fixture->file("cfg.ini")).constData(), mode), 0);
    QList<QUrl> urls;
    UrlOpener::setOpener([&](const QUrl& url) {
        urls << url;
        return desktopOpens;
    });
    QFile log(Globals::LogPath());
    const qint64 traced = log.size();

    QCOMPARE(m_main->OnButtonUpdate(), 0);
    const QList<MsgBox::Message>& shown = MsgBox::recorded();
    const QString closeFirst =
        "注意:安装前请关闭当前运行的砺学舟程序！\r\n否则会因为无法覆盖导致更新失败";
    QCOMPARE(urls, web ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
    if (!web) {
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].text.contains("新版本"));
        QVERIFY(shown[0].text.contains("供应商"));
        QCOMPARE(shown[1].text, closeFirst);
        if (!address.isEmpty())
            for (const MsgBox::Message& m : shown) QVERIFY(!m.text.contains(address));
        // Why the settings file was not trusted, traced with the setting left out.
        const QString why = others ? " 属于用户 65534" : mode ? " 组或其他用户可以写入" : "";
        if (!why.isEmpty()) {
            QVERIFY(log.open(QIODevice::ReadOnly) && log.seek(traced));
            const QString trace = Gbk::decode(log.readAll());
            QVERIFY2(
                trace.contains(m_fixture->file("cfg.ini") + why) && trace.contains("DownloadUrl"),
                qPrintable(trace));
        }
        return;
    }
    QCOMPARE(shown.size(), desktopOpens ? 3 : 4);
    QVERIFY(shown[0].text.contains(address));
    QCOMPARE(shown[1].text, closeFirst);
    QVERIFY(shown[2].text.contains(address));
    if (!desktopOpens) {
        QVERIFY(shown[3].text.contains("无法打开下载网站"));
        QVERIFY(shown[3].text.contains(address));
    }
}

void TestMainWindow::upgradeOpensTheBrowser_data()
{
    QTest::addColumn<QByteArray>("ending");  // how xdg-open ends; none: there is none
    QTest::addColumn<bool>("opened");
    QTest::newRow("no xdg-open") << QByteArray() << false;
    QTest::newRow("xdg-open ends with an error") << QByteArray("exit 4") << false;
    QTest::newRow("xdg-open opens") << QByteArray("exit 0") << true;
    // A loaded machine can take seconds to find that no browser is set up;
    // and xdg-open running the browser itself ends as the browser ends.
    QTest::newRow("xdg-open ends with an error after 5 s")
        << QByteArray("/bin/sleep 5; exit 3") << false;
}

// The real browser start, in a program whose PATH finds the stand-in alone:
// a start that fails, even after the notices, is told; the browser gets the
// address and the environment the program found.
void TestMainWindow::upgradeOpensTheBrowser()
{
    QFETCH(QByteArray, ending);
    QFETCH(bool, opened);
    const QString address = "https://downloads.example.org/quillon/setup?v=2";
    BrowserStandIn browser(ending);
    // Variables the program sets for itself, found otherwise.
    QProcessEnvironment env = browser.programEnvironment();
    env.insert(kUpgradeProbe, address);
    TestGuard::HandDown(env);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(program.waitForFinished(TestGuard::Left()));
    QCOMPARE(program.exitCode(), 0);
    const QStringList shown =
        QString::fromUtf8(program.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(shown.size(), opened ? 3 : 4);
    QVERIFY(shown[2].contains("现在为您打开下载网站 " + address));
    if (!opened)
        QCOMPARE(shown[3],
                 "无法打开下载网站。请在浏览器中打开 " + address + " ，下载新版本的安装程序。");
    if (ending.isEmpty()) return;
    QCOMPARE(browser.arguments(), QStringList{address});
    const QProcessEnvironment seen = browser.environment();
    QVERIFY(!seen.contains("FONTCONFIG_FILE"));
    QVERIFY(!seen.contains("QT_ENABLE_HIGHDPI_SCALING"));
    QCOMPARE(seen.value("QT_SCALE_FACTOR"), "2");
    QCOMPARE(seen.value("QTWEBENGINE_CHROMIUM_FLAGS"),
             QProcessEnvironment::systemEnvironment().value("QTWEBENGINE_CHROMIUM_FLAGS"));
}

void TestMainWindow::fullScreenPlayerLayout()
{
    const QRect normal(m_main->pos(), m_main->size());
    m_main->EnterTestPlayMode();
    QCOMPARE(m_main->m_rcSaved, normal);
    // The window takes the screen; its client area covers it, without caption.
    QCOMPARE(m_main->geometry(), QRect(0, 0, 1280, 1024));
    QCOMPARE(m_main->Client()->geometry(), QRect(0, 0, 1280, 1024));
    QVERIFY(HtmlViewTester::waitForLoaded(m_main->View()));
    QCOMPARE(fileName(m_main->View()->url()).toLower(), "testplay.htm");

    m_main->LeaveTestPlayMode();
    QCOMPARE(QRect(m_main->pos(), m_main->size()), normal);
    QCOMPARE(m_main->Client()->geometry(), QRect(3, 50, normal.width() - 6, normal.height() - 53));
    QVERIFY(m_main->isVisible());
    QVERIFY(HtmlViewTester::waitForLoaded(m_main->View()));
    QCOMPARE(fileName(m_main->View()->url()), ".home.htm");
}

void TestMainWindow::playersCoverTheLeftEdge_data()
{
    QTest::addColumn<QString>("player");
    QTest::newRow("lesson player") << "m_pVideoPlayDlg";
    QTest::newRow("exercise player") << "m_pExerPlayDlg";
}

void TestMainWindow::playersCoverTheLeftEdge()
{
    // A player stands 4 pixels in from the client's left edge: nothing of the
    // home page (its header's rule, its blue) shows beside it, but the frame's
    // colour, down the player's whole height.
    QFETCH(QString, player);
    QWidget* page = player == "m_pVideoPlayDlg" ? static_cast<QWidget*>(m_main->m_pVideoPlayDlg)
                                                : static_cast<QWidget*>(m_main->m_pExerPlayDlg);
    const auto home = qScopeGuard([this] { m_main->ShowPage(nullptr); });
    m_main->ShowPage(page);
    QVERIFY(page->isVisible());
    QWidget* client = m_main->Client();
    QCOMPARE(page->x(), 4);
    const QRect strip(0, qMax(0, page->y()), page->x(), page->height() - qMax(0, -page->y()));
    for (const int y : {strip.top(), strip.center().y(), strip.bottom()}) {
        for (int x = 0; x < strip.width(); ++x) {
            QWidget* at = client->childAt(x, y);
            QVERIFY2(at && at != m_main->View() && !m_main->View()->isAncestorOf(at),
                     qPrintable(u"%1,%2: %3"_s.arg(x).arg(y).arg(at ? at->metaObject()->className()
                                                                    : "nothing")));
        }
    }
    const QImage drawn = client->grab(strip).toImage();
    for (const QPoint p : {QPoint(0, 0), QPoint(strip.width() - 1, strip.height() / 2),
                           QPoint(0, strip.height() - 1)})
        QCOMPARE(drawn.pixelColor(p), QColor(8, 90, 192));
    // The home page again: nothing stays over its edge.
    m_main->ShowPage(nullptr);
    QWidget* at = client->childAt(1, strip.center().y());
    QVERIFY(at == m_main->View() || m_main->View()->isAncestorOf(at));
}

void TestMainWindow::keysReachTheRunningQuestion_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("forwarded");

    const int ctrl = Qt::ControlModifier;
    QTest::newRow("F5 in the home page") << "home" << int(Qt::Key_F5) << 0 << QList<int>{116};
    QTest::newRow("Ctrl+P in the home page") << "home" << int(Qt::Key_P) << ctrl << QList<int>{80};
    QTest::newRow("Enter in the home page") << "home" << int(Qt::Key_Return) << 0 << QList<int>{13};
    QTest::newRow("Escape in the home page")
        << "home" << int(Qt::Key_Escape) << 0 << QList<int>{27};
    QTest::newRow("a letter in the left pane") << "left" << int(Qt::Key_A) << 0 << QList<int>{65};
    QTest::newRow("Alt+F4 anywhere")
        << "home" << int(Qt::Key_F4) << int(Qt::AltModifier) << QList<int>{115};
}

void TestMainWindow::keysReachTheRunningQuestion()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, forwarded);

    m_main->OnButtonHelp();
    CFrameMgr run;
    run.m_pfnOnKeyDown = onKey;
    Globals::m_pCurrentFrameMgr = &run;
    const auto stop = qScopeGuard([] { Globals::m_pCurrentFrameMgr = nullptr; });
    g_keys.clear();

    HtmlView* view = where == "home" ? m_main->View() : m_main->m_pLeftHtmlDlg->View();
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QTest::keyClick(HtmlViewTester::inputWidget(view), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    Spin::until([] { return false; }, 100);
    if (g_keys.startsWith(17)) g_keys.removeFirst();  // the Ctrl press itself
    if (g_keys.startsWith(18)) g_keys.removeFirst();  // the Alt press itself
    QCOMPARE(g_keys, forwarded);
    // No key ends the main window.
    QVERIFY(m_main->isVisible());
}

void TestMainWindow::closeRequestWithAltHeld_data()
{
    QTest::addColumn<QString>("running");  // where a question runs: none, exercise, test, elsewhere
    // What is asked to close: the main window or the test toolbar by the
    // window manager, or the main window by its own quit button.
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<bool>("closes");
    // Alt held from the window system, and the program made inactive before
    // the request, as a window manager that grabs the keys for Alt+F4 makes it
    // while F4 is held and repeats.
    QTest::addColumn<bool>("grabbed");

    QTest::newRow("exercise, Alt held") << "exercise"
                                        << "main window" << true << false << false;
    QTest::newRow("exercise, Alt held, keys grabbed by the window manager")
        << "exercise"
        << "main window" << true << false << true;
    QTest::newRow("test, Alt held") << "test"
                                    << "main window" << true << false << false;
    QTest::newRow("test, Alt held, keys grabbed by the window manager")
        << "test"
        << "main window" << true << false << true;
    QTest::newRow("test toolbar, Alt held") << "test"
                                            << "test toolbar" << true << false << false;
    QTest::newRow("test toolbar, no Alt") << "test"
                                          << "test toolbar" << false << false << false;
    QTest::newRow("exercise, no Alt") << "exercise"
                                      << "main window" << false << true << false;
    // Alt+F4 never closes the main window, question or not.
    QTest::newRow("no question, Alt held") << "none"
                                           << "main window" << true << false << false;
    QTest::newRow("no question, Alt held, keys grabbed by the window manager")
        << "none"
        << "main window" << true << false << true;
    QTest::newRow("question outside the players, Alt held")
        << "elsewhere"
        << "main window" << true << false << false;
    QTest::newRow("no question, no Alt") << "none"
                                         << "main window" << false << true << false;
    // A click is never Alt+F4.
    QTest::newRow("no question, Alt held, quit button") << "none"
                                                        << "quit button" << true << true << false;
}

void TestMainWindow::closeRequestWithAltHeld()
{
    QFETCH(QString, running);
    QFETCH(QString, to);
    QFETCH(bool, alt);
    QFETCH(bool, closes);
    QFETCH(bool, grabbed);

    CFrameMgr run;
    run.m_pfnOnKeyDown = onKey;
    QWidget elsewhere;
    run.SetOwner(running == "exercise" ? static_cast<QWidget*>(m_main->m_pExerPlayDlg)
                 : running == "test"   ? static_cast<QWidget*>(m_main->m_pTestPlayDlg)
                                       : &elsewhere);
    if (running != "none") Globals::m_pCurrentFrameMgr = &run;
    const auto stop = qScopeGuard([] { Globals::m_pCurrentFrameMgr = nullptr; });
    QWidget* input = HtmlViewTester::inputWidget(m_main->View());
    QWindow* window = m_main->windowHandle();
    if (grabbed) {
        QTest::keyPress(window, Qt::Key_Alt, Qt::AltModifier);
        QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &inactive);
    } else if (alt) {
        QTest::keyPress(input, Qt::Key_Alt);
    }
    const auto release = qScopeGuard([&] {
        if (grabbed) {
            QApplicationStateChangeEvent active(Qt::ApplicationActive);
            QCoreApplication::sendEvent(qApp, &active);
            QTest::keyRelease(window, Qt::Key_Alt);
        } else if (alt) {
            // Let go: the program's state of the keys has no Alt afterwards.
            QTest::keyRelease(input, Qt::Key_Alt);
        }
    });
    g_keys.clear();

    // A window manager that keeps Alt+F4 sends the active window a close
    // request; during a test that may be the toolbar, which never closes.
    if (to == "test toolbar") {
        CTest4Dlg bar(m_main);
        bar.show();
        QVERIFY(TestGuard::WindowExposed(&bar));
        bar.windowHandle()->close();
        QVERIFY(bar.isVisible());
    } else if (to == "quit button") {
        m_main->repaint();
        QTest::mouseClick(m_main, Qt::LeftButton, {},
                          m_main->mapFromGlobal(m_main->m_rcQuit.center()));
    } else {
        m_main->windowHandle()->close();
    }
    QCOMPARE(m_main->isVisible(), !closes);
    // Alt+F4 reaches a question running in a player.
    const bool inPlayer = running == "exercise" || running == "test";
    QCOMPARE(g_keys, closes || !alt || !inPlayer ? QList<int>{} : QList<int>{115});
    if (closes) {
        m_main->show();
        QVERIFY(TestGuard::WindowExposed(m_main));
    }
}

void TestMainWindow::captionButtonsAndDragging()
{
    const QPoint start = m_main->pos();
    // Dragging the caption moves the window.
    const QPoint grip(300, 20);
    QTest::mousePress(m_main, Qt::LeftButton, {}, grip);
    QTest::mouseMove(m_main, grip + QPoint(40, 25));
    QTest::mouseRelease(m_main, Qt::LeftButton, {}, grip + QPoint(40, 25));
    QCOMPARE(m_main->pos(), start + QPoint(40, 25));

    // The minimise button.
    m_main->repaint();
    QVERIFY(m_main->m_rcMin.isValid());
    QCOMPARE(m_main->m_rcMin.top() - m_main->pos().y(), 3 + 3);
    QCOMPARE(m_main->m_rcQuit.right() + 1 - m_main->pos().x(), 1017 - 3 - 6);
    QTest::mouseClick(m_main, Qt::LeftButton, {}, m_main->mapFromGlobal(m_main->m_rcMin.center()));
    QVERIFY(m_main->isMinimized());
    m_main->showNormal();
    m_main->move(start);
}

void TestMainWindow::onlyUncoveredPointsDragAfterAMove_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("moves");

    // Drag: pressed, moved well past the drag distance, let go. Nudge: moved
    // less than the drag distance. Click: pressed and let go at once, the
    // pointer moved afterwards. Lost release: pressed, then the pointer moves
    // with no button down (the release went elsewhere, as when a touchpad tap
    // is taken for a move).
    for (const char* place :
         {"caption", "frame", "lesson picture", "lesson label", "lesson player"}) {
        const bool uncovered = QByteArray(place) == "caption" || QByteArray(place) == "frame";
        for (const char* gesture : {"drag", "nudge", "click", "lost release"})
            QTest::addRow("%s, %s", place, gesture)
                << QString::fromLatin1(place) << QString::fromLatin1(gesture)
                << (uncovered && QByteArray(gesture) == "drag");
    }
}

// The main window is dragged by the points of it no child covers (its caption
// and frame; the pages and the lesson player's picture and labels cover the
// rest), and only once the pointer has gone the drag distance with the button
// down: a click never leaves it following the pointer.
void TestMainWindow::onlyUncoveredPointsDragAfterAMove()
{
    QFETCH(QString, place);
    QFETCH(QString, gesture);
    QFETCH(bool, moves);

    CVideoPlayDlg* lesson = m_main->m_pVideoPlayDlg;
    if (place.startsWith(u"lesson")) {
        m_main->ShowPage(lesson);
        QVERIFY(lesson->isVisible());
    }
    const auto home = qScopeGuard([this] { m_main->OnButtonVideo(); });
    QWidget* covering = place == u"lesson picture" ? lesson->m_pPlayer
                        : place == u"lesson label" ? static_cast<QWidget*>(lesson->m_staticPlayTime)
                        : place == u"lesson player" ? static_cast<QWidget*>(lesson)
                                                    : nullptr;
    if (covering) QVERIFY(covering->isVisible());
    // Points of the main window; the lesson player's is one beside its
    // controls.
    QPoint at = place == u"caption" ? QPoint(300, 20)
                : place == u"frame" ? QPoint(1, 300)
                                    : covering->mapTo(m_main, covering->rect().center());
    if (place == u"lesson player") {
        at = {};
        for (int y = 0; at.isNull() && y < lesson->height(); y += 8)
            for (int x = lesson->width() - 80; at.isNull() && x > 0; x -= 8)
                if (m_main->childAt(lesson->mapTo(m_main, QPoint(x, y))) == lesson)
                    at = lesson->mapTo(m_main, QPoint(x, y));
    }
    QCOMPARE(m_main->childAt(at) == nullptr, covering == nullptr);
    if (place == u"lesson player") QCOMPARE(m_main->childAt(at), lesson);

    QWindow* window = m_main->windowHandle();
    const QPoint start = m_main->pos();
    const QPoint pressed = m_main->mapToGlobal(at);
    // The pointer at a point of the screen, wherever the window is by then.
    const auto local = [&](const QPoint& global) { return global - m_main->pos(); };
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    const QPoint far(40, 25);
    const QPoint near(distance / 2, 0);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    if (gesture == u"drag" || gesture == u"nudge") {
        const QPoint by = gesture == u"drag" ? far : near;
        // A few steps, as a hand moves.
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(window, local(pressed + by * i / 4));
        QTest::mouseRelease(window, Qt::LeftButton, {}, local(pressed + by));
        QCOMPARE(m_main->pos(), moves ? start + by : start);
    } else {
        if (gesture == u"click") {
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        } else {
            qt_handleMouseEvent(window, at + far, pressed + far, Qt::NoButton, Qt::NoButton,
                                QEvent::MouseMove, {}, ++QTest::lastMouseTimestamp);
            QTestPrivate::qtestMouseButtons = {};
            QCoreApplication::processEvents();
        }
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(window, local(pressed + far * i / 4));
        QCOMPARE(m_main->pos(), start);
    }
    m_main->move(start);
}

void TestMainWindow::helpPopup_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("Escape in the page") << "page";
    QTest::newRow("Escape on the window") << "window";
    QTest::newRow("its close control") << "control";
}

void TestMainWindow::helpPopup()
{
    QFETCH(QString, end);
    const QString how = end;
    const QString path = Globals::DataPath("help_video.htm");
    CHtmlPopupDlg popup(path, 100, 80, nullptr, 1);
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
        const auto end = qScopeGuard([&] { popup.EndDialog(HtmlDialog::IDCANCEL); });
        QVERIFY(TestGuard::Until([&] { return popup.isVisible(); }));
        QCOMPARE(popup.windowTitle(), "帮助");
        QCOMPARE(popup.frameGeometry().topLeft(), QPoint(100, 80));
        QCOMPARE(popup.frameGeometry().size(), QSize(763, 562));
        QVERIFY(popup.isModal());
        QVERIFY(HtmlViewTester::waitForLoaded(popup.View()));
        QCOMPARE(fileName(popup.View()->url()), "help_video.htm");
        // Moved by its message.
        Window::SendMessage(&popup, CHtmlPopupDlg::WM_POPUP_SHOW_AT, 20, 30);
        QCOMPARE(popup.frameGeometry(), QRect(20, 30, 800, 600));
        // Escape ends it, wherever the focus is, and so does its own close
        // control, which needs no window manager.
        if (how == "control") {
            QAbstractButton* control = popup.CloseControl();
            QVERIFY(control && control->isVisible());
            QVERIFY(popup.rect().contains(control->mapTo(&popup, control->rect().center())));
            QTest::mouseClick(control, Qt::LeftButton);
        } else if (how == "page") {
            QWidget* input = HtmlViewTester::inputWidget(popup.View());
            QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(200, 200));
            QTest::keyClick(input, Qt::Key_Escape);
        } else {
            QTest::keyClick(&popup, Qt::Key_Escape);
        }
        QVERIFY(TestGuard::Until([&] { return !popup.isVisible(); }));
        checked = true;
    });
    QCOMPARE(popup.DoModal(), int(HtmlDialog::IDCANCEL));
    QVERIFY(checked);
}

void TestMainWindow::windowSizes_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("result");  // height, warning, home spacer, video list height

    QTest::newRow("1024 by 600") << QSize(1024, 600) << "600 no-warning 468 412";
    QTest::newRow("800 by 600") << QSize(800, 600) << "600 warning 468 412";
    QTest::newRow("1024 by 768") << QSize(1024, 768) << "688 no-warning 556 500";
    QTest::newRow("1000 by 768") << QSize(1000, 768) << "688 warning 556 500";
    QTest::newRow("1280 by 1024") << QSize(1280, 1024) << "688 no-warning 556 500";
}

QString TestMainWindow::probe(const QSize& screen, const QProcessEnvironment& extra)
{
    // A screen size is fixed for a process: each runs in one of its own.
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kScreenProbe, QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()));
    // As a fresh login without a session's runtime folder starts it.
    env.remove("XDG_RUNTIME_DIR");
    env.insert(extra);
    probe.setProcessEnvironment(env);
    probe.start(QCoreApplication::applicationFilePath(), {});
    if (!probe.waitForFinished(TestGuard::Left())) return {};
    m_probeErrors = QString::fromUtf8(probe.readAllStandardError());
    return QString::fromUtf8(probe.readAllStandardOutput());
}

void TestMainWindow::windowSizes()
{
    QFETCH(QSize, screen);
    QFETCH(QString, result);
    const QStringList lines = probe(screen).split(u'\n');
    QCOMPARE(lines.value(0), result);
    // The exercise player shows the whole frame at both window heights.
    QCOMPARE(lines.value(1), "frame visible");
    // The web engine's start-up report and the missing runtime folder are
    // not the learner's business.
    for (const char* noise : {"XDG_RUNTIME_DIR", "GL Type", "Init Parameters", "Sandboxing"})
        QVERIFY2(!m_probeErrors.contains(QLatin1String(noise)), qPrintable(m_probeErrors));
}

void TestMainWindow::chineseFontCheck_data()
{
    QTest::addColumn<bool>("fonts");
    QTest::newRow("the machine's fonts") << true;
    QTest::newRow("no font at all") << false;
}

void TestMainWindow::chineseFontCheck()
{
    QFETCH(bool, fonts);
    // The locale of the tests is not Chinese: that alone never warns.
    QProcessEnvironment env;
    env.insert("LANG", "C.UTF-8");
    env.insert("LC_ALL", "C.UTF-8");
    TempFolder folder;
    if (!fonts) {
        folder.put("fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>" +
                                     QFile::encodeName(folder.path()) + "</dir></fontconfig>");
        env.insert("FONTCONFIG_FILE", folder.path() + "/fonts.conf");
    }
    const QString messages = probe(QSize(1280, 1024), env).split(u'\n').value(2);
    QVERIFY2(!messages.contains("Windows"), qPrintable(messages));
    QCOMPARE(messages.contains("fonts-noto-cjk"), !fonts);
}

namespace {

// The window as a screen of the size in the environment makes it.
int screenProbe(int& argc, char** argv, const QByteArray& size)
{
    const QList<QByteArray> wh = size.split('x');
    AppFixture::UseScreen(wh.value(0).toInt(), wh.value(1).toInt());
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    AppFixture f;
    Globals::m_strAppDir = f.path();
    CQuillonDlg main;
    main.Create(nullptr);
    const bool warned =
        std::any_of(MsgBox::recorded().cbegin(), MsgBox::recorded().cend(),
                    [](const MsgBox::Message& m) { return m.text.contains("分辨率设置过低"); });
    static const QRegularExpression spacer("HEIGHT=(\\d+)px><TR");
    static const QRegularExpression list("overflow-y:auto; height:(\\d+)px");
    const QString home = Gbk::decode(f.read("pf_blue/.home.htm"));
    const QString video = Gbk::decode(f.read("pf_blue/.video.htm"));
    printf("%d %s %s %s\n", main.height(), warned ? "warning" : "no-warning",
           qPrintable(spacer.match(home).captured(1)), qPrintable(list.match(video).captured(1)));
    // Where the exercise player's frame (800 by 600 at (0, 2) on the player)
    // lies in the layout the player uses here, from top to bottom.
    main.show();
    if (main.IsSmallScreen()) main.EnterTestPlayMode();
    const QWidget* player = main.m_pExerPlayDlg;
    const int top = player->y() + 2;
    const bool visible =
        player->height() >= 602 && top >= 0 && top + 600 <= main.Client()->height();
    printf("frame %s\n", visible ? "visible" : "cut off");
    QStringList texts;
    for (const MsgBox::Message& m : MsgBox::recorded()) texts << m.text;
    printf("%s\n", qPrintable(texts.join(u'|')));
    return 0;
}

// The upgrade button pressed on a newer version with the download address in
// the environment; the notices shown, one a line, once the end of the
// browser's start is traced.
int upgradeProbe(int& argc, char** argv, const QString& address)
{
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    AppFixture f;
    Globals::m_strAppDir = f.path();
    CQuillonApp::Current()->m_strSessionID = QStringLiteral("qvm20260101-080000");
    f.put("cfg.ini", "[Home]\r\nDownloadUrl=" + address.toUtf8());
    CQuillonDlg main;
    MsgBox::clear();
    main.OnButtonUpdate();
    TestGuard::Until([&] {
        const QStringList trace = f.traceLines(CQuillonApp::Current()->m_strSessionID);
        return std::any_of(trace.cbegin(), trace.cend(), [&](const QString& line) {
            return line.contains("xdg-open " + address + ": ");
        });
    });
    for (const MsgBox::Message& m : MsgBox::recorded())
        printf("%s\n",
               qPrintable(QString(m.text).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    return 0;
}

}  // namespace

QUILLON_TEST_ENTRY(TestMainWindow, argc, argv)
{
    if (const QString address = qEnvironmentVariable(kUpgradeProbe); !address.isEmpty())
        return upgradeProbe(argc, argv, address);
    const QByteArray probe = qgetenv(kScreenProbe);
    if (!probe.isEmpty()) return screenProbe(argc, argv, probe);
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
