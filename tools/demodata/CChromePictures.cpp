/*
 * Holds the table of the simulated chrome's pictures and answers for them by name. Build fills the
 * table once, when Get is first called: bars, menus and panels go in through Add and AddPanel,
 * mostly by way of local helpers that turn gap lists, caption strings and name formats into
 * entries. After that the table is only read. Picture looks a name up and passes the entry to
 * CChromePainter, Names lists what can be asked for, and Path follows the parent links from an
 * item back to its bar or menu. Stems and panel names are kept in lower case, and an opener must
 * be added before the items it opens.
 */
#include "demodata/CChromePictures.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

#include "chrome/CChromeClass.h"
#include "chrome/CChromeLayout.h"
#include "chrome/CChromeRegistry.h"
#include "demodata/CChromePainter.h"

using namespace Qt::StringLiterals;
using Look = CChromePictures::Look;
using PanelKind = CChromePictures::PanelKind;

namespace {

// The replaceable source of extra picture names lives in a function static, so it exists before
// its first use from any other static. It is separate from the table, so changing it needs no
// rebuild.
CChromePictures::NameSource& nameSource()
{
    static CChromePictures::NameSource source = &CChromeRegistry::PictureNames;
    return source;
}

// Empty parts are kept, so a caption's place in the string is its item number less one. Adding or
// dropping a word shifts the captions after it onto other pictures.
QStringList caps(const QString& list)
{
    return list.split(u'|');
}

// Stems number their items with two digits, 3 as "03". Row and column are joined without a
// separator, so a cell "0203" is row 2, column 3, and numbers above 99 would break that pattern.
QString n2(int n)
{
    return QString::asprintf("%02d", n);
}

// The forty colours of the colour grids, row by row, and the eight colours of
// a colour scheme.
const QRgb kGrid[40] = {0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399,
                        0x333333, 0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF,
                        0x666699, 0x808080, 0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC,
                        0x3366FF, 0x800080, 0x969696, 0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00,
                        0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0, 0xFF99CC, 0xFFCC99, 0xFFFF99,
                        0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF};
// Forty names in the order of kGrid. The two are matched by index alone, so a change to one needs
// the same change in the other.
const char16_t* kGridNames =
    u"黑色|褐色|橄榄色|深绿|深青|深蓝|靛蓝|灰色-80%|深红|橙色|深黄|绿色|青色|蓝色|蓝-灰|灰色-50%|"
    u"红色|浅橙色|酸橙色|海绿|水绿色|浅蓝|紫罗兰|灰色-40%|粉红|金色|黄色|鲜绿|青绿|天蓝|梅红|"
    u"灰色-25%|玫瑰红|茶色|浅黄|浅绿|浅青绿|淡蓝|淡紫|白色";
// The values carry no alpha. The painter converts them with QColor::fromRgb, which ignores it and
// gives opaque colours.
const QRgb kScheme[8] = {0xFFFFFF, 0x000000, 0x808080, 0x000080,
                         0x00CC99, 0x3333CC, 0xCCCCFF, 0xB2B2B2};
// Eight names matched to kScheme by index.
const char16_t* kSchemeNames =
    u"背景配色|文本和线条配色|阴影配色|标题文本配色|填充配色|强调文字配色|强调文字和超链接配色|"
    u"强调文字和已访问的超链接配色";

// Item tops of a menu from its gap list: the first at 2 + its gap, each next
// one pitch + its gap below the previous.
QList<int> tops(const QList<int>& gaps, int pitch, int first = 2)
{
    // Gaps 0, 4, 4, 7 at a pitch of 18 give tops 2, 24, 46 and 71. An empty gap list gives an
    // empty result, and the callers take last() of it, so they must pass at least one gap.
    QList<int> out;
    int y = first;
    for (int i = 0; i < gaps.size(); ++i) {
        y += gaps[i];
        out.append(y);
        y += pitch;
    }
    return out;
}

// Finds the lines between groups of items. A gap of 5 or more counts as a group break, and its
// line goes in the middle: with a gap of 7 above an item at 71, rows 64 to 70 are free and the
// line is at 67. The first gap is skipped, as nothing stands above it.
QList<int> separators(const QList<int>& gaps, const QList<int>& itemTops)
{
    QList<int> out;
    for (int i = 1; i < gaps.size(); ++i)
        if (gaps[i] >= 5) out.append(itemTops[i] - gaps[i] / 2 - 1);
    return out;
}

}  // namespace

// Builds the table on the first call and returns the same object from then on.
const CChromePictures& CChromePictures::Get()
{
    static const CChromePictures pictures;
    return pictures;
}

// Takes effect at the next call of Names. An empty source is allowed and leaves just the table's
// own names.
void CChromePictures::SetNameSource(NameSource source)
{
    nameSource() = std::move(source);
}

CChromePictures::CChromePictures()
{
    Build();
}

// Adds a button, or returns the one already stored under that stem, in which case the other
// arguments are dropped and the first caption, parent and owner stay. The returned reference
// points into m_buttons, so use it before the next Add, which may move the list's elements.
CChromePictures::Button& CChromePictures::Add(const QString& stem, const QString& caption,
                                              const QString& parent, const QString& owner,
                                              QSize size, Look look)
{
    // Two bars of one folder share some item pictures: the first entry stands.
    const auto known = m_buttonIndex.constFind(stem.toLower());
    if (known != m_buttonIndex.constEnd()) return m_buttons[*known];
    Button b;
    b.stem = stem.toLower();
    b.caption = caption;
    b.parent = parent.toLower();
    b.owner = owner;
    b.size = size;
    b.look = look;
    m_buttonIndex.insert(b.stem, int(m_buttons.size()));
    m_buttons.append(b);
    // An opener learns that it opens something from its first child, which later gives it an arrow
    // and a narrower label. If the parent is not in the table yet, nothing is marked, so menus are
    // built from the top down.
    if (!b.parent.isEmpty() && m_buttonIndex.contains(b.parent))
        m_buttons[m_buttonIndex.value(b.parent)].opens = true;
    return m_buttons.last();
}

// Unlike Add, this does not look for an earlier entry: a repeated name would make the index point
// to the newer panel while the older one stayed in the list.
void CChromePictures::AddPanel(const QString& name, QSize size, PanelKind kind,
                               const QString& title, QList<int> seps)
{
    m_panelIndex.insert(name.toLower(), int(m_panels.size()));
    m_panels.append(Panel{name.toLower(), size, kind, title, std::move(seps)});
}

