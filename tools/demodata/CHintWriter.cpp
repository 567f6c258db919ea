/*
 * Turns a row of a question description into one Chinese sentence for the learner. Text chooses
 * the wording by the kind of trigger, lets the private helpers name the place, widget or button,
 * and puts what must hold first ahead of the action, joined by 然后. Where a lookup finds nothing,
 * the helpers use a general word, so the sentence stays whole. The description is kept by
 * reference and must outlive the writer, while the labels are copied.
 */
#include "demodata/CHintWriter.h"

#include <QRegularExpression>
#include <QStringList>

#include "demodata/CChromePictures.h"
#include "platform/ui/VirtualKey.h"
#include "scripts/CContextMenuTable.h"

using namespace Qt::StringLiterals;
using Desc = CQuestionDesc;

namespace {

QString quoted(const QString& text)
{
    return u"“"_s + text + u"”"_s;
}

// The order is Ctrl, Shift, Alt whatever the bits' values, so the same combination reads alike in
// mouse and key hints.
QStringList modifierKeys(int modifiers)
{
    QStringList keys;
    if (modifiers & Desc::Ctrl) keys << u"Ctrl"_s;
    if (modifiers & Desc::Shift) keys << u"Shift"_s;
    if (modifiers & Desc::Alt) keys << u"Alt"_s;
    return keys;
}

// Empty without modifiers, so it can be put before any verb; Ctrl and Shift together give 按住
// Ctrl+Shift 键.
QString modifierPrefix(int modifiers)
{
    const QStringList keys = modifierKeys(modifiers);
    return keys.isEmpty() ? QString() : u"按住 "_s + keys.join(u'+') + u" 键"_s;
}

// The inner shapes share the words of the plain ones.
QString shapeName(Desc::Shape shape)
{
    switch (shape) {
    case Desc::Shape::Line:
        return u"直线"_s;
    case Desc::Shape::Rectangle:
        return u"矩形"_s;
    case Desc::Shape::RightTriangle:
        return u"直角三角形"_s;
    case Desc::Shape::Diamond:
        return u"菱形"_s;
    case Desc::Shape::Ellipse:
        return u"椭圆"_s;
    case Desc::Shape::InnerRectangle:
        return u"矩形"_s;
    case Desc::Shape::InnerEllipse:
        return u"椭圆"_s;
    }
    return u"图形"_s;
}

}  // namespace

CHintWriter::CHintWriter(const CQuestionDesc& desc, const QHash<QString, QString>& labels)
    : m_desc(desc), m_labels(labels)
{
}

// The labels are looked up by this exact text, so the code that fills them has to build its keys
// here too. A region from 10,20 to 110,60 gives 10,20,110,60; a blank more would find no label.
QString CHintWriter::RegionKey(const Desc::Region& r)
{
    return QString::asprintf("%d,%d,%d,%d", r.x1, r.y1, r.x2, r.y2);
}

QString CHintWriter::KeyName(int vk, int modifiers)
{
    using VK = VirtualKey;
    QString key;
    // Virtual key codes of letters and digits equal their upper-case ASCII codes, so the code
    // itself is the character.
    if (vk >= 'A' && vk <= 'Z')
        key = QChar(vk);
    else if (vk >= '0' && vk <= '9')
        key = QChar(vk);
    else if (vk >= VK::F1 && vk <= VK::F1 + 23)
        key = u"F"_s + QString::number(vk - VK::F1 + 1);
    else {
        static const QHash<int, QString> names = {{VK::Back, u"Backspace"_s},
                                                  {VK::Tab, u"Tab"_s},
                                                  {VK::Enter, u"Enter"_s},
                                                  {VK::Escape, u"Esc"_s},
                                                  {VK::Space, u"空格"_s},
                                                  {VK::PageUp, u"PageUp"_s},
                                                  {VK::PageDown, u"PageDown"_s},
                                                  {VK::End, u"End"_s},
                                                  {VK::Home, u"Home"_s},
                                                  {VK::Left, u"←"_s},
                                                  {VK::Up, u"↑"_s},
                                                  {VK::Right, u"→"_s},
                                                  {VK::Down, u"↓"_s},
                                                  {VK::Insert, u"Insert"_s},
                                                  {VK::Delete, u"Delete"_s},
                                                  {VK::Shift, u"Shift"_s},
                                                  {VK::Control, u"Ctrl"_s},
                                                  {VK::Alt, u"Alt"_s}};
        // A key outside the table is shown by its decimal code. The modifiers go in front, so S
        // with Ctrl becomes Ctrl+S.
        key = names.value(vk, QString::number(vk));
    }
    QStringList parts = modifierKeys(modifiers);
    parts << key;
    return parts.join(u'+');
}

