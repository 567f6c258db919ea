#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include "HtmlViewTester.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "platform/base/Gbk.h"
#include "platform/base/MsgBox.h"
#include "platform/base/PendingClicks.h"
#include "platform/base/Spin.h"
#include "platform/base/TextFile.h"
#include "platform/web/HtmlPage.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalPageScheme.h"

namespace {

// A list page in small: bound inputs, a text, a check box, a radio group, a
// button, class items on "#" links, a bound element with a child, and the
// row-selection script. The page records the keys it receives.
QString listPage(const QString& marker = QStringLiteral("一"))
{
    return QStringLiteral(
               "<html><head>%1<title>list</title></head><body>"
               "<input id=\"seq\" value=\"1\"><input id=\"match\" value=\"\">"
               "<input id=\"category\" value=\"1\">"
               "<div id=\"tmdesc\">%2</div>"
               "<input type=\"checkbox\" id=\"autonext\">"
               "<input type=\"radio\" class=\"filterrb\" name=\"filter\" id=\"filter\" checked>全部"
               "<input type=\"radio\" class=\"filterrb\" name=\"filter\" id=\"filter\">未做"
               "<input type=\"radio\" class=\"filterrb\" name=\"filter\" id=\"filter\">未完成"
               "<button id=\"btnStart\" style=\"width:80px;height:24px\">开始</button>"
               "<ul><li><a href=\"#\" id=\"3\" class=\"title btnAna\">进度分析</a></li>"
               "<li><a href=\"#\" id=\"1\" class=\"btnAna\">用时统计</a></li></ul>"
               "<div id=\"outer\" style=\"width:200px;height:30px\"><b id=\"inner\">内部</b></div>"
               "<table id=\"tmtable\"><tr><th>状态</th></tr><tr><td id=\"r1\">第一行</td></tr>"
               "<tr><td id=\"r2\">第二行</td></tr></table>"
               "%3"
               "<script>window.keys=[];document.addEventListener('keydown',"
               "function(e){keys.push(e.key);});</script>"
               "</body></html>")
        .arg(HtmlPage::charsetMeta(), marker, HtmlPage::rowSelectionScript("tmtable"));
}

// A page view filling a small window, with a bound field and a key hook.
HtmlView* boundView(QWidget& window)
{
    window.resize(320, 200);
    auto* view = new HtmlView(&window);
    view->setGeometry(0, 0, 320, 200);
    view->bindValue("seq");
    view->setKeyHook([](int) {});
    return view;
}

struct Call {
    QString handler;
    HtmlView::Event event;
    QString seq;
    int filter;
};

}  // namespace

// One view for the whole class: every test navigates it afresh.
class TestHtmlView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void realClicksReachTheirHandlerOnce();
    void classClicksTellWhichElement();
    void everyClickAnsweredAfterItsHandler_data();
    void everyClickAnsweredAfterItsHandler();
    void typingKeepsTheCopyCurrent();
    void changeEvent();
    void writesBeforeLoadReachThePage();
    void lastNavigationGetsTheWrites();
    void navigationOverlappingALoad_data();
    void navigationOverlappingALoad();
    void linkClickedAsTheViewNavigates();
    void dataExchangeWithFields();
    void rewrittenPageShowsNewContent();
    void unwrittenPageShowsFromMemory();
    void gbkPagesShowTheirText_data();
    void gbkPagesShowTheirText();
    void keyHook_data();
    void keyHook();
    void plainKeysGoToThePage();
    void noContextMenu();
    void flatScrollBars();
    void hiddenViewLoadsWhenFirstShown();
    void droppedViewStopsDrawingBeforeItGoes();

private:
    QString pagePath(const QString& name, const QString& html);
    bool load(const QString& path);
    bool waitForCalls(int count);
    static void settle()
    {
        Spin::until([] { return false; }, 150);
    }

    QTemporaryDir m_dir;
    QWidget* m_window = nullptr;
    HtmlView* m_view = nullptr;
    QList<Call> m_calls;
    QList<int> m_keys;
    QString m_listPath;
};

