/*
 * Binds the bar, button and panel pointers to their layout names before construction starts.
 */
#include "chrome/CTbRUVOArt.h"

CTbRUVOArt::CTbRUVOArt(CBkDialog* pParent, int x, int y) : CChromeToolbar(pParent, x, y)
{
    BindBar(&m_pBar);
    BindButtons(m_pButtons);
    BindPanel("05", &m_pPanel05, m_pItems05);
    BindPanel("08", &m_pPanel08, m_pItems08);
    BindPanel("09", &m_pPanel09, m_pItems09);
    Construct();
}
