/*
 * Attaches selection regions to bitmaps and applies them to fills and other operations. Regions
 * live in a table keyed by the bitmap's address, beside the buffer and size they were made for,
 * and lookups drop an entry that no longer matches. New areas come from a region, a mask or growth
 * over similar colours, and pass through one function that clips them and combines them with the
 * old region. Growth works on horizontal runs with its own stack, using a vector path for 32-bit
 * pixels and a per-pixel test otherwise.
 */
#include "platform/imaging/BitmapRegion.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// A region with the buffer address and size the bitmap had when it was set; a difference in one of
// them makes the entry stale.
struct TAttached {
    const uchar *Buffer = nullptr;
    int Width = 0;
    int Height = 0;
    QRegion Region;
};

// Guards the registry map. It is not recursive, so code holding it must not call Attached, which
// takes it too.
QMutex RegistryLock;
std::unordered_map<const LBitmap *, TAttached> &Registry()
{
    // Never destroyed: bitmaps that outlive this unit's statics still end their regions.
    static auto *Map = new std::unordered_map<const LBitmap *, TAttached>;
    return *Map;
}

QRegion Whole(const LBitmap &bitmap) { return QRegion(0, 0, bitmap.Width, bitmap.Height); }

// The region attached to this bitmap as it is now; empty optional when none applies.
std::optional<QRegion> Attached(const LBitmap &bitmap)
{
    QMutexLocker Lock(&RegistryLock);
    const auto It = Registry().find(&bitmap);
    if (It == Registry().end())
        return std::nullopt;
    const TAttached &A = It->second;
    // The bitmap has been reallocated, resized or given other pixels since the region was set, so
    // the region is discarded here.
    if (A.Buffer != bitmap.Bits() || A.Width != bitmap.Width || A.Height != bitmap.Height) {
        Registry().erase(It);
        return std::nullopt;
    }
    return A.Region;
}

// Clips area to the bitmap, merges it with the attached region by mode and stores the outcome.
// With nothing attached the old region counts as empty: LRgnAnd then gives an empty region and
// LRgnOr gives the new area. An unknown mode returns before anything is stored.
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
    // Taken after Attached has released the same mutex; locking earlier would deadlock.
    QMutexLocker Lock(&RegistryLock);
    // An empty result is stored as well, and differs from having no region: LFillBitmapRgn then
    // fills nothing instead of the whole bitmap.
    Registry()[&bitmap] = TAttached{bitmap.Bits(), bitmap.Width, bitmap.Height, Result};
    return LSuccess;
}

bool MaskBit(const LBitmap &mask, int x, int y)
{
    const uchar *Row = mask.Row(y);
    // The leftmost pixel is the top bit, so x = 10 reads byte 1 shifted right by 5. In 8-bit masks
    // a non-zero index counts as inside, whatever its palette colour.
    if (mask.BitsPerPixel == 1)
        return (Row[x >> 3] >> (7 - (x & 7))) & 1;
    return Row[x] != 0;
}

// Scans row by row and emits maximal runs as rectangles one pixel high. They come out sorted by
// row and column without touching, which is the form QRegion::setRects requires.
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

