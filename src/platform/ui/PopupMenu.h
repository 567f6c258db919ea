#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

// A popup menu as a table: items with caption and command, separators,
// sub-menus, one default item and check marks. Track shows it at a screen
// point and answers the chosen command, or 0 when the menu is dismissed.
// Under test a hook answers instead, so that no test waits for a choice.
class PopupMenu {
public:
    struct Item {
        QString caption;
        int command = 0;
        bool separator = false;
        bool checked = false;
        bool disabled = false;
        std::shared_ptr<const PopupMenu> subMenu;
    };

    explicit PopupMenu(int nID = 0) : m_nID(nID) {}

    int GetID() const { return m_nID; }
    void AppendItem(const QString& caption, int nCommand, bool bChecked = false);
    void AppendSeparator();
    void AppendSubMenu(const QString& caption, const PopupMenu& subMenu);
    // Marks the item of a command of this menu (not of its sub-menus) as the
    // default one, shown in bold; 0 clears it.
    void SetDefaultItem(int nCommand);
    int GetDefaultItem() const { return m_nDefault; }
    bool CheckItem(int nCommand, bool bChecked);
    bool EnableItem(int nCommand, bool bEnabled);

    const QList<Item>& Items() const { return m_items; }
    int GetItemCount() const { return int(m_items.size()); }
    // The sub-menu at a position, or null.
    const PopupMenu* GetSubMenu(int nPos) const;
    // Whether a command can be chosen here or in a sub-menu.
    bool HasCommand(int nCommand) const;

    // Shows the menu with its top-left corner at screenPos and waits for the
    // choice: the command of the item chosen, 0 when dismissed.
    int Track(const QPoint& screenPos, QWidget* pOwner = nullptr) const;

    // Test hook: answers the command the test chose for the menu shown at a
    // point (0: dismissed). A command that the menu does not offer counts as
    // dismissed. Empty: menus are shown.
    using TestHook = std::function<int(const PopupMenu& menu, const QPoint& screenPos)>;
    static void SetTestHook(TestHook hook);

    // Menus that the program keeps by id, as buttons with a popup menu load
    // them.
    static void Register(const PopupMenu& menu);
    static std::optional<PopupMenu> Find(int nID);

private:
    void Fill(QMenu* menu) const;

    int m_nID = 0;
    int m_nDefault = 0;
    QList<Item> m_items;
};
