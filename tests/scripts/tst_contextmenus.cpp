/*
 * Compares the context-menu table with literal ids, captions and row positions. One test fixes
 * which menus exist, a data-driven one looks up a single command in a single menu per row, and the
 * last walks nested sub-menus by index. Lookups run in two stages: find gives a menu or null, then
 * findCommand gives a row of that menu or null. The tests share no state, so their order does not
 * matter.
 */
#include <QtTest>

#include "TestMain.h"
#include "scripts/CContextMenuTable.h"

using Item = CContextMenuTable::Item;

class TestContextMenus : public QObject {
    Q_OBJECT
private slots:
    void everyResourceIsThere();
    void captionsAsQuoted_data();
    void captionsAsQuoted();
    void layoutOfNestedMenus();
};

void TestContextMenus::everyResourceIsThere()
{
    QList<int> ids;
    for (const CContextMenuTable& m : CContextMenuTable::all()) ids.append(m.id);
    QList<int> expected;
    for (int id = 272; id <= 295; ++id) expected.append(id);
    // The comparison fixes order as well as content: 24 menus with ascending ids, without a gap or
    // a duplicate.
    QCOMPARE(ids, expected);
    // The id just below the first one has to give null, not the nearest menu.
    QVERIFY(!CContextMenuTable::find(271));
    QCOMPARE(CContextMenuTable::find(272)->title, QStringLiteral("BT"));
    QCOMPARE(CContextMenuTable::find(295)->title, QStringLiteral("YUNAN"));
}

void TestContextMenus::captionsAsQuoted_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("caption");
    // Full-width brackets and two blanks before the accelerator.
    QTest::newRow("272 close") << 272 << 32792 << QString::fromUtf8("关闭 （&C）  Alt+F4");
    QTest::newRow("273 close, three blanks")
        << 273 << 32792 << QString::fromUtf8("关闭 （&C）   Alt+F4");
    QTest::newRow("274 format") << 274 << 33694 << QString::fromUtf8("格式");
    QTest::newRow("275 no blank before bracket")
        << 275 << 33702 << QString::fromUtf8("应用于选定幻灯片(&S)");
    QTest::newRow("276 task pane") << 276 << 33785 << QString::fromUtf8("幻灯片设计 - 动画方案");
    QTest::newRow("277 select") << 277 << 33651 << QString::fromUtf8("选定 (&L)");
    // The blanks are built by count, since 18 of them in a literal could not be checked by eye.
    QTest::newRow("279 cut, 18 blanks")
        << 279 << 32807 << QString::fromUtf8("剪切 (&T)") + QString(18, u' ') + "Ctrl+X";
    QTest::newRow("280 new slide")
        << 280 << 33062 << QString::fromUtf8("新幻灯片 (&N)        Ctrl+M");
    QTest::newRow("281 delete, 9 trailing")
        << 281 << 32900 << QString::fromUtf8("删除幻灯片 (&D)") + QString(9, u' ');
    QTest::newRow("281 background") << 281 << 33788 << QString::fromUtf8("背景 (&K) . . . ");
    // Command 33651 is in menu 277 too, under another caption, so a caption belongs to the pair of
    // menu and command.
    QTest::newRow("282 same id, own caption")
        << 282 << 33651 << QString::fromUtf8("应用于选定的幻灯片 (&S)");
    QTest::newRow("283 ruler") << 283 << 33771 << QString::fromUtf8("标尺 (&R) ");
    QTest::newRow("283 twin caption a")
        << 283 << 33776 << QString::fromUtf8("幻灯片切换 (&T) . . .");
    // 33776 and 33777 share one caption, so a caption alone cannot identify a command.
    QTest::newRow("283 twin caption b")
        << 283 << 33777 << QString::fromUtf8("幻灯片切换 (&T) . . .");
    QTest::newRow("285 delete master") << 285 << 32900 << QString::fromUtf8("删除母版 (&D)");
    QTest::newRow("287 add text, 14 blanks")
        << 287 << 33812 << QString::fromUtf8("粘贴 (&V)") + QString(14, u' ') + "Ctrl+V";
    QTest::newRow("287 format object")
        << 287 << 33831 << QString::fromUtf8("设置对象格式 (&F) . . .");
    QTest::newRow("288 edit text") << 288 << 33836 << QString::fromUtf8("编辑文字 . . .");
    QTest::newRow("289 same id, bullets")
        << 289 << 33836 << QString::fromUtf8("项目符号和编号 (&B) . . .");
    QTest::newRow("291 delete column") << 291 << 33842 << QString::fromUtf8("删除列 (&D) ");
    QTest::newRow("291 select table") << 291 << 33830 << QString::fromUtf8("选择表格 (&S) ");
    QTest::newRow("292 timing") << 292 << 33854 << QString::fromUtf8("计时 (&T) . . .");
    QTest::newRow("293 remove link") << 293 << 33835 << QString::fromUtf8("取消超链接 (&R)");
    // This row sits in a sub-menu of a sub-menu, so findCommand has to descend more than one level
    // to reach it.
    QTest::newRow("294 by title, nested twice")
        << 294 << 33876 << QString::fromUtf8("幻灯片漫游 (&S)");
    QTest::newRow("294 end show") << 294 << 33878 << QString::fromUtf8("结束放映  (&S)");
    QTest::newRow("295 vertical") << 295 << 33885 << QString::fromUtf8("垂直 (&V)");
}