void TestHtmlView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    LocalPageScheme::setFolder([this] { return m_dir.path(); });
    m_window = new QWidget;
    m_window->resize(640, 480);
    m_view = new HtmlView(m_window);
    m_view->setGeometry(0, 0, 640, 480);

    const auto record = [this](const QString& name) {
        return [this, name](const HtmlView::Event& e) {
            m_calls.append({name, e, m_view->value("seq"), m_view->radioIndex("filter")});
        };
    };
    m_view->onClick("btnStart", record("start"));
    m_view->onClick("outer", record("outer"));
    m_view->onClassClick("btnAna", record("ana"));
    m_view->onClassClick("filterrb", record("filter"));
    m_view->onChange("category", record("category"));
    m_view->bindValue("seq");
    m_view->bindValue("match");
    m_view->bindValue("category");
    m_view->bindInnerText("tmdesc");
    m_view->bindCheckBox("autonext");
    m_view->bindRadio("filter");
    m_view->setKeyHook([this](int vk) { m_keys.append(vk); });

    m_window->show();
    QVERIFY(TestGuard::WindowExposed(m_window));
    m_listPath = pagePath("list.htm", listPage());
}

void TestHtmlView::init()
{
    m_calls.clear();
    m_keys.clear();
}

void TestHtmlView::cleanupTestCase()
{
    delete m_window;
}

QString TestHtmlView::pagePath(const QString& name, const QString& html)
{
    const QString path = m_dir.filePath(name);
    if (!HtmlPage::write(path, html)) return {};
    return path;
}

bool TestHtmlView::load(const QString& path)
{
    m_view->navigate(path);
    return HtmlViewTester::waitForLoaded(m_view);
}

bool TestHtmlView::waitForCalls(int count)
{
    const bool reached = TestGuard::Until([&] { return m_calls.size() >= count; });
    settle();  // a second call would come within this
    return reached && m_calls.size() == count;
}

void TestHtmlView::realClicksReachTheirHandlerOnce()
{
    QVERIFY(load(m_listPath));
    // The page's own row script puts the row index into "seq"; the click on the
    // start button then carries it.
    QVERIFY(HtmlViewTester::click(*m_view, "r2"));
    QVERIFY(HtmlViewTester::click(*m_view, "btnStart"));
    QVERIFY(waitForCalls(1));
    QCOMPARE(m_calls[0].handler, "start");
    QCOMPARE(m_calls[0].event.type, "click");
    QCOMPARE(m_calls[0].event.id, "btnStart");
    QCOMPARE(m_calls[0].seq, "2");
    QCOMPARE(m_view->value("seq"), "2");

    // A click on a child of a bound element counts for the element.
    m_calls.clear();
    QVERIFY(HtmlViewTester::click(*m_view, "inner"));
    QVERIFY(waitForCalls(1));
    QCOMPARE(m_calls[0].handler, "outer");
    QCOMPARE(m_calls[0].event.id, "outer");
}

void TestHtmlView::classClicksTellWhichElement()
{
    QVERIFY(load(m_listPath));
    // "#" links: the page stays, and the next click still arrives.
    QVERIFY(HtmlViewTester::click(*m_view, "1"));
    QVERIFY(waitForCalls(1));
    QVERIFY(HtmlViewTester::click(*m_view, "3"));
    QVERIFY(waitForCalls(2));
    QCOMPARE(m_calls[0].handler, "ana");
    QCOMPARE(m_calls[0].event.id, "1");
    QCOMPARE(m_calls[0].event.index, 1);
    QCOMPARE(m_calls[1].event.id, "3");
    QCOMPARE(m_calls[1].event.index, 0);
    QCOMPARE(m_calls[1].event.className, "title btnAna");

    // Radios sharing one id: the handler sees the group already changed.
    m_calls.clear();
    const QVariant rects = HtmlViewTester::evaluate(
        m_view,
        "Array.from(document.getElementsByName('filter')).map(function(e){"
        "var r=e.getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})");
    const QVariantList third = rects.toList().value(2).toList();
    QCOMPARE(third.size(), 2);
    QTest::mouseClick(HtmlViewTester::inputWidget(m_view), Qt::LeftButton, Qt::NoModifier,
                      QPoint(third[0].toInt(), third[1].toInt()));
    QVERIFY(waitForCalls(1));
    QCOMPARE(m_calls[0].handler, "filter");
    QCOMPARE(m_calls[0].event.index, 2);
    QCOMPARE(m_calls[0].filter, 2);
}

