#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>

#include "HtmlViewTester.h"
#include "TestGuard.h"
#include "TestMain.h"
#include "platform/ui/InputState.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/VirtualKey.h"
#include "platform/ui/WindowLayer.h"
#include "platform/web/HtmlView.h"
#include "platform/web/LocalPageScheme.h"

namespace {

QList<int> g_forwarded;
void record(int vk)
{
    g_forwarded.append(vk);
}

// A widget that notes the key presses it receives.
class KeySink : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        keys.append(e->key());
        e->ignore();  // as a plain window would: the key travels on to the parent
    }
};

// Notes, for each key a web view hands back to its parents after its page
// left it alone, whether the key is held once the layer has seen it.
class HandedBackKeys : public QObject {
public:
    HandedBackKeys(int key, int vk) : m_key(key), m_vk(vk) {}
    QList<bool> held;

    bool eventFilter(QObject*, QEvent* e) override
    {
        const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
        if (key && !e->spontaneous() && static_cast<QKeyEvent*>(e)->key() == m_key)
            held.append(InputState::IsKeyDown(m_vk));
        return false;
    }

private:
    int m_key;
    int m_vk;
};

}  // namespace

class TestInput : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    void init();
    void virtualKeys_data();
    void virtualKeys();
    void systemKeys_data();
    void systemKeys();
    void cursorAndButtons();
    void modifierKeys();
    void heldKeys();
    void systemKeysAreConsumedEverywhere();
    void keyTravelsOnceThroughIgnoringWidgets();
    void shortcutsDoNotTakeForwardedKeys();
    void tabIsForwardedAndStillMovesFocus();
    void dialogsAreLeftAlone();
    void keysAPageHandsBack_data();
    void keysAPageHandsBack();
    void heldUntilItsReleaseCannotCome_data();
    void heldUntilItsReleaseCannotCome();
};

void TestInput::init()
{
    g_forwarded.clear();
    KeyRouter::SetForwarder(record);
}

void TestInput::virtualKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("vk");
    const int none = Qt::NoModifier;
    QTest::newRow("A") << int(Qt::Key_A) << none << 65;
    QTest::newRow("Z with Shift") << int(Qt::Key_Z) << int(Qt::ShiftModifier) << 90;
    QTest::newRow("S with Ctrl") << int(Qt::Key_S) << int(Qt::ControlModifier) << 83;
    QTest::newRow("0") << int(Qt::Key_0) << none << 48;
    QTest::newRow("9") << int(Qt::Key_9) << none << 57;
    QTest::newRow("! is 1 with Shift") << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 49;
    QTest::newRow("F1") << int(Qt::Key_F1) << none << 112;
    QTest::newRow("F5") << int(Qt::Key_F5) << none << 116;
    QTest::newRow("F10") << int(Qt::Key_F10) << none << 121;
    QTest::newRow("F12") << int(Qt::Key_F12) << none << 123;
    QTest::newRow("Return") << int(Qt::Key_Return) << none << 13;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 13;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << 27;
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << 9;
    QTest::newRow("Backtab") << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 9;
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << 8;
    QTest::newRow("Space") << int(Qt::Key_Space) << none << 32;
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << 46;
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << 45;
    QTest::newRow("Home") << int(Qt::Key_Home) << none << 36;
    QTest::newRow("End") << int(Qt::Key_End) << none << 35;
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << none << 33;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << none << 34;
    QTest::newRow("Left") << int(Qt::Key_Left) << none << 37;
    QTest::newRow("Up") << int(Qt::Key_Up) << none << 38;
    QTest::newRow("Right") << int(Qt::Key_Right) << none << 39;
    QTest::newRow("Down") << int(Qt::Key_Down) << none << 40;
    QTest::newRow("Shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << 16;
    QTest::newRow("Ctrl") << int(Qt::Key_Control) << int(Qt::ControlModifier) << 17;
    QTest::newRow("Alt") << int(Qt::Key_Alt) << int(Qt::AltModifier) << 18;
    QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << 101;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 107;
    QTest::newRow("comma") << int(Qt::Key_Comma) << none << 188;
    QTest::newRow("minus") << int(Qt::Key_Minus) << none << 189;
    QTest::newRow("equals") << int(Qt::Key_Equal) << none << 187;
    QTest::newRow("unknown") << int(Qt::Key_unknown) << none << 0;
}

