#pragma once
// Keys and mouse state of Qt events in the form the editor's tools and shortcuts take them:
// virtual-key codes, the shift state with its button bits, and the mouse button.
#include "imageeditor/core/ActionObject.h"

#include <Qt>

class QKeyEvent;

// The virtual-key code of a Qt key (letters and digits as their upper-case character codes);
// 0 for keys without one.
quint16 VirtualKeyOf(int QtKey);
quint16 VirtualKeyOf(const QKeyEvent &Event);
TShiftState ShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton);
TMouseButton MouseButtonOf(Qt::MouseButton Button);
