#include <sys/stat.h>
#include <unistd.h>
#include <QProcess>
#include <QRegularExpression>
#include <QWebEngineView>
#include <QtTest>

#include "AppFixture.h"
#include "AppMainWindow.h"
#include "BrowserStandIn.h"
#include "HtmlViewTester.h"
#include "MainWindowTest.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "app/CErrorDlg.h"
#include "app/CExamDlg.h"
#include "app/CExerDlg.h"
#include "app/CExerPlayDlg.h"
#include "app/CHtmlDlg.h"
#include "app/CPlanDlg.h"
#include "app/CQuillonApp.h"
#include "app/CQuillonDlg.h"
#include "app/CStatDlg.h"
#include "data/CProgressDb.h"
#include "data/CTM.h"
#include "data/Globals.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/Spin.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/ui/WindowMessages.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "video/CVideoDlg.h"

using namespace Qt::StringLiterals;

namespace {

const char kUpgradeProbe[] = "QUILLON_TEST_UPGRADE";  // the download address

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

}  // namespace

// The pages of the main window: which it loads, the home page and the menus,
// the left pane and the lists, the test's login and the upgrade button.
class TestMainWindow : public MainWindowTest {
    Q_OBJECT
private slots:
    void initTestCase() { startCase(); }
    void init() { startRow(); }
    void cleanupTestCase() { endCase(); }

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
};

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

namespace {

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
    AppFixture::UseScreen(1280, 1024);
    CQuillonApp::PrepareProcess();
    CQuillonApp app(argc, argv);
    MsgBox::setPresenter({});
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