// Fills the whole table. The order of the sections matters: openers come before their items, some
// entries are corrected right after they are added, and the captions are replaced from tool tips
// at the end, when the lookups can find everything.
void CChromePictures::Build()
{
    // Simulated main menu: ten titles; drop-downs and sub-menus of 18-pixel items.
    const QString mm = u"CMenu_RuvoMain"_s;
    const QString m = u"menu_ruvomain\\"_s;
    const QStringList titles = caps(
        u"文件(F)|编辑(E)|视图(V)|插入(I)|格式(O)|工具(T)|幻灯片放映(D)|窗口(W)|帮助(H)|键入需要帮助的问题"_s);
    const int titleWidth[10] = {59, 57, 59, 59, 56, 59, 88, 57, 57, 150};
    for (int t = 1; t <= 10; ++t)
        Add(m + u"btn_"_s + n2(t), titles[t - 1], {}, mm, {titleWidth[t - 1], 19}, Look::Title);

    // One drop-down or sub-menu. The name is used three ways: "03_06" gives the background
    // bk_03_06.jpg, the opener btn_03_06 and the items btn_03_06_01 onwards. Gaps and captions
    // need the same count, since the gaps set the height and the captions the number of items.
    struct Menu {
        QString name;  // 01, 03_06, ...
        int width;
        QList<int> gaps;
        QString captions;
    };
    // Sub-menus stand after the drop-downs that hold their openers, so that Add finds the opener
    // and marks it.
    const QList<Menu> menus = {
        {u"01"_s,
         200,
         {0, 4, 4, 7, 4, 7, 4, 4, 7, 4, 7, 4},
         u"新建(N)...|打开(O)...|关闭(C)|保存(S)|另存为(A)...|另存为网页(G)...|打包成CD(K)...|"
         u"页面设置(U)...|打印(P)...|属性(I)|退出(X)|发送(D)"_s},
        {u"02"_s,
         200,
         {0, 4, 7, 4, 4, 4, 7, 4, 4, 4, 7, 4, 7},
         u"撤消(U)|重复(R)|剪切(T)|复制(C)|粘贴(P)|选择性粘贴(S)...|清除(A)|全选(L)|复制幻灯片(I)|"
         u"删除幻灯片(D)|查找(F)...|替换(E)...|链接(K)..."_s},
        {u"03"_s,
         182,
         {0, 4, 4, 7, 7, 4, 4, 4, 4, 7, 7},
         u"普通(N)|幻灯片浏览(D)|幻灯片放映(W)|母版(M)|任务窗格(K)|工具栏(T)|标尺(R)|"
         u"网格和参考线(I)...|备注页(T)|页眉和页脚(H)...|显示比例(Z)..."_s},
        {u"04"_s,
         183,
         {0, 7, 4, 4, 7, 4, 4, 4, 4, 4, 4},
         u"新幻灯片(N)...|幻灯片副本(D)|幻灯片编号(U)|日期和时间(T)...|图片(P)|文本框(X)|"
         u"影片和声音(V)|图表(H)...|表格(B)...|对象(O)...|超链接(I)..."_s},
        {u"05"_s,
         179,
         {0, 4, 4, 4, 4, 4, 7, 4, 4, 4},
         u"字体(F)...|项目符号和编号(B)...|对齐方式(A)|字体对齐方式(N)|行距(S)...|"
         u"更改大小写(E)...|幻灯片设计(D)...|幻灯片版式(L)...|背景(K)...|自选图形(O)..."_s},
        {u"06"_s, 160, {0, 5}, u"拼写检查(S)...|选项(O)..."_s},
        {u"07"_s,
         166,
         {0, 4, 7, 4, 4, 7, 4, 7, 3},
         u"观看放映(V)|设置放映方式(S)...|动作按钮(I)|动作设置(A)...|动画方案(C)...|"
         u"自定义动画(M)...|幻灯片切换(T)...|隐藏幻灯片(H)|自定义放映(W)..."_s},
        {u"08"_s, 170, {0, 4, 7, 6}, u"新建窗口(N)|全部重排(A)|层叠(C)|1 演示文稿1"_s},
        {u"09"_s, 170, {0, 4}, u"帮助(H)|关于(A)..."_s},
        {u"03_04"_s, 150, {0}, u"幻灯片母版(S)"_s},
        {u"03_06"_s, 150, {0, 4, 4, 4, 4, 4}, u"常用|格式|大纲|绘图|阴影设置|三维设置"_s},
        {u"04_05"_s, 170, {0, 1}, u"来自文件(F)...|艺术字(W)..."_s},
        {u"04_06"_s, 170, {0, 1}, u"水平(H)|垂直(V)"_s},
        {u"04_07"_s, 170, {0, 1}, u"文件中的影片(I)...|文件中的声音(N)..."_s},
        {u"05_03"_s,
         140,
         {0, 4, 4, 4, 4},
         u"左对齐(L)|居中(C)|右对齐(R)|两端对齐(J)|分散对齐(D)"_s},
        {u"05_04"_s, 140, {0, 4, 4, 4}, u"自动(A)|顶端(T)|居中(C)|底端(B)"_s},
    };
    for (const Menu& menu : menus) {
        const QList<int> y = tops(menu.gaps, 18);
        // The height is the last top plus one 18-pixel item and a 3-pixel lower edge. Menu 06,
        // with gaps 0 and 5, has tops 2 and 25, a separator at 22 and a height of 46.
        AddPanel(m + u"bk_"_s + menu.name + u".jpg"_s, {menu.width, y.last() + 18 + 3},
                 PanelKind::Menu, {}, separators(menu.gaps, y));
        const QStringList c = caps(menu.captions);
        // The opener of a drop-down is its title, of a sub-menu the drop-down item.
        const QString parent = m + u"btn_"_s + menu.name;
        for (int k = 1; k <= c.size(); ++k)
            Add(m + u"btn_"_s + menu.name + u'_' + n2(k), c[k - 1], parent, mm,
                {menu.width - 4, 18}, Look::MenuItem);
    }
    // Three rows of four cells at a pitch of 22 by 23, which makes the panel 90 by 71. It opens
    // from the third item of menu 07.
    AddPanel(m + u"bk_07_03.jpg"_s, {2 + 22 * 4, 2 + 23 * 3}, PanelKind::Menu);
    const QStringList actions = caps(
        u"自定义|开始|后退或前一项|前进或下一项|第一张|结束|上一张|声音|影片|文档|帮助|信息"_s);
    // The first symbol is a space on purpose of position and drawing: it keeps the other symbols
    // in step with the actions and, not being empty, stops the painter from drawing a figure in
    // that cell.
    const QStringList actionSymbols = caps(u" |⌂|◀|▶|⏮|⏭|↩|♪|▦|▤|?|i"_s);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 4; ++c) {
            // Row and column turn into a list index: row 2, column 3 is index 6, the seventh
            // action and symbol.
            Button& b = Add(m + u"btn_07_03_"_s + n2(r) + n2(c), actions[(r - 1) * 4 + c - 1],
                            m + u"btn_07_03"_s, mm, {20, 21}, Look::Cell);
            b.symbol = actionSymbols[(r - 1) * 4 + c - 1];
        }
    // Items that scripts show with a check mark.
    const QList<std::pair<const char16_t*, const char16_t*>> checked = {
        {u"btn_02_01_ck", u"btn_02_01"},       {u"btn_02_0101_ck", u"btn_02_01"},
        {u"btn_03_05_ck", u"btn_03_05"},       {u"btn_03_07_ck", u"btn_03_07"},
        {u"btn_03_06_01_ck", u"btn_03_06_01"}, {u"btn_03_06_02_ck", u"btn_03_06_02"}};
    for (const auto& [stem, base] : checked) {
        // Copied rather than referenced, because the Add below may move the list's elements. The
        // lookup is dereferenced without a test, so each base stem in the list must already be in
        // the table.
        const Button plain = *FindButton(m + QString::fromUtf16(base));
        Button& b = Add(m + QString::fromUtf16(stem), plain.caption, plain.parent, mm, plain.size,
                        Look::MenuItem);
        b.checked = true;
    }

    // Desktop start menu and its program menus.
    const QString sm = u"CTbXPSMenu"_s;
    const QString s = u"menu_smenu\\"_s;
    Add(s + u"btn_start"_s, u"开始"_s, {}, sm, {100, 30}, Look::StartButton);
    AddPanel(s + u"bk_smenu.jpg"_s, {380, 472}, PanelKind::Start, u"学员"_s);
    const QStringList smenu = caps(
        u"浏览器|电子邮件|文字处理|云帆讲台|画图|计算器|所有程序(P)|文档|最近的文档|图片|音乐|"
        u"计算机|网络|控制面板|打印机|帮助|搜索|运行(R)...|注销(L)|关机(U)"_s);
    // The sizes choose the drawing as well: items 1 to 6 are 40 high and so get an icon square,
    // the others are plain text rows. The last two are narrow, 75 pixels wide.
    for (int k = 1; k <= 20; ++k) {
        // "All programs" ends where its menu begins.
        const QSize size = k <= 6    ? QSize(180, 40)
                           : k == 7  ? QSize(142, 28)
                           : k <= 18 ? QSize(176, 26)
                                     : QSize(75, 26);
        Add(s + u"btn_smenu_"_s + n2(k), smenu[k - 1], s + u"btn_start"_s, sm, size,
            Look::StartItem);
    }
    // One program menu. The opener is named apart from the menu because they can differ: "prog"
    // opens from smenu_07, while the others open from the item that shares their name.
    struct Prog {
        QString name;  // smenu_09, prog, prog_05, ...
        QString opener;
        int width;
        int pitch;
        QList<int> gaps;
        QString captions;
    };
    // Makes numbered filler captions, "word 1|word 2|...", in the form that caps splits.
    auto generic = [](int count, const QString& word) {
        QStringList out;
        for (int k = 1; k <= count; ++k) out << word + u' ' + QString::number(k);
        return out.join(u'|');
    };
    // A menu's opener must come earlier, either among the start menu items above or in a preceding
    // entry, as prog_06 does for prog_06_01. The list for prog_06 has four real words and then
    // section(4) of fifteen numbered ones, which drops the first four, so the total matches its 15
    // gaps.
    const QList<Prog> progs = {
        {u"smenu_09"_s, u"smenu_09"_s, 160, 22, {0, 0, 0, 0}, u"课件一|课件二|课件三|课件四"_s},
        {u"prog"_s,
         u"smenu_07"_s,
         191,
         22,
         {1, 1, 1, 1, 8, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 0},
         u"浏览器|电子邮件|媒体播放器|远程协助|附件|游戏|启动|画图|计算器|记事本|录音机|写字板|"
         u"系统工具|多媒体|命令提示符|管理工具|办公软件|输入法"_s},
        {u"prog_05"_s,
         u"prog_05"_s,
         167,
         23,
         {0, 0, 0, 0, 0},
         u"通讯|辅助工具|娱乐|系统工具|同步"_s},
        {u"prog_06"_s, u"prog_06"_s, 167, 23, QList<int>(15, 0),
         u"棋牌|益智|休闲|网络游戏|"_s + generic(15, u"游戏"_s).section(u'|', 4)},
        {u"prog_06_01"_s, u"prog_06_01"_s, 167, 22, {0, 0, 0, 0}, generic(4, u"棋牌"_s)},
        {u"prog_06_02"_s, u"prog_06_02"_s, 167, 23, QList<int>(6, 0), generic(6, u"益智"_s)},
        {u"prog_06_03"_s, u"prog_06_03"_s, 167, 23, QList<int>(9, 0), generic(9, u"休闲"_s)},
        {u"prog_06_04"_s, u"prog_06_04"_s, 167, 23, {0, 0, 0}, generic(3, u"网络游戏"_s)},
        {u"prog_07"_s, u"prog_07"_s, 167, 22, {0}, u"（空）"_s},
        {u"prog_13"_s, u"prog_13"_s, 167, 22, {0}, u"磁盘清理"_s},
        {u"prog_14"_s, u"prog_14"_s, 167, 22, {0, 0, 0}, u"录音机|音量控制|媒体播放器"_s},
        {u"prog_16"_s, u"prog_16"_s, 101, 22, {0}, u"服务"_s},
        {u"prog_16_01"_s, u"prog_16_01"_s, 167, 23, {0}, u"服务管理器"_s},
        {u"prog_17"_s, u"prog_17"_s, 167, 22, {0, 0, 0}, u"文字处理|电子表格|云帆讲台"_s},
        {u"prog_18"_s, u"prog_18"_s, 167, 22, {0, 0}, u"中文输入法|英文输入法"_s},
    };
    for (const Prog& prog : progs) {
        const QStringList c = caps(prog.captions);
        const QList<int> y = tops(prog.gaps, prog.pitch, prog.name == u"prog"_s ? 1 : 1);
        // A one-item menu without a background of its own shows its item's picture.
        if (prog.name != u"prog_16_01"_s)
            AddPanel(s + u"bk_"_s + prog.name + u".jpg"_s, {prog.width, y.last() + prog.pitch + 1},
                     PanelKind::Menu);
        // Items are one pixel lower than the pitch, which leaves a line of background between
        // them. The menu without a background takes the full pitch, since nothing would show in
        // between.
        const QSize item(prog.width - 10,
                         prog.name == u"prog_16_01"_s ? prog.pitch : prog.pitch - 1);
        const QString parent = s + u"btn_"_s + prog.opener;
        for (int k = 1; k <= c.size(); ++k)
            Add(s + u"btn_"_s + prog.name + u'_' + n2(k), c[k - 1], parent, sm, item,
                Look::StartItem);
    }
    AddPanel(s + u"bk_finish.jpg"_s, {400, 100}, PanelKind::Finish, u"恭喜，本题操作完成！"_s);

    // Toolbars with several buttons.
    auto bar = [&](const QString& owner, const QString& folder, const QString& background,
                   QSize size, const QString& title, const QString& format,
                   const QStringList& captions, QList<int> widths = {}) {
        AddPanel(folder + u'\\' + background, size,
                 title.isEmpty() ? PanelKind::Bar : PanelKind::Floating, title);
        for (int k = 1; k <= captions.size(); ++k) {
            const int w = k <= widths.size() && widths[k - 1] > 0 ? widths[k - 1] : 23;
            Add(folder + u'\\' + QString(format).arg(n2(k)), captions[k - 1], {}, owner, {w, 22},
                Look::ToolButton);
        }
    };
    bar(u"CTbRuvoGeneral"_s, u"gjl_general"_s, u"bk_01.jpg"_s, {480, 26}, {}, u"btn_01_%1"_s,
        caps(u"新建|打开|保存|权限|打印|打印预览|剪切|复制|粘贴|格式刷|撤消|恢复|插入图表|"
             u"插入表格|插入超链接|显示网格|展开|显示比例|帮助"_s));
    bar(u"CTbRuvoFormat"_s, u"gjl_format"_s, u"bk_01.jpg"_s, {736, 26}, {}, u"btn_01_%1"_s,
        caps(u"宋体|18|加粗|倾斜|下划线|阴影|左对齐|居中|右对齐|分散对齐|编号|项目符号|增大字号|"
             u"减小字号|减少缩进量|增加缩进量|字体颜色|设计|新幻灯片|大纲|背景|动画方案|幻灯片切换|"
             u"展开"_s),
        {110, 40});
    bar(u"CTbRUVOMuban"_s, u"gjl_ruvo"_s, u"bk_01.jpg"_s, {160, 26}, {}, u"btn_01_%1"_s,
        caps(u"插入新幻灯片母版|插入新标题母版|删除母版|保留母版|重命名母版|关闭母版视图"_s));
    // The border style and width lists are wide, so that the table button
    // stands over its panel.
    bar(u"CTbRUVOTable"_s, u"gjl_table"_s, u"bk_table.jpg"_s, {456, 47}, u"表格和边框"_s,
        u"btn_table_%1"_s,
        caps(u"绘制表格|擦除|边框样式|边框宽度|边框颜色|表格|合并单元格|拆分单元格|顶端对齐|"
             u"垂直居中|底端对齐|平均分布各行|平均分布各列|填充颜色"_s),
        {23, 23, 88, 44});
    bar(u"CTbRUVOSwsz"_s, u"gjl_swsz"_s, u"bk_swsz.jpg"_s, {253, 48}, u"三维设置"_s, u"btn_%1"_s,
        caps(u"设置/取消三维|下俯|上翘|左偏|右偏|深度|方向|照明角度|表面效果|三维颜色"_s));
    bar(u"CTbRUVOYinying"_s, u"gjl_yinying"_s, u"bk_yinying.jpg"_s, {157, 47}, u"阴影设置"_s,
        u"btn_yinying_%1"_s, caps(u"设置/取消阴影|略向上移|略向下移|略向左移|略向右移|阴影颜色"_s));
    // Buttons 5, 8 and 9 stand over the panels they open.
    bar(u"CTbRUVOArt"_s, u"gjl_art"_s, u"bk_art.jpg"_s, {284, 46}, u"艺术字"_s, u"btn_art_%1"_s,
        caps(u"插入艺术字|编辑文字(X)...|艺术字库|设置艺术字格式|艺术字形状|艺术字字母高度相同|"
             u"艺术字竖排文字|艺术字对齐方式|艺术字字符间距"_s),
        {23, 77, 23, 23, 23, 23, 22, 22, 23});
    bar(u"CTbRUVODraw"_s, u"gjl_ruvodraw"_s, u"bk_draw.jpg"_s, {560, 26}, {}, u"btn_draw_%1"_s,
        caps(u"绘图(R)|选择对象|自选图形(U)|直线|箭头|矩形|椭圆|文本框|竖排文本框|艺术字|图片|"
             u"填充颜色|线条颜色|字体颜色|线型|虚线线型|箭头样式|阴影样式|三维效果样式"_s),
        {45, 22, 80, 21, 21, 21, 21, 21, 21, 21, 21, 34, 35, 34, 23, 23, 21, 30, 23});
    // These two are lower than the 22 pixels that the helper gives. The stems must exist: value()
    // returns 0 for an unknown key, and the first button of the table would be resized instead.
    m_buttons[m_buttonIndex.value(u"gjl_ruvodraw\\btn_draw_01"_s)].size = {45, 18};
    m_buttons[m_buttonIndex.value(u"gjl_ruvodraw\\btn_draw_03"_s)].size = {80, 20};

    // A list panel: items in one column, tops from the gap list.
    auto list = [&](const QString& owner, const QString& folder, const QString& panel,
                    const QString& itemFormat, const QString& parent, int width, int pitch,
                    QList<int> gaps, const QStringList& captions, int itemHeight = 0) {
        const QList<int> y = tops(gaps, pitch);
        AddPanel(folder + u'\\' + panel, {width, y.last() + pitch + 3}, PanelKind::Menu, {},
                 separators(gaps, y));
        for (int k = 1; k <= captions.size(); ++k)
            Add(folder + u'\\' + QString(itemFormat).arg(n2(k)), captions[k - 1],
                parent.isEmpty() ? QString() : folder + u'\\' + parent, owner,
                {width - 4, itemHeight ? itemHeight : pitch - 1}, Look::MenuItem);
    };
    // A gallery: rows of square cells with a figure each.
    auto gallery = [&](const QString& owner, const QString& folder, const QString& panel,
                       const QString& cellFormat, const QString& parent, int rows, int cols,
                       int first, const QStringList& tips = {}) {
        AddPanel(folder + u'\\' + panel, {4 + 22 * cols, 4 + 22 * rows}, PanelKind::Menu);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c) {
                const int i = (r - 1) * cols + c - 1;
                const QString cap =
                    i < tips.size() ? tips[i] : QString(u"第%1行第%2列"_s).arg(r).arg(c);
                Button& b = Add(folder + u'\\' + QString(cellFormat).arg(n2(r) + n2(c)), cap,
                                folder + u'\\' + parent, owner, {20, 20}, Look::Cell);
                b.shape = first + i;
            }
    };
    // A colour row or grid of 16-pixel swatches.
    auto colours = [&](const QString& owner, const QString& stemFormat, const QString& parent,
                       const QRgb* rgb, const QStringList& names, int count, int from) {
        for (int k = 0; k < count; ++k) {
            Button& b = Add(QString(stemFormat).arg(n2(from + k)), names[k], parent, owner,
                            {16, 16}, Look::Colour);
            b.colour = rgb[k];
        }
    };
    const QStringList grid = caps(QString::fromUtf16(kGridNames));
    const QStringList scheme = caps(QString::fromUtf16(kSchemeNames));
    // Five rows of eight from kGrid, stored as rows 03 to 07: the first colour is btn_draw_15_0301
    // and the last btn_draw_15_0708. The row number goes into the format first, and colours fills
    // in the column.
    auto colourGrid = [&](const QString& owner, const QString& folder, const QString& parent) {
        for (int r = 0; r < 5; ++r)
            colours(owner, folder + u"\\btn_draw_15_"_s + n2(r + 3) + u"%1"_s,
                    folder + u'\\' + parent, kGrid + 8 * r, grid.mid(8 * r, 8), 8, 1);
    };

    // Drawing toolbar panels.
    const QString dr = u"CTbRUVODraw"_s, dF = u"gjl_ruvodraw"_s;
    // As wide as the bar from its button to where its sub-menus open.
    list(dr, dF, u"bk_draw_01.jpg"_s, u"btn_draw_01_%1"_s, u"btn_draw_01"_s, 209, 22,
         {0, 0, 3, 3, 0, 0, 0, 0, 3, 2},
         caps(u"组合|取消组合|叠放次序|网格和参考线...|旋转或翻转|对齐或分布|微移|编辑顶点|"
              u"改变自选图形|默认自选图形格式"_s),
         21);
    list(dr, dF, u"bk_draw_01_03.jpg"_s, u"btn_draw_01_03_%1"_s, u"btn_draw_01_03"_s, 124, 22,
         {0, 0, 0, 0}, caps(u"置于顶层|置于底层|上移一层|下移一层"_s));
    list(dr, dF, u"bk_draw_01_05.jpg"_s, u"btn_draw_01_05_%1"_s, u"btn_draw_01_05"_s, 124, 22,
         {0, 0, 0, 0}, caps(u"自由旋转|向左旋转90°|向右旋转90°|水平翻转"_s));
    // The two gaps of 5 divide the list: the tops of items 4 and 7 are 74 and 145, with separators
    // at 71 and 142. The gap of 3 before the last item is too small for a line.
    list(
        dr, dF, u"bk_draw_01_06.jpg"_s, u"btn_draw_01_06_%1"_s, u"btn_draw_01_06"_s, 124, 22,
        {0, 1, 0, 5, 0, 0, 5, 0, 3},
        caps(
            u"左对齐|水平居中|右对齐|顶端对齐|垂直居中|底端对齐|横向分布|纵向分布|相对于幻灯片"_s));
    list(dr, dF, u"bk_draw_01_07.jpg"_s, u"btn_draw_01_07_%1"_s, u"btn_draw_01_07"_s, 124, 22,
         {0, 0, 0, 3, 0}, caps(u"上移|下移|左移|右移|对齐网格"_s));
    const QStringList shapeKinds = caps(u"基本形状|箭头总汇|流程图|星与旗帜|标注|动作按钮"_s);
    // The panel and its items are numbered 10, but the opener is item 09. Path therefore leads
    // through the ninth item of the drawing menu.
    list(dr, dF, u"bk_draw_01_10.jpg"_s, u"btn_draw_01_10_%1"_s, u"btn_draw_01_09"_s, 124, 22,
         {0, 0, 0, 0, 0, 0}, shapeKinds);
    // Rows of the six shape galleries, in the order of shapeKinds. Both sets of galleries below
    // read it, so the same kind has the same size in each.
    const int galleryRows[6] = {8, 7, 7, 4, 5, 3};
    for (int g = 1; g <= 6; ++g)
        gallery(dr, dF, u"bk_draw_01_10_"_s + n2(g) + u".jpg"_s,
                u"btn_draw_01_10_"_s + n2(g) + u"_%1"_s, u"btn_draw_01_10_"_s + n2(g),
                galleryRows[g - 1], 4, g * 3);
    list(dr, dF, u"bk_draw_03.jpg"_s, u"btn_draw_03_%1"_s, u"btn_draw_03"_s, 124, 22,
         QList<int>(8, 0), caps(u"线条|连接符|"_s + shapeKinds.join(u'|')));
    gallery(dr, dF, u"bk_draw_03_01.jpg"_s, u"btn_draw_03_01_%1"_s, u"btn_draw_03_01"_s, 2, 3, 12,
            caps(u"直线|箭头|双箭头|曲线|任意多边形|自由曲线"_s));
    gallery(dr, dF, u"bk_draw_03_02.jpg"_s, u"btn_draw_03_02_%1"_s, u"btn_draw_03_02"_s, 3, 3, 12);
    // Items 1 and 2 of this list are the line kinds, so the six shape kinds are items 3 to 8. The
    // index g - 3 and the start g * 3 - 6 undo that shift: g = 3 begins at figure 3, as the first
    // gallery of the loop above does.
    for (int g = 3; g <= 8; ++g)
        gallery(dr, dF, u"bk_draw_03_"_s + n2(g) + u".jpg"_s, u"btn_draw_03_"_s + n2(g) + u"_%1"_s,
                u"btn_draw_03_"_s + n2(g), galleryRows[g - 3], 4, g * 3 - 6);
    // Colour panels 12 to 14 of the drawing toolbar.
    for (int pnl = 12; pnl <= 14; ++pnl) {
        const QString p = n2(pnl), parent = u"gjl_ruvodraw\\btn_draw_"_s + p;
        const QString f = u"gjl_ruvodraw\\btn_draw_"_s + p + u"_%1"_s;
        const QStringList words = pnl == 12 ? caps(u"无填充颜色|自动|其他填充颜色...|填充效果..."_s)
                                  : pnl == 13
                                      ? caps(u"无线条颜色|自动|其他线条颜色...|带图案线条..."_s)
                                      : caps(u"自动|其他颜色..."_s);
        AddPanel(u"gjl_ruvodraw\\bk_draw_"_s + p + u".jpg"_s, {148, pnl == 14 ? 67 : 106},
                 PanelKind::Menu);
        Add(QString(f).arg(u"01"_s), words[0], parent, dr, {144, pnl == 14 ? 16 : 19},
            Look::MenuItem);
        if (pnl != 14)
            Add(QString(f).arg(u"02"_s), words[1], parent, dr, {144, 19}, Look::MenuItem);
        colours(dr, u"gjl_ruvodraw\\btn_draw_"_s + p + u"_02%1"_s, parent, kScheme, scheme, 8, 1);
        if (pnl == 14) {
            Add(QString(f).arg(u"03"_s), words[1], parent, dr, {144, 20}, Look::MenuItem);
        } else {
            Add(QString(f).arg(u"04"_s), words[2], parent, dr, {140, 17}, Look::MenuItem);
            Add(QString(f).arg(u"05"_s), words[3], parent, dr, {140, 17}, Look::MenuItem);
        }
    }
    // Line, dash and arrow styles.
    auto lines = [&](const QString& owner, const QString& folder, const QString& panel,
                     const QString& format, const QString& parent, int count, int pitch, int width,
                     const QString& last, int kind, int lastGap = 8) {
        // A last item of words stands lastGap pixels below the styles.
        const int height = 2 + count * pitch + (last.isEmpty() ? 0 : lastGap) + 3;
        AddPanel(folder + u'\\' + panel, {width + 8, height}, PanelKind::Menu);
        for (int k = 1; k <= count; ++k) {
            const bool isLast = k == count && !last.isEmpty();
            Button& b = Add(folder + u'\\' + QString(format).arg(n2(k)),
                            isLast ? last : QString(u"样式 %1"_s).arg(k), folder + u'\\' + parent,
                            owner, {width, pitch - 1}, isLast ? Look::MenuItem : Look::Line);
            // Packed as DrawButton unpacks it, so count must stay below 100. The text entry gets a
            // number too, but its look does not use it.
            b.shape = kind * 100 + k;
        }
    };
    lines(dr, dF, u"bk_draw_15.jpg"_s, u"btn_draw_15_%1"_s, u"btn_draw_15"_s, 14, 16, 110,
          u"其他线条..."_s, 0);
    lines(dr, dF, u"bk_draw_16.jpg"_s, u"btn_draw_16_%1"_s, u"btn_draw_16"_s, 8, 14, 110, {}, 1);
    lines(dr, dF, u"bk_draw_17.jpg"_s, u"btn_draw_17_%1"_s, u"btn_draw_17"_s, 12, 15, 110,
          u"其他箭头..."_s, 2, 14);
    // Shadow and 3-D panels.
    for (int pnl = 18; pnl <= 19; ++pnl) {
        const QString p = n2(pnl), parent = u"gjl_ruvodraw\\btn_draw_"_s + p;
        const QString word = pnl == 18 ? u"阴影样式"_s : u"三维样式"_s;
        AddPanel(u"gjl_ruvodraw\\bk_draw_"_s + p + u".jpg"_s, {108, 170}, PanelKind::Menu);
        Add(u"gjl_ruvodraw\\btn_draw_"_s + p + u"_01"_s, pnl == 18 ? u"无阴影"_s : u"无三维效果"_s,
            parent, dr, {100, 16}, Look::MenuItem);
        for (int r = 2; r <= 6; ++r)
            for (int c = 1; c <= 4; ++c) {
                Button& b =
                    Add(u"gjl_ruvodraw\\btn_draw_"_s + p + u'_' + n2(r) + n2(c),
                        word + QString::number((r - 2) * 4 + c), parent, dr, {24, 23}, Look::Cell);
                // The figures start at 9 for row 2, column 1 and wrap after 13, so some repeat
                // among the twenty cells.
                b.shape = (r * 4 + c) % 14;
            }
        Add(u"gjl_ruvodraw\\btn_draw_"_s + p + u"_07"_s,
            pnl == 18 ? u"阴影设置(S)..."_s : u"三维设置(S)..."_s, parent, dr, {100, 18},
            Look::MenuItem);
    }

    // One-button bars with a colour panel: automatic item, a row of eight, the items below.
    auto colourBar = [&](const QString& owner, const QString& folder, const QString& button,
                         const QString& caption, const QString& panel, int height,
                         const QString& itemPrefix, const QStringList& below) {
        const QString parent = folder + u'\\' + button;
        Add(parent, caption, {}, owner, {36, 22}, Look::ToolButton);
        if (panel.isEmpty()) return;
        AddPanel(folder + u'\\' + panel, {172, height}, PanelKind::Menu);
        Add(folder + u'\\' + itemPrefix + u"01"_s, u"自动"_s, parent, owner, {144, 18},
            Look::MenuItem);
        colours(owner, folder + u'\\' + itemPrefix + u"02%1"_s, parent, kScheme, scheme, 8, 1);
        for (int k = 0; k < below.size(); ++k)
            Add(folder + u'\\' + itemPrefix + n2(k + 3), below[k], parent, owner, {168, 20},
                Look::MenuItem);
    };
    colourBar(u"CTbRUVOFont"_s, u"gjl_ruvo"_s, u"btn_font"_s, u"字体颜色"_s, u"bk_font.jpg"_s, 75,
              u"btn_font_"_s, {u"其他颜色..."_s});
    colourBar(u"CTbRUVOXiangMu"_s, u"gjl_ruvo"_s, u"btn_xiangmu"_s, u"项目符号颜色"_s,
              u"bk_xiangmu.jpg"_s, 75, u"btn_xiangmu_"_s, {u"其他颜色..."_s});
    colourBar(u"CTbRUVOTableColor"_s, u"gjl_ruvo"_s, u"btn_tablecolor"_s, u"表格颜色"_s, {}, 0, {},
              {});
    colourBar(u"CTbRUVOBgColor"_s, u"gjl_ruvo"_s, u"btn_bgcolor"_s, u"背景颜色"_s,
              u"bk_bgcolor.jpg"_s, 101, u"btn_bgcolor_"_s, {u"其他颜色..."_s, u"填充效果..."_s});
    colourBar(u"CTbRUVOBgColor1"_s, u"gjl_table"_s, u"btn_bgcolor1"_s, u"填充颜色"_s,
              u"bk_bgcolor.jpg"_s, 101, u"btn_bgcolor_"_s, {u"其他颜色..."_s, u"填充效果..."_s});
    // The same item stems serve two one-button bars of gjl_table / gjl_ruvo: their
    // pictures open from the bar button of their own folder.
    {
        const QString owner = u"CTbRUVOBgColorTA"_s, parent = u"gjl_ruvo\\btn_bgcolorta"_s;
        Add(parent, u"背景颜色"_s, {}, owner, {36, 22}, Look::ToolButton);
        AddPanel(u"gjl_ruvo\\bk_bgcolorta.jpg"_s, {148, 51}, PanelKind::Menu);
        // This bar has a palette of its own instead of the scheme colours. With no automatic item,
        // its swatches take number 01 and the item below them 02.
        const QRgb ta[8] = {0xFFFFFF, 0x000000, 0x0000FF, 0xFFFF00,
                            0x339966, 0xFF99CC, 0xFF0000, 0x800080};
        colours(owner, u"gjl_ruvo\\btn_bgcolorta_01%1"_s, parent, ta,
                caps(u"白色|黑色|蓝色|黄色|茶绿|粉红|红色|紫罗蓝"_s), 8, 1);
        Add(u"gjl_ruvo\\btn_bgcolorta_02"_s, u"其他颜色..."_s, parent, owner, {144, 20},
            Look::MenuItem);
    }
    // Adds a button whose panel holds text items, a scheme row and the forty-colour grid. Scheme
    // swatches are numbered from 02, giving btn_draw_14_0302 to 0309. The swatch stems do not
    // depend on the button, so a second call finds those of the first, and they keep its owner and
    // parent.
    auto bigColours = [&](const QString& owner, const QString& button, const QString& caption,
                          const QString& panel, int height, const QString& firstFormat,
                          const QStringList& top, const QStringList& below, int belowFrom) {
        const QString f = u"gjl_ruvotiantong"_s, parent = f + u'\\' + button;
        Add(parent, caption, {}, owner, {36, 22}, Look::ToolButton);
        AddPanel(f + u'\\' + panel, {152, height}, PanelKind::Menu);
        for (int k = 0; k < top.size(); ++k)
            Add(f + u'\\' + QString(firstFormat).arg(n2(k + 1)), top[k], parent, owner, {144, 20},
                Look::MenuItem);
        colours(owner, f + u"\\btn_draw_14_03%1"_s, parent, kScheme, scheme, 8, 2);
        colourGrid(owner, f, button);
        for (int k = 0; k < below.size(); ++k)
            Add(f + u'\\' + QString(firstFormat).arg(n2(belowFrom + k)), below[k], parent, owner,
                {144, 20}, Look::MenuItem);
    };
    // The lower items start at 08 because this panel's text items share the btn_draw_15 prefix
    // with the grid, whose rows take 03 to 07.
    bigColours(u"CTbRUVOLinecolor"_s, u"btn_linecolor"_s, u"线条颜色"_s, u"bk_draw_15.jpg"_s, 210,
               u"btn_draw_15_%1"_s, caps(u"无线条颜色|自动"_s),
               caps(u"其他线条颜色...|带图案线条..."_s), 8);
    // Its text items have a prefix of their own, so the numbers can run straight on from 02 to 03.
    bigColours(u"CTbRUVOTianchongColor"_s, u"btn_tianchongcolor"_s, u"填充颜色"_s,
               u"bk_tianchongcolor.jpg"_s, 256, u"btn_tianchongcolor_%1"_s,
               caps(u"无填充颜色|自动"_s), caps(u"其他颜色...|填充效果...|背景..."_s), 3);
    {
        const QString f = u"gjl_ruvotiantong"_s, parent = f + u"\\btn_line"_s;
        Add(parent, u"线型"_s, {}, u"CTbRUVOLine"_s, {36, 22}, Look::ToolButton);
        lines(u"CTbRUVOLine"_s, f, u"bk_line.jpg"_s, u"btn_line_%1"_s, u"btn_line"_s, 8, 14, 100,
              {}, 0);
    }

    // Panels of the table, 3-D, word-art and effect bars.
    list(u"CTbRUVOTable"_s, u"gjl_table"_s, u"bk_table_06.jpg"_s, u"btn_table_06_%1"_s,
         u"btn_table_06"_s, 124, 22, {0, 0, 0, 5, 5, 0, 0, 0, 0, 5, 4, 0, 0},
         caps(u"插入表格...|在左侧插入列|在右侧插入列|在上方插入行|在下方插入行|删除列|删除行|"
              u"合并单元格|拆分单元格...|边框和填充...|选择表格|选择列|选择行"_s));
    // Each number is both the button of the 3-D bar and the panel it opens: 6 stands for btn_06,
    // bk_06.jpg and the items btn_06_01 onwards.
    const QList<std::pair<int, QString>> swsz = {
        {6, u"0 磅|36 磅|72 磅|144 磅|288 磅|无限长|自定义"_s},
        {7, u"透视|平行|左上|上|右上|左|正中|右|左下|下|右下"_s},
        {8,
         u"左上照明|上方照明|右上照明|左方照明|正面照明|右方照明|左下照明|下方照明|右下照明|"
         u"明亮|普通|暗淡"_s},
        {9, u"线框|亚光效果|塑料效果|金属效果"_s},
        {10, u"自动|深灰|浅灰|其他三维颜色...|与填充相同"_s}};
    for (const auto& [n, words] : swsz) {
        const QStringList c = caps(words);
        QList<int> gaps(c.size(), 0);
        // Every second item gets one extra pixel above it, so the pitch alternates between 23 and
        // 22.
        for (int k = 1; k < gaps.size(); k += 2) gaps[k] = 1;
        list(u"CTbRUVOSwsz"_s, u"gjl_swsz"_s, u"bk_"_s + n2(n) + u".jpg"_s,
             u"btn_"_s + n2(n) + u"_%1"_s, u"btn_"_s + n2(n), 120, 22, gaps, c);
    }
    gallery(u"CTbRUVOArt"_s, u"gjl_art"_s, u"bk_art_05.jpg"_s, u"btn_art_05_%1"_s, u"btn_art_05"_s,
            5, 8, 0);
    // Resizes the 5 x 8 cells just added, found by counting back from the end. That holds as long
    // as the gallery added 40 new buttons: a stem already in the table would add none, and the
    // count would reach into the entries before it.
    for (int k = 0; k < 40; ++k) m_buttons[m_buttons.size() - 40 + k].size = {21, 21};
    // Its lower edge is 180 pixels below the bar's top: it reaches up to the bar.
    m_panels.last().size = {2 + 23 * 8, 180 - 46};
    list(u"CTbRUVOArt"_s, u"gjl_art"_s, u"bk_art_08.jpg"_s, u"btn_art_08_%1"_s, u"btn_art_08"_s,
         114, 22, {0, 1, 0, 1, 0, 1}, caps(u"左对齐|居中|右对齐|单词调整|字母调整|延伸调整"_s));
    list(u"CTbRUVOArt"_s, u"gjl_art"_s, u"bk_art_09.jpg"_s, u"btn_art_09_%1"_s, u"btn_art_09"_s,
         114, 22, {0, 1, 0, 1, 0, 1, 0},
         caps(u"很紧|紧密|常规|稀疏|很松|自定义...|字距微调字符对"_s));
    // Two one-button bars in one folder. The lists that follow hang from the first button, so the
    // second gets no items and no arrow.
    for (const auto& [cls, stem, caption] :
         {std::tuple{u"CTbRUVOEffect"_s, u"btn_xiaoguo"_s, u"添加效果"_s},
          std::tuple{u"CTbRUVOEffect1"_s, u"btn_xiaoguo1"_s, u"更改"_s}})
        Add(u"gjl_xiaoguo\\"_s + stem, caption, {}, cls, {110, 22}, Look::ToolButton);
    list(u"CTbRUVOEffect"_s, u"gjl_xiaoguo"_s, u"bk_xiaoguo_00.jpg"_s, u"btn_xiaoguo_%1"_s,
         u"btn_xiaoguo"_s, 120, 22, {0, 0, 0, 0}, caps(u"进入|强调|退出|动作路径"_s), 21);
    list(u"CTbRUVOEffect"_s, u"gjl_xiaoguo"_s, u"bk_xiaoguo_01.jpg"_s, u"btn_xiaoguo_01_%1"_s,
         u"btn_xiaoguo_01"_s, 138, 22, {0, 1, 0, 1, 0, 5},
         caps(u"百叶窗|飞入|菱形|棋盘|出现|其他效果..."_s), 21);
    list(u"CTbRUVOEffect"_s, u"gjl_xiaoguo"_s, u"bk_xiaoguo_02.jpg"_s, u"btn_xiaoguo_02_%1"_s,
         u"btn_xiaoguo_02"_s, 138, 22, {0, 1, 0, 1, 0, 5},
         caps(u"放大/缩小|更改字体|更改字号|更改字形|陀螺旋|其他效果..."_s), 21);

    // A button that shows a swatch, a figure or a symbol in place of its
    // caption is named by its tool tip, as pointing at it names it.
    for (const CChromeClass* c : CChromeRegistry::All()) {
        // The items of the panels are treated like the bar's own buttons.
        QList<CChromeLayout::Button> all = c->layout.buttons;
        for (const CChromeLayout::Panel& p : c->layout.panels) all += p.items;
        for (const CChromeLayout::Button& t : all) {
            const auto it = m_buttonIndex.constFind(t.stem.toLower());
            if (!t.tip || t.tip->isEmpty() || it == m_buttonIndex.constEnd()) continue;
            Button& b = m_buttons[*it];
            // The owner test matters for shared stems: only the class recorded by the first Add
            // may rename the button. A caption that the label shows in full is kept, so menu items
            // and titles do not change.
            if (b.owner == c->layout.className && !LabelOf(b).text.contains(b.caption))
                b.caption = *t.tip;
        }
    }
}