void TestInput::virtualKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, vk);
    QCOMPARE(VirtualKey::FromQtKey(key, Qt::KeyboardModifiers(modifiers)), vk);
}

void TestInput::systemKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("system");
    QTest::newRow("Alt itself") << int(Qt::Key_Alt) << int(Qt::AltModifier) << true;
    QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier) << true;
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << true;
    QTest::newRow("F10") << int(Qt::Key_F10) << int(Qt::NoModifier) << true;
    QTest::newRow("F") << int(Qt::Key_F) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << false;
    QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier) << false;
}

void TestInput::systemKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, system);
    QCOMPARE(VirtualKey::IsSystemKey(key, Qt::KeyboardModifiers(modifiers)), system);
}

void TestInput::cursorAndButtons()
{
    QWidget top;
    top.setGeometry(100, 100, 400, 300);
    QWidget child(&top);
    child.setGeometry(50, 40, 100, 100);
    top.show();
    QVERIFY(TestGuard::WindowExposed(&top));

    QTest::mouseMove(&child, QPoint(10, 20));
    QCOMPARE(InputState::CursorPos(&child), QPoint(10, 20));
    QCOMPARE(InputState::CursorPos(&top), QPoint(60, 60));
    QCOMPARE(InputState::CursorPos(), child.mapToGlobal(QPoint(10, 20)));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::LButton));

    QTest::mousePress(&child, Qt::LeftButton, {}, QPoint(30, 30));
    QVERIFY(InputState::IsKeyDown(VirtualKey::LButton));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::RButton));
    QCOMPARE(InputState::CursorPos(&child), QPoint(30, 30));
    QCOMPARE(InputState::LastMouseEvent(), QEvent::MouseButtonPress);
    QTest::mouseRelease(&child, Qt::LeftButton, {}, QPoint(30, 30));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::LButton));

    QTest::mousePress(&child, Qt::RightButton, Qt::ShiftModifier, QPoint(5, 5));
    QVERIFY(InputState::IsKeyDown(VirtualKey::RButton));
    QVERIFY(InputState::IsKeyDown(VirtualKey::Shift));
    QTest::mouseRelease(&child, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::RButton));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::Shift));
}

void TestInput::modifierKeys()
{
    QWidget w;
    w.show();
    QVERIFY(TestGuard::WindowExposed(&w));
    // Pressing Ctrl alone: held from its press to its release, whatever the
    // press reports as modifiers.
    QTest::keyPress(&w, Qt::Key_Control);
    QVERIFY(InputState::IsKeyDown(VirtualKey::Control));
    QTest::keyPress(&w, Qt::Key_Shift, Qt::ControlModifier);
    QVERIFY(InputState::IsKeyDown(VirtualKey::Shift));
    QVERIFY(InputState::IsKeyDown(VirtualKey::Control));
    QTest::keyRelease(&w, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!InputState::IsKeyDown(VirtualKey::Shift));
    QTest::keyRelease(&w, Qt::Key_Control, Qt::ControlModifier);
    QVERIFY(!InputState::IsKeyDown(VirtualKey::Control));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::Alt));
}

void TestInput::heldKeys()
{
    QWidget w;
    w.show();
    QVERIFY(TestGuard::WindowExposed(&w));
    // A press adds its key, a release takes it away; keys are held at once.
    QTest::keyPress(&w, Qt::Key_Return);
    QTest::keyPress(&w, Qt::Key_A, Qt::ShiftModifier);
    QVERIFY(InputState::IsKeyDown(VirtualKey::Enter));
    QVERIFY(InputState::IsKeyDown('A'));
    QTest::keyRelease(&w, Qt::Key_A);
    QVERIFY(!InputState::IsKeyDown('A'));
    QVERIFY(InputState::IsKeyDown(VirtualKey::Enter));

    // The release of an auto-repeat is followed by a press: the key stays held.
    QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Return, {}, QString(), true);
    QCoreApplication::sendEvent(&w, &repeatUp);
    QVERIFY(InputState::IsKeyDown(VirtualKey::Enter));
    QTest::keyRelease(&w, Qt::Key_Return);
    QVERIFY(!InputState::IsKeyDown(VirtualKey::Enter));

    // Keys let go in another application never report their release here.
    QTest::keyPress(&w, Qt::Key_Delete);
    QTest::keyPress(&w, Qt::Key_Control);
    QVERIFY(InputState::IsKeyDown(VirtualKey::Delete));
    QApplicationStateChangeEvent away(Qt::ApplicationInactive);
    QCoreApplication::sendEvent(qApp, &away);
    QVERIFY(!InputState::IsKeyDown(VirtualKey::Delete));
    QVERIFY(!InputState::IsKeyDown(VirtualKey::Control));
}

