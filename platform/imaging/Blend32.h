#pragma once
// Master-alpha blending of TColor32 values, standing in for the blend routines of the
// original 32-bit graphics library.
//
// Formula (one choice, used everywhere): with m the low byte of the master value and
// a = Round(alpha(F) * m / 255), each colour channel becomes
//     Round((F.c * a + B.c * (255 - a)) / 255)
// and the result is opaque (alpha 255). With a = 0 the destination is left exactly as it was.
// Callers that keep their own alpha (the default layer blend) overwrite the alpha afterwards.
#include "platform/imaging/Color32.h"

// The blend of F over B at master M as a value.
TColor32 BlendRegEx(TColor32 F, TColor32 B, TColor32 M);

// The same, in place on B.
inline void BlendMemEx(TColor32 F, TColor32 &B, TColor32 M) { B = BlendRegEx(F, B, M); }

// The effective coverage a of the formula above.
inline int MasterAlpha(TColor32 F, TColor32 M) { return Div255(AlphaComponent(F) * int(M & 0xFF)); }

// Inline kernel shared by the stretch routines' inner loops. Red and blue travel together in
// one 32-bit value, green alone; each 16-bit lane is divided by 255 with the same rounding as
// Div255, so the result equals the per-channel formula exactly.
inline TColor32 BlendRegExInline(TColor32 F, TColor32 B, int A)
{
    const quint32 InvA = quint32(255 - A);
    quint32 RB = (F & 0x00FF00FFu) * quint32(A) + (B & 0x00FF00FFu) * InvA + 0x00800080u;
    RB = ((RB + ((RB >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    quint32 G = ((F >> 8) & 0xFFu) * quint32(A) + ((B >> 8) & 0xFFu) * InvA + 0x80u;
    G = ((G + (G >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | RB | (G << 8);
}
