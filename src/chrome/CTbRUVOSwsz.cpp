/*
 * Binds the 3-D toolbar's pointers and arrays to their panel keys first, and only then constructs
 * the toolbar.
 */
#include "chrome/CTbRUVOSwsz.h"

CTbRUVOSwsz::CTbRUVOSwsz(CBkDialog* pParent, int x, int y) : CChromeToolbar(pParent, x, y)
{
    BindBar(&m_pBar);
    BindButtons(m_pButtons);
    BindPanel("06", &m_pPanel06, m_pItems06);
    BindPanel("07", &m_pPanel07, m_pItems07);
    BindPanel("08", &m_pPanel08, m_pItems08);
    BindPanel("09", &m_pPanel09, m_pItems09);
    BindPanel("10", &m_pPanel10, m_pItems10);
    Construct();
}
