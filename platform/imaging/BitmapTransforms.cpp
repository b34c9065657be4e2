/*
 * Resizes, rotates, mirrors, fills and copies pixels of bitmaps from 1 to 32 bits per pixel.
 * Operations that need a new pixel layout build a second bitmap and move it over the caller's when
 * done; flipping, reversing, filling, clearing and combining write into the existing buffer.
 * LSizeBitmap and LResizeBitmap both go through ResampleInto, which picks the filter from depth,
 * palette and size ratio, while LRotateBitmap sends each angle to the cheapest exact method and
 * leaves the rest to RotateAny. Work split by LParallelRows is divided by rows, and each band
 * writes only its own rows and keeps its own scratch buffers.
 */
#include "platform/imaging/BitmapTransforms.h"

#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif
#include <cstring>
#include <vector>

namespace {


// Nearest palette entry by squared RGB distance, alpha ignored. The strict comparison keeps the
// lowest index among equally near entries, and an empty palette gives 0.
int PaletteIndexOf(const LBitmap &bitmap, QRgb colour)
{
    int best = 0, bestDistance = INT32_MAX;
    for (int i = 0; i < bitmap.Palette.size(); ++i) {
        const QRgb p = bitmap.Palette[i];
        const int dr = qRed(p) - qRed(colour), dg = qGreen(p) - qGreen(colour), db = qBlue(p) - qBlue(colour);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Index of a pixel in a bitmap below 8 bits.
inline int GetIndex(const uchar *row, int bits, int x)
{
    // The leftmost pixel sits in the top bit: x = 10 reads byte 1, shifted right by 5.
    if (bits == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    // Two pixels share a byte, the even x in the high four bits.
    if (bits == 4)
        return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    return row[x];
}

// The counterpart of GetIndex. Below 8 bits it reads the byte, changes one pixel's bits and writes
// it back, so neighbours survive, but two threads must not write pixels of the same byte at once.
inline void SetIndex(uchar *row, int bits, int x, int v)
{
    // Any non-zero v sets the bit, so the value isn't masked here as it is for 4 bits.
    if (bits == 1) {
        const uchar mask = uchar(0x80 >> (x & 7));
        row[x >> 3] = v ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask);
    } else if (bits == 4) {
        row[x >> 1] = (x & 1) ? uchar((row[x >> 1] & 0xF0) | (v & 15)) : uchar((row[x >> 1] & 0x0F) | v << 4);
    } else {
        row[x] = uchar(v);
    }
}

// Pixel bytes of a colour for a bitmap of 16 bits or more.
void ColourBytes(const LBitmap &bitmap, TColorRef colour, uchar out[4])
{
    // A TColorRef holds red in its low byte, while the pixel bytes are stored blue first; the
    // order is turned round here.
    const int r = colour & 255, g = (colour >> 8) & 255, b = (colour >> 16) & 255, a = (colour >> 24) & 255;
    if (bitmap.BitsPerPixel == 16) {
        // Five bits per channel, with the top bit left 0 and the low byte stored first. Red 255,
        // green 128, blue 0 gives 31 << 10 | 16 << 5 = 0x7E00, stored as 00 7E. Only out[0] and
        // out[1] are set in this case.
        const int v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
        out[0] = uchar(v);
        out[1] = uchar(v >> 8);
    } else {
        // All four bytes are written for 24 bits too; callers copy only as many as a pixel has.
        out[0] = uchar(b);
        out[1] = uchar(g);
        out[2] = uchar(r);
        out[3] = uchar(a);
    }
}

// Swaps red and blue into QRgb order and drops the alpha byte; qRgb makes the result opaque.
QRgb ColourRefToRgb(TColorRef c) { return qRgb(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

// ---- sizing ----

void SizeNearest(const LBitmap &src, LBitmap &dst)
{
    // The source column of each output column, worked out once for all rows. Rounding down keeps
    // it below src.Width: 5 columns to 3 picks 0, 1 and 3. The 64-bit product can't overflow for
    // large sizes.
    std::vector<int> xs(static_cast<size_t>(dst.Width));
    for (int x = 0; x < dst.Width; ++x)
        xs[size_t(x)] = int(int64_t(x) * src.Width / dst.Width);
    const int bits = src.BitsPerPixel;
    LParallelRows(dst.Height, dst.DataSize(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar *in = src.Row(int(int64_t(y) * src.Height / dst.Height));
            uchar *out = dst.Row(y);
            if (bits < 8) {
                // SetIndex changes only its own pixel's bits, so the row is cleared first to give
                // the unused bits at its end a defined value.
                std::memset(out, 0, size_t(dst.BytesPerLine));
                for (int x = 0; x < dst.Width; ++x)
                    SetIndex(out, bits, x, GetIndex(in, bits, xs[size_t(x)]));
                continue;
            }
            const int n = bits / 8;
            for (int x = 0; x < dst.Width; ++x)
                std::memcpy(out + x * n, in + xs[size_t(x)] * n, size_t(n));
        }
    });
}

// For each output position along one axis, the two source positions to blend and the share of the
// second. The first one's share is 256 - W.
struct TAxis {
    std::vector<int> I0, I1;
    std::vector<int> W;   // weight of I1, 0..256
};

// Maps pixel centres to pixel centres, so the picture doesn't shift when scaled. From 2 to 4 the
// positions are -0.25, 0.25, 0.75 and 1.25; the first is held at 0 and the last at 1, giving
// weights 0, 64, 192 and 0.
TAxis MakeAxis(int source, int target)
{
    TAxis a;
    a.I0.resize(size_t(target));
    a.I1.resize(size_t(target));
    a.W.resize(size_t(target));
    const double scale = double(source) / target;
    for (int i = 0; i < target; ++i) {
        double s = (i + 0.5) * scale - 0.5;
        if (s < 0)
            s = 0;
        int i0 = int(s);
        int w = int(std::lround((s - i0) * 256));
        // A fraction that rounds up to a whole step becomes the next pixel with weight 0, which
        // keeps W within 0..255.
        if (w == 256) {
            ++i0;
            w = 0;
        }
        // At the last source pixel there is nothing to blend with, so the weight is 0 and I1
        // repeats I0; both indexes stay inside the source.
        if (i0 >= source - 1) {
            i0 = source - 1;
            w = 0;
        }
        a.I0[size_t(i)] = i0;
        a.I1[size_t(i)] = std::min(i0 + 1, source - 1);
        a.W[size_t(i)] = w;
    }
    return a;
}

// Blends one source row across, leaving the results multiplied by 256. The largest, 255 * 256 =
// 65280, just fits 16 bits, so rounding can wait for the vertical step.
template <int N>
void HorizontalPass(const uchar *in, const TAxis &ax, int width, uint16_t *out)
{
    for (int x = 0; x < width; ++x) {
        const uchar *p0 = in + ax.I0[size_t(x)] * N;
        const uchar *p1 = in + ax.I1[size_t(x)] * N;
        const int w1 = ax.W[size_t(x)], w0 = 256 - w1;
        for (int c = 0; c < N; ++c)
            out[x * N + c] = uint16_t(p0[c] * w0 + p1[c] * w1);
    }
}

// Blends across first and then down, so each source row is widened once per band where possible.
// Buffer a holds the widened upper row and b the lower one; rowA and rowB say which source rows
// they hold, -1 for none.
template <int N>
void SizeBilinear(const LBitmap &src, LBitmap &dst)
{
    const TAxis ax = MakeAxis(src.Width, dst.Width);
    const TAxis ay = MakeAxis(src.Height, dst.Height);
    const int rowValues = dst.Width * N;
    LParallelRows(dst.Height, dst.DataSize() * 4, [&](int y0, int y1) {
        std::vector<uint16_t> a(static_cast<size_t>(rowValues)), b(static_cast<size_t>(rowValues));
        int rowA = -1, rowB = -1;
        for (int y = y0; y < y1; ++y) {
            const int s0 = ay.I0[size_t(y)], s1 = ay.I1[size_t(y)];
            // Going down, the old lower row usually becomes the new upper one. Swapping the
            // buffers reuses it, and the row numbers must be swapped along with them or stale data
            // would be taken as current.
            if (s0 == rowB && rowB != rowA) {
                std::swap(a, b);
                std::swap(rowA, rowB);
            }
            if (s0 != rowA) {
                HorizontalPass<N>(src.Row(s0), ax, dst.Width, a.data());
                rowA = s0;
            }
            const int wy = ay.W[size_t(y)];
            uchar *out = dst.Row(y);
            // The lower row has no share, so it isn't computed; b and rowB keep their older, still
            // matching contents. Only the 8 fraction bits of the horizontal pass are rounded off.
            if (wy == 0) {
                for (int i = 0; i < rowValues; ++i)
                    out[i] = uchar((a[size_t(i)] + 128) >> 8);
                continue;
            }
            if (s1 != rowB) {
                HorizontalPass<N>(src.Row(s1), ax, dst.Width, b.data());
                rowB = s1;
            }
            // Both passes scale by 256, so 16 fraction bits are rounded off. The largest sum,
            // 65280 * 256 + 32768, fits 32 bits and comes out as 255.
            const uint32_t w1 = uint32_t(wy), w0 = 256 - w1;
            const uint16_t *pa = a.data(), *pb = b.data();
            for (int i = 0; i < rowValues; ++i)
                out[i] = uchar((pa[i] * w0 + pb[i] * w1 + 32768) >> 16);
        }
    });
}

// Reductions average the area each output pixel covers (a box filter, with partly covered
// source pixels weighted by their share), so that detail finer than the output is averaged
// instead of sampled; an axis that grows keeps the two-tap bilinear weights. Weights of one
// output pixel add up to 4096.
struct TTaps {
    // Output pixel i reads Count[i] consecutive source pixels from First[i] on; its weights begin
    // at Start[i] in the shared Weights list.
    std::vector<int> First, Count, Start;
    std::vector<uint16_t> Weights;
    // No Count may exceed this, because SizeAveraged uses it as the number of row slots.
    int MostTaps = 1;
};

// Each output pixel covers the source span a..b. From 5 to 2, the first covers 0 to 2.5: overlaps
// 1, 1 and 0.5 give 1638, 1638 and 819, together 4095, so the first tap becomes 1639. The second
// covers 2.5 to 5 and shares source pixel 2 with the first.
TTaps AreaTaps(int source, int target)
{
    TTaps t;
    const double scale = double(source) / target;
    for (int i = 0; i < target; ++i) {
        const double a = i * scale, b = std::min((i + 1) * scale, double(source));
        // The limits guard against floating-point error at the ends: at least one tap remains, and
        // none lies outside the source.
        const int first = std::min(int(a), source - 1);
        const int last = std::clamp(int(std::ceil(b)) - 1, first, source - 1);
        t.First.push_back(first);
        t.Count.push_back(last - first + 1);
        t.Start.push_back(int(t.Weights.size()));
        // Rounding is put right on the heaviest tap, so that a flat picture stays flat.
        int sum = 0, heaviestWeight = -1;
        size_t heaviest = t.Weights.size();
        for (int j = first; j <= last; ++j) {
            const double overlap = std::min(b, j + 1.0) - std::max(a, double(j));
            const int w = int(std::lround(std::max(overlap, 0.0) / (b - a) * 4096));
            if (w > heaviestWeight) {
                heaviestWeight = w;
                heaviest = t.Weights.size();
            }
            t.Weights.push_back(uint16_t(w));
            sum += w;
        }
        // The difference can be negative, but the result is a valid weight again after the cast.
        // The sum must be exactly 4096, since the later shifts divide by that amount.
        t.Weights[heaviest] = uint16_t(t.Weights[heaviest] + 4096 - sum);
        t.MostTaps = std::max(t.MostTaps, last - first + 1);
    }
    return t;
}

// MakeAxis in tap form. Its weights out of 256 are multiplied by 16 to reach the 4096 scale: a
// weight of 64 becomes 3072 and 1024.
TTaps LinearTaps(int source, int target)
{
    const TAxis axis = MakeAxis(source, target);
    TTaps t;
    t.MostTaps = 2;
    for (int i = 0; i < target; ++i) {
        t.First.push_back(axis.I0[size_t(i)]);
        t.Start.push_back(int(t.Weights.size()));
        const int w1 = axis.W[size_t(i)] * 16;
        // One tap is enough here, and it spares the vertical pass from fetching a source row that
        // would count for nothing.
        if (axis.I1[size_t(i)] == axis.I0[size_t(i)] || w1 == 0) {
            t.Count.push_back(1);
            t.Weights.push_back(4096);
        } else {
            t.Count.push_back(2);
            t.Weights.push_back(uint16_t(4096 - w1));
            t.Weights.push_back(uint16_t(w1));
        }
    }
    return t;
}

// An axis of unchanged size goes to LinearTaps too, where every position falls exactly on a pixel
// and gets a single full weight, so that axis is passed through unblended.
TTaps TapsFor(int source, int target) { return target < source ? AreaTaps(source, target) : LinearTaps(source, target); }

// One source row through the horizontal taps, with 8 bits of fraction kept.
template <int N>
void HorizontalTaps(const uchar *in, const TTaps &tx, int width, uint16_t *out)
{
    for (int x = 0; x < width; ++x) {
        const uchar *p = in + tx.First[size_t(x)] * N;
        const uint16_t *w = tx.Weights.data() + tx.Start[size_t(x)];
        const int n = tx.Count[size_t(x)];
        for (int c = 0; c < N; ++c) {
            uint32_t sum = 0;
            for (int k = 0; k < n; ++k)
                sum += uint32_t(w[k]) * p[k * N + c];
            // The weights add up to 4096, so dropping 4 of the 12 fraction bits leaves 8. The
            // maximum is 65280, which fits the 16-bit output.
            out[x * N + c] = uint16_t((sum + 8) >> 4);
        }
    }
}

// Reduces across with HorizontalTaps, then adds up the weighted rows for each output row. Each
// axis has its own taps, so one can shrink by area while the other grows linearly.
template <int N>
void SizeAveraged(const LBitmap &src, LBitmap &dst)
{
    const TTaps tx = TapsFor(src.Width, dst.Width), ty = TapsFor(src.Height, dst.Height);
    const int rowValues = dst.Width * N;
    LParallelRows(dst.Height, src.DataSize() + dst.DataSize() * 4, [&](int y0, int y1) {
        // The horizontal results of the source rows in use, each in slot row % MostTaps.
        const int slotCount = ty.MostTaps;
        // A ring of rows is enough: the source rows of one output row are consecutive and at most
        // slotCount, so no two of them share a slot.
        std::vector<uint16_t> held(size_t(slotCount) * size_t(rowValues));
        std::vector<int> heldRow(size_t(slotCount), -1);
        std::vector<uint32_t> sum(static_cast<size_t>(rowValues));
        for (int y = y0; y < y1; ++y) {
            std::fill(sum.begin(), sum.end(), 0u);
            const uint16_t *w = ty.Weights.data() + ty.Start[size_t(y)];
            for (int k = 0; k < ty.Count[size_t(y)]; ++k) {
                const int s = ty.First[size_t(y)] + k, slot = s % slotCount;
                uint16_t *h = held.data() + size_t(slot) * size_t(rowValues);
                // Neighbouring output rows can share a boundary source row, which is then reused.
                // In a 5 to 2 reduction, output row 0 uses rows 0 to 2, and row 1 finds row 2
                // still in slot 2.
                if (heldRow[size_t(slot)] != s) {
                    HorizontalTaps<N>(src.Row(s), tx, dst.Width, h);
                    heldRow[size_t(slot)] = s;
                }
                const uint32_t weight = w[k];
                for (int i = 0; i < rowValues; ++i)
                    sum[size_t(i)] += weight * h[i];
            }
            uchar *out = dst.Row(y);
            // Twenty fraction bits are rounded off, 8 from the horizontal pass and 12 from the
            // vertical weights. The largest sum is 65280 * 4096 plus the rounding half, well
            // within 32 bits.
            for (int i = 0; i < rowValues; ++i)
                out[i] = uchar(std::min<uint32_t>(255, (sum[size_t(i)] + (1u << 19)) >> 20));
        }
    });
}

// Exactly half the size: bilinear weights are all one half, which is the mean of 2 x 2 pixels.
#if defined(__x86_64__) || defined(__i386__)
// With byte shuffles, straight from the two source rows: the bytes of each horizontal
// pair are put side by side and added by a multiply-add with ones, the two rows' pair sums are
// added in 16 bits and rounded, so every output byte is (four pixels + 2) / 4 exactly as above.
// Rounded mean of four bytes, for eight byte pairs shuffled side by side in each of the two rows.
__attribute__((target("ssse3"))) inline __m128i AveragePairs(__m128i a, __m128i b)
{
    // The multiply-add takes its first operand as unsigned bytes, so pixel values above 127 stay
    // positive. Four bytes and the 2 make at most 1022, far from overflowing 16 bits.
    const __m128i ones = _mm_set1_epi8(1), two = _mm_set1_epi16(2);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_maddubs_epi16(a, ones), _mm_maddubs_epi16(b, ones)), two), 2);
}

// Returns the output pixels done; the caller finishes the row.
__attribute__((target("ssse3"))) int HalveRows24Shuffled(const uchar *a, const uchar *b, uchar *out, int width)
{
    // Puts each channel of one pixel beside the same channel of the next, for two pairs of pixels;
    // -1 fills the four unused bytes with zero.
    const __m128i pairs = _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1);
    // After packing, each half holds 6 result bytes and 2 zeros. This closes the gap, leaving 12
    // bytes of pixels followed by 4 zeros.
    const __m128i compact = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1);
    const int sourceValues = width * 6;
    int k = 0;
    // four output pixels read 28 source bytes and store 16 output bytes
    for (; 6 * k + 28 <= sourceValues && 3 * k + 16 <= 3 * width; k += 4) {
        const size_t s = size_t(6 * k);
        const __m128i a0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + s)), pairs);
        const __m128i a1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + s + 12)), pairs);
        const __m128i b0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b + s)), pairs);
        const __m128i b1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b + s + 12)), pairs);
        const __m128i lo = AveragePairs(a0, b0);
        const __m128i hi = AveragePairs(a1, b1);
        // The store is 16 bytes, of which 12 are results. The 4 zeros fall on later pixels of the
        // same row, which the next step or the caller's loop overwrites, so the rows must be
        // filled from left to right. With width 6, one step does 4 pixels and the caller does 2.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 3 * k), _mm_shuffle_epi8(_mm_packus_epi16(lo, hi), compact));
    }
    return k;
}

