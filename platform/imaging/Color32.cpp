/*
 * Swaps red and blue between the two layouts; alpha is supplied going in and dropped coming back.
 */
#include "platform/imaging/Color32.h"

TColor32 Color32FromWinColor(quint32 WinColor, int Alpha)
{
    return Color32(int(WinColor & 0xFF), int((WinColor >> 8) & 0xFF), int((WinColor >> 16) & 0xFF), Alpha);
}

quint32 WinColorFromColor32(TColor32 C)
{
    return quint32(RedComponent(C)) | (quint32(GreenComponent(C)) << 8) | (quint32(BlueComponent(C)) << 16);
}
