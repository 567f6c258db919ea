#pragma once

#include "chrome/CChromeFacade.h"

class CButtonST;

// The desktop's start button with the start menu and its cascade of fifteen
// program menus. The start button opens and closes the start menu; pointing
// at an item that opens a program menu shows that menu with every menu above
// it in the cascade and hides the others; a click on any other item closes
// everything. The constructor clears the instance getter, and the x and y it
// is given are kept but place nothing.
class CTbXPSMenu : public CChromeFacade<CTbXPSMenu> {
public:
    CTbXPSMenu(CBkDialog* pParent, int x, int y);
    ~CTbXPSMenu() override;

    static const CChromeLayout& Layout();

    void BuildSmenu09() { Build(QStringLiteral("Smenu09")); }
    void BuildProg() { Build(QStringLiteral("Prog")); }
    void BuildProg05() { Build(QStringLiteral("Prog05")); }
    void BuildProg06() { Build(QStringLiteral("Prog06")); }
    void BuildProg06_01() { Build(QStringLiteral("Prog06_01")); }
    void BuildProg06_02() { Build(QStringLiteral("Prog06_02")); }
    void BuildProg06_03() { Build(QStringLiteral("Prog06_03")); }
    void BuildProg06_04() { Build(QStringLiteral("Prog06_04")); }
    void BuildProg07() { Build(QStringLiteral("Prog07")); }
    void BuildProg13() { Build(QStringLiteral("Prog13")); }
    void BuildProg14() { Build(QStringLiteral("Prog14")); }
    void BuildProg16() { Build(QStringLiteral("Prog16")); }
    void BuildProg16_01() { Build(QStringLiteral("Prog16_01")); }
    void BuildProg17() { Build(QStringLiteral("Prog17")); }
    void BuildProg18() { Build(QStringLiteral("Prog18")); }

    // Hides the start menu and every program menu of the object the getter
    // returns; never changes m_bOpen. Also the click of most items.
    void ClosePanels();
    void Close() override { ClosePanels(); }

    CBkDialog* m_pStartMenu = nullptr;
    CBkDialog* m_pPanelSmenu09 = nullptr;
    CBkDialog* m_pPanelProg = nullptr;
    CBkDialog* m_pPanelProg05 = nullptr;
    CBkDialog* m_pPanelProg06 = nullptr;
    CBkDialog* m_pPanelProg06_01 = nullptr;
    CBkDialog* m_pPanelProg06_02 = nullptr;
    CBkDialog* m_pPanelProg06_03 = nullptr;
    CBkDialog* m_pPanelProg06_04 = nullptr;
    CBkDialog* m_pPanelProg07 = nullptr;
    CBkDialog* m_pPanelProg13 = nullptr;
    CBkDialog* m_pPanelProg14 = nullptr;
    CBkDialog* m_pPanelProg16 = nullptr;
    CBkDialog* m_pPanelProg16_01 = nullptr;
    CBkDialog* m_pPanelProg17 = nullptr;
    CBkDialog* m_pPanelProg18 = nullptr;
    CButtonST* m_pButton = nullptr;
    CButtonST* m_pItemsSmenu[20] = {};
    CButtonST* m_pItemsSmenu09[4] = {};
    CButtonST* m_pItemsProg[18] = {};
    CButtonST* m_pItemsProg05[5] = {};
    CButtonST* m_pItemsProg06[15] = {};
    CButtonST* m_pItemsProg06_01[4] = {};
    CButtonST* m_pItemsProg06_02[6] = {};
    CButtonST* m_pItemsProg06_03[9] = {};
    CButtonST* m_pItemsProg06_04[3] = {};
    CButtonST* m_pItemsProg07[1] = {};
    CButtonST* m_pItemsProg13[1] = {};
    CButtonST* m_pItemsProg14[3] = {};
    CButtonST* m_pItemsProg16[1] = {};
    CButtonST* m_pItemsProg16_01[1] = {};
    CButtonST* m_pItemsProg17[3] = {};
    CButtonST* m_pItemsProg18[2] = {};
};
