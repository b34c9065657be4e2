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

// Inline kernel shared by the stretch routines' inner loops.
inline TColor32 BlendRegExInline(TColor32 F, TColor32 B, int A)
{
    const int InvA = 255 - A;
    const int R = Div255(RedComponent(F) * A + RedComponent(B) * InvA);
    const int G = Div255(GreenComponent(F) * A + GreenComponent(B) * InvA);
    const int Bl = Div255(BlueComponent(F) * A + BlueComponent(B) * InvA);
    return 0xFF000000u | (TColor32(R) << 16) | (TColor32(G) << 8) | TColor32(Bl);
}
