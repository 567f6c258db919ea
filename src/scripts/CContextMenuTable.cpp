/*
 * Holds the context menus as constant nested lists and turns them into the window layer's popup
 * menus. Small builder functions make the entries, and all() puts them together once, on its first
 * call. Searching, listing and conversion each walk the same tree recursively, so a command counts
 * the same at whatever depth it stands. registerAll() converts every table and hands it to
 * PopupMenu, while find() followed by findCommand() reads the tables directly and needs no
 * registration.
 */
#include "scripts/CContextMenuTable.h"

namespace {

using Item = CContextMenuTable::Item;

// Makes a command entry. Neither isDefault nor checked is set, so every command built this way
// starts unchecked and is not the default. Shortcut text such as Ctrl+X is merely part of the
// caption; nothing here binds the key.
Item cmd(int command, const char16_t* caption)
{
    // The kind is left at its default, Command. If the default in Item changed, this function
    // would have to set the kind itself.
    Item i;
    i.command = command;
    // Reads up to the terminating zero, so the caption must be a terminated UTF-16 string, as the
    // u"" literals are.
    i.caption = QString::fromUtf16(caption);
    return i;
}

// Makes a dividing line. Its command stays 0 and its caption empty, which is why the walks below
// test the kind before they use the number.
Item sep()
{
    Item i;
    i.kind = Item::Kind::Separator;
    return i;
}

// Makes an entry that opens a nested menu. It has a caption and children but no command number of
// its own, so it can be neither found by findCommand() nor listed by commands(); only the commands
// inside it can.
Item sub(const char16_t* caption, QList<Item> items)
{
    Item i;
    i.kind = Item::Kind::SubMenu;
    i.caption = QString::fromUtf16(caption);
    // The list came in by value and is not used again here, so it is moved instead of copied; with
    // nested menus a copy would otherwise be made at each level.
    i.items = std::move(items);
    return i;
}

// Makes one whole table. The title becomes the caption of the single sub-menu in toPopupMenu(),
// not a name to search by.
CContextMenuTable menu(int id, const char16_t* title, QList<Item> items)
{
    // Filled by position, so the values must keep the order in which the struct declares its
    // fields: id, title, items.
    return {id, QString::fromUtf16(title), std::move(items)};
}

// Searches depth first, in menu order, and gives the first command entry with the number, or null.
// The pointer leads into the list that was passed in, so it holds only while that list lives and
// is not changed.
const Item* findIn(const QList<Item>& items, int command)
{
    // The loop variable must be a reference: with a copy, the address returned below would point
    // at a local that is gone after the return.
    for (const Item& i : items) {
        // The kind is tested as well as the number because separators and sub-menus keep command
        // 0; a search for 0 must not come back with one of them.
        if (i.kind == Item::Kind::Command && i.command == command) return &i;
        // A nested menu is searched to its end before the next entry of this level. In menu 294 a
        // search for 33876 passes the first four commands, enters 定位, passes 33866 there, enters
        // 按标题 and finds it on the third level. A null from the nested search does not end the
        // loop; the entries after the sub-menu still get their turn.
        if (i.kind == Item::Kind::SubMenu)
            if (const Item* found = findIn(i.items, command)) return found;
    }
    return nullptr;
}

// Appends the items to menu in table order and calls itself for nested lists. It clears nothing,
// so menu should come in empty; an empty list adds nothing.
void fill(PopupMenu& menu, const QList<Item>& items)
{
    for (const Item& i : items) {
        // Each kind has its own case and there is no default label, so a compiler that warns about
        // unhandled enumerators can point here when a new kind is added. Without a case, entries
        // of that kind would be left out of the popup.
        switch (i.kind) {
        case Item::Kind::Command:
            menu.AppendItem(i.caption, i.command, i.checked);
            // The default is named by command number, so the item is appended first and marked
            // afterwards.
            if (i.isDefault) menu.SetDefaultItem(i.command);
            break;
        case Item::Kind::Separator:
            menu.AppendSeparator();
            break;
        case Item::Kind::SubMenu: {
            // This local menu hides the builder function sub() inside the case. It is created
            // without an id, unlike the popup in toPopupMenu(): only the outer two levels carry
            // the resource's number.
            PopupMenu sub;
            // Filled before it is attached, so AppendSubMenu() receives the complete nested menu,
            // with its own sub-menus already in place.
            fill(sub, i.items);
            menu.AppendSubMenu(i.caption, sub);
            break;
        }
        }
    }
}

// Appends to out without clearing it, which lets the recursive calls share one list and keep menu
// order. out must not be null.
void collect(const QList<Item>& items, QList<int>* out)
{
    for (const Item& i : items) {
        if (i.kind == Item::Kind::Command) out->append(i.command);
        // The numbers of a sub-menu go in at the place where it stands. Menu 295 gives 33887,
        // 33881, 33882, 33884, 33885: the last two come from inside 打印顺序, which adds no number for
        // itself. The result follows the menu and is not sorted.
        if (i.kind == Item::Kind::SubMenu) collect(i.items, out);
    }
}

}  // namespace