QString CHintWriter::ImageButtonCaption(const QString& stem)
{
    static const QHash<QString, QString> words = {
        {u"ok"_s, u"确定"_s},      {u"cancel"_s, u"取消"_s},
        {u"close"_s, u"关闭"_s},   {u"apply"_s, u"应用"_s},
        {u"yes"_s, u"是"_s},       {u"no"_s, u"否"_s},
        {u"next"_s, u"下一步"_s},  {u"back"_s, u"上一步"_s},
        {u"finish"_s, u"完成"_s},  {u"open"_s, u"打开"_s},
        {u"save"_s, u"保存"_s},    {u"insert"_s, u"插入"_s},
        {u"delete"_s, u"删除"_s},  {u"add"_s, u"添加"_s},
        {u"help"_s, u"帮助"_s},    {u"applyall"_s, u"全部应用"_s},
        {u"play"_s, u"播放"_s},    {u"find"_s, u"查找"_s},
        {u"replace"_s, u"替换"_s}, {u"replaceall"_s, u"全部替换"_s},
        {u"new"_s, u"新建"_s}};
    // Only the last part of the stem counts, in lower case and without btn_: x\BTN_OK becomes ok
    // and then 确定. A word outside the table is returned as it is, in lower case.
    QString tail = stem.section(u'\\', -1).toLower();
    if (tail.startsWith(u"btn_"_s)) tail = tail.mid(4);
    return words.value(tail, tail);
}

// An unknown menu or command gives an empty string, which Text takes as the sign to use the row's
// own caption.
QString CHintWriter::MenuCaption(int menu, int command)
{
    const CContextMenuTable* table = CContextMenuTable::find(menu);
    const CContextMenuTable::Item* item = table ? table->findCommand(command) : nullptr;
    if (!item) return {};
    // The shortcut stands after a tab or a run of blanks.
    static const QRegularExpression shortcut(QStringLiteral("(\\t|\\s{2,}).*$"));
    // The shortcut goes first, then the accelerator mark: 复制(&C), a tab and Ctrl+C leave 复制(C). A
    // single blank inside a caption stays, as the pattern needs a tab or at least two blanks.
    QString caption = item->caption;
    caption.remove(shortcut).remove(u'&');
    return caption.trimmed();
}

QString CHintWriter::Where(const Desc::Trigger& t) const
{
    // Without regions the whole frame is the target. With several, the first one's label stands
    // for all of them.
    if (t.regions.isEmpty()) return u"帧画面"_s;
    const QString label = m_labels.value(RegionKey(t.regions.first()));
    return label.isEmpty() ? u"闪烁框标出的区域"_s
                           : u"闪烁框中标有"_s + quoted(label) + u"的位置"_s;
}

QString CHintWriter::WidgetName(const Desc::Ref& ref, int frame) const
{
    // The same reference can only be resolved together with a frame; a negative index means no
    // widget was found there.
    const int i = m_desc.findWidget(ref, frame);
    if (i < 0) return u"控件"_s;
    const Desc::Widget& w = m_desc.widgets[i];
    switch (w.kind) {
    case Desc::WidgetKind::ImageButton:
        return quoted(ImageButtonCaption(w.stem)) + u"按钮"_s;
    case Desc::WidgetKind::Edit:
        return u"编辑框"_s;
    case Desc::WidgetKind::Combo:
        return u"下拉列表"_s;
    case Desc::WidgetKind::Check:
        return u"复选框"_s;
    case Desc::WidgetKind::Radio:
        return u"单选按钮"_s;
    case Desc::WidgetKind::ScrollBar:
        return u"滚动条"_s;
    case Desc::WidgetKind::Chrome:
        // A toolbar brings its full name, so it gets neither quotes nor a kind word.
        return CChromePictures::ToolbarName(w.chromeClass);
    }
    return u"控件"_s;
}

QString CHintWriter::Condition(const Desc::Condition& c, int frame) const
{
    const QString name = WidgetName(c.widget, frame);
    switch (c.kind) {
    case Desc::Condition::Kind::TextEquals:
        return u"在"_s + name + u"中输入"_s + quoted(c.text);
    case Desc::Condition::Kind::SelectionIs: {
        const int i = m_desc.findWidget(c.widget, frame);
        const QStringList items = i >= 0 ? m_desc.widgets[i].items : QStringList();
        // The stored value counts from 0. If it lies outside the item list, the position is named
        // counting from 1: value 2 without items reads 第 3 项.
        const QString item = c.value >= 0 && c.value < items.size()
                                 ? items[c.value]
                                 : QString(u"第 %1 项"_s).arg(c.value + 1);
        return u"在"_s + name + u"中选择"_s + quoted(item);
    }
    case Desc::Condition::Kind::Ticked:
        return u"选中"_s + name;
    case Desc::Condition::Kind::NotTicked:
        return u"取消选中"_s + name;
    case Desc::Condition::Kind::PositionAtLeast:
        return u"将"_s + name + u"拖到第 "_s + QString::number(c.value) + u" 格之后"_s;
    }
    return {};
}

