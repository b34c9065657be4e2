// Qt keys, modifiers and buttons as the tools take them.
#include "imageeditor/app/VirtualKeys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

// Key presses from a table are built as QKeyEvents and sent through VirtualKeyOf; ShiftStateOf and
// MouseButtonOf are then checked directly with a few combinations.
TEST(VirtualKeys, KeysModifiersAndButtons)
{
    // The keypad modifier picks the code for digits and signs: Key_0 gives 0x30, on the keypad
    // 0x60. Arrows and Enter keep one code in both places, Shift leaves Z at 0x5A, and a key
    // without a code, such as Eacute, gives 0.
    const struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        quint16 Code;
    } Keys[] = {
        {Qt::Key_A, Qt::NoModifier, 0x41},       {Qt::Key_Z, Qt::ShiftModifier, 0x5A},
        {Qt::Key_0, Qt::NoModifier, 0x30},       {Qt::Key_0, Qt::KeypadModifier, 0x60},
        {Qt::Key_F1, Qt::NoModifier, 0x70},      {Qt::Key_F12, Qt::NoModifier, 0x7B},
        {Qt::Key_Left, Qt::NoModifier, VK_LEFT}, {Qt::Key_Down, Qt::KeypadModifier, VK_DOWN},
        {Qt::Key_Return, Qt::NoModifier, 0x0D},  {Qt::Key_Enter, Qt::KeypadModifier, 0x0D},
        {Qt::Key_Escape, Qt::NoModifier, 0x1B},  {Qt::Key_Delete, Qt::NoModifier, 0x2E},
        {Qt::Key_Equal, Qt::NoModifier, 0xBB},   {Qt::Key_Minus, Qt::NoModifier, 0xBD},
        {Qt::Key_Minus, Qt::KeypadModifier, 0x6D}, {Qt::Key_Plus, Qt::KeypadModifier, 0x6B},
        {Qt::Key_Eacute, Qt::NoModifier, 0},
    };
    for (const auto &K : Keys) {
        const QKeyEvent Event(QEvent::KeyPress, K.Key, K.Modifiers);
        EXPECT_EQ(VirtualKeyOf(Event), K.Code) << K.Key;
    }
    // Modifiers and held buttons end up as bits of one value, so the expected states are joined
    // with |.
    EXPECT_EQ(ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier, Qt::LeftButton), ssShift | ssCtrl | ssLeft);
    EXPECT_EQ(ShiftStateOf(Qt::AltModifier, Qt::RightButton | Qt::MiddleButton), ssAlt | ssRight | ssMiddle);
    EXPECT_EQ(MouseButtonOf(Qt::RightButton), mbRight);
    EXPECT_EQ(MouseButtonOf(Qt::MiddleButton), mbMiddle);
    EXPECT_EQ(MouseButtonOf(Qt::LeftButton), mbLeft);
}
