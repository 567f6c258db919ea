/*
 * Gives the drawing toolbar its names and its storage, and leaves the shared work to the
 * CChromeToolbar base, which takes this class as its template argument. Each BuildPanel method
 * only hands its panel's name to Build, and the members below hold the panels and their items.
 * Names, methods, pointers and arrays share one numbering in which an underscore steps one level
 * down, so a panel that is added or renumbered has to change in all of them together.
 */
#pragma once

#include "chrome/CChromeTables.h"
#include "chrome/CChromeToolbar.h"

// The drawing toolbar: nineteen buttons and 29 panels in three levels, none
// built by the constructor; each is built on first use or by a script, and
// every build places the frame's popups. Buttons 1, 3 and 12 to 19 open
// panels 01, 03 and 12 to 19 upward; pointing at an item of 01, 03 or 01_10
// opens the sub-panel or gallery beside it. Item k of a list is entry k-1 of
// its array; cell (r, c) of a gallery of C columns is entry (r-1)·C + (c-1).
class CTbRUVODraw : public CChromeToolbar<CTbRUVODraw> {
public:
    CTbRUVODraw(CBkDialog* pParent, int x, int y);
    // Static, so the layout can be had through the class name without a toolbar object; it is
    // handed out by reference, not copied.
    static const CChromeLayout& Layout() { return CChromeTables::Draw(); }

    // The name is plain text, so the compiler cannot catch a wrong one; it has to stay in step
    // with the method's own suffix.
    void BuildPanel01() { Build(QStringLiteral("Panel01")); }
    void BuildPanel01_03() { Build(QStringLiteral("Panel01_03")); }
    void BuildPanel01_05() { Build(QStringLiteral("Panel01_05")); }
    void BuildPanel01_06() { Build(QStringLiteral("Panel01_06")); }
    void BuildPanel01_07() { Build(QStringLiteral("Panel01_07")); }
    void BuildPanel01_10() { Build(QStringLiteral("Panel01_10")); }
    // The number reads as a path: 01_10_01 belongs to item 1 of panel 01_10, which itself belongs
    // to item 10 of panel 01.
    void BuildPanel01_10_01() { Build(QStringLiteral("Panel01_10_01")); }
    void BuildPanel01_10_02() { Build(QStringLiteral("Panel01_10_02")); }
    void BuildPanel01_10_03() { Build(QStringLiteral("Panel01_10_03")); }
    void BuildPanel01_10_04() { Build(QStringLiteral("Panel01_10_04")); }
    void BuildPanel01_10_05() { Build(QStringLiteral("Panel01_10_05")); }
    void BuildPanel01_10_06() { Build(QStringLiteral("Panel01_10_06")); }
    void BuildPanel03() { Build(QStringLiteral("Panel03")); }
    void BuildPanel03_01() { Build(QStringLiteral("Panel03_01")); }
    void BuildPanel03_02() { Build(QStringLiteral("Panel03_02")); }
    void BuildPanel03_03() { Build(QStringLiteral("Panel03_03")); }
    void BuildPanel03_04() { Build(QStringLiteral("Panel03_04")); }
    void BuildPanel03_05() { Build(QStringLiteral("Panel03_05")); }
    void BuildPanel03_06() { Build(QStringLiteral("Panel03_06")); }
    void BuildPanel03_07() { Build(QStringLiteral("Panel03_07")); }
    void BuildPanel03_08() { Build(QStringLiteral("Panel03_08")); }
    void BuildPanel12() { Build(QStringLiteral("Panel12")); }
    void BuildPanel13() { Build(QStringLiteral("Panel13")); }
    void BuildPanel14() { Build(QStringLiteral("Panel14")); }
    void BuildPanel15() { Build(QStringLiteral("Panel15")); }
    void BuildPanel16() { Build(QStringLiteral("Panel16")); }
    void BuildPanel17() { Build(QStringLiteral("Panel17")); }
    void BuildPanel18() { Build(QStringLiteral("Panel18")); }
    void BuildPanel19() { Build(QStringLiteral("Panel19")); }