// The tolerance applies to each channel separately, alpha included. At 10, a grey of 100 matches
// (110, 90, 100) but not (111, 100, 100).
bool Similar(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

int LSetBitmapRgnHandle(LBitmap &bitmap, const TRegion *region, int mode)
{
    // A null region acts as an empty one, so LRgnSet with null leaves an empty region attached;
    // LFreeBitmapRgn is what removes it.
    return Combine(bitmap, region ? region->ToQRegion() : QRegion(), mode);
}

int LSetBitmapRgnFromMask(LBitmap &bitmap, const LBitmap &mask, int mode)
{
    if (!mask.IsAllocated() || (mask.BitsPerPixel != 1 && mask.BitsPerPixel != 8))
        return LErrorInvalidArgument;
    // The mask may differ in size from the bitmap: Combine cuts off what sticks out, and bitmap
    // pixels beyond the mask are not in the new area.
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
        // Runs above and below can queue the same span; the first one popped fills it and the
        // others stop here.
        if (Row[SX])
            continue;
        // The starting pixel is taken without asking Take, which is how a negative tolerance still
        // yields the seed.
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
            // Queues the first pixel of each matching stretch. If columns 3, 4 and 7 match, 3 and
            // 7 are pushed, and each grows past L and R when popped.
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

// One byte per pixel of the growth: 0 not similar, 1 similar and not yet taken, 2 taken. Rows
// are classified when the growth first reaches them, so the work follows the area, not the
// bitmap.
class TSimilarMap {
public:
    TSimilarMap(const LBitmap &Bitmap, QRgb Seed, int Tolerance)
        : FBitmap(Bitmap), FWidth(Bitmap.Width), FMap(new uchar[size_t(Bitmap.Width) * size_t(Bitmap.Height)]),
          FReady(size_t(Bitmap.Height), 0)
    {
        // Capping at 255 keeps S + T from overflowing and changes no result. A seed channel of 250
        // with tolerance 10 gets the bounds 240 and 255.
        const int T = std::min(Tolerance, 255);
        quint32 Lo = 0, Hi = 0;
        for (int Channel = 0; Channel < 4; ++Channel) {
            const int S = int((Seed >> (8 * Channel)) & 0xFF);
            Lo |= quint32(std::max(S - T, 0)) << (8 * Channel);
            Hi |= quint32(std::min(S + T, 255)) << (8 * Channel);
        }
        FLo = _mm_set1_epi32(int(Lo));
        FHi = _mm_set1_epi32(int(Hi));
        FLoScalar = Lo;
        FHiScalar = Hi;
    }
    // FMap starts uninitialised, so a row's bytes are valid only once it has been fetched through
    // here. FReady makes classification happen once; a repeat would turn taken pixels back into 1.
    uchar *Row(int Y)
    {
        uchar *Out = FMap.get() + size_t(Y) * size_t(FWidth);
        if (!FReady[size_t(Y)]) {
            Classify(reinterpret_cast<const quint32 *>(FBitmap.Row(Y)), Out);
            FReady[size_t(Y)] = 1;
        }
        return Out;
    }

private:
    // A pixel is similar when every channel lies within [Lo, Hi]: both saturating differences
    // are zero.
    void Classify(const quint32 *In, uchar *Out) const
    {
        int X = 0;
        const __m128i Zero = _mm_setzero_si128(), One = _mm_set1_epi8(1);
        for (; X + 16 <= FWidth; X += 16) {
            __m128i Flags[4];
            for (int K = 0; K < 4; ++K) {
                const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i *>(In + X + 4 * K));
                // Saturating subtraction leaves a non-zero byte where a channel is below FLo or
                // above FHi. The 32-bit comparison then gives all ones only when the four channels
                // are within bounds.
                const __m128i Outside = _mm_or_si128(_mm_subs_epu8(FLo, P), _mm_subs_epu8(P, FHi));
                Flags[K] = _mm_cmpeq_epi32(Outside, Zero);
            }
            // Narrows sixteen 32-bit flags to bytes in column order. Signed saturation keeps -1 as
            // -1 at both steps, and the AND turns it into 1.
            const __m128i Bytes =
                _mm_packs_epi16(_mm_packs_epi32(Flags[0], Flags[1]), _mm_packs_epi32(Flags[2], Flags[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + X), _mm_and_si128(Bytes, One));
        }
        // Handles the last columns, fewer than sixteen, without reading past the row; Inside has
        // to agree with the vector test.
        for (; X < FWidth; ++X)
            Out[X] = Inside(In[X]) ? 1 : 0;
    }
    bool Inside(quint32 P) const
    {
        for (int Channel = 0; Channel < 32; Channel += 8) {
            const quint32 C = (P >> Channel) & 0xFF;
            if (C < ((FLoScalar >> Channel) & 0xFF) || C > ((FHiScalar >> Channel) & 0xFF))
                return false;
        }
        return true;
    }

    // A reference, so the bitmap must outlive the map and keep its buffer while rows are being
    // classified.
    const LBitmap &FBitmap;
    int FWidth;
    std::unique_ptr<uchar[]> FMap;
    std::vector<uchar> FReady;
    __m128i FLo, FHi;
    quint32 FLoScalar = 0, FHiScalar = 0;
};

// The first column from X on (up to Last) whose byte is not 1, else Last + 1; sixteen at a time.
int EndOfOnes(const uchar *Row, int X, int Last)
{
    const __m128i One = _mm_set1_epi8(1);
    for (; X + 16 <= Last + 1; X += 16) {
        const int Same = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(Row + X)), One));
        // Clear bits mark bytes other than 1, and the lowest one gives the column. A mask of
        // 0xFFEF inverts to 0x0010, so the run ends at X + 4.
        if (Same != 0xFFFF)
            return X + __builtin_ctz(unsigned(~Same) & 0xFFFFu);
    }
    while (X <= Last && Row[X] == 1)
        ++X;
    return X;
}

