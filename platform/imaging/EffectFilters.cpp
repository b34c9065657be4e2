/*
 * Four picture effects that take two routes. Slab tiles and the alpha from a mask check their
 * bitmaps and write rows directly, without looking at a region. Underlay and border check their
 * arguments, build a filter object on the stack and hand it to LApplyFilter, which calls Run for
 * separate row bands on several threads; the filters therefore change none of their own members
 * while running.
 */
#include "platform/imaging/EffectFilters.h"

#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/imaging/StatusCallback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

// Index div 2 makes neighbouring indices share a value: size 5 gives -2, -2, 0, 0, 2, 2, 4, 4 for
// the eight horizontal indices. The vertical table runs on to 8, so tiles drift further down than
// up.
int LSlabOffset(int size, int index)
{
    return -(size / 2) + 2 * (index / 2);
}

// Target must not share pixels with source, because the fill overwrites all of target before the
// first tile is read.
int LSlabBitmap(LBitmap &target, const LBitmap &source, int sizeX, int sizeY, uint32_t fill, uint32_t seed)
{
    if (!target.IsAllocated() || !source.IsAllocated())
        return LErrorNoBitmap;
    if ((target.BitsPerPixel != 24 && target.BitsPerPixel != 32) || source.BitsPerPixel != target.BitsPerPixel
        || source.Width != target.Width || source.Height != target.Height || sizeX < 1 || sizeY < 1)
        return LErrorInvalidArgument;
    const int W = source.Width, H = source.Height, Ch = target.BitsPerPixel / 8;
    // Lowest byte first gives blue, green, red, alpha, so copying three bytes for 24 bits drops
    // just the alpha.
    uchar Fill[4] = {uchar(fill), uchar(fill >> 8), uchar(fill >> 16), uchar(fill >> 24)};
    LParallelRows(H, target.DataSize(), [&](int Y0, int Y1) {
        for (int Y = Y0; Y < Y1; ++Y) {
            uchar *P = target.Row(Y);
            for (int X = 0; X < W; ++X, P += Ch)
                std::memcpy(P, Fill, size_t(Ch));
        }
    });
    // The tiles are laid on one thread: they may overlap, where the later one wins, and each takes
    // the next two numbers of the sequence. Another loop order, or drawing Jy before Jx, would
    // change the picture for a given seed.
    std::mt19937 Random(seed);
    std::uniform_int_distribution<int> PickX(0, LSlabHorizontalCount(sizeX) - 1), PickY(0, LSlabVerticalCount(sizeY) - 1);
    // Whole tiles only: a width of 100 with tiles of 30 gives 3 columns, and a tile larger than
    // the picture gives none, which leaves the plain fill.
    const int TileRows = H / sizeY, TileColumns = W / sizeX;
    for (int Ty = 0; Ty < TileRows; ++Ty) {
        for (int Tx = 0; Tx < TileColumns; ++Tx) {
            const int Jx = LSlabOffset(sizeX, PickX(Random));
            const int Jy = LSlabOffset(sizeY, PickY(Random));
            // A shift past the left or top edge is pressed back to 0, so the tile moves instead of
            // being cropped.
            int Dx = std::max(0, Tx * sizeX + Jx), Dy = std::max(0, Ty * sizeY + Jy);
            // Tiles are cut to end before the last column and row. With H 100 and sizeY 30, Dy 85
            // gives Hb 14, rows 85 to 98; Dy 105 gives Hb 1, and Dy is then pulled back to 98.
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
        // Any answer but 1 stops; target then keeps the fill and the tiles laid so far.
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
            // The weights add up to 256, so white gives exactly 255 and the sum cannot overflow
            // the byte.
            for (int X = 0; X < bitmap.Width; ++X, P += 4, M += 4)
                P[3] = uchar((61 * M[2] + 174 * M[1] + 21 * M[0]) >> 8);
        }
    });
    return LSuccess;
}

