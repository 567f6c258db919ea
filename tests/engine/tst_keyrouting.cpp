#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "HtmlViewTester.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "data/Globals.h"
#include "engine/CBkDialog.h"
#include "engine/CButtonST.h"
#include "engine/CFrameMgr.h"
#include "platform/base/Spin.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowLayer.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalPageScheme.h"

namespace {

QList<int> g_routedKeys;
int onKeyDown(int nChar, int nRepCnt, int nFlags)
{
    if (nRepCnt == 0 && nFlags == 0) g_routedKeys.append(nChar);
    return 0;
}

// Notes the key presses that reach a widget.
class RoutingKeySpy : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) keys.append(static_cast<QKeyEvent*>(e)->key());
        return false;
    }
};

// A page with a text box that records the keys it gets.
const char kPage[] =
    "<html><head><meta charset=\"utf-8\"></head><body><input id=\"box\">"
    "<script>window.keys=[];document.addEventListener('keydown',"
    "function(e){keys.push(e.key);});</script></body></html>";

// The windows that a key meets in a question run, built as the later windows
// will join the routing: the main window with its home page, the test host
// page with its page, a frame on it, a bare skinned panel on the frame with a
// button in it, and the hint window. The pages are real web views with their
// key hook.
struct Stage {
    Window main;
    HtmlView homePage{&main};
    Window host{&main};
    HtmlView hostPage{&host};
    CBkDialog* frame = nullptr;
    CBkDialog* panel = nullptr;
    CButtonST* panelButton = nullptr;
    CBkDialog* hint = nullptr;

    Stage()
    {
        KeyRouter::SetRoute(&main, KeyRouter::Forward);
        KeyRouter::SetRoute(&host, KeyRouter::ForwardConsumeEnterEscape);
        ChildPopup::SetPopupHost(&host);
        homePage.setKeyHook(&CFrameMgr::ForwardKey);
        hostPage.setKeyHook(&CFrameMgr::ForwardKey);
        main.resize(1017, 688);
        homePage.setGeometry(0, 0, 1017, 688);
        host.setGeometry(4, 2, 1013, 602);
        hostPage.setGeometry(810, 0, 200, 602);  // beside the frames

        frame = new CBkDialog;
        frame->Create(CBkDialog::IDD_CHILD, &host);
        KeyRouter::SetRoute(frame, KeyRouter::ForwardConsumeEnterEscape);
        frame->setGeometry(0, 2, 800, 600);
        frame->show();

        panel = new CBkDialog(frame);
        panel->Create(CBkDialog::IDD_CHILD, frame);
        panel->setGeometry(28, 46, 120, 200);
        panel->show();
        panelButton = new CButtonST;
        panelButton->Create(QString(), 0x54000000, QRect(2, 2, 100, 18), panel, 1001);

        hint = new CBkDialog(CBkDialog::IDD_HINT, nullptr);
        hint->Create(frame);
        KeyRouter::SetRoute(hint, KeyRouter::ForwardConsumeEnterEscape);
        hint->setGeometry(500, 400, 200, 76);
        hint->show();
        main.show();
    }

    HtmlView* page(const QString& where)
    {
        if (where == "host page") return &hostPage;
        if (where == "home page") return &homePage;
        return nullptr;
    }
    QWidget* focus(const QString& where)
    {
        if (HtmlView* view = page(where)) return HtmlViewTester::inputWidget(view);
        if (where == "frame") return frame;
        if (where == "panel") return panelButton;
        return hint;
    }
};

using Keys = QList<int>;

// The key names a page reports for the keys of the table.
QString pageKeyName(int key)
{
    switch (key) {
    case Qt::Key_Return:
        return "Enter";
    case Qt::Key_Escape:
        return "Escape";
    case Qt::Key_Control:
        return "Control";
    case Qt::Key_Tab:
        return "Tab";
    case Qt::Key_F5:
        return "F5";
    default:
        return QString(QChar(key)).toLower();
    }
}

}  // namespace

class TestKeyRouting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void table_data();
    void table();
    void withoutScriptKeysAreStillConsumed();
    void hintWindowBelongsToTheHost();

private:
    QTemporaryDir m_dir;
    Stage* m_stage = nullptr;
    CFrameMgr* m_run = nullptr;
};

void TestKeyRouting::initTestCase()
{
    WindowLayer::Install();
    QVERIFY(m_dir.isValid());
    LocalPageScheme::setFolder([this] { return m_dir.path(); });
    const QString path = m_dir.filePath("keys.htm");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(kPage);
    f.close();
    m_stage = new Stage;
    QVERIFY(TestGuard::WindowExposed(&m_stage->main));
    for (HtmlView* view : {&m_stage->homePage, &m_stage->hostPage}) {
        view->navigate(path);
        QVERIFY(HtmlViewTester::waitForLoaded(view));
    }
}

void TestKeyRouting::cleanupTestCase()
{
    delete m_stage;
}

void TestKeyRouting::init()
{
    m_run = new CFrameMgr;
    m_run->m_pfnOnKeyDown = onKeyDown;
    Globals::m_pCurrentFrameMgr = m_run;
    g_routedKeys.clear();
}

void TestKeyRouting::cleanup()
{
    Globals::m_pCurrentFrameMgr = nullptr;
    // The stage outlives the runs: its windows were made while none ran.
    delete m_run;
}

