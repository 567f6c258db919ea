/*
 * Checks a PopupMenu in two ways: as a table of commands with nested tables, and as a menu that
 * Track shows and that answers with the chosen command, or 0 for none. The hook tests put a
 * function in place of the real menu, so nothing opens and the function names the choice. The
 * real-menu tests queue their key presses first and then call Track, which returns only when the
 * menu has closed. Both kinds work on the same sample table, built anew for each use.
 */
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include "TestGuard.h"
#include "TestMain.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WindowLayer.h"

namespace {

// 1 Cut, 2 Copy (default), separator, "More" > 10 One, 11 Two (checked),
// 3 Paste (disabled).
PopupMenu sample()
{
    PopupMenu more;
    more.AppendItem("One", 10);
    more.AppendItem("Two", 11, true);
    PopupMenu menu(500);
    menu.AppendItem("Cut", 1);
    menu.AppendItem("Copy", 2);
    menu.AppendSeparator();
    menu.AppendSubMenu("More", more);
    menu.AppendItem("Paste", 3);
    // Items are addressed by command here, while GetSubMenu in the tests below goes by position.
    menu.EnableItem(3, false);
    menu.SetDefaultItem(2);
    return menu;
}

// Runs f on the menu Qt shows next, once it is open.
void onNextMenu(std::function<void(QMenu*)> f)
{
    // Track does not return while the menu is open, so this has to be called before it; the zero
    // timer then fires from the event loop that runs inside Track.
    QTimer::singleShot(0, [f] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        f(menu);
    });
}

}  // namespace

class TestPopupMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { WindowLayer::Install(); }
    // The hook captures locals of the test that set it by reference, so it must not outlive that
    // test.
    void cleanup() { PopupMenu::SetTestHook({}); }
    void hookAnswers_data();
    void hookAnswers();
    void checkMarksInSubMenus();
    void registry();
    void realMenuReturnsTheChosenCommand();
    void realMenuDismissedGivesZero();
};

void TestPopupMenu::hookAnswers_data()
{
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("expected");
    QTest::newRow("an item") << 1 << 1;
    QTest::newRow("the default item") << 2 << 2;
    QTest::newRow("an item of a sub-menu") << 11 << 11;
    QTest::newRow("dismissed") << 0 << 0;
    // The hook answers 3, but Paste is disabled, so Track must turn the answer into 0.
    QTest::newRow("a disabled item") << 3 << 0;
    QTest::newRow("a command the menu lacks") << 42 << 0;
}

void TestPopupMenu::hookAnswers()
{
    QFETCH(int, chosen);
    QFETCH(int, expected);
    QPoint shownAt;
    // Starts at a value no menu here has, so a hook that was never called shows up as -1 against
    // 500.
    int shownID = -1;
    PopupMenu::SetTestHook([&](const PopupMenu& menu, const QPoint& at) {
        shownAt = at;
        shownID = menu.GetID();
        return chosen;
    });
    QCOMPARE(sample().Track(QPoint(120, 340)), expected);
    QCOMPARE(shownAt, QPoint(120, 340));
    QCOMPARE(shownID, 500);
}

void TestPopupMenu::checkMarksInSubMenus()
{
    PopupMenu menu = sample();
    const PopupMenu copy = menu;
    // Command 10 is found although it sits one level down. Position 3 is "More": Cut 0, Copy 1,
    // separator 2.
    QVERIFY(menu.CheckItem(10, true));
    QVERIFY(menu.GetSubMenu(3)->Items()[0].checked);
    QVERIFY(!copy.GetSubMenu(3)->Items()[0].checked);  // tables are values
    QVERIFY(!menu.CheckItem(99, true));
    QVERIFY(menu.GetSubMenu(3));
    // Position 0 is Cut, which has no sub-menu; 9 lies past the five entries.
    QVERIFY(!menu.GetSubMenu(0));
    QVERIFY(!menu.GetSubMenu(9));
    QCOMPARE(menu.GetDefaultItem(), 2);
}

void TestPopupMenu::registry()
{
    QVERIFY(!PopupMenu::Find(500));
    PopupMenu::Register(sample());
    const std::optional<PopupMenu> found = PopupMenu::Find(500);
    QVERIFY(found);
    // The separator and "More" count as one entry each; One and Two inside it do not count.
    QCOMPARE(found->GetItemCount(), 5);
}

void TestPopupMenu::realMenuReturnsTheChosenCommand()
{
    QWidget owner;
    owner.show();
    QVERIFY(TestGuard::WindowExposed(&owner));
    bool defaultBold = false;
    bool disabledOff = false;
    // Results go into flags and are checked after Track, since a failing QVERIFY in here would
    // leave only the lambda and not the test.
    onNextMenu([&](QMenu* menu) {
        const QList<QAction*> actions = menu->actions();
        defaultBold = menu->defaultAction() == actions[1] && actions[1]->font().bold();
        disabledOff = !actions[4]->isEnabled();
        QTest::keyClick(menu, Qt::Key_Down);  // Cut
        QTest::keyClick(menu, Qt::Key_Down);  // Copy
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QCOMPARE(sample().Track(owner.mapToGlobal(QPoint(10, 10)), &owner), 2);
    QVERIFY(defaultBold);
    QVERIFY(disabledOff);

    bool subChecked = false;
    onNextMenu([&](QMenu* menu) {
        menu->setActiveAction(menu->actions()[3]);
        QTest::keyClick(menu, Qt::Key_Right);
        // The sub-menu becomes the active popup through the key press above, so its part waits for
        // another turn of the event loop.
        QTimer::singleShot(0, [&] {
            auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(sub);
            subChecked = sub->actions()[1]->isChecked();
            sub->setActiveAction(sub->actions()[1]);
            QTest::keyClick(sub, Qt::Key_Return);
        });
    });
    QCOMPARE(sample().Track(owner.mapToGlobal(QPoint(10, 10)), &owner), 11);
    QVERIFY(subChecked);
}

void TestPopupMenu::realMenuDismissedGivesZero()
{
    QWidget owner;
    owner.show();
    QVERIFY(TestGuard::WindowExposed(&owner));
    onNextMenu([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    QCOMPARE(sample().Track(owner.mapToGlobal(QPoint(10, 10)), &owner), 0);
}

QUILLON_TEST_MAIN(TestPopupMenu)
#include "tst_popupmenu.moc"
