#include "platform/imaging/BitmapRegion.h"

#include <QMutex>
#include <QMutexLocker>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

struct TAttached {
    const uchar *Buffer = nullptr;
    int Width = 0;
    int Height = 0;
    QRegion Region;
};

QMutex RegistryLock;
std::unordered_map<const LBitmap *, TAttached> &Registry()
{
    // Never destroyed: bitmaps that outlive this unit's statics still end their regions.
    static auto *Map = new std::unordered_map<const LBitmap *, TAttached>;
    return *Map;
}

// Freeing, replacing or destroying a bitmap ends its region, so a new bitmap that is given the
// same object and pixel block does not inherit it.
const bool ReleaseHookInstalled = (LSetBitmapReleaseHook(&LFreeBitmapRgn), true);

QRegion Whole(const LBitmap &bitmap) { return QRegion(0, 0, bitmap.Width, bitmap.Height); }

// The region attached to this bitmap as it is now; empty optional when none applies.
std::optional<QRegion> Attached(const LBitmap &bitmap)
{
    QMutexLocker Lock(&RegistryLock);
    const auto It = Registry().find(&bitmap);
    if (It == Registry().end())
        return std::nullopt;
    const TAttached &A = It->second;
    if (A.Buffer != bitmap.Bits() || A.Width != bitmap.Width || A.Height != bitmap.Height) {
        Registry().erase(It);
        return std::nullopt;
    }
    return A.Region;
}

int Combine(LBitmap &bitmap, const QRegion &area, int mode)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    const QRegion Bounds = Whole(bitmap);
    const QRegion New = area.intersected(Bounds);
    const QRegion Old = Attached(bitmap).value_or(QRegion());
    QRegion Result;
    switch (mode) {
    case LRgnAnd: Result = Old.intersected(New); break;
    case LRgnSet: Result = New; break;
    case LRgnAndNotBitmap: Result = New.subtracted(Old); break;
    case LRgnAndNotRgn: Result = Old.subtracted(New); break;
    case LRgnOr: Result = Old.united(New); break;
    case LRgnXor: Result = Old.xored(New); break;
    case LRgnSetNot: Result = Bounds.subtracted(New); break;
    default: return LErrorInvalidArgument;
    }
    QMutexLocker Lock(&RegistryLock);
    Registry()[&bitmap] = TAttached{bitmap.Bits(), bitmap.Width, bitmap.Height, Result};
    return LSuccess;
}

bool MaskBit(const LBitmap &mask, int x, int y)
{
    const uchar *Row = mask.Row(y);
    if (mask.BitsPerPixel == 1)
        return (Row[x >> 3] >> (7 - (x & 7))) & 1;
    return Row[x] != 0;
}

QRegion RegionOfRuns(const LBitmap &bitmap, const std::function<bool(int, int)> &inside)
{
    QVector<QRect> Rects;
    for (int Y = 0; Y < bitmap.Height; ++Y) {
        int X = 0;
        while (X < bitmap.Width) {
            if (!inside(X, Y)) {
                ++X;
                continue;
            }
            const int First = X;
            while (X < bitmap.Width && inside(X, Y))
                ++X;
            Rects.append(QRect(First, Y, X - First, 1));
        }
    }
    QRegion Region;
    if (!Rects.isEmpty())
        Region.setRects(Rects.constData(), int(Rects.size()));
    return Region;
}

QRgb PixelArgb(const LBitmap &bitmap, int x, int y)
{
    if (bitmap.BitsPerPixel == 32)
        return reinterpret_cast<const QRgb *>(bitmap.Row(y))[x];
    return LPixelColor(bitmap, x, y);
}

