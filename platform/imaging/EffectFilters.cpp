#include "platform/imaging/EffectFilters.h"

#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/StatusCallback.h"

#include <algorithm>
#include <cstring>
#include <random>

int LSlabOffset(int size, int index)
{
    return -(size / 2) + 2 * (index / 2);
}

int LSlabBitmap(LBitmap &target, const LBitmap &source, int sizeX, int sizeY, uint32_t fill, uint32_t seed)
{
    if (!target.IsAllocated() || !source.IsAllocated())
        return LErrorNoBitmap;
    if ((target.BitsPerPixel != 24 && target.BitsPerPixel != 32) || source.BitsPerPixel != target.BitsPerPixel
        || source.Width != target.Width || source.Height != target.Height || sizeX < 1 || sizeY < 1)
        return LErrorInvalidArgument;
    const int W = source.Width, H = source.Height, Ch = target.BitsPerPixel / 8;
    uchar Fill[4] = {uchar(fill), uchar(fill >> 8), uchar(fill >> 16), uchar(fill >> 24)};
    LParallelRows(H, target.DataSize(), [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y) {
            uchar *P = target.Row(Y);
            for (int X = 0; X < W; ++X, P += Ch)
                std::memcpy(P, Fill, size_t(Ch));
        }
    });
    std::mt19937 Random(seed);
    std::uniform_int_distribution<int> PickX(0, LSlabHorizontalCount(sizeX) - 1), PickY(0, LSlabVerticalCount(sizeY) - 1);
    const int TileRows = H / sizeY, TileColumns = W / sizeX;
    for (int Ty = 0; Ty < TileRows; ++Ty) {
        for (int Tx = 0; Tx < TileColumns; ++Tx) {
            const int Jx = LSlabOffset(sizeX, PickX(Random));
            const int Jy = LSlabOffset(sizeY, PickY(Random));
            int Dx = std::max(0, Tx * sizeX + Jx), Dy = std::max(0, Ty * sizeY + Jy);
            const int Wb = std::max(1, std::min(sizeX, W - 1 - Dx)), Hb = std::max(1, std::min(sizeY, H - 1 - Dy));
            Dy = std::min(Dy, H - 1 - Hb);
            Dx = std::min(Dx, W - 1 - Wb);
            const int Sy = std::max(0, std::min(Ty * sizeY, H - 1 - Hb)), Sx = std::max(0, std::min(Tx * sizeX, W - 1 - Wb));
            // A picture one pixel wide or high has no room beside its last column or row.
            if (Dx < 0 || Dy < 0)
                continue;
            const int Rows = std::min(Sy + Hb - 1, H - 1) - Sy + 1;
            const size_t Bytes = size_t(std::min({Wb, W - Sx, W - Dx})) * size_t(Ch);
            for (int R = 0; R < Rows && Dy + R < H; ++R)
                std::memcpy(target.Row(Dy + R) + size_t(Dx) * size_t(Ch), source.Row(Sy + R) + size_t(Sx) * size_t(Ch), Bytes);
        }
        if (LReportStatus((Ty + 1) * 100 / std::max(1, TileRows)) != 1)
            return LErrorUserAbort;
    }
    LReportStatus(100);
    return LSuccess;
}

int LAlphaFromMask(LBitmap &bitmap, const LBitmap &mask)
{
    if (!bitmap.IsAllocated() || !mask.IsAllocated())
        return LErrorNoBitmap;
    if (bitmap.BitsPerPixel != 32 || mask.BitsPerPixel != 32 || bitmap.Width != mask.Width || bitmap.Height != mask.Height)
        return LErrorInvalidArgument;
    LParallelRows(bitmap.Height, bitmap.DataSize(), [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y) {
            uchar *P = bitmap.Row(Y);
            const uchar *M = mask.Row(Y);
            for (int X = 0; X < bitmap.Width; ++X, P += 4, M += 4)
                P[3] = uchar((61 * M[2] + 174 * M[1] + 21 * M[0]) >> 8);
        }
    });
    return LSuccess;
}
