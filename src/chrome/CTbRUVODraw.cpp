/*
 * Ties each panel of a large drawing toolbar to a pointer for its window and an array for its
 * items, then constructs the toolbar. Panels are matched by name, and the number groups in a name
 * follow the nesting, as in 01, 01_10 and 01_10_01.
 */
#include "chrome/CTbRUVODraw.h"

CTbRUVODraw::CTbRUVODraw(CBkDialog* pParent, int x, int y) : CChromeToolbar(pParent, x, y)
{
    BindBar(&m_pBar);
    BindButtons(m_pButtons);
    BindPanel("01", &m_pPanel01, m_pItems01);
    BindPanel("01_03", &m_pPanel01_03, m_pItems01_03);
    BindPanel("01_05", &m_pPanel01_05, m_pItems01_05);
    BindPanel("01_06", &m_pPanel01_06, m_pItems01_06);
    BindPanel("01_07", &m_pPanel01_07, m_pItems01_07);
    BindPanel("01_10", &m_pPanel01_10, m_pItems01_10);
    // Each name, window pointer and item array must belong together; a mixed-up pair would still
    // compile if the types fit.
    BindPanel("01_10_01", &m_pPanel01_10_01, m_pItems01_10_01);
    BindPanel("01_10_02", &m_pPanel01_10_02, m_pItems01_10_02);
    BindPanel("01_10_03", &m_pPanel01_10_03, m_pItems01_10_03);
    BindPanel("01_10_04", &m_pPanel01_10_04, m_pItems01_10_04);
    BindPanel("01_10_05", &m_pPanel01_10_05, m_pItems01_10_05);
    BindPanel("01_10_06", &m_pPanel01_10_06, m_pItems01_10_06);
    BindPanel("03", &m_pPanel03, m_pItems03);
    BindPanel("03_01", &m_pPanel03_01, m_pItems03_01);
    BindPanel("03_02", &m_pPanel03_02, m_pItems03_02);
    BindPanel("03_03", &m_pPanel03_03, m_pItems03_03);
    BindPanel("03_04", &m_pPanel03_04, m_pItems03_04);
    BindPanel("03_05", &m_pPanel03_05, m_pItems03_05);
    BindPanel("03_06", &m_pPanel03_06, m_pItems03_06);
    BindPanel("03_07", &m_pPanel03_07, m_pItems03_07);
    BindPanel("03_08", &m_pPanel03_08, m_pItems03_08);
    BindPanel("12", &m_pPanel12, m_pItems12);
    BindPanel("13", &m_pPanel13, m_pItems13);
    BindPanel("14", &m_pPanel14, m_pItems14);
    BindPanel("15", &m_pPanel15, m_pItems15);
    BindPanel("16", &m_pPanel16, m_pItems16);
    BindPanel("17", &m_pPanel17, m_pItems17);
    BindPanel("18", &m_pPanel18, m_pItems18);
    BindPanel("19", &m_pPanel19, m_pItems19);
    // Keep this call after the bindings, and put the binding of a new panel above it, as in the
    // other toolbar classes.
    Construct();
}