void TestHtmlView::everyClickAnsweredAfterItsHandler_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("disabled");  // the element made disabled before the click
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("calls");
    QTest::newRow("a bound button") << "btnStart" << false << int(Qt::LeftButton) << 1;
    QTest::newRow("within a bound element") << "inner" << false << int(Qt::LeftButton) << 1;
    QTest::newRow("nothing bound") << "r1" << false << int(Qt::LeftButton) << 0;
    QTest::newRow("the right button") << "btnStart" << false << int(Qt::RightButton) << 0;
    QTest::newRow("a disabled button") << "btnStart" << true << int(Qt::LeftButton) << 0;
}

void TestHtmlView::everyClickAnsweredAfterItsHandler()
{
    // A click is on its way until the page has answered it, whatever it hit;
    // what it asked for has been done by then.
    QFETCH(QString, id);
    QFETCH(bool, disabled);
    QFETCH(int, button);
    QFETCH(int, calls);
    QVERIFY(load(m_listPath));
    if (disabled)
        HtmlViewTester::evaluate(
            m_view, QStringLiteral("document.getElementById('%1').disabled=true").arg(id));
    QCOMPARE(PendingClicks::count(), 0);
    QVERIFY(HtmlViewTester::click(*m_view, id, Qt::MouseButton(button)));
    QCOMPARE(PendingClicks::count(), 1);
    QVERIFY(TestGuard::Until([] { return PendingClicks::count() == 0; }));
    QCOMPARE(m_calls.size(), calls);
    settle();
    QCOMPARE(m_calls.size(), calls);
}

void TestHtmlView::typingKeepsTheCopyCurrent()
{
    QVERIFY(load(m_listPath));
    QVERIFY(HtmlViewTester::click(*m_view, "match"));
    QTest::keyClicks(HtmlViewTester::inputWidget(m_view), "ab1");
    QVERIFY(TestGuard::Until([&] { return m_view->value("match") == "ab1"; }));
    QVERIFY(m_calls.isEmpty());
}

void TestHtmlView::changeEvent()
{
    QVERIFY(load(m_listPath));
    QVERIFY(HtmlViewTester::type(*m_view, "category", "23"));
    QVERIFY(m_calls.isEmpty());
    QTest::keyClick(HtmlViewTester::inputWidget(m_view),
                    Qt::Key_Tab);  // leaving the box commits it
    QVERIFY(waitForCalls(1));
    QCOMPARE(m_calls[0].handler, "category");
    QCOMPARE(m_calls[0].event.type, "change");
    QCOMPARE(m_view->value("category"), "23");
}