bool Similar(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

int LSetBitmapRgnHandle(LBitmap &bitmap, const TRegion *region, int mode)
{
    return Combine(bitmap, region ? region->ToQRegion() : QRegion(), mode);
}

int LSetBitmapRgnFromMask(LBitmap &bitmap, const LBitmap &mask, int mode)
{
    if (!mask.IsAllocated() || (mask.BitsPerPixel != 1 && mask.BitsPerPixel != 8))
        return LErrorInvalidArgument;
    return Combine(bitmap, RegionOfRuns(mask, [&](int X, int Y) { return MaskBit(mask, X, Y); }), mode);
}

namespace {

// The scan-line growth over a pixel test: memory is bounded by the bitmap, never the call
// stack, and every pixel is tested a bounded number of times.
template <typename TTest>
qint64 GrowArea(int W, int H, int x, int y, std::vector<uchar> &filled, TTest &&Take)
{
    qint64 Count = 0;
    std::vector<std::pair<int, int>> Stack{{x, y}};
    while (!Stack.empty()) {
        auto [SX, SY] = Stack.back();
        Stack.pop_back();
        uchar *Row = filled.data() + size_t(SY) * size_t(W);
        if (Row[SX])
            continue;
        int L = SX, R = SX;
        while (L > 0 && !Row[L - 1] && Take(L - 1, SY))
            --L;
        while (R < W - 1 && !Row[R + 1] && Take(R + 1, SY))
            ++R;
        std::memset(Row + L, 1, size_t(R - L + 1));
        Count += R - L + 1;
        for (int NY : {SY - 1, SY + 1}) {
            if (NY < 0 || NY >= H)
                continue;
            const uchar *Next = filled.data() + size_t(NY) * size_t(W);
            bool InRun = false;
            for (int X = L; X <= R; ++X) {
                const bool In = !Next[X] && Take(X, NY);
                if (In && !InRun)
                    Stack.push_back({X, NY});
                InRun = In;
            }
        }
    }
    return Count;
}

} // namespace

qint64 LGrowSimilarArea(const LBitmap &bitmap, int x, int y, int tolerance, std::vector<uchar> &filled)
{
    filled.clear();
    if (!bitmap.IsAllocated() || x < 0 || y < 0 || x >= bitmap.Width || y >= bitmap.Height)
        return 0;
    const int W = bitmap.Width, H = bitmap.Height;
    const QRgb Seed = PixelArgb(bitmap, x, y);
    filled.assign(size_t(W) * size_t(H), 0);
    if (bitmap.BitsPerPixel != 32)
        return GrowArea(W, H, x, y, filled,
                        [&](int X, int Y) { return Similar(PixelArgb(bitmap, X, Y), Seed, tolerance); });
    if (tolerance < 0)
        return GrowArea(W, H, x, y, filled, [](int, int) { return false; });
    // Each channel c of the pixel lies within the tolerance of the seed's s when c - (s - t),
    // taken without sign, is at most 2t (bounds outside 0..255 need no clamping then).
    const int T = std::min(tolerance, 255);
    std::array<quint32, 4> Low{};
    for (int Channel = 0; Channel < 4; ++Channel)
        Low[size_t(Channel)] = quint32(int((Seed >> (8 * Channel)) & 0xFF) - T);
    const quint32 Span = quint32(2 * T);
    return GrowArea(W, H, x, y, filled, [&](int X, int Y) {
        const QRgb P = reinterpret_cast<const QRgb *>(bitmap.Row(Y))[X];
        return quint32(int(P & 0xFF)) - Low[0] <= Span && quint32(int((P >> 8) & 0xFF)) - Low[1] <= Span &&
               quint32(int((P >> 16) & 0xFF)) - Low[2] <= Span && quint32(int(P >> 24)) - Low[3] <= Span;
    });
}

int LSetBitmapRgnMagicWand(LBitmap &bitmap, int x, int y, int tolerance, int mode)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    if (x < 0 || y < 0 || x >= bitmap.Width || y >= bitmap.Height)
        return LErrorInvalidArgument;
    const int W = bitmap.Width;
    std::vector<uchar> Filled;
    LGrowSimilarArea(bitmap, x, y, tolerance, Filled);
    const QRegion Area = RegionOfRuns(bitmap, [&](int X, int Y) { return Filled[size_t(Y) * size_t(W) + X] != 0; });
    return Combine(bitmap, Area, mode);
}

bool LBitmapHasRgn(const LBitmap &bitmap)
{
    return Attached(bitmap).has_value();
}

std::optional<TRegion> LGetBitmapRgnHandle(const LBitmap &bitmap)
{
    const auto Region = Attached(bitmap);
    if (!Region || Region->isEmpty())
        return std::nullopt;
    return TRegion(*Region);
}

void LFreeBitmapRgn(LBitmap &bitmap)
{
    QMutexLocker Lock(&RegistryLock);
    Registry().erase(&bitmap);
}

int LFillBitmapRgn(LBitmap &bitmap, quint32 value)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    if (bitmap.BitsPerPixel != 32 && bitmap.BitsPerPixel != 8)
        return LErrorUnsupported;
    const QRegion Area = Attached(bitmap).value_or(Whole(bitmap));
    for (const QRect &R : Area) {
        for (int Y = R.top(); Y <= R.bottom(); ++Y) {
            if (bitmap.BitsPerPixel == 32)
                std::fill_n(reinterpret_cast<quint32 *>(bitmap.Row(Y)) + R.left(), R.width(), value);
            else
                std::memset(bitmap.Row(Y) + R.left(), int(value & 0xFF), size_t(R.width()));
        }
    }
    return LSuccess;
}

int LProcessInRegion(LBitmap &bitmap, const std::function<int(LBitmap &)> &operation)
{
    const auto Region = Attached(bitmap);
    if (!Region)
        return operation(bitmap);
    LBitmap Before;
    if (const int Copied = LCopyBitmap(Before, bitmap); Copied != LSuccess)
        return Copied;
    const int Result = operation(bitmap);
    if (bitmap.Width != Before.Width || bitmap.Height != Before.Height || bitmap.BitsPerPixel != Before.BitsPerPixel
        || !bitmap.IsAllocated())
        return Result;
    const int BytesPerPixel = std::max(1, bitmap.BitsPerPixel / 8);
    const QRegion Outside = Whole(bitmap).subtracted(*Region);
    if (bitmap.BitsPerPixel < 8) {
        // Pixels smaller than a byte are put back bit by bit.
        for (const QRect &R : Outside)
            for (int Y = R.top(); Y <= R.bottom(); ++Y)
                for (int X = R.left(); X <= R.right(); ++X) {
                    const int Bit = X * bitmap.BitsPerPixel;
                    const int Mask = ((1 << bitmap.BitsPerPixel) - 1) << (8 - bitmap.BitsPerPixel - Bit % 8);
                    uchar &Byte = bitmap.Row(Y)[Bit / 8];
                    Byte = uchar((Byte & ~Mask) | (Before.Row(Y)[Bit / 8] & Mask));
                }
        return Result;
    }
    for (const QRect &R : Outside)
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            std::memcpy(bitmap.Row(Y) + R.left() * BytesPerPixel, Before.Row(Y) + R.left() * BytesPerPixel,
                        size_t(R.width()) * size_t(BytesPerPixel));
    return Result;
}