// The same for 4-byte pixels: 32 source bytes make exactly 16 output bytes, so nothing has to be
// compacted. Widths below 4 return 0 and are left to the caller.
__attribute__((target("ssse3"))) int HalveRows32Shuffled(const uchar *a, const uchar *b, uchar *out, int width)
{
    const __m128i pairs = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    int k = 0;
    for (; k + 4 <= width; k += 4) {
        const size_t s = size_t(8 * k);
        const __m128i a0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + s)), pairs);
        const __m128i a1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(a + s + 16)), pairs);
        const __m128i b0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b + s)), pairs);
        const __m128i b1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(b + s + 16)), pairs);
        const __m128i lo = AveragePairs(a0, b0);
        const __m128i hi = AveragePairs(a1, b1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 4 * k), _mm_packus_epi16(lo, hi));
    }
    return k;
}
#endif

// Needs a source exactly twice the output in both directions, because it reads rows 2y and 2y + 1
// without a bounds check. N is 3 or 4; anything but 3 takes the 32-bit shuffles.
template <int N>
void HalveBilinear(const LBitmap &src, LBitmap &dst)
{
#if defined(__x86_64__) || defined(__i386__)
    // The shuffle functions are built for SSSE3 whatever the rest of the program targets, so they
    // may run only after this check. It is made once.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
#endif
    LParallelRows(dst.Height, src.DataSize(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar *a = src.Row(2 * y), *b = src.Row(2 * y + 1);
            uchar *out = dst.Row(y);
            int done = 0;
#if defined(__x86_64__) || defined(__i386__)
            if (shuffles)
                done = N == 3 ? HalveRows24Shuffled(a, b, out, dst.Width) : HalveRows32Shuffled(a, b, out, dst.Width);
#endif
            for (int x = done; x < dst.Width; ++x)
                for (int c = 0; c < N; ++c) {
                    const int i = 2 * N * x + c;
                    // Adding 2 before the shift rounds to nearest: 10, 11, 11 and 11 add up to 43,
                    // and 45 >> 2 is 11.
                    out[N * x + c] = uchar((a[i] + a[i + N] + b[i] + b[i + N] + 2) >> 2);
                }
        }
    });
}