void TestHtmlView::writesBeforeLoadReachThePage()
{
    m_view->navigate(m_listPath);
    m_view->setValue("seq", "7");
    m_view->setInnerText("tmdesc", "3.设置幻灯片\r\n第二行");
    m_view->setCheckState("autonext", 1);
    m_view->setRadioIndex("filter", 2);
    // The copy answers at once, before the page is there.
    QCOMPARE(m_view->value("seq"), "7");
    QVERIFY(m_view->isLoading());
    QVERIFY(HtmlViewTester::waitForLoaded(m_view));

    const QVariantList page =
        HtmlViewTester::evaluate(m_view,
                                 "[document.getElementById('seq').value,"
                                 "document.getElementById('tmdesc').innerText,"
                                 "document.getElementById('autonext').checked,"
                                 "document.getElementsByName('filter')[2].checked]")
            .toList();
    QCOMPARE(page.value(0).toString(), "7");
    QCOMPARE(page.value(1).toString(), "3.设置幻灯片\n第二行");
    QCOMPARE(page.value(2).toBool(), true);
    QCOMPARE(page.value(3).toBool(), true);
    // The copy now holds what the page holds.
    QCOMPARE(m_view->innerText("tmdesc"), "3.设置幻灯片\n第二行");
    QCOMPARE(m_view->checkState("autonext"), 1);
    QCOMPARE(m_view->radioIndex("filter"), 2);

    // Once loaded, a write goes straight in.
    m_view->setValue("seq", "9");
    QVERIFY(TestGuard::Until([&] {
        return HtmlViewTester::evaluate(m_view, "document.getElementById('seq').value")
                   .toString() == "9";
    }));
}

void TestHtmlView::lastNavigationGetsTheWrites()
{
    // A player reloads its page for every question and writes the question's
    // values at once; quick steps must leave the last values shown.
    for (int i = 1; i <= 3; ++i) {
        m_view->navigate(m_listPath);
        m_view->setValue("seq", QString::number(i));
    }
    QVERIFY(HtmlViewTester::waitForLoaded(m_view));
    QCOMPARE(HtmlViewTester::evaluate(m_view, "document.getElementById('seq').value").toString(),
             "3");
    QCOMPARE(m_view->value("seq"), "3");
}

void TestHtmlView::navigationOverlappingALoad_data()
{
    QTest::addColumn<int>("delay");  // ms between the two navigations
    for (int delay : {0, 10, 20, 35, 50, 80})
        QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(delay))) << delay;
}

void TestHtmlView::navigationOverlappingALoad()
{
    // The second navigation may come while the first is under way, and its
    // load may then end before its document is ready for the writes.
    QFETCH(int, delay);
    QString rows;
    for (int i = 0; i < 2000; ++i) rows += QStringLiteral("<p>行</p>");
    const QString path = pagePath("long.htm", listPage().replace("</body>", rows + "</body>"));
    QVERIFY(load(path));
    m_view->navigate(path);
    Spin::until([] { return false; }, delay);
    m_view->navigate(path);
    m_view->setValue("seq", QString::number(delay + 7));
    QVERIFY(HtmlViewTester::waitForLoaded(m_view));
    QCOMPARE(HtmlViewTester::evaluate(m_view, "document.getElementById('seq').value").toString(),
             QString::number(delay + 7));
    QCOMPARE(m_view->value("seq"), QString::number(delay + 7));
}

void TestHtmlView::linkClickedAsTheViewNavigates()
{
    // A "#" link clicked on the page still shown while the view goes to another
    // page (the learner's next click as a handler's navigation starts). The
    // page's own script holds the click back a second, as a loaded machine does,
    // so that the new page is ready to come in before the click is done with.
    const QString hold = QStringLiteral(
        "<script>document.getElementById('1').addEventListener('click',function(){"
        "var t=Date.now();while(Date.now()-t<1000){}});</script>");
    QVERIFY(load(pagePath("slow.htm", listPage().replace("</body>", hold + "</body>"))));
    const QRect link = HtmlViewTester::elementRect(m_view, "1");
    QVERIFY(!link.isEmpty());
    m_view->navigate(pagePath("next.htm", listPage("下一页")));
    QTest::mouseClick(HtmlViewTester::inputWidget(m_view), Qt::LeftButton, Qt::NoModifier,
                      link.center());

    // The view ends on the new page, loaded, and takes that page's clicks.
    QVERIFY(HtmlViewTester::waitForLoaded(m_view));
    QCOMPARE(QFileInfo(m_view->url().toLocalFile()).fileName(), "next.htm");
    QCOMPARE(m_view->innerText("tmdesc"), "下一页");
    m_calls.clear();
    QVERIFY(HtmlViewTester::click(*m_view, "btnStart"));
    QVERIFY(waitForCalls(1));
    QCOMPARE(m_calls[0].handler, "start");
}

