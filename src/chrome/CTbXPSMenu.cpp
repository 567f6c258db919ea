/*
 * Ties the start button, the start menu and its cascade to their member slots by key, then
 * constructs them. Closing goes through the instance getter, which the constructor clears, so a
 * getter has to be set after construction before ClosePanels can hide anything.
 */
#include "chrome/CTbXPSMenu.h"

#include "chrome/CChromeTables.h"

CTbXPSMenu::CTbXPSMenu(CBkDialog* pParent, int x, int y) : CChromeFacade(pParent, x, y)
{
    s_pfnGetInstance = nullptr;
    // A single pointer, not an array, so its count is given by hand.
    BindButtons(&m_pButton, 1);
    BindPanel("smenu", &m_pStartMenu, m_pItemsSmenu);
    BindPanel("smenu_09", &m_pPanelSmenu09, m_pItemsSmenu09);
    BindPanel("prog", &m_pPanelProg, m_pItemsProg);
    BindPanel("prog_05", &m_pPanelProg05, m_pItemsProg05);
    BindPanel("prog_06", &m_pPanelProg06, m_pItemsProg06);
    BindPanel("prog_06_01", &m_pPanelProg06_01, m_pItemsProg06_01);
    BindPanel("prog_06_02", &m_pPanelProg06_02, m_pItemsProg06_02);
    BindPanel("prog_06_03", &m_pPanelProg06_03, m_pItemsProg06_03);
    BindPanel("prog_06_04", &m_pPanelProg06_04, m_pItemsProg06_04);
    BindPanel("prog_07", &m_pPanelProg07, m_pItemsProg07);
    BindPanel("prog_13", &m_pPanelProg13, m_pItemsProg13);
    BindPanel("prog_14", &m_pPanelProg14, m_pItemsProg14);
    BindPanel("prog_16", &m_pPanelProg16, m_pItemsProg16);
    BindPanel("prog_16_01", &m_pPanelProg16_01, m_pItemsProg16_01);
    BindPanel("prog_17", &m_pPanelProg17, m_pItemsProg17);
    BindPanel("prog_18", &m_pPanelProg18, m_pItemsProg18);
    Construct();
}

CTbXPSMenu::~CTbXPSMenu() = default;

const CChromeLayout& CTbXPSMenu::Layout()
{
    return CChromeTables::StartMenu();
}

void CTbXPSMenu::ClosePanels()
{
    // Acts on the getter's menu, which need not be this one; a null from the getter hides nothing.
    if (CTbXPSMenu* menu = s_pfnGetInstance ? s_pfnGetInstance() : nullptr) menu->HideOwnPanels();
}
