/*
 * Translates Qt keys, modifiers and mouse buttons into virtual-key codes and the editor's own
 * shift and button values. A key event is first tried against the keypad codes and then falls back
 * to the plain key table, which answers 0 for a key it does not list. Nothing here keeps state, so
 * the functions can be called in any order.
 */
#include "imageeditor/app/VirtualKeys.h"

#include <QKeyEvent>

quint16 VirtualKeyOf(int QtKey)
{
    // Qt numbers letters and digits by their upper-case character codes, which are the virtual-key
    // codes too, so A stays 0x41.
    if (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z)
        return quint16(QtKey);
    if (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9)
        return quint16(QtKey);
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24)
        return quint16(0x70 + (QtKey - Qt::Key_F1));
    switch (QtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Period: return 0xBE;
    default: return 0;
    }
}

quint16 VirtualKeyOf(const QKeyEvent &Event)
{
    const int Key = Event.key();
    // The keypad's own keys have codes of their own.
    if (Event.modifiers() & Qt::KeypadModifier) {
        // Keypad 5 gives 0x65, while the 5 of the main row gives 0x35.
        if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
            return quint16(0x60 + (Key - Qt::Key_0));
        switch (Key) {
        case Qt::Key_Asterisk: return 0x6A;
        case Qt::Key_Plus: return 0x6B;
        case Qt::Key_Minus: return 0x6D;
        case Qt::Key_Period: return 0x6E;
        case Qt::Key_Slash: return 0x6F;
        // Keys not listed here, such as the keypad's Enter, go on to the plain table.
        default: break;
        }
    }
    return VirtualKeyOf(Key);
}

TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    TShiftState S = 0;
    if (Modifiers & Qt::ShiftModifier)
        S |= ssShift;
    if (Modifiers & Qt::AltModifier)
        S |= ssAlt;
    if (Modifiers & Qt::ControlModifier)
        S |= ssCtrl;
    if (Buttons & Qt::LeftButton)
        S |= ssLeft;
    if (Buttons & Qt::RightButton)
        S |= ssRight;
    if (Buttons & Qt::MiddleButton)
        S |= ssMiddle;
    return S;
}

TMouseButton MouseButtonOf(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Any other button, and none at all, counts as the left.
    default: return mbLeft;
    }
}