// Chooses the filter and fills dst, whose size and depth are already fixed by the caller.
// Filtering applies to 24 and 32 bits and to 8 bits with the default palette; other pictures take
// the nearest pixel even when bilinear is asked for.
bool ResampleInto(const LBitmap &src, LBitmap &dst, bool bilinear)
{
    if (bilinear && src.Width == 2 * dst.Width && src.Height == 2 * dst.Height) {
        if (src.BitsPerPixel == 24) {
            dst.Palette = src.Palette;
            HalveBilinear<3>(src, dst);
            return true;
        }
        if (src.BitsPerPixel == 32) {
            HalveBilinear<4>(src, dst);
            return true;
        }
    }
    if (src.BitsPerPixel != dst.BitsPerPixel)
        return false;
    dst.Palette = src.Palette;
    const bool reduces = dst.Width < src.Width || dst.Height < src.Height;
    // Averaging indexes makes sense only where the index stands for brightness. With another
    // palette, the mean of two indexes could be an unrelated colour, so such pictures go to
    // SizeNearest.
    const bool grey = src.BitsPerPixel == 8 && src.Palette == LDefaultPalette(8);
    if (bilinear && reduces && (src.BitsPerPixel == 24 || src.BitsPerPixel == 32 || grey)) {
        if (src.BitsPerPixel == 24)
            SizeAveraged<3>(src, dst);
        else if (src.BitsPerPixel == 32)
            SizeAveraged<4>(src, dst);
        else
            SizeAveraged<1>(src, dst);
    } else if (bilinear && src.BitsPerPixel == 24)
        SizeBilinear<3>(src, dst);
    else if (bilinear && src.BitsPerPixel == 32)
        SizeBilinear<4>(src, dst);
    else if (bilinear && src.BitsPerPixel == 8 && src.Palette == LDefaultPalette(8))
        SizeBilinear<1>(src, dst);   // grey pictures and masks blend like one channel
    else
        SizeNearest(src, dst);
    return true;
}

