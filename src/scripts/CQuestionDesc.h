#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "platform/base/EdgeRect.h"

// What one question script does, as data: the widgets and chrome objects each
// frame's set-up creates, the instance getters, and the rows that take steps.
// The interpreter on top of the question engine plays it; the text form is read
// by CDescParser and checked by CDescValidator.
struct CQuestionDesc {
    // The course's question numbers.
    static constexpr int kFirstNumber = 1001;
    static constexpr int kLastNumber = 1400;
    static constexpr int kFrameWidth = 800;
    static constexpr int kFrameHeight = 600;
    // A combo box's closed box: one line of the 12-pixel control font and its
    // frame. Only this part has to lie inside the frame; the list may drop below.
    static constexpr int kComboBoxHeight = 20;

    struct Point {
        int x = 0;
        int y = 0;
        bool operator==(const Point&) const = default;
    };

    // A control rectangle as the window is created with it: left, top, right, bottom.
    using Rect = EdgeRect;

    // A hot region in client pixels, both bounds included on each axis.
    struct Region {
        int x1 = 0;
        int x2 = 0;
        int y1 = 0;
        int y2 = 0;
        bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
        bool operator==(const Region&) const = default;
    };

    enum Modifier { NoModifier = 0, Ctrl = 1, Shift = 2, Alt = 4 };

    // The frame window's callback slots.
    enum class Slot { LeftDown, LeftUp, DoubleClick, RightDown, RightUp, MouseMove };

    enum class WidgetKind { Chrome, ImageButton, Edit, Combo, Check, Radio, ScrollBar };
    enum class EditKind { Plain, AutoScroll, MultiLine, Password };

    // A chrome button (menu item, toolbar button, panel item) named by its picture
    // stem, such as menu_ruvomain\btn_01_11. The owner is the chrome class or the
    // widget name that holds it; empty means "the chrome object of the frame whose
    // stems have this form".
    struct ChromeRef {
        QString stem;
        QString owner;
        bool operator==(const ChromeRef&) const = default;
    };

    // A reference to a widget or chrome button of a frame, as set-up lines and
    // rows write it. A widget is named by its own name, its kind word (edit, combo,
    // check, radio, scroll) when the frame has one of that kind, or the stem of an
    // image button; frame 0 means the frame of the line that names it.
    struct Ref {
        QString widget;
        int frame = 0;
        ChromeRef chrome;
        bool isChrome() const { return !chrome.stem.isEmpty(); }
        bool operator==(const Ref&) const = default;
    };

    // The hover and normal pictures of a built chrome button replaced right after
    // its drop-down or panel is built: stem + "_in.jpg" / "_out.jpg".
    struct PictureSwap {
        ChromeRef target;
        QString stem;
    };

    struct Widget {
        WidgetKind kind = WidgetKind::Chrome;
        QString name;   // explicit name, or empty
        int frame = 0;  // the frame whose set-up creates it
        int line = 0;
        // Chrome objects: class, place, builders called right after construction
        // (the part of the method name after "Build", e.g. DropDown03, Panel18),
        // then the pictures swapped on built buttons.
        QString chromeClass;
        Point at;
        QStringList builds;
        QList<PictureSwap> pictures;
        // Image buttons: picture stem in the question's own store, place, tooltip.
        QString stem;
        QString tip;
        // Edit boxes, combo boxes, check and radio buttons, scroll bars.
        Rect rect;
        EditKind editKind = EditKind::Plain;
        QString text;        // initial edit text
        int fontHeight = 0;  // own font (宋体, weight 300); 0 = the shared control font
        QStringList items;   // combo items in order
        int selection = -1;  // initial combo selection; -1 = none
        int id = 0;          // control id
        bool checked = false;
        int rangeMin = 0;
        int rangeMax = 0;
        int position = 0;
    };

    // A slot of the frame window that first clears the open flags of the frame's
    // chrome objects (unless keepFlags) and closes their menus and panels, then
    // runs the frame's rows of that slot (thenRows) or nothing else.
    struct Closer {
        Slot slot = Slot::LeftDown;
        bool keepFlags = false;
        bool thenRows = false;
        int line = 0;
    };

    // Dragging a picture (the question's bk_drag.jpg) from a source rectangle onto
    // a drop rectangle; takes the frame's left-down, mouse-move and left-up slots.
    struct DragGesture {
        int width = 0;
        int height = 0;
        Region source;
        Region drop;
        int line = 0;
    };

