#pragma once

#include <QString>

#include "chrome/CChromeFacade.h"

class CButtonST;

// The menu bar of the simulated presentation application: ten titles on the
// frame, titles 1 to 9 opening drop-downs 01 to 09, eight drop-down items
// opening sub-menus. A click on a title enters menu mode (m_bOpen) and opens
// its drop-down, pointing at another title then switches drop-downs, and a
// further click on a title or an item leaves menu mode and closes everything.
// Drop-downs and sub-menus are built on first use or by the script, which
// builds the one holding the item it hooks. Item k of a panel is entry k-1 of
// its item array; cell (r, c) of the grid 07_03 is m_pItems07_03[r-1][c-1].
class CMenu_RuvoMain : public CChromeFacade<CMenu_RuvoMain> {
public:
    CMenu_RuvoMain(CBkDialog* pFrame, int x, int y);
    ~CMenu_RuvoMain() override;

    static const CChromeLayout& Layout();

    void BuildDropDown01() { Build(QStringLiteral("DropDown01")); }
    void BuildDropDown02() { Build(QStringLiteral("DropDown02")); }
    void BuildDropDown03() { Build(QStringLiteral("DropDown03")); }
    void BuildDropDown04() { Build(QStringLiteral("DropDown04")); }
    void BuildDropDown05() { Build(QStringLiteral("DropDown05")); }
    void BuildDropDown06() { Build(QStringLiteral("DropDown06")); }
    void BuildDropDown07() { Build(QStringLiteral("DropDown07")); }
    void BuildDropDown08() { Build(QStringLiteral("DropDown08")); }
    void BuildDropDown09() { Build(QStringLiteral("DropDown09")); }
    void BuildSubMenu03_04() { Build(QStringLiteral("SubMenu03_04")); }
    void BuildSubMenu03_06() { Build(QStringLiteral("SubMenu03_06")); }
    void BuildSubMenu04_05() { Build(QStringLiteral("SubMenu04_05")); }
    void BuildSubMenu04_06() { Build(QStringLiteral("SubMenu04_06")); }
    void BuildSubMenu04_07() { Build(QStringLiteral("SubMenu04_07")); }
    void BuildSubMenu05_03() { Build(QStringLiteral("SubMenu05_03")); }
    void BuildSubMenu05_04() { Build(QStringLiteral("SubMenu05_04")); }
    void BuildSubMenu07_03() { Build(QStringLiteral("SubMenu07_03")); }

    // Hides the sub-menus of the menu the getter returns and the drop-downs
    // of this one (the same menu whenever scripts call it); never changes
    // m_bOpen.
    void CloseAllMenus();
    void HideDropDowns();
    void HideSubMenus();
    void HideThirdLevel();  // the menu has no third level
    void Close() override { CloseAllMenus(); }

    QString m_strName = QStringLiteral("Menu_RuvoMain");
    CBkDialog*& m_pFrame = m_pParent;
    CBkDialog* m_pDropDowns[9] = {};
    // Per drop-down item, the sub-menu it opens.
    CBkDialog* m_pSubMenus01[12] = {};
    CBkDialog* m_pSubMenus02[13] = {};
    CBkDialog* m_pSubMenus03[11] = {};
    CBkDialog* m_pSubMenus04[11] = {};
    CBkDialog* m_pSubMenus05[10] = {};
    CBkDialog* m_pSubMenus06[2] = {};
    CBkDialog* m_pSubMenus07[9] = {};
    CBkDialog* m_pSubMenus08[4] = {};
    CBkDialog* m_pSubMenus09[2] = {};
    CButtonST* m_pTopButtons[10] = {};
    CButtonST* m_pItems01[12] = {};
    CButtonST* m_pItems02[13] = {};
    CButtonST* m_pItems03[11] = {};
    CButtonST* m_pItems04[11] = {};
    CButtonST* m_pItems05[10] = {};
    CButtonST* m_pItems06[2] = {};
    CButtonST* m_pItems07[9] = {};
    CButtonST* m_pItems08[4] = {};
    CButtonST* m_pItems09[2] = {};
    CButtonST* m_pItems03_04[1] = {};
    CButtonST* m_pItems03_06[6] = {};
    CButtonST* m_pItems04_05[2] = {};
    CButtonST* m_pItems04_06[2] = {};
    CButtonST* m_pItems04_07[2] = {};
    CButtonST* m_pItems05_03[5] = {};
    CButtonST* m_pItems05_04[4] = {};
    CButtonST* m_pItems07_03[3][4] = {};
};
