#include <QtTest>

#include "data/Globals.h"
#include "engine/CBkDialog.h"
#include "engine/CButtonST.h"
#include "engine/CFrameMgr.h"
#include "platform/ui/ChildPopup.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/WindowLayer.h"

namespace {

QList<int> g_calls;
int onKeyDown(int nChar, int nRepCnt, int nFlags) {
    if (nRepCnt == 0 && nFlags == 0) g_calls.append(nChar);
    return 0;
}

// Notes the key presses that reach a widget.
class KeySpy : public QObject {
public:
    QList<int> keys;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) keys.append(static_cast<QKeyEvent*>(e)->key());
        return false;
    }
};

// The windows that a key meets in a question run, built as the later windows
// will join the routing: the main window with its home page, the test host
// page with its page, a frame, a bare skinned panel on the frame with a button
// in it, and the hint window.
struct Stage {
    Window main;
    QWidget homePage{&main};
    Window host{&main};
    QWidget hostPage{&host};
    CBkDialog* frame = nullptr;
    CBkDialog* panel = nullptr;
    CButtonST* panelButton = nullptr;
    CBkDialog* hint = nullptr;

    Stage() {
        KeyRouter::SetRoute(&main, KeyRouter::Forward);
        KeyRouter::SetRoute(&homePage, KeyRouter::BrowserHook);
        KeyRouter::SetRoute(&host, KeyRouter::ForwardConsumeEnterEscape);
        KeyRouter::SetRoute(&hostPage, KeyRouter::BrowserHook);
        ChildPopup::SetPopupHost(&host);
        main.resize(1017, 688);
        homePage.setGeometry(0, 0, 1017, 688);
        host.setGeometry(4, 2, 1013, 602);
        hostPage.setGeometry(0, 0, 1013, 602);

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

    QWidget* focus(const QString& where) {
        if (where == "frame") return frame;
        if (where == "panel") return panelButton;
        if (where == "hint") return hint;
        if (where == "host page") return &hostPage;
        return &homePage;
    }
};

using Keys = QList<int>;

}  // namespace

class TestKeyRouting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void init();
    void cleanup();
    void table_data();
    void table();
    void withoutScriptKeysAreStillConsumed();
    void hintWindowIsAChildOfTheHost();

private:
    CFrameMgr* m_run = nullptr;
};

void TestKeyRouting::init() {
    m_run = new CFrameMgr;
    m_run->m_pfnOnKeyDown = onKeyDown;
    Globals::m_pCurrentFrameMgr = m_run;
    g_calls.clear();
}

void TestKeyRouting::cleanup() {
    delete m_run;
    Globals::m_pCurrentFrameMgr = nullptr;
}

void TestKeyRouting::table_data() {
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

void TestKeyRouting::table() {
    QFETCH(QString, where);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(Keys, calls);
    QFETCH(Keys, delivered);

    Stage stage;
    QVERIFY(QTest::qWaitForWindowExposed(&stage.main));
    QWidget* target = stage.focus(where);
    target->setFocus();
    KeySpy spy;
    target->installEventFilter(&spy);

    // A click with modifiers presses the modifier keys first, as a keyboard does.
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(g_calls, calls);
    QCOMPARE(spy.keys, delivered);
}

void TestKeyRouting::withoutScriptKeysAreStillConsumed() {
    Stage stage;
    QVERIFY(QTest::qWaitForWindowExposed(&stage.main));
    Globals::m_pCurrentFrameMgr = nullptr;
    KeySpy spy;
    stage.frame->installEventFilter(&spy);
    QTest::keyClick(stage.frame, Qt::Key_Return);
    QTest::keyClick(stage.frame, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(stage.frame, Qt::Key_B);
    QVERIFY(g_calls.isEmpty());
    QCOMPARE(spy.keys, Keys{Qt::Key_B});

    // A script without a key callback: the same.
    Globals::m_pCurrentFrameMgr = m_run;
    m_run->m_pfnOnKeyDown = nullptr;
    QTest::keyClick(stage.frame, Qt::Key_Escape);
    QVERIFY(g_calls.isEmpty());
    QCOMPARE(spy.keys, Keys{Qt::Key_B});
}

void TestKeyRouting::hintWindowIsAChildOfTheHost() {
    Stage stage;
    QCOMPARE(stage.hint->parentWidget(), &stage.host);
    QVERIFY(!stage.hint->isWindow());
    QCOMPARE(stage.panel->parentWidget(), stage.frame);
}

QTEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