// The scan-line growth over the classified rows; each taken run is reported once.
qint64 GrowRuns(TSimilarMap &Map, int W, int H, int x, int y, std::vector<LRun> &runs)
{
    qint64 Count = 0;
    std::vector<std::pair<int, int>> Stack{{x, y}};
    Map.Row(y)[x] = 1;   // the seed is always taken, like its own colour
    while (!Stack.empty()) {
        auto [SX, SY] = Stack.back();
        Stack.pop_back();
        uchar *Row = Map.Row(SY);
        // The run was already taken through another queued start, or 2 would not be here; this
        // also keeps runs from being reported twice.
        if (Row[SX] != 1)
            continue;
        int L = SX, R = SX;
        while (L > 0 && Row[L - 1] == 1)
            --L;
        // At the last column the search starts at W, beyond Last, and returns W at once, so R
        // stays W - 1.
        R = EndOfOnes(Row, R + 1, W - 1) - 1;
        std::memset(Row + L, 2, size_t(R - L + 1));
        runs.push_back({SY, L, R});
        Count += R - L + 1;
        for (int NY : {SY - 1, SY + 1}) {
            if (NY < 0 || NY >= H)
                continue;
            const uchar *Next = Map.Row(NY);
            // memchr jumps to the next similar pixel that is not taken, and EndOfOnes jumps past
            // its stretch, so one start is queued per stretch.
            for (int X = L; X <= R;) {
                const void *Found = std::memchr(Next + X, 1, size_t(R - X + 1));
                if (!Found)
                    break;
                X = int(static_cast<const uchar *>(Found) - Next);
                Stack.push_back({X, NY});
                X = EndOfOnes(Next, X, R);
            }
        }
    }
    return Count;
}

} // namespace

qint64 LGrowSimilarRuns(const LBitmap &bitmap, int x, int y, int tolerance, std::vector<LRun> &runs)
{
    // Cleared before the checks, so a seed outside the bitmap leaves no runs from an earlier call.
    runs.clear();
    if (!bitmap.IsAllocated() || x < 0 || y < 0 || x >= bitmap.Width || y >= bitmap.Height)
        return 0;
    const int W = bitmap.Width, H = bitmap.Height;
    if (bitmap.BitsPerPixel == 32 && tolerance >= 0) {
        TSimilarMap Map(bitmap, PixelArgb(bitmap, x, y), tolerance);
        return GrowRuns(Map, W, H, x, y, runs);
    }
    // Other depths, and a negative tolerance (the seed alone), test pixel by pixel.
    const QRgb Seed = PixelArgb(bitmap, x, y);
    std::vector<uchar> Filled(size_t(W) * size_t(H), 0);
    const qint64 Count = GrowArea(W, H, x, y, Filled, [&](int X, int Y) {
        return tolerance >= 0 && Similar(PixelArgb(bitmap, X, Y), Seed, tolerance);
    });
    // GrowArea reports no runs, so they are read back from the filled map in row order. The 32-bit
    // path gives them in the order of growth instead.
    for (int Y = 0; Y < H; ++Y) {
        const uchar *Row = Filled.data() + size_t(Y) * size_t(W);
        for (int X = 0; X < W;) {
            if (!Row[X]) {
                ++X;
                continue;
            }
            const int First = X;
            while (X < W && Row[X])
                ++X;
            runs.push_back({Y, First, X - 1});
        }
    }
    return Count;
}