// Builds two levels around the items, from the inside out. Table 272 becomes a menu with id 272
// whose one entry is a sub-menu captioned BT, and that sub-menu holds the six entries, separator
// included. Each call builds new menus from the table and leaves the table as it is.
PopupMenu CContextMenuTable::toPopupMenu() const
{
    // The inner menu is the one with the items to show; it gets its contents before it is attached
    // to the outer one.
    PopupMenu popup(id);
    fill(popup, items);
    PopupMenu resource(id);
    // This must stay the first and only entry, since the items are expected in sub-menu 0 of the
    // resource.
    resource.AppendSubMenu(title, popup);
    return resource;
}

// Builds all() if nothing has used it yet, then converts and registers the tables one after the
// other, in list order. A table added to all() is registered with no further change here.
void CContextMenuTable::registerAll()
{
    for (const CContextMenuTable& m : all()) PopupMenu::Register(m.toPopupMenu());
}

// The result points into this table's own items. For a table from all() it stays good as long as
// the program runs; for a table made elsewhere it goes with that table. Null must be expected, for
// a number can be in one menu and missing from the next: 32900 is in 281 but not in 280.
const CContextMenuTable::Item* CContextMenuTable::findCommand(int command) const
{
    return findIn(items, command);
}

// Makes a new list at each call. Separators and sub-menu entries add nothing, so the count can be
// smaller than the number of lines shown: menu 272 has six entries and gives five numbers.
QList<int> CContextMenuTable::commands() const
{
    QList<int> out;
    collect(items, &out);
    return out;
}

// Goes through the tables in order and returns the first with the id, or null, as for 271 or 296.
// Test the result before calling findCommand() on it. The search is by id because titles repeat:
// 287 to 291 are all titled TXDX, and 281 differs from 280 only in the case of its title.
const CContextMenuTable* CContextMenuTable::find(int id)
{
    // By reference again, so that the address returned is that of the element in the static list
    // and outlives this call.
    for (const CContextMenuTable& m : all())
        if (m.id == id) return &m;
    return nullptr;
}