// ---- quarter turns ----

template <typename P>
void TurnQuarter(const LBitmap &src, LBitmap &dst, bool clockwise)
{
    const int sw = src.Width, sh = src.Height;
    // An output row reads down a source column, touching a different source row for each pixel.
    // Working in 64 x 64 tiles keeps the number of source rows in use small enough for the cache.
    constexpr int Tile = 64;
    LParallelRows(dst.Height, dst.DataSize(), [&](int y0, int y1) {
        for (int ty = y0; ty < y1; ty += Tile) {
            const int tyEnd = std::min(ty + Tile, y1);
            for (int tx = 0; tx < dst.Width; tx += Tile) {
                const int txEnd = std::min(tx + Tile, dst.Width);
                for (int y = ty; y < tyEnd; ++y) {
                    P *out = reinterpret_cast<P *>(dst.Row(y));
                    // clockwise: dst(x, y) = src(y, sh - 1 - x); anticlockwise: src(sw - 1 - y, x)
                    if (clockwise) {
                        const int sx = y;
                        for (int x = tx; x < txEnd; ++x)
                            out[x] = reinterpret_cast<const P *>(src.Row(sh - 1 - x))[sx];
                    } else {
                        const int sx = sw - 1 - y;
                        for (int x = tx; x < txEnd; ++x)
                            out[x] = reinterpret_cast<const P *>(src.Row(x))[sx];
                    }
                }
            }
        }
    });
}

