#pragma once
// The pictures of the tool windows' speed buttons, drawn here at 16 x 16 (and twice that for
// high-density screens): delete, copy, paste, to back, to front, rotate, make copies and the
// three side views.
#include <QIcon>

enum class TToolGlyph { Delete, Copy, Paste, ToBack, ToFront, Rotate, MakeCopies, BothSides, FirstSide, SecondSide };

QIcon ToolWindowGlyph(TToolGlyph glyph);