QString CHintWriter::ChromeClick(const Desc::ChromeRef& ref, int frame) const
{
    const CChromePictures& pictures = CChromePictures::Get();
    const CChromePictures::Button* b = pictures.FindButton(ref.stem);
    if (!b) return u"单击闪烁的按钮"_s;
    const QString path = pictures.Path(ref.stem);
    // For these two owners the path is enough to find the item, so no toolbar is named.
    if (b->owner == u"CMenu_RuvoMain"_s) return u"单击菜单"_s + path;
    if (b->owner == u"CTbXPSMenu"_s) return u"单击"_s + path;
    // Colour bars and one-button bars sit in dialogs; named toolbars by their name.
    QString where = CChromePictures::ToolbarName(b->owner);
    const int owner = m_desc.findChromeOwner(ref, frame);
    // The bar that holds the button on this frame goes before the owner noted with the picture,
    // which is kept only when the frame shows no such bar.
    if (owner >= 0) where = CChromePictures::ToolbarName(m_desc.widgets[owner].chromeClass);
    return u"单击"_s + where + u"的"_s + path;
}

// Most kinds only set the action and leave the conditions to the end of the method. Change, Select
// and Scroll return from inside the switch, because there a condition can be the action itself.
QString CHintWriter::Text(const Desc::Row& row) const
{
    const Desc::Trigger& t = row.trigger;
    QString action;
    switch (t.kind) {
    case Desc::Trigger::Kind::Mouse: {
        QString verb;
        switch (t.slot) {
        case Desc::Slot::DoubleClick:
            verb = u"双击"_s;
            break;
        case Desc::Slot::RightDown:
        case Desc::Slot::RightUp:
            verb = u"右击"_s;
            break;
        case Desc::Slot::MouseMove:
            verb = u"将鼠标移到"_s;
            break;
        // Every other slot, such as a plain press or release of the left button, reads as a click.
        default:
            verb = u"单击"_s;
            break;
        }
        action = modifierPrefix(t.modifiers) + verb + Where(t);
        // With a menu set, the row stands for two moves, the click and the choice of a command,
        // and both go into one sentence.
        if (t.menu) {
            QString caption = MenuCaption(t.menu, t.command);
            if (caption.isEmpty()) caption = t.caption;
            action += u"，在快捷菜单中选择"_s + quoted(caption);
        }
        break;
    }
    case Desc::Trigger::Kind::Key:
        action = u"按 "_s + KeyName(t.vk, t.modifiers) + u" 键"_s;
        break;
    case Desc::Trigger::Kind::Click:
        action = t.target.isChrome() ? ChromeClick(t.target.chrome, row.frame)
                                     : u"单击"_s + WidgetName(t.target, row.frame);
        break;
    case Desc::Trigger::Kind::Change:
    case Desc::Trigger::Kind::Select:
    case Desc::Trigger::Kind::Scroll: {
        // The widget's own value is what the step waits for. Only a change of
        // that widget tests the others, so they are named first.
        const int own = m_desc.findWidget(t.target, row.frame);
        QStringList others, parts;
        // Conditions on the triggering widget become the action and the rest come before it. A
        // change of an edit box with a ticked check box and the text A gives 选中复选框，然后在编辑框中输入“A”.
        for (const Desc::Condition& c : row.conditions)
            (m_desc.findWidget(c.widget, row.frame) == own ? parts : others)
                << Condition(c, row.frame);
        // The row sets no value for its own widget, so the learner is only told to use it.
        if (parts.isEmpty()) {
            const QString name = WidgetName(t.target, row.frame);
            parts << (t.kind == Desc::Trigger::Kind::Change ? u"在"_s + name + u"中输入内容"_s
                      : t.kind == Desc::Trigger::Kind::Select ? u"在"_s + name + u"中选择一项"_s
                                                              : u"拖动"_s + name);
        }
        // Returning here keeps the conditions from being named a second time by the code after the
        // switch.
        if (others.isEmpty()) return parts.join(u"，"_s);
        return others.join(u"，"_s) + u"，然后"_s + parts.join(u"，"_s);
    }
    case Desc::Trigger::Kind::Drag:
        action = u"将图片从闪烁框拖到目标框中"_s;
        break;
    case Desc::Trigger::Kind::Draw: {
        const Desc::Frame* f = m_desc.frame(row.frame);
        // The drawing data is read only when the frame exists and has some; otherwise the general
        // word 图形 is used and Shift is not mentioned.
        const bool shift = f && f->hasDraw && f->draw.needShift;
        action = u"从起点按住左键拖到终点，画出"_s +
                 (f && f->hasDraw ? shapeName(f->draw.shape) : u"图形"_s) +
                 (shift ? u"（同时按住 Shift 键）"_s : QString());
        break;
    }
    }
    QStringList before;
    // For the remaining kinds each condition is a state to reach before the action, in the row's
    // order.
    for (const Desc::Condition& c : row.conditions) before << Condition(c, row.frame);
    if (before.isEmpty()) return action;
    return before.join(u"，"_s) + u"，然后"_s + action;
}