void TestHtmlView::dataExchangeWithFields()
{
    HtmlView view;
    QString seq = "4", desc = "题目", absent = "kept";
    int autoNext = 1, filter = 1;
    view.bindValue("seq", &seq);
    view.bindInnerText("tmdesc", &desc);
    view.bindCheckBox("autonext", &autoNext);
    view.bindRadio("filter", &filter);
    view.bindValue("nosuch", &absent);
    view.navigate(m_listPath);
    view.updateData(false);
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, "document.getElementById('seq').value").toString(),
             "4");

    HtmlViewTester::evaluate(view,
                             "document.getElementById('seq').value='';"
                             "document.getElementById('autonext').checked=false;"
                             "document.getElementsByName('filter')[0].click();");
    QVERIFY(TestGuard::Until(
        [&] { return view.radioIndex("filter") == 0; }));  // the click reported the page's values
    seq = "x";
    view.updateData(true);
    QCOMPARE(seq, "");
    QCOMPARE(autoNext, 0);
    QCOMPARE(filter, 0);
    QCOMPARE(desc, "题目");
    QCOMPARE(absent, "kept");  // the page has no such element
}

void TestHtmlView::rewrittenPageShowsNewContent()
{
    const QString path = pagePath("gen.htm", listPage("第一版"));
    QVERIFY(load(path));
    QCOMPARE(m_view->innerText("tmdesc"), "第一版");
    QVERIFY(HtmlPage::write(path, listPage("第二版")));
    QVERIFY(load(path));
    QCOMPARE(m_view->innerText("tmdesc"), "第二版");

    // A failed write keeps the file and so the page.
    TextFile::failNextAtomicWriteAfter(10);
    QVERIFY(!HtmlPage::write(path, listPage("第三版")));
    QVERIFY(load(path));
    QCOMPARE(m_view->innerText("tmdesc"), "第二版");
}

void TestHtmlView::unwrittenPageShowsFromMemory()
{
    QFile sheet(m_dir.filePath("beside.css"));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write("#tmdesc { color: rgb(1, 2, 3) }");
    sheet.close();
    const QString path = m_dir.filePath("unwritten.htm");
    const QString page = listPage("内存").replace("<title>list</title>",
                                                  "<link rel=\"stylesheet\" href=\"beside.css\">");
    HtmlPage::resetTold();
    MsgBox::clear();
    // As on a full disk: the page shows all the same, at its file's address,
    // with what lies beside the file, its values and its events.
    TextFile::failNextAtomicWriteAfter(10);
    QVERIFY(!HtmlPage::show(*m_view, path, page));
    m_view->setValue("seq", "7");
    QVERIFY(HtmlViewTester::waitForLoaded(m_view));
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(m_view->url(), QUrl::fromLocalFile(path));
    QCOMPARE(m_view->innerText("tmdesc"), "内存");
    QCOMPARE(HtmlViewTester::evaluate(m_view,
                                      "getComputedStyle(document.getElementById('tmdesc')).color"),
             "rgb(1, 2, 3)");
    QCOMPARE(HtmlViewTester::evaluate(m_view, "document.getElementById('seq').value"), "7");
    QVERIFY(HtmlViewTester::click(*m_view, "btnStart"));
    QVERIFY(waitForCalls(1));
    QCOMPARE(m_calls.first().seq, "7");
    QCOMPARE(MsgBox::recorded().size(), 1);
    QVERIFY(MsgBox::recorded().first().text.startsWith(
        QStringLiteral("文件创建失败!\n文件：%1\n原因：").arg(path)));
    // The same reason again is not told twice.
    TextFile::failNextAtomicWriteAfter(10);
    QVERIFY(!HtmlPage::show(*m_view, path, listPage("再次")));
    QVERIFY(HtmlViewTester::waitForLoaded(m_view));
    QCOMPARE(m_view->innerText("tmdesc"), "再次");
    QCOMPARE(MsgBox::recorded().size(), 1);
}

