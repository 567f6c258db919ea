/*
 * Turns Qt key codes into the key numbers of VirtualKey. FromQtKey tries the keypad table first
 * when the keypad modifier is set, then the ranges of letters, digits and function keys, then the
 * single keys, and last the shifted characters. A result of 0 means that the key has no number
 * here. IsSystemKey stands apart and looks only at the Qt key and its modifiers.
 */
#include "VirtualKey.h"

namespace {

// Shifted characters of the standard layout give the number of their key.
int shiftedKey(int key)
{
    // Qt names the character typed, not the key: Shift and 1 can arrive as Key_Exclam, which gives
    // '1' just as the bare key does.
    switch (key) {
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    case Qt::Key_Underscore:
        return VirtualKey::Minus;
    case Qt::Key_Plus:
        return VirtualKey::Plus;
    case Qt::Key_BraceLeft:
        return VirtualKey::LeftBracket;
    case Qt::Key_BraceRight:
        return VirtualKey::RightBracket;
    case Qt::Key_Bar:
        return VirtualKey::Backslash;
    case Qt::Key_Colon:
        return VirtualKey::Semicolon;
    case Qt::Key_QuoteDbl:
        return VirtualKey::Quote;
    case Qt::Key_Less:
        return VirtualKey::Comma;
    case Qt::Key_Greater:
        return VirtualKey::Period;
    case Qt::Key_Question:
        return VirtualKey::Slash;
    case Qt::Key_AsciiTilde:
        return VirtualKey::Grave;
    default:
        return 0;
    }
}

int keypadKey(int key)
{
    // The digits follow one another in both sets: Key_7 gives Numpad0 + 7.
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VirtualKey::Numpad0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return VirtualKey::Multiply;
    case Qt::Key_Plus:
        return VirtualKey::Add;
    case Qt::Key_Minus:
        return VirtualKey::Subtract;
    // The character on the decimal key depends on the keyboard layout, so both give the same
    // number.
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return VirtualKey::Decimal;
    case Qt::Key_Slash:
        return VirtualKey::Divide;
    case Qt::Key_Enter:
        return VirtualKey::Enter;
    default:
        // Not an error: FromQtKey then looks the key up as an ordinary one, as for an arrow or
        // Home reported with the keypad modifier.
        return 0;
    }
}

}  // namespace

int VirtualKey::FromQtKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        // Must come before the digit range below, which would answer a keypad 7 with the number of
        // the main 7.
        if (const int k = keypadKey(key)) return k;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;  // upper-case codes already
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return key;
    // Counted from the first function key: Key_F5 gives F1 + 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return Back;
    case Qt::Key_Tab:
    // Qt reports Shift and Tab as Key_Backtab, though it is the same key.
    case Qt::Key_Backtab:
        return Tab;
    case Qt::Key_Clear:
        return Clear;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Enter;
    case Qt::Key_Shift:
        return Shift;
    case Qt::Key_Control:
        return Control;
    case Qt::Key_Alt:
        return Alt;
    case Qt::Key_Pause:
        return Pause;
    case Qt::Key_CapsLock:
        return CapsLock;
    case Qt::Key_Escape:
        return Escape;
    case Qt::Key_Space:
        return Space;
    case Qt::Key_PageUp:
        return PageUp;
    case Qt::Key_PageDown:
        return PageDown;
    case Qt::Key_End:
        return End;
    case Qt::Key_Home:
        return Home;
    case Qt::Key_Left:
        return Left;
    case Qt::Key_Up:
        return Up;
    case Qt::Key_Right:
        return Right;
    case Qt::Key_Down:
        return Down;
    case Qt::Key_Print:
        return PrintScreen;
    case Qt::Key_Insert:
        return Insert;
    case Qt::Key_Delete:
        return Delete;
    case Qt::Key_Help:
        return Help;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return LeftWin;
    case Qt::Key_Menu:
        return Apps;
    case Qt::Key_NumLock:
        return NumLock;
    case Qt::Key_ScrollLock:
        return ScrollLock;
    case Qt::Key_Semicolon:
        return Semicolon;
    // The equals sign and the plus share a key on the standard layout, so this gives the same
    // number as Key_Plus does in shiftedKey; the plus of the keypad gives Add instead.
    case Qt::Key_Equal:
        return Plus;
    case Qt::Key_Comma:
        return Comma;
    case Qt::Key_Minus:
        return Minus;
    case Qt::Key_Period:
        return Period;
    case Qt::Key_Slash:
        return Slash;
    case Qt::Key_QuoteLeft:
        return Grave;
    case Qt::Key_BracketLeft:
        return LeftBracket;
    case Qt::Key_Backslash:
        return Backslash;
    case Qt::Key_BracketRight:
        return RightBracket;
    case Qt::Key_Apostrophe:
        return Quote;
    default:
        // Reached only by keys without a case above, so a shifted character is tried last:
        // Key_Question ends as Slash, and a key unknown there too gives 0.
        return shiftedKey(key);
    }
}

bool VirtualKey::IsSystemKey(int key, Qt::KeyboardModifiers modifiers)
{
    // True for any key pressed together with Alt, and for Alt and F10 by themselves whatever the
    // modifiers say.
    return (modifiers & Qt::AltModifier) || key == Qt::Key_Alt || key == Qt::Key_F10;
}