void TestKeyRouting::table_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<Keys>("calls");      // key callback calls
    QTest::addColumn<Keys>("delivered");  // presses the focused widget gets

    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    struct Row {
        const char* key;
        int qtKey;
        int mods;
    };
    const Row keys[] = {{"Enter", Qt::Key_Return, none}, {"Escape", Qt::Key_Escape, none},
                        {"A", Qt::Key_A, none},          {"Ctrl+S", Qt::Key_S, ctrl},
                        {"Alt+F", Qt::Key_F, alt},       {"F10", Qt::Key_F10, none},
                        {"F5", Qt::Key_F5, none},        {"Tab", Qt::Key_Tab, none}};
    // Expected per place, in the order of `keys`.
    struct Expect {
        Keys calls;
        Keys delivered;
    };
    const Keys ctrlS{Qt::Key_Control, Qt::Key_S};
    const QList<std::pair<const char*, QList<Expect>>> places = {
        {"frame",
         {{{13}, {}},
          {{27}, {}},
          {{65}, {Qt::Key_A}},
          {{17, 83}, ctrlS},
          {{18, 70}, {}},
          {{121}, {}},
          {{116}, {Qt::Key_F5}},
          {{9}, {Qt::Key_Tab}}}},
        // The panel forwards, lets Enter and Escape on to the frame, which
        // forwards them again and consumes them.
        {"panel",
         {{{13, 13}, {}},
          {{27, 27}, {}},
          {{65}, {Qt::Key_A}},
          {{17, 83}, ctrlS},
          {{18, 70}, {}},
          {{121}, {}},
          {{116}, {Qt::Key_F5}},
          {{9}, {Qt::Key_Tab}}}},
        {"hint",
         {{{13}, {}},
          {{27}, {}},
          {{65}, {Qt::Key_A}},
          {{17, 83}, ctrlS},
          {{18, 70}, {}},
          {{121}, {}},
          {{116}, {Qt::Key_F5}},
          {{9}, {Qt::Key_Tab}}}},
        // The page's hook takes F1-F12 and Ctrl keys; the host page itself
        // forwards the rest and consumes Enter and Escape.
        {"host page",
         {{{13}, {}},
          {{27}, {}},
          {{65}, {Qt::Key_A}},
          {{17, 83}, {}},
          {{18, 70}, {}},
          {{121}, {}},
          {{116}, {}},
          {{9}, {Qt::Key_Tab}}}},
        // The main window forwards and leaves Enter and Escape to the page.
        {"home page",
         {{{13}, {Qt::Key_Return}},
          {{27}, {Qt::Key_Escape}},
          {{65}, {Qt::Key_A}},
          {{17, 83}, {}},
          {{18, 70}, {}},
          {{121}, {}},
          {{116}, {}},
          {{9}, {Qt::Key_Tab}}}},
    };
    for (const auto& [where, expects] : places) {
        for (int i = 0; i < int(std::size(keys)); ++i) {
            QTest::addRow("%s, %s", where, keys[i].key)
                << QString::fromLatin1(where) << keys[i].qtKey << keys[i].mods << expects[i].calls
                << expects[i].delivered;
        }
    }
}

void TestKeyRouting::table()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Keys, calls);
    QFETCH(Keys, delivered);

    QWidget* target = m_stage->focus(where);
    HtmlView* page = m_stage->page(where);
    RoutingKeySpy spy;
    if (page) {
        QVERIFY(HtmlViewTester::click(*page, "box"));
        HtmlViewTester::evaluate(page, "keys=[]");
    } else {
        target->setFocus();
        target->installEventFilter(&spy);
    }
    g_routedKeys.clear();

    // A click with modifiers presses the modifier keys first, as a keyboard does.
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (!page) {
        QCOMPARE(g_routedKeys, calls);
        QCOMPARE(spy.keys, delivered);
        return;
    }
    // A page gets its keys later; a marker key tells when they are in.
    QTest::keyClick(target, Qt::Key_X);
    QVERIFY(TestGuard::Until(
        [&] { return HtmlViewTester::evaluate(page, "keys").toStringList().contains("x"); }));
    QCOMPARE(g_routedKeys.takeLast(), int('X'));
    QCOMPARE(g_routedKeys, calls);
    QStringList pageKeys = HtmlViewTester::evaluate(page, "keys").toStringList();
    pageKeys.removeAll("x");
    QStringList expected;
    for (int k : delivered) expected << pageKeyName(k);
    QCOMPARE(pageKeys, expected);
}

void TestKeyRouting::withoutScriptKeysAreStillConsumed()
{
    Globals::m_pCurrentFrameMgr = nullptr;
    CBkDialog* frame = m_stage->frame;
    RoutingKeySpy spy;
    frame->installEventFilter(&spy);
    QTest::keyClick(frame, Qt::Key_Return);
    QTest::keyClick(frame, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(frame, Qt::Key_B);
    QVERIFY(g_routedKeys.isEmpty());
    QCOMPARE(spy.keys, Keys{Qt::Key_B});

    // A script without a key callback: the same.
    Globals::m_pCurrentFrameMgr = m_run;
    m_run->m_pfnOnKeyDown = nullptr;
    QTest::keyClick(frame, Qt::Key_Escape);
    QVERIFY(g_routedKeys.isEmpty());
    QCOMPARE(spy.keys, Keys{Qt::Key_B});
}

// The hint is a window of its own, so that it shows whole past the host's
// edges, and belongs to the host; a panel is a child of its frame.
void TestKeyRouting::hintWindowBelongsToTheHost()
{
    QCOMPARE(m_stage->hint->parentWidget(), &m_stage->host);
    QVERIFY(m_stage->hint->isWindow());
    QCOMPARE(m_stage->panel->parentWidget(), m_stage->frame);
}

QUILLON_TEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