// A 24-bit pixel as one copyable unit. It holds only bytes, so it has no padding and an array of
// it steps by 3, as the bitmap's pixels do.
struct TPixel3 {
    uchar v[3];
};

// The same mapping as TurnQuarter for pixels smaller than a byte, which can't be addressed through
// a pointer and go through GetIndex and SetIndex one at a time.
void TurnQuarterIndexed(const LBitmap &src, LBitmap &dst, bool clockwise)
{
    const int bits = src.BitsPerPixel;
    for (int y = 0; y < dst.Height; ++y) {
        uchar *out = dst.Row(y);
        for (int x = 0; x < dst.Width; ++x) {
            const int v = clockwise ? GetIndex(src.Row(src.Height - 1 - x), bits, y)
                                    : GetIndex(src.Row(x), bits, src.Width - 1 - y);
            SetIndex(out, bits, x, v);
        }
    }
}

// The new bitmap has width and height exchanged. Clockwise, the source's bottom-left pixel becomes
// the top-left one. The caller's bitmap is replaced only after the turn, so a failed allocation
// leaves it as it was.
int RotateQuarter(LBitmap &bitmap, bool clockwise)
{
    LBitmap turned;
    int r = LCreateBitmap(turned, bitmap.Height, bitmap.Width, bitmap.BitsPerPixel);
    if (r != LSuccess)
        return r;
    turned.Palette = bitmap.Palette;
    switch (bitmap.BitsPerPixel) {
    case 8: TurnQuarter<uchar>(bitmap, turned, clockwise); break;
    case 16: TurnQuarter<uint16_t>(bitmap, turned, clockwise); break;
    case 24: TurnQuarter<TPixel3>(bitmap, turned, clockwise); break;
    case 32: TurnQuarter<uint32_t>(bitmap, turned, clockwise); break;
    default: TurnQuarterIndexed(bitmap, turned, clockwise); break;
    }
    bitmap = std::move(turned);
    return LSuccess;
}