void TestHtmlView::gbkPagesShowTheirText_data()
{
    QTest::addColumn<bool>("declared");
    QTest::addColumn<QString>("text");
    // These GBK bytes are valid UTF-8 as well; only the declaration decides.
    QTest::newRow("declared") << true << QStringLiteral("涓枃 砺学舟：幻灯片放映 第3章");
    // Without one the engine guesses, and guesses right on ordinary text.
    QTest::newRow("undeclared") << false << QStringLiteral("砺学舟：幻灯片放映 第3章");
}

void TestHtmlView::gbkPagesShowTheirText()
{
    QFETCH(bool, declared);
    QFETCH(QString, text);
    const QString html = QStringLiteral(
                             "<html><head>%1</head><body><div id=\"tmdesc\">%2</div>"
                             "</body></html>")
                             .arg(declared ? HtmlPage::charsetMeta() : QString(), text);
    const QString path = m_dir.filePath(declared ? "meta.htm" : "plain.htm");
    QVERIFY(TextFile::writeAtomic(path, Gbk::encode(html)));
    QVERIFY(load(path));
    QCOMPARE(m_view->innerText("tmdesc"), text);
}

void TestHtmlView::keyHook_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QList<int>>("forwarded");
    QTest::addColumn<QString>("pageKey");
    QTest::newRow("F5") << int(Qt::Key_F5) << 0 << QList<int>{116} << "F5";
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << QList<int>{112} << "F1";
    QTest::newRow("F12") << int(Qt::Key_F12) << 0 << QList<int>{123} << "F12";
    // The Ctrl key's own press is a key pressed with Ctrl too.
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << QList<int>{17, 'S'}
                            << "s";
    QTest::newRow("Ctrl+Shift+P") << int(Qt::Key_P) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                  << QList<int>{17, 'P'} << "P";
}

void TestHtmlView::keyHook()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QList<int>, forwarded);
    QFETCH(QString, pageKey);

    QVERIFY(load(m_listPath));
    // A program shortcut on the same key must not take it from the hook.
    QAction shortcut;
    shortcut.setShortcut(QKeySequence(key | modifiers));
    shortcut.setShortcutContext(Qt::WindowShortcut);
    m_window->addAction(&shortcut);
    QSignalSpy triggered(&shortcut, &QAction::triggered);

    QVERIFY(HtmlViewTester::click(*m_view, "match"));
    QTest::keyClick(HtmlViewTester::inputWidget(m_view), Qt::Key(key),
                    Qt::KeyboardModifiers(modifiers));
    QTest::keyClick(HtmlViewTester::inputWidget(m_view), Qt::Key_X);  // a marker the page must get
    QVERIFY(TestGuard::Until(
        [&] { return HtmlViewTester::evaluate(m_view, "keys.indexOf('x')").toInt() >= 0; }));
    m_window->removeAction(&shortcut);

    QCOMPARE(m_keys, forwarded);
    QCOMPARE(triggered.count(), 0);
    const QStringList pageKeys = HtmlViewTester::evaluate(m_view, "keys").toStringList();
    QVERIFY2(!pageKeys.contains(pageKey), qPrintable(pageKeys.join(u',')));
    QVERIFY(!pageKeys.contains("Control"));
}

void TestHtmlView::plainKeysGoToThePage()
{
    QVERIFY(load(m_listPath));
    QVERIFY(HtmlViewTester::click(*m_view, "match"));
    QTest::keyClicks(HtmlViewTester::inputWidget(m_view), "aA");
    QVERIFY(TestGuard::Until([&] { return m_view->value("match") == "aA"; }));
    QVERIFY(m_keys.isEmpty());
}

