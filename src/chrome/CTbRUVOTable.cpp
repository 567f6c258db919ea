/*
 * Binds the bar, its buttons and panel 06, then constructs.
 */
#include "chrome/CTbRUVOTable.h"

CTbRUVOTable::CTbRUVOTable(CBkDialog* pParent, int x, int y) : CChromeToolbar(pParent, x, y)
{
    BindBar(&m_pBar);
    BindButtons(m_pButtons);
    BindPanel("06", &m_pPanel, m_pItems);
    Construct();
}
