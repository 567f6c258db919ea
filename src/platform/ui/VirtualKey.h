#pragma once

#include <Qt>

// The key numbers the question scripts compare: letters are their upper-case
// character codes whatever Shift says, digits their character codes, the other
// keys the numbers below. 0 means a key without a number.
class VirtualKey {
public:
    enum : int {
        LButton = 1,
        RButton = 2,
        MButton = 4,
        Back = 8,
        Tab = 9,
        Clear = 12,
        Enter = 13,
        Shift = 16,
        Control = 17,
        Alt = 18,
        Pause = 19,
        CapsLock = 20,
        Escape = 27,
        Space = 32,
        PageUp = 33,
        PageDown = 34,
        End = 35,
        Home = 36,
        Left = 37,
        Up = 38,
        Right = 39,
        Down = 40,
        PrintScreen = 44,
        Insert = 45,
        Delete = 46,
        Help = 47,
        LeftWin = 91,
        Apps = 93,
        Numpad0 = 96,  // to Numpad0 + 9
        Multiply = 106,
        Add = 107,
        Subtract = 109,
        Decimal = 110,
        Divide = 111,
        F1 = 112,  // to F24 = 135
        F10 = 121,
        F12 = 123,
        NumLock = 144,
        ScrollLock = 145,
        Semicolon = 186,
        Plus = 187,
        Comma = 188,
        Minus = 189,
        Period = 190,
        Slash = 191,
        Grave = 192,
        LeftBracket = 219,
        Backslash = 220,
        RightBracket = 221,
        Quote = 222,
    };

    // The number of a Qt key; the keypad modifier selects the keypad numbers.
    static int FromQtKey(int key, Qt::KeyboardModifiers modifiers = {});

    // A key press that the system treats apart: pressed with Alt held, Alt
    // itself, or F10.
    static bool IsSystemKey(int key, Qt::KeyboardModifiers modifiers);
};