void TestHtmlView::noContextMenu()
{
    QVERIFY(load(m_listPath));
    const auto menuShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && qobject_cast<QMenu*>(w)) return true;
        }
        return false;
    };
    QVERIFY(HtmlViewTester::click(*m_view, "tmdesc", Qt::RightButton));
    settle();
    QVERIFY(!menuShown());
    QTest::keyClick(HtmlViewTester::inputWidget(m_view), Qt::Key_Menu);
    settle();
    QVERIFY(!menuShown());
    QVERIFY(m_calls.isEmpty());
}

void TestHtmlView::flatScrollBars()
{
    const auto flat = [this] {
        return HtmlViewTester::evaluate(
                   m_view,
                   "Array.from(document.querySelectorAll('style')).some(function(s){"
                   "return s.textContent.indexOf('::-webkit-scrollbar')>=0;})")
            .toBool();
    };
    m_view->setFlatScrollBars(true);
    QVERIFY(load(m_listPath));
    QVERIFY(flat());
    // The page shown follows the flag too.
    m_view->setFlatScrollBars(false);
    QVERIFY(TestGuard::Until([&] { return !flat(); }));
    QVERIFY(load(m_listPath));
    QVERIFY(!flat());
}

void TestHtmlView::hiddenViewLoadsWhenFirstShown()
{
    QWidget window;
    HtmlView* view = boundView(window);
    int clicks = 0;
    view->onClick("btnStart", [&](const HtmlView::Event&) { ++clicks; });
    // Made hidden and asked for a page: no web view and no load yet, and
    // what is written waits with the navigation.
    view->navigate(m_listPath);
    view->setValue("seq", "5");
    settle();
    QVERIFY(window.findChildren<QWebEngineView*>().isEmpty());
    QVERIFY(view->isLoading());
    QCOMPARE(view->value("seq"), "5");
    QCOMPARE(QFileInfo(view->url().toLocalFile()).fileName(), "list.htm");
    auto* frame = new QWidget(view);  // as a question's frame lies on its page
    frame->setGeometry(270, 150, 50, 50);
    // Shown, it loads the page with the values, bindings and key hook.
    window.show();
    QVERIFY(TestGuard::WindowExposed(&window));
    QCOMPARE(window.findChildren<QWebEngineView*>().size(), 1);
    QVERIFY(view->webView()->isVisible());
    QVERIFY(HtmlViewTester::waitForLoaded(view));
    QCOMPARE(HtmlViewTester::evaluate(view, "document.getElementById('seq').value").toString(),
             "5");
    QVERIFY(HtmlViewTester::click(*view, "btnStart"));
    QVERIFY(TestGuard::Until([&] { return clicks == 1; }));
    // The child placed on the view before then still lies above the page.
    QCOMPARE(view->childAt(280, 160), frame);
}

// The engine may hand a frame to a web view that is being destroyed; a view
// dropped while its page loads and draws therefore hides its web view at once
// and destroys it only a moment later, with nothing of the page reaching the
// dropped view meanwhile.
void TestHtmlView::droppedViewStopsDrawingBeforeItGoes()
{
    QWidget window;
    HtmlView* view = boundView(window);
    window.show();
    QVERIFY(TestGuard::WindowExposed(&window));
    view->navigate(m_listPath);
    view->setValue("seq", "5");
    const QPointer<QWebEngineView> web = view->webView();
    const QPointer<QWebEnginePage> page = web->page();
    Spin::until([] { return false; }, 30);  // the load under way
    delete view;
    QVERIFY(web);
    QVERIFY(!web->isVisible());
    QVERIFY(TestGuard::Until([&] { return !web; }));
    QVERIFY(!page);
}

QUILLON_TEST_MAIN(TestHtmlView)
#include "tst_htmlview.moc"