// Lists each button in both states, the panels and the names from the name source, in lower case
// and without duplicates. The result is sorted because a QSet has no fixed order.
QStringList CChromePictures::Names() const
{
    QSet<QString> names;
    for (const Button& b : m_buttons) {
        names.insert(b.stem + u"_in.jpg"_s);
        names.insert(b.stem + u"_out.jpg"_s);
    }
    for (const Panel& p : m_panels) names.insert(p.name);
    if (nameSource())
        for (const QString& n : nameSource()()) names.insert(n.toLower());
    QStringList out(names.begin(), names.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Ignores case and returns null for an unknown stem. The pointer leads into the table and stays
// valid once Build is done, because nothing is added later.
const CChromePictures::Button* CChromePictures::FindButton(const QString& stem) const
{
    const auto it = m_buttonIndex.constFind(stem.toLower());
    return it == m_buttonIndex.constEnd() ? nullptr : &m_buttons[*it];
}

// Gives the Chinese wording for where a class's buttons are found. The lookup is case-sensitive,
// unlike that of stems, and a class not listed is described as being in a dialog.
QString CChromePictures::ToolbarName(const QString& cls)
{
    static const QHash<QString, QString> names = {
        {u"CTbRuvoGeneral"_s, u"“常用”工具栏"_s},
        {u"CTbRuvoFormat"_s, u"“格式”工具栏"_s},
        {u"CTbRUVOMuban"_s, u"“幻灯片母版视图”工具栏"_s},
        {u"CTbRUVODraw"_s, u"“绘图”工具栏"_s},
        {u"CTbRUVOArt"_s, u"“艺术字”工具栏"_s},
        {u"CTbRUVOTable"_s, u"“表格和边框”工具栏"_s},
        {u"CTbRUVOSwsz"_s, u"“三维设置”工具栏"_s},
        {u"CTbRUVOYinying"_s, u"“阴影设置”工具栏"_s},
        {u"CTbXPSMenu"_s, u"桌面"_s},
        {u"CMenu_RuvoMain"_s, u"菜单栏"_s},
    };
    return names.value(cls, u"对话框中"_s);
}

// Describes the way to a button, outermost opener first: btn_03_06_01 of the main menu gives
// “视图(V)”→“工具栏(T)”→“常用”. An unknown stem gives an empty string. The limit of eight steps ends the
// walk even if parents should form a circle.
QString CChromePictures::Path(const QString& stem) const
{
    QStringList chain;
    const Button* b = FindButton(stem);
    for (int guard = 0; b && guard < 8; ++guard) {
        chain.prepend(u"“"_s + b->caption + u"”"_s);
        b = b->parent.isEmpty() ? nullptr : FindButton(b->parent);
    }
    return chain.join(u"→"_s);
}

// Draws the picture for a name, ignoring case. Panels are tried first because their names are
// stored whole, while button names carry a state suffix that has to be cut off.
QByteArray CChromePictures::Picture(const QString& name) const
{
    const QString key = name.toLower();
    const auto panel = m_panelIndex.constFind(key);
    if (panel != m_panelIndex.constEnd()) return CChromePainter::DrawPanel(m_panels[*panel]);
    const bool hover = key.endsWith(u"_in.jpg"_s);
    // "_in.jpg" has 7 characters and "_out.jpg" 8. A name with neither ending is treated as the
    // second kind and loses its last 8 characters.
    const QString stem = key.left(key.size() - (hover ? 7 : 8));
    if (const Button* b = FindButton(stem))
        return CChromePainter::DrawButton(*b, LabelOf(*b), hover);
    // A name only the chrome knows: a plain button named by the end of its stem.
    Button plain;
    plain.stem = stem;
    // For "x\btn_abc_03_out.jpg" the caption is "abc_03": the folder goes first, then whatever
    // stands before and including "btn_".
    plain.caption = stem.section(u'\\', -1).section(u"btn_"_s, -1);
    plain.size = {23, 22};
    // An unknown background gets a plain menu panel of a fixed size, so that such a name still
    // yields a picture.
    if (key.section(u'\\', -1).startsWith(u"bk_"_s))
        return CChromePainter::DrawPanel(Panel{key, {120, 90}, PanelKind::Menu, {}, {}});
    return CChromePainter::DrawButton(plain, LabelOf(plain), hover);
}

// Decides which text a button shows, where and in what size. The painter draws the result, and
// Build compares it with the caption, so a change here affects the names of buttons as well as
// their pictures.
CChromePictures::Label CChromePictures::LabelOf(const Button& b) const
{
    const QRect all(QPoint(0, 0), b.size);
    switch (b.look) {
    case Look::Title:
        return {all, b.caption};
    case Look::MenuItem:
    case Look::StartItem: {
        // The left margin clears the icon square or the check mark, the right one the sub-menu
        // arrow. A menu item 196 wide has 168 pixels for its text, or 158 when it opens a
        // sub-menu.
        const int left = b.look == Look::StartItem && b.size.height() >= 36 ? 40 : 24;
        const int right = b.opens ? 14 : 4;
        return {QRect(left, 0, b.size.width() - left - right, b.size.height()), b.caption,
                b.size.height() >= 24 ? 13 : 12, Qt::AlignLeft | Qt::AlignVCenter};
    }
    case Look::ToolButton: {
        const bool wide = b.size.width() >= 40;
        // From 40 pixels up the whole caption is shown, below that its first character. A symbol
        // takes the place of either.
        QString text = b.symbol.isEmpty() ? (wide ? b.caption : b.caption.left(1)) : b.symbol;
        // A narrow button with words leaves out its access key, "绘图(R)" shows "绘图".
        static const QRegularExpression accessKey(u"\\([A-Z]\\)$"_s);
        // The pattern matches a bracketed capital at the very end of the text. The 45-pixel
        // drawing button loses its key, while the 80-pixel one next to it has room and keeps it.
        if (wide && b.size.width() < 60) text.remove(accessKey);
        // A drop button keeps room for its arrow.
        return {all.adjusted(1, 0, b.opens && b.size.width() > 30 ? -9 : -1, 0), text,
                wide ? 12 : 13};
    }
    case Look::Cell:
        return {all, b.symbol};
    case Look::StartButton:
        return {all, b.caption, 16, Qt::AlignCenter, true};
    case Look::Colour:
    // Swatches and line samples carry no text, so they end at the empty label below. Build
    // therefore finds their captions not shown and takes the tool tip if there is one.
    case Look::Line:
        break;
    }
    return {};
}
