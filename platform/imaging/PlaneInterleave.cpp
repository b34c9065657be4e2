/*
 * Weaves separate 8-bit colour planes into packed pixels, blue first in memory. On x86 each public
 * function gives the row to a vector helper that handles whole groups of sixteen pixels, and its
 * scalar loop finishes the remainder, or the entire row when no helper ran. The planes must not
 * overlap the output, since pixels are written before later plane bytes are read.
 */
#include "platform/imaging/PlaneInterleave.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLANE_SIMD 1
#endif

namespace {

#ifdef PLANE_SIMD
// Sixteen pixels at a time; returns the pixels done.
__attribute__((target("ssse3"))) int InterleaveRgb16(const uchar *r, const uchar *g, const uchar *b, int width, uchar *out)
{
    // Each mask entry picks a plane byte, and -1 yields zero, so the three shuffled planes fill
    // different positions and can be merged by OR. Pixel 5 straddles the first two registers: its
    // blue is byte 15 (end of b0), its green and red bytes 16 and 17 (start of g1 and r1).
    const __m128i b0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
    const __m128i g0 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
    const __m128i r0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i b1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
    const __m128i g1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
    const __m128i r1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
    const __m128i b2 = _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
    const __m128i g2 = _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
    const __m128i r2 = _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);
    int x = 0;
    // Only full groups are taken, so no load or store passes the row's end; a width below 16
    // returns 0.
    for (; x + 16 <= width; x += 16, out += 48) {
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
        const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g + x));
        const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + x));
        const __m128i o0 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vb, b0), _mm_shuffle_epi8(vg, g0)), _mm_shuffle_epi8(vr, r0));
        const __m128i o1 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vb, b1), _mm_shuffle_epi8(vg, g1)), _mm_shuffle_epi8(vr, r1));
        const __m128i o2 = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(vb, b2), _mm_shuffle_epi8(vg, g2)), _mm_shuffle_epi8(vr, r2));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 32), o2);
    }
    return x;
}

// Sixteen pixels at a time by byte and word unpacking (plain SSE2); returns the pixels done.
int InterleaveRgba16(const uchar *r, const uchar *g, const uchar *b, const uchar *a, int width, uchar *out)
{
    int x = 0;
    for (; x + 16 <= width; x += 16, out += 64) {
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x));
        const __m128i vg = _mm_loadu_si128(reinterpret_cast<const __m128i *>(g + x));
        const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r + x));
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x));
        // Byte unpacking gives b0 g0 b1 g1 and r0 a0 r1 a1; unpacking those as words gives b0 g0
        // r0 a0. The low halves hold pixels 0 to 7, the high halves 8 to 15.
        const __m128i bgLow = _mm_unpacklo_epi8(vb, vg), bgHigh = _mm_unpackhi_epi8(vb, vg);
        const __m128i raLow = _mm_unpacklo_epi8(vr, va), raHigh = _mm_unpackhi_epi8(vr, va);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(bgLow, raLow));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi16(bgLow, raLow));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 32), _mm_unpacklo_epi16(bgHigh, raHigh));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 48), _mm_unpackhi_epi16(bgHigh, raHigh));
    }
    return x;
}
#endif

} // namespace

void LInterleaveRgbPlanes(const uchar *r, const uchar *g, const uchar *b, int width, uchar *out)
{
    int x = 0;
#ifdef PLANE_SIMD
    // Asked once and kept; running the helper on a processor without SSSE3 would be an illegal
    // instruction.
    static const bool shuffles = __builtin_cpu_supports("ssse3");
    if (shuffles)
        x = InterleaveRgb16(r, g, b, width, out);
    // The helper moved only its own copy of the pointer. For width 40 it returns 32, so this skips
    // 96 bytes and leaves 8 pixels.
    out += 3 * x;
#endif
    for (; x < width; ++x, out += 3) {
        out[0] = b[x];
        out[1] = g[x];
        out[2] = r[x];
    }
}

void LInterleaveRgbaPlanes(const uchar *r, const uchar *g, const uchar *b, const uchar *a, int width, uchar *out)
{
    int x = 0;
#ifdef PLANE_SIMD
    x = InterleaveRgba16(r, g, b, a, width, out);
    out += 4 * x;
#endif
    for (; x < width; ++x, out += 4) {
        out[0] = b[x];
        out[1] = g[x];
        out[2] = r[x];
        out[3] = a[x];
    }
}