void TestInput::systemKeysAreConsumedEverywhere()
{
    KeySink plain;  // joined no routing
    plain.show();
    QVERIFY(TestGuard::WindowExposed(&plain));
    // QTest presses the modifier keys of a click first, as a keyboard does.
    QTest::keyClick(&plain, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(&plain, Qt::Key_F10);
    QTest::keyClick(&plain, Qt::Key_F4, Qt::AltModifier);
    QCOMPARE(g_forwarded, (QList<int>{18, 70, 121, 18, 115}));
    QVERIFY(plain.keys.isEmpty());

    // Without a forwarder they are consumed all the same.
    KeyRouter::SetForwarder(nullptr);
    QTest::keyClick(&plain, Qt::Key_F10);
    QVERIFY(plain.keys.isEmpty());
    QTest::keyClick(&plain, Qt::Key_A);  // an ordinary key of a plain window is left alone
    QCOMPARE(plain.keys, QList<int>{Qt::Key_A});
}

void TestInput::keyTravelsOnceThroughIgnoringWidgets()
{
    // Qt hands an ignored key on to the parents; a stage deep inside must
    // still forward it once, and a panel above it must not forward it again.
    KeySink top;
    KeyRouter::SetRoute(&top, KeyRouter::Forward);
    KeySink stage(&top);
    KeyRouter::SetRoute(&stage, KeyRouter::ForwardConsumeEnterEscape);
    KeySink inner(&stage);
    top.show();
    QVERIFY(TestGuard::WindowExposed(&top));

    QTest::keyClick(&inner, Qt::Key_A);
    QTest::keyClick(&inner, Qt::Key_A);
    QCOMPARE(g_forwarded, (QList<int>{65, 65}));
    QCOMPARE(inner.keys.size(), 2);
    QCOMPARE(top.keys.size(), 2);  // it travelled on, as Qt does, unforwarded

    // The next key sent straight to the parent is a key of its own.
    g_forwarded.clear();
    QTest::keyClick(&stage, Qt::Key_B);
    QCOMPARE(g_forwarded, QList<int>{66});
}

void TestInput::shortcutsDoNotTakeForwardedKeys()
{
    QWidget top;
    KeySink stage(&top);
    KeyRouter::SetRoute(&stage, KeyRouter::ForwardConsumeEnterEscape);
    KeySink other(&top);  // outside every routed window
    int fired = 0;
    for (const QKeySequence& seq : {QKeySequence(Qt::CTRL | Qt::Key_S), QKeySequence(Qt::Key_F5)}) {
        auto* sc = new QShortcut(seq, &top);
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, [&fired] { ++fired; });
    }
    top.show();
    QVERIFY(TestGuard::WindowExposed(&top));

    stage.setFocus();
    QTest::keyClick(&stage, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&stage, Qt::Key_F5);
    QCOMPARE(g_forwarded, (QList<int>{17, 83, 116}));
    QCOMPARE(fired, 0);
    QCOMPARE(stage.keys, (QList<int>{Qt::Key_Control, Qt::Key_S, Qt::Key_F5}));

    other.setFocus();
    QTest::keyClick(&other, Qt::Key_F5);
    QCOMPARE(fired, 1);
    QCOMPARE(g_forwarded.size(), 3);
}

