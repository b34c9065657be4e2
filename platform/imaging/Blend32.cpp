/*
 * Blends one pixel through the shared inline kernel.
 */
#include "platform/imaging/Blend32.h"

TColor32 BlendRegEx(TColor32 F, TColor32 B, TColor32 M)
{
    const int A = MasterAlpha(F, M);
    // The kernel would force B's alpha to 255.
    if (A == 0)
        return B;
    return BlendRegExInline(F, B, A);
}