// ---- any angle ----

template <int N>
void TurnAny(const LBitmap &src, LBitmap &dst, double radians, const uchar fill[4], bool bilinear)
{
    // Each output pixel is traced back to its place in the source, rather than source pixels being
    // sent forward, so the result has no holes.
    const double c = std::cos(radians), s = std::sin(radians);
    // The turn is about the middle of both bitmaps, so a larger or smaller output stays centred on
    // the picture.
    const double scx = src.Width / 2.0, scy = src.Height / 2.0;
    const double dcx = dst.Width / 2.0, dcy = dst.Height / 2.0;
    LParallelRows(dst.Height, dst.DataSize(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            uchar *out = dst.Row(y);
            const double dy = y + 0.5 - dcy;
            for (int x = 0; x < dst.Width; ++x) {
                const double dx = x + 0.5 - dcx;
                // inverse of a clockwise turn on a y-down screen
                const double sx = dx * c + dy * s + scx - 0.5;
                const double sy = -dx * s + dy * c + scy - 0.5;
                uchar *p = out + x * N;
                // In these coordinates pixel centres are whole numbers, so the picture reaches
                // from -0.5 to size - 0.5. Anything beyond that gets the fill colour.
                if (sx < -0.5 || sy < -0.5 || sx > src.Width - 0.5 || sy > src.Height - 0.5) {
                    std::memcpy(p, fill, N);
                    continue;
                }
                if (!bilinear) {
                    // The half-pixel border is still inside the picture, but lround takes -0.5 to
                    // -1 and size - 0.5 to size, so the index must be limited.
                    const int ix = std::clamp(int(std::lround(sx)), 0, src.Width - 1);
                    const int iy = std::clamp(int(std::lround(sy)), 0, src.Height - 1);
                    std::memcpy(p, src.Row(iy) + ix * N, N);
                    continue;
                }
                // In the outer half pixel the edge pixel is repeated rather than blended with the
                // fill colour.
                const double cx = std::clamp(sx, 0.0, double(src.Width - 1));
                const double cy = std::clamp(sy, 0.0, double(src.Height - 1));
                const int x0 = int(cx), y0i = int(cy);
                const int x1 = std::min(x0 + 1, src.Width - 1), y1i = std::min(y0i + 1, src.Height - 1);
                const double fx = cx - x0, fy = cy - y0i;
                const uchar *r0 = src.Row(y0i), *r1 = src.Row(y1i);
                for (int k = 0; k < N; ++k) {
                    const double top = r0[x0 * N + k] * (1 - fx) + r0[x1 * N + k] * fx;
                    const double bottom = r1[x0 * N + k] * (1 - fx) + r1[x1 * N + k] * fx;
                    p[k] = uchar(std::lround(top * (1 - fy) + bottom * fy));
                }
            }
        }
    });
}