void TestInput::tabIsForwardedAndStillMovesFocus()
{
    QWidget stage;
    KeyRouter::SetRoute(&stage, KeyRouter::ForwardConsumeEnterEscape);
    QLineEdit first(&stage);
    QLineEdit second(&stage);
    second.move(0, 40);
    stage.show();
    QVERIFY(TestGuard::WindowExposed(&stage));
    first.setFocus();
    QTest::keyClick(&first, Qt::Key_Tab);
    QCOMPARE(g_forwarded, QList<int>{9});
    QVERIFY(second.hasFocus());
}

void TestInput::dialogsAreLeftAlone()
{
    QWidget stage;
    KeyRouter::SetRoute(&stage, KeyRouter::ForwardConsumeEnterEscape);
    stage.show();
    QMessageBox box(QMessageBox::Information, "t", "x", QMessageBox::Ok | QMessageBox::Cancel,
                    &stage);
    box.show();
    QVERIFY(TestGuard::WindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_A);
    QTest::keyClick(&box, Qt::Key_F, Qt::AltModifier);
    QVERIFY(g_forwarded.isEmpty());
    QTest::keyClick(&box, Qt::Key_Escape);
    QVERIFY(g_forwarded.isEmpty());
    GUARDED_VERIFY(!box.isVisible());  // Escape closed the box as usual

    // A dialog window that joined the routing is routed like any window.
    QDialog page;
    KeyRouter::SetRoute(&page, KeyRouter::ForwardConsumeEnterEscape);
    page.show();
    QVERIFY(TestGuard::WindowExposed(&page));
    QTest::keyClick(&page, Qt::Key_Escape);
    QCOMPARE(g_forwarded, QList<int>{27});
    QVERIFY(page.isVisible());
}

void TestInput::keysAPageHandsBack_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("vk");
    QTest::addColumn<QString>("keys");      // real input: p press, r release
    QTest::addColumn<QList<bool>>("held");  // at each key handed back

    // Alt itself never reaches the page (the layer takes system keys); its
    // release comes back, here after Alt was pressed again.
    QTest::newRow("Alt pressed again")
        << int(Qt::Key_Alt) << int(VirtualKey::Alt) << "prp" << QList<bool>{true};
    QTest::newRow("a letter let go")
        << int(Qt::Key_A) << int('A') << "pr" << QList<bool>{false, false};
}