// The list is built at the first call and is constant from then on, so pointers from find() and
// findCommand() into it stay valid. Ids must be unique, or find() would never reach the later
// table. Command numbers are not tied to one caption: 33830 is 超链接 in menu 287 and 选择表格 in 291,
// and 33771 is 新幻灯片 in 281 and 标尺 in 283. Whoever handles a command, or looks up its caption, has
// to know which menu it came from.
const QList<CContextMenuTable>& CContextMenuTable::all()
{
    // Captions keep their runs of blanks and trailing blanks: the popups show them as they stand.
    static const QList<CContextMenuTable> menus = {
        menu(272, u"BT",
             {
                 cmd(32997, u"还原 （&R）"),
                 cmd(33083, u"移动 （&M）"),
                 cmd(33503, u"大小 （&S）"),
                 cmd(33316, u"最小化 （&N）"),
                 sep(),
                 cmd(32792, u"关闭 （&C）  Alt+F4"),
             }),
        menu(273, u"RW",
             {
                 cmd(32997, u"还原 （&R）"),
                 cmd(33685, u"最小化 （&N）"),
                 sep(),
                 cmd(32792, u"关闭 （&C）   Alt+F4"),
             }),
        menu(274, u"GJ",
             {
                 cmd(33692, u"常用"),
                 cmd(33694, u"格式"),
                 cmd(33695, u"表格和边框"),
                 cmd(33696, u"绘图"),
                 cmd(33697, u"阴影设置"),
                 cmd(33698, u"三维设置"),
             }),
        menu(275, u"BS",
             {
                 cmd(33702, u"应用于选定幻灯片(&S)"),
                 cmd(33703, u"重新应用样式 (&L)"),
                 sep(),
                 cmd(33704, u"插入新幻灯片 (&N)"),
             }),
        menu(276, u"RW",
             {
                 cmd(33705, u"新建演示文稿"),
                 cmd(33837, u"剪贴画"),
                 cmd(33742, u"幻灯片版式"),
                 cmd(33713, u"幻灯片设计"),
                 cmd(33784, u"幻灯片设计 - 配色方案"),
                 cmd(33785, u"幻灯片设计 - 动画方案"),
                 cmd(32928, u"自定义动画"),
                 cmd(33786, u"幻灯片切换"),
             }),
        menu(277, u"DK",
             {
                 cmd(33651, u"选定 (&L)"),
                 sep(),
                 cmd(32794, u"打开 (&O)"),
                 cmd(33716, u"资源管理器 (&X)"),
                 cmd(33717, u"Dos 在这里"),
                 cmd(33718, u"搜索 (&E) . . ."),
                 sep(),
                 cmd(33719, u"共享和安全 (&H) . . ."),
                 sep(),
                 cmd(33720, u"格式化 (&A) . . ."),
                 sep(),
                 cmd(33721, u"复制 (&C)"),
                 sep(),
                 cmd(33722, u"创建快捷方式 (&S)"),
                 cmd(33723, u"重命名 (&M)"),
                 sep(),
                 cmd(33724, u"属性 (&R)"),
             }),
        menu(278, u"WJ",
             {
                 cmd(32794, u"打开 (&O)"),
                 cmd(33727, u"用记事本打开"),
                 cmd(33728, u"打开方式 (&H) . . ."),
                 sep(),
                 sub(u"发送到 (&N)",
                     {
                         cmd(33736, u"压缩（zipped）文件夹"),
                         cmd(33737, u"我的文档"),
                         cmd(33738, u"桌面快捷方式"),
                         cmd(33739, u"邮件接收者"),
                         cmd(33740, u"3.5 软盘 （A:）"),
                         cmd(33741, u"DVD-RAM 驱动器 （D:）"),
                     }),
                 sep(),
                 cmd(33730, u"剪切 (&T)"),
                 cmd(33731, u"复制 (&C)"),
                 sep(),
                 cmd(33732, u"创建快捷方式 (&S)"),
                 cmd(33733, u"删除 (&D)"),
                 cmd(33734, u"重命名 (&M)"),
                 sep(),
                 cmd(33735, u"属性 (&R)"),
             }),
        menu(279, u"ZTYJ",
             {
                 cmd(32807, u"剪切 (&T)                  Ctrl+X"),
                 cmd(32808, u"复制 (&C)                  Ctrl+C"),
                 cmd(33092, u"粘贴 (&P)                  Ctrl+V"),
                 sep(),
                 cmd(33746, u"退出文本编辑 (&X)"),
                 cmd(33463, u"字体 (&F) . . ."),
                 cmd(33763, u"项目符号和编号 (&B) . . ."),
                 cmd(33749, u"插入制表位 (&I)"),
                 sep(),
                 sub(u"组合 (&G)",
                     {
                         cmd(33757, u"组合 (&G)"),
                         cmd(33758, u"取消组合 (&U)"),
                     }),
                 sub(u"叠放次序 (&R)",
                     {
                         cmd(33759, u"置于顶层 (&T)"),
                         cmd(33760, u"置于底层 (&K)"),
                         cmd(33761, u"上移一层 (&F)"),
                         cmd(33762, u"下移一层 (&B)"),
                     }),
                 sep(),
                 cmd(33752, u"设置自选图形的默认效果 (&D)"),
                 cmd(33753, u"自定义动画 (&M) . . ."),
                 cmd(33754, u"动作设置 (&A) . . ."),
                 cmd(33755, u"设置对象格式 (&F) . . ."),
                 sep(),
                 cmd(32777, u"超链接 (&H) . . ."),
             }),
        menu(280, u"HDP",
             {
                 cmd(33764, u"剪切 (&T)               Ctrl+X"),
                 cmd(33765, u"复制 (&C)               Ctrl+C"),
                 cmd(33092, u"粘贴 (&P)               Ctrl+V"),
                 sep(),
                 cmd(33062, u"新幻灯片 (&N)        Ctrl+M"),
             }),
        menu(281, u"hdp",
             {
                 cmd(32807, u"剪切 (&T)                 Ctrl+X"),
                 cmd(32808, u"复制 (&C)                 Ctrl+C"),
                 cmd(33092, u"粘贴 (&P)                 Ctrl+V"),
                 sep(),
                 cmd(33771, u"新幻灯片 (&N)          Ctrl+M"),
                 cmd(32900, u"删除幻灯片 (&D)         "),
                 sep(),
                 cmd(33773, u"幻灯片设计 (&D) . . ."),
                 cmd(33788, u"背景 (&K) . . . "),
                 cmd(33775, u"动画方案 (&C) . . ."),
                 cmd(33776, u"幻灯片切换 (&T) . . ."),
                 sep(),
                 cmd(33879, u"隐藏幻灯片 (&H) "),
             }),
        menu(282, u"SJ",
             {
                 cmd(33781, u"应用于所有的幻灯片 (&A)"),
                 cmd(33651, u"应用于选定的幻灯片 (&S)"),
                 sep(),
                 cmd(33783, u"显示大型预览 (&L)"),
             }),
        menu(283, u"BJ",
             {
                 cmd(32807, u"剪切 (&T)           Ctrl+X"),
                 cmd(32808, u"复制 (&C)           Ctrl+C"),
                 cmd(33092, u"粘贴 (&P)           Ctrl+V"),
                 sep(),
                 cmd(33771, u"标尺 (&R) "),
                 cmd(33790, u"网格线 (&I) . . .         "),
                 sep(),
                 cmd(33773, u"幻灯片设计 (&D) . . ."),
                 cmd(33776, u"幻灯片切换 (&T) . . ."),
                 cmd(33788, u"背景 (&K) . . ."),
                 sep(),
                 cmd(33777, u"幻灯片切换 (&T) . . ."),
             }),
        menu(284, u"MB",
             {
                 cmd(33791, u"剪切 (&T)                 Ctrl+X"),
                 cmd(33792, u"复制 (&C)                 Ctrl+C"),
                 cmd(33793, u"粘贴 (&P)                 Ctrl+V"),
                 sep(),
                 cmd(33797, u"新幻灯片母版 (&W)    Ctrl+M"),
                 cmd(33798, u"新标题母版"),
             }),
        menu(285, u"MB",
             {
                 cmd(33791, u"剪切 (&T)                 Ctrl+X"),
                 cmd(33792, u"复制 (&C)                 Ctrl+C"),
                 cmd(33793, u"粘贴 (&P)                 Ctrl+V"),
                 sep(),
                 cmd(33797, u"新幻灯片母版 (&W)    Ctrl+M"),
                 cmd(33798, u"新标题母版"),
                 cmd(32900, u"删除母版 (&D)"),
                 cmd(32932, u"重命名母版 (&N)"),
                 sep(),
                 cmd(33802, u"幻灯片设计 (&D) . . ."),
                 cmd(33803, u"母版版式 (&L) . . ."),
                 cmd(33804, u"背景 (&K) . . ."),
                 sep(),
                 cmd(33805, u"幻灯片切换 (&T) . . ."),
             }),
        menu(286, u"MBBS",
             {
                 cmd(33487, u"替换所有设计 (&A)"),
                 cmd(33807, u"替换所选设计 (&S)"),
                 cmd(33808, u"添加设计方案 (&D)"),
                 sep(),
                 cmd(33809, u"显示大型预览 (&L)"),
             }),
        menu(287, u"TXDX",
             {
                 cmd(33810, u"剪切 (&T)              Ctrl+X"),
                 cmd(33811, u"复制 (&C)              Ctrl+C"),
                 cmd(33812, u"粘贴 (&V)              Ctrl+V"),
                 sep(),
                 cmd(33063, u"添加文字 (&X)"),
                 cmd(33814, u"字体 (&F) . . ."),
                 cmd(33815, u"项目符号和编号 (&B) . . ."),
                 cmd(33816, u"插入制表位 (&I)"),
                 sep(),
                 sub(u"组合 (&G)",
                     {
                         cmd(33834, u"组合 (&G)"),
                         cmd(33835, u"取消组合 (&U)"),
                     }),
                 sub(u"叠放次序 (&R)",
                     {
                         cmd(33833, u"置于顶层 (&T)"),
                         cmd(33832, u"置于底层 (&K)"),
                         cmd(32848, u"上移一层 (&F)"),
                         cmd(32849, u"下移一层 (&B)"),
                     }),
                 sep(),
                 cmd(33826, u"设置自选图形的默认效果 (&D)"),
                 cmd(33827, u"自定义动画 (&M) . . ."),
                 cmd(33855, u"动作设置 (&A) . . ."),
                 cmd(33831, u"设置对象格式 (&F) . . ."),
                 sep(),
                 cmd(33830, u"超链接 (&H) . . ."),
             }),
        menu(288, u"TXDX",
             {
                 cmd(33810, u"剪切 (&T)              Ctrl+X"),
                 cmd(33811, u"复制 (&C)              Ctrl+C"),
                 cmd(33812, u"粘贴 (&V)              Ctrl+V"),
                 sep(),
                 cmd(33836, u"编辑文字 . . ."),
                 sep(),
                 sub(u"组合 (&G)",
                     {
                         cmd(33834, u"组合 (&G)"),
                         cmd(33835, u"取消组合 (&U)"),
                     }),
                 sub(u"叠放次序 (&R)",
                     {
                         cmd(33833, u"置于顶层 (&T)"),
                         cmd(33832, u"置于底层 (&K)"),
                         cmd(32848, u"上移一层 (&F)"),
                         cmd(32849, u"下移一层 (&B)"),
                     }),
                 sep(),
                 cmd(33826, u"设置自选图形的默认效果 (&D)"),
                 cmd(33827, u"自定义动画 (&M) . . ."),
                 cmd(33828, u"动作设置 (&A) . . ."),
                 cmd(32836, u"设置对象格式 (&F) . . ."),
                 sep(),
                 cmd(33830, u"超链接 (&H) . . ."),
             }),
        menu(289, u"TXDX",
             {
                 cmd(33810, u"剪切 (&T)              Ctrl+X"),
                 cmd(33811, u"复制 (&C)              Ctrl+C"),
                 cmd(33812, u"粘贴 (&V)              Ctrl+V"),
                 sep(),
                 cmd(33836, u"项目符号和编号 (&B) . . ."),
                 cmd(33838, u"插入制表位 (&I) "),
                 sep(),
                 sub(u"组合 (&G)",
                     {
                         cmd(33834, u"组合 (&G)"),
                         cmd(33835, u"取消组合 (&U)"),
                     }),
                 sub(u"叠放次序 (&R)",
                     {
                         cmd(33833, u"置于顶层 (&T)"),
                         cmd(33832, u"置于底层 (&K)"),
                         cmd(32848, u"上移一层 (&F)"),
                         cmd(32849, u"下移一层 (&B)"),
                     }),
                 sep(),
                 cmd(33826, u"设置自选图形的默认效果 (&D)"),
                 cmd(33827, u"自定义动画 (&M) . . ."),
                 cmd(33828, u"动作设置 (&A) . . ."),
                 cmd(32836, u"设置对象格式 (&F) . . ."),
                 sep(),
                 cmd(33830, u"超链接 (&H) . . ."),
             }),
        menu(290, u"TXDX",
             {
                 cmd(33810, u"剪切 (&T)              Ctrl+X"),
                 cmd(33811, u"复制 (&C)              Ctrl+C"),
                 cmd(33812, u"粘贴 (&V)              Ctrl+V"),
                 sep(),
                 cmd(33063, u"编辑文字 (&X)"),
                 cmd(33814, u"字体 (&F) . . ."),
                 cmd(33815, u"项目符号和编号 (&B) . . ."),
                 cmd(33816, u"插入制表位 (&I)"),
                 sep(),
                 sub(u"组合 (&G)",
                     {
                         cmd(33834, u"组合 (&G)"),
                         cmd(33835, u"取消组合 (&U)"),
                     }),
                 sub(u"叠放次序 (&R)",
                     {
                         cmd(33833, u"置于顶层 (&T)"),
                         cmd(33832, u"置于底层 (&K)"),
                         cmd(32848, u"上移一层 (&F)"),
                         cmd(32849, u"下移一层 (&B)"),
                     }),
                 sep(),
                 cmd(33826, u"设置自选图形的默认效果 (&D)"),
                 cmd(33827, u"自定义动画 (&M) . . ."),
                 cmd(33828, u"动作设置 (&A) . . ."),
                 cmd(33831, u"设置对象格式 (&F) . . ."),
                 sep(),
                 cmd(33830, u"超链接 (&H) . . ."),
             }),
        menu(291, u"TXDX",
             {
                 cmd(33810, u"剪切 (&T)              Ctrl+X"),
                 cmd(33811, u"复制 (&C)              Ctrl+C"),
                 cmd(33812, u"粘贴 (&V)              Ctrl+V"),
                 sep(),
                 cmd(33836, u"字体 (&F) . . ."),
                 cmd(33839, u"项目符号和编号 (&B) . . ."),
                 sep(),
                 cmd(33845, u"插入行 (&I)"),
                 cmd(33841, u"删除行 (&D)"),
                 cmd(33844, u"插入列 (&I)"),
                 cmd(33842, u"删除列 (&D) "),
                 sep(),
                 cmd(33846, u"合并单元格 (&M) "),
                 sep(),
                 cmd(33843, u"边框和填充 (&E) . . ."),
                 cmd(33830, u"选择表格 (&S) "),
             }),
        menu(292, u"DH",
             {
                 cmd(33847, u"单击开始 (&C)"),
                 cmd(33848, u"从上一项开始 (&W)"),
                 cmd(33849, u"从上一项之后开始 (&A)"),
                 sep(),
                 cmd(33853, u"效果选项 (&E) . . ."),
                 cmd(33854, u"计时 (&T) . . ."),
                 cmd(32900, u"删除 (&R)"),
             }),
        menu(293, u"ZTYJ",
             {
                 cmd(32807, u"剪切 (&T)                  Ctrl+X"),
                 cmd(32808, u"复制 (&C)                  Ctrl+C"),
                 cmd(33092, u"粘贴 (&P)                  Ctrl+V"),
                 sep(),
                 cmd(33746, u"退出文本编辑 (&X)"),
                 cmd(33463, u"字体 (&F) . . ."),
                 cmd(33763, u"项目符号和编号 (&B) . . ."),
                 cmd(33749, u"插入制表位 (&I)"),
                 sep(),
                 sub(u"组合 (&G)",
                     {
                         cmd(33757, u"组合 (&G)"),
                         cmd(33758, u"取消组合 (&U)"),
                     }),
                 sub(u"叠放次序 (&R)",
                     {
                         cmd(33759, u"置于顶层 (&T)"),
                         cmd(33760, u"置于底层 (&K)"),
                         cmd(33761, u"上移一层 (&F)"),
                         cmd(33762, u"下移一层 (&B)"),
                     }),
                 sep(),
                 cmd(33752, u"设置自选图形的默认效果 (&D)"),
                 cmd(33753, u"自定义动画 (&M) . . ."),
                 cmd(33754, u"动作设置 (&A) . . ."),
                 cmd(33755, u"设置对象格式 (&F) . . ."),
                 sep(),
                 cmd(32777, u"编辑超链接 (&H) . . ."),
                 cmd(33835, u"取消超链接 (&R)"),
             }),
        menu(294, u"FY",
             {
                 cmd(33857, u"下一页  (&N)"),
                 cmd(33858, u"上一页  (&P)"),
                 cmd(33859, u"第一页  (&F)"),
                 cmd(33875, u"最后一页  (&L)"),
                 sub(u"定位  (&G)",
                     {
                         cmd(33866, u"幻灯片漫游 (&S)"),
                         sub(u"按标题 (&T)",
                             {
                                 cmd(33876, u"幻灯片漫游 (&S)"),
                             }),
                         cmd(33868, u"以前查看过的 (&V)"),
                         cmd(33869, u"自定义放映  (&W)"),
                     }),
                 sep(),
                 cmd(33877, u"演讲者备注  (&K)"),
                 sep(),
                 sub(u"屏幕  (&C)",
                     {
                         cmd(33871, u"黑屏 (&B)"),
                         cmd(33872, u"暂停 (&S)"),
                         cmd(33873, u"继续执行 (&S)"),
                     }),
                 sep(),
                 cmd(33864, u"幻灯片放映帮助  (&H)"),
                 sep(),
                 cmd(33878, u"结束放映  (&S)"),
             }),
        menu(295, u"YUNAN",
             {
                 cmd(33887, u"页眉和页脚 (&H) . . ."),
                 cmd(33881, u"幻灯片加框 (&F)"),
                 cmd(33882, u"打印隐藏幻灯片 (&P)"),
                 sub(u"打印顺序 (&O)",
                     {
                         cmd(33884, u"水平 (&H)"),
                         cmd(33885, u"垂直 (&V)"),
                     }),
             }),
    };
    // Every caller gets the same list by reference; the tables are not built again.
    return menus;
}