// Turns clockwise by angle hundredths of a degree. Unless LRotateResize is set, the bitmap keeps
// its size and the corners that turn out of it are lost.
int RotateAny(LBitmap &bitmap, int angle, int flags, TColorRef fill)
{
    if (bitmap.BitsPerPixel < 16) {
        // Indexed pictures turn as 24-bit colour and go back to their depth afterwards.
        const int bits = bitmap.BitsPerPixel;
        LBitmap wide;
        int r = LColorResBitmap(bitmap, wide, 24);
        // The inner call has 24 bits and so takes the main path below, which also lets indexed
        // pictures be blended as true colours.
        if (r == LSuccess)
            r = RotateAny(wide, angle, flags, fill & 0xFFFFFF);
        if (r == LSuccess)
            r = LColorResBitmap(wide, bitmap, bits);
        return r;
    }
    const double radians = angle / 100.0 * M_PI / 180.0;
    int w = bitmap.Width, h = bitmap.Height;
    if (flags & LRotateResize) {
        const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
        // The upright box around the turned picture: 100 x 100 at 45 degrees needs 141.42, so 142
        // each way. The small subtraction stops floating-point noise just above a whole number
        // from adding an empty row or column.
        w = std::max(1, int(std::ceil(bitmap.Width * c + bitmap.Height * s - 1e-6)));
        h = std::max(1, int(std::ceil(bitmap.Width * s + bitmap.Height * c - 1e-6)));
    }
    LBitmap turned;
    int r = LCreateBitmap(turned, w, h, bitmap.BitsPerPixel);
    if (r != LSuccess)
        return r;
    uchar fillBytes[4];
    ColourBytes(bitmap, fill, fillBytes);
    // TurnAny blends byte by byte, but a 16-bit pixel has green spread over both bytes, so that
    // depth uses the nearest pixel.
    const bool bilinear = (flags & LRotateResample) && bitmap.BitsPerPixel != 16;
    switch (bitmap.BitsPerPixel) {
    case 16: TurnAny<2>(bitmap, turned, radians, fillBytes, false); break;
    case 24: TurnAny<3>(bitmap, turned, radians, fillBytes, bilinear); break;
    default: TurnAny<4>(bitmap, turned, radians, fillBytes, bilinear); break;
    }
    bitmap = std::move(turned);
    return LSuccess;
}

} // namespace

// Either flag turns filtering on, and both lead to the same choice in ResampleInto; without them
// the nearest pixel is taken. On an error the bitmap stays unchanged.
int LSizeBitmap(LBitmap &bitmap, int width, int height, int flags)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    if (!LSizeAcceptable(width, height))
        return LErrorInvalidArgument;
    if (width == bitmap.Width && height == bitmap.Height)
        return LSuccess;
    LBitmap sized;
    int r = LCreateBitmap(sized, width, height, bitmap.BitsPerPixel);
    if (r != LSuccess)
        return r;
    ResampleInto(bitmap, sized, (flags & (LSizeResample | LSizeBicubic)) != 0);
    bitmap = std::move(sized);
    return LSuccess;
}

// Scales source into destination's existing size and depth, with filtering wherever the depth and
// palette allow. An indexed destination takes over the palette of the picture it is filled from.
int LResizeBitmap(const LBitmap &source, LBitmap &destination)
{
    if (!source.IsAllocated() || !destination.IsAllocated())
        return LErrorNoBitmap;
    if (source.BitsPerPixel == destination.BitsPerPixel) {
        ResampleInto(source, destination, true);
        return LSuccess;
    }
    // Depth is converted before scaling, because ResampleInto works within one depth only.
    LBitmap converted;
    int r = LColorResBitmap(source, converted, destination.BitsPerPixel);
    if (r != LSuccess)
        return r;
    ResampleInto(converted, destination, true);
    return LSuccess;
}

int LRotateBitmap(LBitmap &bitmap, int angle, int flags, TColorRef fill)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    // Brings the angle into 0..35999. The remainder keeps the sign of angle, so -9000 stays -9000
    // and becomes 27000.
    int a = angle % 36000;
    if (a < 0)
        a += 36000;
    if (a == 0)
        return LSuccess;
    // A half turn is a vertical plus a horizontal mirror, done in place without resampling at any
    // depth.
    if (a == 18000) {
        int r = LFlipBitmap(bitmap);
        return r == LSuccess ? LReverseBitmap(bitmap) : r;
    }
    // Exact quarter turns exchange width and height, so they serve only when the size may change
    // or the bitmap is square. Otherwise RotateAny turns it within the old size.
    if ((a == 9000 || a == 27000) && ((flags & LRotateResize) || bitmap.Width == bitmap.Height))
        return RotateQuarter(bitmap, a == 9000);
    return RotateAny(bitmap, a, flags, fill);
}

// Swaps whole rows from the outside in, which works for every depth. The middle row of an odd
// height stays where it is.
int LFlipBitmap(LBitmap &bitmap)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    const size_t bytes = size_t(bitmap.BytesPerLine);
    const int half = bitmap.Height / 2;
    // Only the upper half is divided up. Each band also writes the mirrored rows of the lower
    // half, and no two bands share a pair.
    LParallelRows(half, bitmap.DataSize(), [&](int y0, int y1) {
        std::vector<uchar> tmp(bytes);
        for (int y = y0; y < y1; ++y) {
            uchar *a = bitmap.Row(y), *b = bitmap.Row(bitmap.Height - 1 - y);
            std::memcpy(tmp.data(), a, bytes);
            std::memcpy(a, b, bytes);
            std::memcpy(b, tmp.data(), bytes);
        }
    });
    return LSuccess;
}

// Reverses whole pixels of type P, keeping the bytes within a pixel in order; padding at the end
// of the row isn't moved.
template <typename P>
static void ReverseRows(LBitmap &bitmap)
{
    LParallelRows(bitmap.Height, bitmap.DataSize(), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            P *row = reinterpret_cast<P *>(bitmap.Row(y));
            std::reverse(row, row + bitmap.Width);
        }
    });
}