void TestInput::keysAPageHandsBack()
{
    QFETCH(int, key);
    QFETCH(int, vk);
    QFETCH(QString, keys);
    QFETCH(QList<bool>, held);

    QTemporaryDir dir;
    LocalPageScheme::setFolder([&dir] { return dir.path(); });
    QFile page(dir.filePath("page.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<html><body>a page without key handlers</body></html>");
    page.close();
    HtmlView view;
    view.resize(300, 200);
    view.show();
    QVERIFY(TestGuard::WindowExposed(&view));
    view.navigate(page.fileName());
    QVERIFY(HtmlViewTester::waitForLoaded(view));

    // The page sees each key some time after the learner pressed it; the keys
    // it leaves alone come back to the view's parents as copies, and only the
    // learner's own presses and releases count.
    HandedBackKeys back(key, vk);
    view.installEventFilter(&back);
    QWidget* input = HtmlViewTester::inputWidget(view);
    for (QChar c : keys) {
        if (c == u'p')
            QTest::keyPress(input, Qt::Key(key));
        else
            QTest::keyRelease(input, Qt::Key(key));
    }
    QVERIFY(TestGuard::Until([&] { return back.held.size() >= held.size(); }));
    QCOMPARE(back.held, held);
    if (keys.endsWith(u'p')) QTest::keyRelease(input, Qt::Key(key));
}

void TestInput::heldUntilItsReleaseCannotCome_data()
{
    QTest::addColumn<QString>("input");    // Enter, Alt or the left button
    QTest::addColumn<QString>("where");    // the window it is pressed in: window, box, other
    QTest::addColumn<QString>("between");  // what happens while it is held
    QTest::addColumn<QString>("release");  // where its release goes: window, box, other, lost
    QTest::addColumn<bool>("held");        // held once all is over

    struct Row {
        const char* name;
        const char* input;
        const char* where;
        const char* between;
        const char* release;
        bool held;
    };
    const Row rows[] = {
        // The window system sends a key's release to the window with the
        // focus, a button's to the window it was pressed in; a release sent
        // to a window that is gone or hidden finds nothing to go to.
        {"Enter closes a message box, released once the box is gone", "Enter", "box", "", "lost",
         false},
        {"Enter held while its window hides", "Enter", "other", "hide", "lost", false},
        {"Enter held while its window hides and shows again", "Enter", "other", "hide, show",
         "lost", false},
        // Qt drops the input of a window blocked by a modal box.
        {"button held while a modal box opens over its window", "button", "window", "modal",
         "window", false},
        {"Enter held while a modal box opens, released on the box", "Enter", "window", "modal",
         "box", false},
        {"Enter held while another window takes the focus, released there", "Enter", "window",
         "focus", "other", false},
        // What nothing took away stays held: the close request that a window
        // manager makes of Alt+F4 finds Alt down, whichever window shows.
        {"Alt held while another window shows", "Alt", "window", "show", "none", true},
        {"Enter held", "Enter", "window", "", "none", true},
        {"button held", "button", "window", "", "none", true},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << QString::fromLatin1(r.input) << QString::fromLatin1(r.where)
                              << QString::fromLatin1(r.between) << QString::fromLatin1(r.release)
                              << r.held;
}

void TestInput::heldUntilItsReleaseCannotCome()
{
    QFETCH(QString, input);
    QFETCH(QString, where);
    QFETCH(QString, between);
    QFETCH(QString, release);
    QFETCH(bool, held);
    InputState::Reset();
    const auto reset = qScopeGuard([] { InputState::Reset(); });

    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    QWidget other;
    other.setGeometry(500, 100, 300, 200);
    window.show();
    QVERIFY(TestGuard::WindowExposed(&window));
    auto box =
        std::make_unique<QMessageBox>(QMessageBox::Information, "t", "x", QMessageBox::Ok, &window);
    box->setWindowModality(Qt::ApplicationModal);
    const auto showBox = [&] {
        box->show();
        return TestGuard::WindowExposed(box.get());
    };
    const auto windowOf = [&](const QString& name) -> QWindow* {
        if (name == "box") return box ? box->windowHandle() : nullptr;
        if (name == "other") return other.windowHandle();
        return window.windowHandle();
    };
    if (where == "box") QVERIFY(showBox());
    if (where == "other" || between == "focus" || between == "show") {
        other.show();
        QVERIFY(TestGuard::WindowExposed(&other));
    }

    const int vk = input == "button" ? int(VirtualKey::LButton)
                   : input == "Alt"  ? int(VirtualKey::Alt)
                                     : int(VirtualKey::Enter);
    const Qt::Key key = input == "Alt" ? Qt::Key_Alt : Qt::Key_Return;
    const QPoint inside(20, 20);
    if (input == "button")
        QTest::mousePress(windowOf(where), Qt::LeftButton, {}, inside);
    else
        QTest::keyPress(windowOf(where), key);
    // Enter on a message box presses its default button: the box closes
    // and goes while the key is still down.
    if (where == "box") {
        QVERIFY(!box->isVisible());
        box.reset();
    } else {
        QVERIFY(InputState::IsKeyDown(vk));
    }
    if (between.startsWith("hide")) other.hide();
    if (between.endsWith("show") && !other.isVisible()) {
        other.show();
        QVERIFY(TestGuard::WindowExposed(&other));
    }
    if (between == "modal") QVERIFY(showBox());
    if (between == "focus") {
        other.activateWindow();
        GUARDED_VERIFY(other.isActiveWindow());
    }

    if (release != "lost" && release != "none") {
        if (input == "button")
            QTest::mouseRelease(windowOf(release), Qt::LeftButton, {}, inside);
        else
            QTest::keyRelease(windowOf(release), key);
    }
    if (box) box->hide();
    QCOMPARE(InputState::IsKeyDown(vk), held);

    // Let go for the rows after this one, of the state Qt keeps too.
    if (input == "button")
        QTest::mouseRelease(&window, Qt::LeftButton, {}, inside);
    else
        QTest::keyRelease(&window, key);
}

QUILLON_TEST_MAIN(TestInput)
#include "tst_input.moc"