qint64 LGrowSimilarArea(const LBitmap &bitmap, int x, int y, int tolerance, std::vector<uchar> &filled)
{
    filled.clear();
    std::vector<LRun> Runs;
    const qint64 Count = LGrowSimilarRuns(bitmap, x, y, tolerance, Runs);
    // The seed is always taken, so 0 means an unallocated bitmap or a point outside it, and filled
    // stays empty.
    if (Count == 0)
        return 0;
    filled.assign(size_t(bitmap.Width) * size_t(bitmap.Height), 0);
    for (const LRun &Run : Runs)
        std::memset(filled.data() + size_t(Run.Y) * size_t(bitmap.Width) + size_t(Run.Left), 1,
                    size_t(Run.Right - Run.Left + 1));
    return Count;
}

QRegion LRegionOfRuns(std::vector<LRun> runs)
{
    // Row by row, left to right, touching runs joined: the same rectangles as a scan of the area.
    std::sort(runs.begin(), runs.end(),
              [](const LRun &A, const LRun &B) { return A.Y != B.Y ? A.Y < B.Y : A.Left < B.Left; });
    QVector<QRect> Rects;
    Rects.reserve(qsizetype(runs.size()));
    for (const LRun &Run : runs) {
        // Overlapping or adjacent runs in a row become one rectangle: 0 to 4 and 5 to 9 give 0 to
        // 9. QRegion::setRects does not accept them separately.
        if (!Rects.isEmpty() && Rects.back().top() == Run.Y && Rects.back().right() + 1 >= Run.Left) {
            Rects.back().setRight(std::max(Rects.back().right(), Run.Right));
            continue;
        }
        Rects.append(QRect(Run.Left, Run.Y, Run.Right - Run.Left + 1, 1));
    }
    QRegion Region;
    if (!Rects.isEmpty())
        Region.setRects(Rects.constData(), int(Rects.size()));
    return Region;
}

int LSetBitmapRgnMagicWand(LBitmap &bitmap, int x, int y, int tolerance, int mode)
{
    return LSetBitmapRgnMagicWand(bitmap, bitmap, x, y, tolerance, mode);
}

int LSetBitmapRgnMagicWand(LBitmap &bitmap, const LBitmap &source, int x, int y, int tolerance, int mode)
{
    if (!bitmap.IsAllocated() || !source.IsAllocated())
        return LErrorNoBitmap;
    // The grown area is used in bitmap's coordinates without scaling, so the sizes must match.
    if (source.Width != bitmap.Width || source.Height != bitmap.Height)
        return LErrorInvalidArgument;
    if (x < 0 || y < 0 || x >= bitmap.Width || y >= bitmap.Height)
        return LErrorInvalidArgument;
    std::vector<LRun> Runs;
    LGrowSimilarRuns(source, x, y, tolerance, Runs);
    return Combine(bitmap, LRegionOfRuns(std::move(Runs)), mode);
}

bool LBitmapHasRgn(const LBitmap &bitmap)
{
    return Attached(bitmap).has_value();
}

std::optional<TRegion> LGetBitmapRgnHandle(const LBitmap &bitmap)
{
    const auto Region = Attached(bitmap);
    // An attached but empty region also gives nullopt here, while LBitmapHasRgn returns true for
    // it.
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
    // Without a region the whole bitmap is filled. At 8 bits the low byte of value is written as
    // the palette index.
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

// Runs the operation on the whole bitmap, then restores the pixels outside the region from a copy
// taken beforehand. The operation therefore needs no knowledge of regions, at the cost of a full
// copy. Pixels are restored even when it returns an error.
int LProcessInRegion(LBitmap &bitmap, const std::function<int(LBitmap &)> &operation)
{
    // Read before the operation, so the region in force at the call decides what is restored even
    // if the operation changes it.
    const auto Region = Attached(bitmap);
    if (!Region)
        return operation(bitmap);
    LBitmap Before;
    if (const int Copied = LCopyBitmap(Before, bitmap); Copied != LSuccess)
        return Copied;
    const int Result = operation(bitmap);
    // With another size or depth the old pixels no longer correspond to the new ones, so the
    // result stands unrestricted.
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
                    // Selects one pixel's bits, counted from the top of the byte. At 4 bits, x = 5
                    // starts at bit 20, giving byte 2 and mask 0x0F; at 1 bit, x = 10 gives byte 1
                    // and mask 0x20.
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