    CBkDialog* m_pBar = nullptr;
    // The panel pointers start null and the constructor builds no panel, so code that uses one
    // must reckon with null until that panel's build has run.
    CBkDialog* m_pPanel01 = nullptr;
    CBkDialog* m_pPanel01_03 = nullptr;
    CBkDialog* m_pPanel01_05 = nullptr;
    CBkDialog* m_pPanel01_06 = nullptr;
    CBkDialog* m_pPanel01_07 = nullptr;
    CBkDialog* m_pPanel01_10 = nullptr;
    CBkDialog* m_pPanel01_10_01 = nullptr;
    CBkDialog* m_pPanel01_10_02 = nullptr;
    CBkDialog* m_pPanel01_10_03 = nullptr;
    CBkDialog* m_pPanel01_10_04 = nullptr;
    CBkDialog* m_pPanel01_10_05 = nullptr;
    CBkDialog* m_pPanel01_10_06 = nullptr;
    CBkDialog* m_pPanel03 = nullptr;
    CBkDialog* m_pPanel03_01 = nullptr;
    CBkDialog* m_pPanel03_02 = nullptr;
    CBkDialog* m_pPanel03_03 = nullptr;
    CBkDialog* m_pPanel03_04 = nullptr;
    CBkDialog* m_pPanel03_05 = nullptr;
    CBkDialog* m_pPanel03_06 = nullptr;
    CBkDialog* m_pPanel03_07 = nullptr;
    CBkDialog* m_pPanel03_08 = nullptr;
    CBkDialog* m_pPanel12 = nullptr;
    CBkDialog* m_pPanel13 = nullptr;
    CBkDialog* m_pPanel14 = nullptr;
    CBkDialog* m_pPanel15 = nullptr;
    CBkDialog* m_pPanel16 = nullptr;
    CBkDialog* m_pPanel17 = nullptr;
    CBkDialog* m_pPanel18 = nullptr;
    CBkDialog* m_pPanel19 = nullptr;
    CButtonST* m_pButtons[19] = {};
    // Ten items, of which five have a panel of their own: items 3, 5, 6, 7 and 10, at entries 2,
    // 4, 5, 6 and 9.
    CButtonST* m_pItems01[10] = {};
    CButtonST* m_pItems01_03[4] = {};
    CButtonST* m_pItems01_05[4] = {};
    CButtonST* m_pItems01_06[9] = {};
    CButtonST* m_pItems01_07[5] = {};
    CButtonST* m_pItems01_10[6] = {};
    // The array is flat and does not tell its column count, so code that picks a cell must know C
    // from elsewhere. If C were 4, cell (2, 3) would be entry 1·4 + 2 = 6.
    CButtonST* m_pItems01_10_01[32] = {};
    CButtonST* m_pItems01_10_02[28] = {};
    CButtonST* m_pItems01_10_03[28] = {};
    CButtonST* m_pItems01_10_04[16] = {};
    CButtonST* m_pItems01_10_05[20] = {};
    CButtonST* m_pItems01_10_06[12] = {};
    CButtonST* m_pItems03[8] = {};
    CButtonST* m_pItems03_01[6] = {};
    CButtonST* m_pItems03_02[9] = {};
    // From here the six galleries of panel 03 have the same item counts as the six of 01_10: 32,
    // 28, 28, 16, 20 and 12.
    CButtonST* m_pItems03_03[32] = {};
    CButtonST* m_pItems03_04[28] = {};
    CButtonST* m_pItems03_05[28] = {};
    CButtonST* m_pItems03_06[16] = {};
    CButtonST* m_pItems03_07[20] = {};
    CButtonST* m_pItems03_08[12] = {};
    CButtonST* m_pItems12[12] = {};
    CButtonST* m_pItems13[12] = {};
    CButtonST* m_pItems14[10] = {};
    CButtonST* m_pItems15[14] = {};
    CButtonST* m_pItems16[8] = {};
    CButtonST* m_pItems17[12] = {};
    CButtonST* m_pItems18[22] = {};
    CButtonST* m_pItems19[22] = {};
};
