/*
 * Keeps a menu as a plain table and builds a QMenu from it only when it is to be shown. Checking
 * or enabling a command searches the table down into the sub-menus and replaces a changed sub-menu
 * by a copy, since copies of a menu share them. The test hook and the menus kept by id live in
 * statics that last for the whole program.
 */
#include "PopupMenu.h"

#include <QHash>
#include <QMenu>

namespace {

PopupMenu::TestHook& testHook()
{
    static PopupMenu::TestHook hook;
    return hook;
}

QHash<int, PopupMenu>& registry()
{
    static QHash<int, PopupMenu> menus;
    return menus;
}

// Applies f to the first item of a command, here or in a sub-menu (sub-menus
// are shared, so a changed one is copied first).
template <typename F>
bool changeItem(QList<PopupMenu::Item>& items, int command, F f)
{
    for (PopupMenu::Item& item : items) {
        if (item.subMenu) {
            // Asked first, so that only a sub-menu that holds the command is copied. The copy
            // still shares its own sub-menus until f descends again: for a command two levels
            // down, two menus are copied.
            if (item.subMenu->HasCommand(command)) {
                auto copy = std::make_shared<PopupMenu>(*item.subMenu);
                const bool done = f(*copy);
                item.subMenu = copy;
                return done;
            }
        } else if (!item.separator && item.command == command) {
            return f(item);
        }
    }
    return false;
}

}  // namespace

void PopupMenu::AppendItem(const QString& caption, int nCommand, bool bChecked)
{
    Item item;
    item.caption = caption;
    item.command = nCommand;
    item.checked = bChecked;
    m_items.append(item);
}

void PopupMenu::AppendSeparator()
{
    Item item;
    item.separator = true;
    m_items.append(item);
}

void PopupMenu::AppendSubMenu(const QString& caption, const PopupMenu& subMenu)
{
    Item item;
    item.caption = caption;
    // A copy of its own: later changes to the caller's menu do not show here.
    item.subMenu = std::make_shared<const PopupMenu>(subMenu);
    m_items.append(item);
}

void PopupMenu::SetDefaultItem(int nCommand)
{
    m_nDefault = nCommand;
}

bool PopupMenu::CheckItem(int nCommand, bool bChecked)
{
    struct Check {
        int command;
        bool checked;
        // The comma makes the answer true whatever the mark is set to: it tells that the item was
        // found, not its new state.
        bool operator()(Item& i) const { return i.checked = checked, true; }
        bool operator()(PopupMenu& m) const { return m.CheckItem(command, checked); }
    };
    return changeItem(m_items, nCommand, Check{nCommand, bChecked});
}

bool PopupMenu::EnableItem(int nCommand, bool bEnabled)
{
    struct Enable {
        int command;
        bool enabled;
        bool operator()(Item& i) const { return i.disabled = !enabled, true; }
        bool operator()(PopupMenu& m) const { return m.EnableItem(command, enabled); }
    };
    return changeItem(m_items, nCommand, Enable{nCommand, bEnabled});
}

const PopupMenu* PopupMenu::GetSubMenu(int nPos) const
{
    if (nPos < 0 || nPos >= m_items.size()) return nullptr;
    // Null as well for a separator or a plain item, whose pointer was never set.
    return m_items[nPos].subMenu.get();
}

bool PopupMenu::HasCommand(int nCommand) const
{
    // 0 is Track's answer for a dismissed menu, so it never counts as a command.
    if (nCommand == 0) return false;
    for (const Item& item : m_items) {
        if (item.subMenu) {
            if (item.subMenu->HasCommand(nCommand)) return true;
        } else if (!item.separator && !item.disabled && item.command == nCommand) {
            return true;
        }
    }
    return false;
}

void PopupMenu::Fill(QMenu* menu) const
{
    for (const Item& item : m_items) {
        if (item.separator) {
            menu->addSeparator();
        } else if (item.subMenu) {
            QMenu* sub = menu->addMenu(item.caption);
            item.subMenu->Fill(sub);
        } else {
            QAction* a = menu->addAction(item.caption);
            // Track reads the command back from here once the action is chosen.
            a->setData(item.command);
            a->setEnabled(!item.disabled);
            if (item.checked) {
                a->setCheckable(true);
                a->setChecked(true);
            }
            if (m_nDefault != 0 && item.command == m_nDefault) {
                QFont bold = a->font();
                bold.setBold(true);
                a->setFont(bold);
                menu->setDefaultAction(a);
            }
        }
    }
}

int PopupMenu::Track(const QPoint& screenPos, QWidget* pOwner) const
{
    if (const TestHook& hook = testHook()) {
        const int command = hook(*this, screenPos);
        // A disabled item cannot be chosen, so a hook that answers its command gives 0 too.
        return HasCommand(command) ? command : 0;
    }
    QMenu menu(pOwner);
    Fill(&menu);
    const QAction* chosen = menu.exec(screenPos);
    // Read while the menu still lives, as its actions go with it on return.
    return chosen ? chosen->data().toInt() : 0;
}

void PopupMenu::SetTestHook(TestHook hook)
{
    testHook() = std::move(hook);
}

void PopupMenu::Register(const PopupMenu& menu)
{
    // A menu registered again under the same id replaces the earlier one.
    registry().insert(menu.m_nID, menu);
}

std::optional<PopupMenu> PopupMenu::Find(int nID)
{
    const auto it = registry().constFind(nID);
    if (it == registry().cend()) return std::nullopt;
    return it.value();
}