int LReverseBitmap(LBitmap &bitmap)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    switch (bitmap.BitsPerPixel) {
    case 8: ReverseRows<uchar>(bitmap); break;
    case 16: ReverseRows<uint16_t>(bitmap); break;
    case 24: ReverseRows<TPixel3>(bitmap); break;
    case 32: ReverseRows<uint32_t>(bitmap); break;
    default: {
        const int bits = bitmap.BitsPerPixel;
        // Pixels below 8 bits share bytes, so the whole row is read out before any of it is
        // overwritten.
        std::vector<int> indexes(static_cast<size_t>(bitmap.Width));
        for (int y = 0; y < bitmap.Height; ++y) {
            uchar *row = bitmap.Row(y);
            for (int x = 0; x < bitmap.Width; ++x)
                indexes[size_t(x)] = GetIndex(row, bits, x);
            for (int x = 0; x < bitmap.Width; ++x)
                SetIndex(row, bits, x, indexes[size_t(bitmap.Width - 1 - x)]);
        }
    }
    }
    return LSuccess;
}

// Builds one finished row and copies it to every line. An indexed bitmap gets the palette entry
// nearest to colour, which need not match it exactly.
int LFillBitmap(LBitmap &bitmap, TColorRef colour)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    const int bits = bitmap.BitsPerPixel;
    std::vector<uchar> row(size_t(bitmap.BytesPerLine), 0);
    if (bits <= 8) {
        const int index = PaletteIndexOf(bitmap, ColourRefToRgb(colour));
        for (int x = 0; x < bitmap.Width; ++x)
            SetIndex(row.data(), bits, x, index);
    } else {
        uchar px[4];
        ColourBytes(bitmap, colour, px);
        const int n = bits / 8;
        for (int x = 0; x < bitmap.Width; ++x)
            std::memcpy(row.data() + x * n, px, size_t(n));
    }
    for (int y = 0; y < bitmap.Height; ++y)
        std::memcpy(bitmap.Row(y), row.data(), row.size());
    return LSuccess;
}

// Zeroes the raw bytes, not a colour: an indexed bitmap shows whatever its palette entry 0 is, and
// a 32-bit one also gets alpha 0.
int LClearBitmap(LBitmap &bitmap)
{
    if (!bitmap.IsAllocated())
        return LErrorNoBitmap;
    std::memset(bitmap.Bits(), 0, bitmap.DataSize());
    return LSuccess;
}

// Copies a rectangle pixel for pixel, without scaling, after clipping it to both bitmaps. If
// nothing is left, it still returns LSuccess.
int LCombineBitmap(LBitmap &destination, int dx, int dy, int width, int height,
                   const LBitmap &source, int sx, int sy, int /*flags*/)
{
    if (!destination.IsAllocated() || !source.IsAllocated())
        return LErrorNoBitmap;
    // Cutting off one side's start moves the other side's by the same amount: sx = -3, dx = 10,
    // width = 20 becomes sx = 0, dx = 13, width = 17. The destination is checked after the source,
    // because its start may have moved, and that check can only raise sx and sy.
    if (sx < 0) { dx -= sx; width += sx; sx = 0; }
    if (sy < 0) { dy -= sy; height += sy; sy = 0; }
    if (dx < 0) { sx -= dx; width += dx; dx = 0; }
    if (dy < 0) { sy -= dy; height += dy; dy = 0; }
    width = std::min({width, source.Width - sx, destination.Width - dx});
    height = std::min({height, source.Height - sy, destination.Height - dy});
    if (width <= 0 || height <= 0)
        return LSuccess;
    const int bits = destination.BitsPerPixel;
    // With equal depths of whole bytes the rows are copied as they are. For 8 bits that means the
    // indexes, without comparing the two palettes.
    if (bits == source.BitsPerPixel && bits >= 8) {
        const int n = bits / 8;
        for (int y = 0; y < height; ++y)
            std::memcpy(destination.Row(dy + y) + dx * n, source.Row(sy + y) + sx * n, size_t(width) * n);
        return LSuccess;
    }
    for (int y = 0; y < height; ++y) {
        uchar *out = destination.Row(dy + y);
        for (int x = 0; x < width; ++x) {
            const QRgb c = LPixelColor(source, sx + x, sy + y);
            if (bits <= 8) {
                // Equal depths of 8 bits or more were handled above, so this applies to 1 and 4
                // bits. With equal palettes the index is kept, even where two entries have the
                // same colour; otherwise the nearest entry is looked up.
                const int index = (bits == source.BitsPerPixel && source.Palette == destination.Palette)
                    ? GetIndex(source.Row(sy + y), bits, sx + x) : PaletteIndexOf(destination, c);
                SetIndex(out, bits, dx + x, index);
            } else {
                // Puts alpha in the top byte, where ColourBytes expects it, so a 32-bit
                // destination receives the source pixel's alpha as well.
                const TColorRef ref = RGBColor(qRed(c), qGreen(c), qBlue(c)) | uint32_t(qAlpha(c)) << 24;
                uchar px[4];
                ColourBytes(destination, ref, px);
                std::memcpy(out + (dx + x) * (bits / 8), px, size_t(bits / 8));
            }
        }
    }
    return LSuccess;
}