void TestContextMenus::captionsAsQuoted()
{
    QFETCH(int, menu);
    QFETCH(int, command);
    QFETCH(QString, caption);
    const CContextMenuTable* m = CContextMenuTable::find(menu);
    // A missing menu ends the data row here, before the pointer is used.
    QVERIFY(m);
    const Item* item = m->findCommand(command);
    QVERIFY(item);
    // The match is exact, so trailing blanks and the number of blanks before an accelerator count.
    QCOMPARE(item->caption, caption);
}

void TestContextMenus::layoutOfNestedMenus()
{
    // Menu 279: separators at 4, 9, 12 and 17; sub-menus at 10 and 11.
    const CContextMenuTable* m = CContextMenuTable::find(279);
    QCOMPARE(m->items.size(), 18);
    // Positions count from 1 and the list from 0, so position 4 is items[3].
    for (int pos : {4, 9, 12, 17}) QCOMPARE(m->items[pos - 1].kind, Item::Kind::Separator);
    QCOMPARE(m->items[9].kind, Item::Kind::SubMenu);
    QCOMPARE(m->items[9].caption, QString::fromUtf8("组合 (&G)"));
    QCOMPARE(m->items[10].items.size(), 4);
    // Fourth row of the sub-menu at position 11; the size check before it keeps index 3 in range.
    QCOMPARE(m->items[10].items[3].command, 33762);

    // Menu 294: row 5.2.1 sits two levels down; 33866 is the other roaming row.
    const CContextMenuTable* show = CContextMenuTable::find(294);
    const Item& go = show->items[4];
    QCOMPARE(go.caption, QString::fromUtf8("定位  (&G)"));
    QCOMPARE(go.items[0].command, 33866);
    QCOMPARE(go.items[1].kind, Item::Kind::SubMenu);
    QCOMPARE(go.items[1].items[0].command, 33876);
    QCOMPARE(show->commands().size(), 14);

    // Menu 278's send-to sub-menu, and the commands of a small menu in order.
    QCOMPARE(CContextMenuTable::find(278)->items[4].items.size(), 6);
    // Row order matters here, and 33693 is not in the sequence.
    QCOMPARE(CContextMenuTable::find(274)->commands(),
             (QList<int>{33692, 33694, 33695, 33696, 33697, 33698}));
    // Menu 274 has 33694, but a lookup stays inside its own menu, so 272 gives null.
    QVERIFY(!CContextMenuTable::find(272)->findCommand(33694));
}

// The Q_OBJECT class lives in a .cpp file, so moc's output is included after it; without that the
// meta-object would not link.
QUILLON_TEST_APPLESS_MAIN(TestContextMenus)
#include "tst_contextmenus.moc"