    enum class Shape {
        Line,
        Rectangle,
        RightTriangle,
        Diamond,
        Ellipse,
        InnerRectangle,
        InnerEllipse
    };

    // Drawing by dragging with the overlay: a press within pressTolerance of start
    // creates it, the pointer is a cross within crossTolerance of cross, the overlay
    // shows the cross around target, and a release within releaseTolerance of end
    // takes the step. Takes the frame's left-down and mouse-move slots.
    struct DrawGesture {
        Point start;
        int pressTolerance = 20;
        Point cross;
        int crossTolerance = 20;
        Point target;
        Point end;
        int releaseTolerance = 10;
        Shape shape = Shape::Rectangle;
        unsigned pen = 0xFF0000;  // RGB
        bool needShift = false;
        int line = 0;
    };

    struct Frame {
        int number = 0;
        int line = 0;
        QList<Ref> blink;
        QList<Closer> closers;
        bool waitDoubleClick = false;
        bool hasDrag = false;
        DragGesture drag;
        bool hasDraw = false;
        DrawGesture draw;
    };

    // What the instance getter of a chrome class returns: the object created on
    // frame onFrame[f] while f is current, else the one created on frame
    // elsewhere (0: none).
    struct Getter {
        QString chromeClass;
        QMap<int, int> onFrame;
        int elsewhere = 0;
        int line = 0;
    };

    struct Condition {
        enum class Kind { TextEquals, SelectionIs, Ticked, NotTicked, PositionAtLeast };
        Kind kind = Kind::TextEquals;
        Ref widget;
        QString text;
        int value = 0;
        QString caption;  // SelectionIs: the quoted text of the chosen item, or empty
    };

    struct Trigger {
        enum class Kind { Mouse, Key, Click, Change, Select, Scroll, Drag, Draw };
        Kind kind = Kind::Mouse;
        // Mouse: the slot, its regions (any one holds; none = anywhere), the
        // modifiers that must be down (mouse and key rows), those that must be
        // up, and whether the frame holds single clicks back for a double click.
        Slot slot = Slot::LeftDown;
        QList<Region> regions;
        int modifiers = NoModifier;
        int withoutModifiers = NoModifier;
        bool deferred = false;
        // Context menu popped up from the mouse slot: resource, expected command,
        // an item made default first, a fixed client point in place of the cursor
        // (an anchor the corner drops one pixel below, as at the cursor, or the
        // corner itself), and the caption text the row quotes.
        int menu = 0;
        int command = 0;
        int defaultCommand = 0;
        bool hasFixedPoint = false;
        bool fixedPointIsCorner = false;
        Point fixedPoint;
        QString caption;
        // Key: virtual-key code and what the row compares: the code that
        // arrived, the key held now whatever arrived, or both.
        enum class KeyTest { Code, State, CodeAndState };
        int vk = 0;
        KeyTest keyTest = KeyTest::Code;
        // Click, Change, Select, Scroll: the widget or chrome button.
        Ref target;
    };

    struct Row {
        int frame = 0;
        int method = 0;  // 1-based hint line; 0 = no method recorded
        Trigger trigger;
        QList<Condition> conditions;
        int jumpTo = 0;             // 0 = advance one frame
        int recordFrame = 0;        // 0 = the current frame
        bool everyAttempt = false;  // record whenever the trigger holds, advance on the conditions
        bool keepFlag = false;      // a chrome step that closes without clearing the open flag
        // A widget row whose notification still counts after its frame was left:
        // it records the row's frame and shows the frame after it by number.
        bool alsoAfterLeaving = false;
        int line = 0;
    };

    int number = 0;
    QString topic;
    bool frameOnly = false;
    int lastStepFrame = 0;
    QString file;
    int line = 0;
    QList<Widget> widgets;
    QList<Frame> frames;  // set-up blocks in text order
    QList<Getter> getters;
    QList<Row> rows;

    // The question shows lastStepFrame + 1 frames: the last one has no step.
    int frameCount() const { return lastStepFrame + 1; }
    const Frame* frame(int n) const;
    QList<int> widgetsOf(int frame) const;
    // Index into widgets of what ref names on frame f (ref.frame overrides f);
    // -1 when nothing matches, -2 when several do.
    int findWidget(const Ref& ref, int frame) const;
    // Index of the chrome object of frame f that owns the chrome button; -1 none, -2 several.
    int findChromeOwner(const ChromeRef& ref, int frame) const;

    static QString kindWord(WidgetKind kind);
    static QString slotWord(Slot slot);
};
