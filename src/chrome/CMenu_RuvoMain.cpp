/*
 * Connects the menu's pointer members to the named parts of its layout, then has the base class
 * construct the menu. The hide methods work from the deepest level up, partly through the instance
 * getter.
 */
#include "chrome/CMenu_RuvoMain.h"

#include "chrome/CChromeTables.h"

CMenu_RuvoMain::CMenu_RuvoMain(CBkDialog* pFrame, int x, int y) : CChromeFacade(pFrame, x, y)
{
    BindButtons(m_pTopButtons);
    BindPanel("01", &m_pDropDowns[0], m_pItems01);
    BindPanel("02", &m_pDropDowns[1], m_pItems02);
    BindPanel("03", &m_pDropDowns[2], m_pItems03);
    BindPanel("04", &m_pDropDowns[3], m_pItems04);
    BindPanel("05", &m_pDropDowns[4], m_pItems05);
    BindPanel("06", &m_pDropDowns[5], m_pItems06);
    BindPanel("07", &m_pDropDowns[6], m_pItems07);
    BindPanel("08", &m_pDropDowns[7], m_pItems08);
    BindPanel("09", &m_pDropDowns[8], m_pItems09);
    // Sub-menu "03_04" goes to entry 3, the opening item's number less one.
    BindPanel("03_04", &m_pSubMenus03[3], m_pItems03_04);
    BindPanel("03_06", &m_pSubMenus03[5], m_pItems03_06);
    BindPanel("04_05", &m_pSubMenus04[4], m_pItems04_05);
    BindPanel("04_06", &m_pSubMenus04[5], m_pItems04_06);
    BindPanel("04_07", &m_pSubMenus04[6], m_pItems04_07);
    BindPanel("05_03", &m_pSubMenus05[2], m_pItems05_03);
    BindPanel("05_04", &m_pSubMenus05[3], m_pItems05_04);
    BindPanel("07_03", &m_pSubMenus07[2], m_pItems07_03);
    // Runs last, once the bindings exist. It belongs in this body because the members' null
    // initialisers run after the base constructor.
    Construct();
}

CMenu_RuvoMain::~CMenu_RuvoMain() = default;

const CChromeLayout& CMenu_RuvoMain::Layout()
{
    return CChromeTables::MainMenu();
}

void CMenu_RuvoMain::HideThirdLevel()
{
    Instance();
}

void CMenu_RuvoMain::HideSubMenus()
{
    CChromeObject* menu = Instance();
    if (!menu) return;
    // The unchecked cast relies on the getter returning a CMenu_RuvoMain.
    static_cast<CMenu_RuvoMain*>(menu)->HideOwnLevel(2);
    HideThirdLevel();
}

void CMenu_RuvoMain::HideDropDowns()
{
    // Without an instance nothing is hidden, not even this menu's own drop-downs.
    if (!Instance()) return;
    HideThirdLevel();
    HideSubMenus();
    HideOwnLevel(1);
}

void CMenu_RuvoMain::CloseAllMenus()
{
    HideThirdLevel();
    HideSubMenus();
    HideDropDowns();
}
