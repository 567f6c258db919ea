#pragma once

#include <QList>
#include <QMap>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>

// The data of one simulated chrome class (main menu, toolbar, colour button,
// start menu): its buttons, its panels with their places and items, and what
// each button does when it is clicked or pointed at. One runtime
// (CChromeObject) builds every class from its table; the tables hold no
// widgets and no behaviour of their own.
//
// Picture names are keys of the current subject's image store, in lower case.
// A button has a stem, "menu_ruvomain\btn_01_03"; its hover picture is the stem
// plus "_in.jpg" and its normal picture the stem plus "_out.jpg". Scripts and
// question descriptions name buttons by stem.
class CChromeLayout {
public:
    // What a button does. Every action first asks the class's instance getter
    // for the object to act on and does nothing more without one; it acts on
    // that object, whichever object's button fired.
    enum class Act {
        None,         // no callback at all
        Getter,       // asks the getter and does nothing else
        Close,        // closes every panel (ClosePanels, CloseAllMenus)
        CloseLeave,   // closes every panel, then leaves menu mode
        HideFrom,     // hides the panels of level `arg` and deeper
        Toggle,       // outside menu mode: enters it and opens panel `arg`;
                      // in menu mode: leaves it and closes every panel
        Switch,       // closes every panel; in menu mode opens panel `arg` with
                      // the panels above it (building first where the class
                      // builds on hover, see hoverBuilds)
        Open,         // hides panel `arg`'s level and deeper, opens the panel
        OpenPath,     // hides panel `arg`'s level and deeper, opens the panel
                      // and every panel above it
        Cascade,      // opens panel `arg` and every panel above it, hides every
                      // other panel of level 1 and deeper
        StartToggle,  // a level-0 panel shown: closes every panel; else shows
                      // the level-0 panels
        StartHover,   // shows the level-0 panels, hides every other
    };
    struct Action {
        Act act = Act::None;
        int arg = -1;  // a panel index, or the level of HideFrom
        bool operator==(const Action&) const = default;
    };

    // One button: a bar button, a title, the start button or a panel item.
    struct Button {
        QString stem;
        // Place in its parent window. A flowing button starts pos.x() pixels
        // after the right edge of the previous button (its hover picture's
        // width, none without the picture); its y is pos.y().
        QPoint pos;
        bool flow = false;
        int id = 1001;
        std::optional<QString> tip;  // none: no tool tip at all
        Action click;
        Action hover;
    };

    // Where a panel goes, from the object's origin (x, y) unless the class
    // places from the frame (placesFromOrigin false). h is the panel's own
    // height once it is sized to its background.
    struct Place {
        enum Kind {
            Down,    // registered at (x + dx, y + dy)
            Up,      // registered at (x + dx, y + dy - h): its lower edge at y + dy
            UpFrom,  // registered at (x + dx, y + dy - height of panel `ref`)
            Screen,  // a popup window, registered at the frame's screen
                     // origin plus (dx, dy)
            Direct,  // not registered: moved at once to (x + dx, y + dy - h)
        };
        Kind kind = Down;
        int dx = 0;
        int dy = 0;
        int ref = -1;
        // The point for the given origin, own height and the height of panel
        // ref (0 when that panel is missing).
        QPoint at(QPoint origin, int h, int refHeight = 0) const;
    };

    struct Panel {
        QString name;     // "03_06", "prog_06_01"; the panel members carry it
        QString builder;  // the builder's name after "Build": "SubMenu03_06"; empty: none
        QString background;
        int level = 1;    // 0 start menu, 1 drop-down, 2 sub-menu, 3 gallery
        int parent = -1;  // the panel that holds the item opening this one
        Place place;
        QList<Button> items;
    };

