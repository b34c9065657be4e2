#pragma once
// 32-bit colour values of the image editor's compositing: blue in the lowest byte, then
// green, red and alpha in the top byte. The layout equals QRgb, so a QImage of format
// ARGB32 can show a buffer of these values without conversion.
#include <QtGlobal>
#include <QRgb>

using TColor32 = quint32;

constexpr TColor32 clBlack32 = 0xFF000000u;
constexpr TColor32 clWhite32 = 0xFFFFFFFFu;
constexpr TColor32 clTransparent32 = 0x00000000u;
// Fill value of empty work-bitmap pixels (black with alpha 1); counts as empty like 0.
constexpr TColor32 clEmpty32 = 0x01000000u;

constexpr TColor32 Color32(int R, int G, int B, int A = 255)
{
    return (TColor32(A & 0xFF) << 24) | (TColor32(R & 0xFF) << 16) | (TColor32(G & 0xFF) << 8)
        | TColor32(B & 0xFF);
}

constexpr int AlphaComponent(TColor32 C) { return int(C >> 24); }
constexpr int RedComponent(TColor32 C) { return int((C >> 16) & 0xFF); }
constexpr int GreenComponent(TColor32 C) { return int((C >> 8) & 0xFF); }
constexpr int BlueComponent(TColor32 C) { return int(C & 0xFF); }

constexpr TColor32 SetAlpha(TColor32 C, int A) { return (C & 0x00FFFFFFu) | (TColor32(A & 0xFF) << 24); }

// True for the two values that mark an empty pixel of a work bitmap.
constexpr bool IsEmptyPixel32(TColor32 C) { return C == 0 || C == clEmpty32; }

// A Windows colour reference (0x00BBGGRR) as an opaque TColor32, and back.
TColor32 Color32FromWinColor(quint32 WinColor, int Alpha = 255);
quint32 WinColorFromColor32(TColor32 C);

// Rounded x / 255 for 0 <= x <= 255 * 255, without a division.
constexpr int Div255(int X)
{
    X += 128;
    return (X + (X >> 8)) >> 8;
}
