#pragma once

#include <QList>
#include <QString>

#include "platform/ui/PopupMenu.h"

// One context-menu resource of the simulated application: the items of its
// sub-menu 0 (the popup's own title is never shown). The scripts load it as a
// popup-menu table of the window layer (toPopupMenu, registerAll).
struct CContextMenuTable {
    struct Item {
        enum class Kind { Command, Separator, SubMenu };
        Kind kind = Kind::Command;
        int command = 0;
        QString caption;  // exact, blanks and & marks included
        bool isDefault = false;
        bool checked = false;
        QList<Item> items;  // a sub-menu's items
    };

    int id = 0;
    QString title;
    QList<Item> items;

    // The item with the command, searched through nested sub-menus; none when missing.
    const Item* findCommand(int command) const;
    // Every command number of the menu, nested ones included, in menu order.
    QList<int> commands() const;

    // The resource as the window layer keeps it: a menu of the resource's id
    // with one sub-menu, titled, that holds the items; the sub-menu carries the
    // id too, so a shown menu tells which resource it came from.
    PopupMenu toPopupMenu() const;
    // Registers every resource with the window layer (PopupMenu::Find).
    static void registerAll();

    // Resources 272 to 295.
    static const QList<CContextMenuTable>& all();
    static const CContextMenuTable* find(int id);
};