    QString className;
    QString folder;
    // The bar's background; empty: no bar, the buttons stand on the frame.
    QString barBackground;
    // Buttons on the frame are placed from the object's origin, else at their
    // own place. Likewise panels.
    bool buttonsFromOrigin = true;
    bool placesFromOrigin = true;
    int openAtStart = 0;                // the menu-mode flag after construction
    bool hoverBuilds = false;           // Switch builds its panel outside menu mode too
    bool buildRepositions = false;      // every build places the frame's popups
    bool constructRepositions = false;  // construction ends by placing them
    QList<Button> buttons;
    QList<Panel> panels;
    QList<int> built;  // panels the constructor builds, in order

    int panelIndex(const QString& name) const;
    int builderIndex(const QString& builder) const;
    // The panel and its ancestors, the outermost first.
    QList<int> path(int panel) const;
    // Whether the class builds a button with that stem (any case).
    bool hasStem(const QString& stem) const;
    // Every stem of the class: buttons, then panel items in panel order.
    QStringList stems() const;

    // Helpers that write the tables as the class descriptions give them.

    // Items in one column at x: the running top starts at top, each item's
    // gap is added before it is placed and the pitch after it (a missing gap
    // is 0). Stems are format filled with the item number first + k - 1, ids
    // run from firstId.
    static QList<Button> column(int x, int top, int pitch, const QList<int>& gaps, int count,
                                const QString& format, int firstId, Action click, Action hover,
                                int first = 1);
    // A grid of rows by cols cells, row by row: cell (r, c) at
    // (x + dx·(c-1), y + dy·(r-1)), its stem format filled with r + rowBase
    // and c, its id rowId + r - 1.
    static QList<Button> grid(int rows, int cols, int x, int y, int dx, int dy,
                              const QString& format, int rowId, Action click, Action hover,
                              int rowBase = 0);
    // Items in one row at y from x, dx apart, ids rising from firstId; stems as
    // for column.
    static QList<Button> row(int x, int y, int dx, int count, const QString& format, int firstId,
                             Action click, Action hover, int first = 1);
    // Bar buttons in one row: button 1 at first, each further button k gaps[k]
    // pixels after the previous one's right edge; stems format filled with k,
    // every button with the id.
    static QList<Button> bar(QPoint first, int count, const QString& format, int id,
                             const QMap<int, int>& gaps, Action click, Action hover);
    // Gives items[from], items[from + 1], … the tool tips in order.
    static void setTips(QList<Button>& items, const QStringList& tips, int from = 0);
    // A stem format with %1, %2 filled with numbers, each as two digits.
    static QString fill(const QString& format, std::initializer_list<int> numbers);

    // A bar without panels: its background, and buttons as bar() makes them,
    // each clicked to close and leave menu mode, with the hover action given.
    static CChromeLayout buttonBar(const QString& className, const QString& folder,
                                   const QString& background, QPoint first, int count,
                                   const QString& format, int id, const QMap<int, int>& gaps,
                                   Action hover);
    // A one-button drop bar: the bar is the button's normal picture, the
    // button stands at its origin and opens the class's one panel, which the
    // constructor builds.
    static CChromeLayout dropBar(const QString& className, const QString& folder,
                                 const QString& stem, const Panel& panel);
    // A colour panel's items: the automatic item at (24, 10), the eight
    // scheme colours in a row at y 32 from x 24, 18 pixels apart, then
    // `below` items in a column at x 2 from belowTop, 22 pixels apart; stems
    // prefix + "01", prefix + "0201" … "0208", prefix + "03" …; ids from 1001;
    // every item with an empty tool tip.
    static QList<Button> schemeSwatches(const QString& prefix, int belowTop, int below);
    // The scheme row and colour grid of the line- and fill-colour pickers of
    // folder dir: the eight scheme colours at (4, rowY), 18 pixels apart,
    // stems btn_draw_14_0302 … 0309, ids 1002 …; then the 5 by 8 grid at
    // (4, gridY), 18 pixels apart both ways, stems btn_draw_15_0301 … 0708,
    // one id per row from 1003.
    static QList<Button> colourRows(const QString& dir, int rowY, int gridY);
    // The tool tips of the eight scheme colours; the fifth names the colour
    // the picker sets.
    static QStringList schemeTips(const QString& fifth);
};