namespace {

class TUnderlayFilter : public LPixelFilter {
public:
    // The texture is held by reference and must outlive the filter.
    TUnderlayFilter(const LBitmap &texture, int flag) : Texture(texture), Stretch(flag == 1) {}
    bool ReadsNeighbours() const override { return false; }
    void Run(const LFilterContext &C, int y0, int y1) override
    {
        const int Tw = Texture.Width, Th = Texture.Height, Tc = Texture.BitsPerPixel / 8;
        const int W = C.Target.Rect.width(), H = C.Target.Rect.height();
        for (int Y = y0; Y < y1; ++Y) {
            // X and Y count from the bitmap's corner, not the work area's, so a region does not
            // shift the texture. The 64-bit product keeps large sizes from overflowing, and Y < H
            // keeps Ty below Th.
            const int Ty = Stretch ? int(int64_t(Y) * Th / H) : Y % Th;
            const uchar *Row = Texture.Row(Ty);
            uchar *P = C.Target.At(C.Work.left(), Y);
            for (int X = C.Work.left(); X <= C.Work.right(); ++X, P += C.Channels) {
                const int Tx = Stretch ? int(int64_t(X) * Tw / W) : X % Tw;
                const uchar *T = Row + size_t(Tx) * size_t(Tc);
                // Scale runs from 128 to 383, and 255 is neutral. A channel of 100 becomes 50 on
                // black texture and 150 on white.
                const int Scale = 128 + ((T[2] * 77 + T[1] * 150 + T[0] * 29) >> 8);
                for (int K = 0; K < 3; ++K)
                    P[K] = uchar(std::min(255, (P[K] * Scale + 127) / 255));
            }
        }
    }

private:
    const LBitmap &Texture;
    bool Stretch;
};

class TBorderFilter : public LPixelFilter {
public:
    explicit TBorderFilter(const LBorderSettings &s) : S(s) {}
    bool ReadsNeighbours() const override { return false; }
    void Run(const LFilterContext &C, int y0, int y1) override
    {
        const int W = C.Target.Rect.width(), H = C.Target.Rect.height();
        const double Strength = S.CurveIntensity / 1000.0;
        const uchar From[3] = {uchar(S.Start >> 16), uchar(S.Start >> 8), uchar(S.Start)};   // B, G, R
        const uchar To[3] = {uchar(S.End >> 16), uchar(S.End >> 8), uchar(S.End)};
        for (int Y = y0; Y < y1; ++Y) {
            uchar *P = C.Target.At(C.Work.left(), Y);
            for (int X = C.Work.left(); X <= C.Work.right(); ++X, P += C.Channels) {
                // The side the pixel is nearest to, as a share of that side's thickness.
                const int Dist[4] = {X, Y, W - 1 - X, H - 1 - Y};
                const int Thick[4] = {S.Left, S.Top, S.Right, S.Bottom};
                int Side = -1;
                // Depth is 0 at the outer edge and stays below 1 inside a side, so 2 loses to any
                // real share. With Left 10 and Top 20, pixel (5, 5) has shares 0.5 and 0.25 and
                // belongs to the top. On a tie the earlier side in the list wins.
                double Depth = 2;
                for (int K = 0; K < 4; ++K)
                    if (Thick[K] > 0 && Dist[K] < Thick[K] && double(Dist[K]) / Thick[K] < Depth)
                        Depth = double(Dist[K]) / Thick[K], Side = K;
                if (Side < 0)
                    continue;
                double Colour[3] = {double(P[0]), double(P[1]), double(P[2])};
                if (S.Style == 1 || S.Style == 2) {
                    double T = 0;
                    if (S.Style == 2) {
                        // T 0 is Start and 1 is End. Style 1 puts Start at the inner edge, the
                        // default at the outer edge; style 2 measures from the nearest corner and
                        // stays at End once the distance reaches the diagonal of the summed
                        // thicknesses.
                        if (S.GradientStyle == 1)
                            T = 1 - Depth;
                        else if (S.GradientStyle == 2)
                            T = std::min(1.0, std::hypot(double(std::min(X, W - 1 - X)), double(std::min(Y, H - 1 - Y)))
                                                  / std::max(1.0, std::hypot(double(Thick[0] + Thick[2]), double(Thick[1] + Thick[3]))));
                        else
                            T = Depth;
                    }
                    for (int K = 0; K < 3; ++K)
                        Colour[K] = From[K] + (To[K] - From[K]) * T;
                }
                const double Lit = Side < 2 ? 1 : -1;   // left and top face the light
                double Shade = 0;
                if (S.Effect == 2)
                    Shade = Lit;
                else if (S.Effect == 0)
                    Shade = -Lit * std::cos(Depth * M_PI);   // a groove: shaded outside, lit inside
                else
                    Shade = Lit * std::cos(Depth * M_PI);
                // CurveIntensity 500 on a raised border adds 64 at the left and top and takes 64
                // off the others; a negative intensity swaps light and dark.
                double Add = Shade * Strength * 128;
                if (S.Shadow && S.ShadowSize > 0) {
                    const bool Casts = S.ShadowDirection == 2 || (S.ShadowDirection == 0 && Side == 0)
                                       || (S.ShadowDirection == 1 && Side == 2);
                    // The product is the distance to the inner edge in pixels: thickness 8 and
                    // ShadowSize 2 darken distances 6 and 7.
                    if (Casts && (1 - Depth) * Thick[Side] <= S.ShadowSize)
                        Add -= 64;
                }
                for (int K = 0; K < 3; ++K)
                    P[K] = uchar(std::clamp(int(std::lround(Colour[K] + Add)), 0, 255));
            }
        }
    }

private:
    LBorderSettings S;
};

} // namespace

int LUnderlayBitmap(LBitmap &bitmap, const LBitmap &texture, int flag)
{
    if (flag < 0 || flag > 1)
        return LErrorInvalidArgument;
    // A missing texture counts as nothing to do, but a missing bitmap is still an error. Returning
    // here also keeps a zero texture size from reaching the modulo in Run.
    if (!texture.IsAllocated() || texture.Width <= 0 || texture.Height <= 0)
        return bitmap.IsAllocated() ? LSuccess : LErrorNoBitmap;
    if (texture.BitsPerPixel != 24 && texture.BitsPerPixel != 32)
        return LErrorUnsupported;
    TUnderlayFilter Filter(texture, flag);
    return LApplyFilter(bitmap, Filter);
}

// Style, Effect, GradientStyle and ShadowDirection are not range-checked; unknown values fall to
// the picture's own colours, curved out, Start at the outer edge and no shadow.
int LAddBorder(LBitmap &bitmap, const LBorderSettings &settings)
{
    for (int V : {settings.Left, settings.Top, settings.Right, settings.Bottom})
        if (V < 0 || V > 1000)
            return LErrorInvalidArgument;
    if (settings.CurveIntensity < -1000 || settings.CurveIntensity > 1000 || settings.ShadowSize < 0)
        return LErrorInvalidArgument;
    TBorderFilter Filter(settings);
    return LApplyFilter(bitmap, Filter);
}
