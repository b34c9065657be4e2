#include "imageeditor/core/RasterShape.h"

#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr float DegToRad = 3.14159265358979f / 180.0f;

// Nearest integer, halves to even, for values well inside the int range (sampled outline
// points): the processor's own rounding, which the outline sampling needs at full speed.
inline int RoundSample(double V)
{
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(V));
#else
    return int(std::lrint(V));
#endif
}

// The pixels of a Bresenham line from A towards B, B left out (the next line starts there).
void AppendLine(tArrPointShape &Out, QPoint A, const QPoint &B)
{
    const int DX = std::abs(B.x() - A.x()), DY = -std::abs(B.y() - A.y());
    const int SX = A.x() < B.x() ? 1 : -1, SY = A.y() < B.y() ? 1 : -1;
    int Err = DX + DY;
    while (A != B) {
        Out.append(A);
        const int E2 = 2 * Err;
        if (E2 >= DY) {
            Err += DY;
            A.rx() += SX;
        }
        if (E2 <= DX) {
            Err += DX;
            A.ry() += SY;
        }
    }
}

// The first quadrant of an ellipse of semi-axes A and B about (0, 0), y counted upwards, from
// the top point (0, B) to the right point (A, 0): midpoint decisions in real arithmetic.
tArrPointShape EllipseQuadrant(int A, int B)
{
    tArrPointShape Q;
    if (A <= 0 || B <= 0) {
        for (int Y = B; Y > 0; --Y)
            Q.append(QPoint(0, Y));
        for (int X = 0; X <= A; ++X)
            Q.append(QPoint(X, 0));
        return Q;
    }
    const double A2 = double(A) * A, B2 = double(B) * B;
    int X = 0, Y = B;
    double D = B2 - A2 * B + 0.25 * A2;
    Q.append(QPoint(X, Y));
    while (B2 * (X + 1) < A2 * (Y - 0.5)) {
        if (D < 0) {
            D += B2 * (2.0 * X + 3);
        } else {
            D += B2 * (2.0 * X + 3) + A2 * (-2.0 * Y + 2);
            --Y;
        }
        ++X;
        Q.append(QPoint(X, Y));
    }
    D = B2 * (X + 0.5) * (X + 0.5) + A2 * (Y - 1.0) * (Y - 1.0) - A2 * B2;
    while (Y > 0) {
        if (D > 0) {
            D += A2 * (-2.0 * Y + 3);
        } else {
            D += B2 * (2.0 * X + 2) + A2 * (-2.0 * Y + 3);
            ++X;
        }
        --Y;
        Q.append(QPoint(X, Y));
    }
    return Q;
}

QPointF BezierPoint(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, double T)
{
    const double U = 1 - T;
    return U * U * U * P0 + 3 * U * U * T * P1 + 3 * U * T * T * P2 + T * T * T * P3;
}

// The samples K = 0 .. N - 1 of a cubic at K / N, rounded to pixels: BezierPoint's arithmetic
// in its own order, four samples at a time where the processor can. Never inlined into code
// that may fuse multiplies and adds, which would round otherwise.
__attribute__((noinline)) void SampleCubicPlain(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, int From, int To, int N,
                      QPoint *Out)
{
    for (int K = From; K < To; ++K) {
        const QPointF B = BezierPoint(P0, P1, P2, P3, double(K) / N);
        Out[K] = QPoint(RoundSample(B.x()), RoundSample(B.y()));
    }
}

#if defined(__x86_64__)
// A cubic's control points, each coordinate in all four lanes, and its sample count.
struct TCubic256 {
    __m256d X0, X1, X2, X3, Y0, Y1, Y2, Y3, Count;
};

__attribute__((target("avx2"), always_inline)) inline TCubic256 Cubic256(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3,
                                                          int N)
{
    return {_mm256_set1_pd(P0.x()), _mm256_set1_pd(P1.x()), _mm256_set1_pd(P2.x()), _mm256_set1_pd(P3.x()),
            _mm256_set1_pd(P0.y()), _mm256_set1_pd(P1.y()), _mm256_set1_pd(P2.y()), _mm256_set1_pd(P3.y()),
            _mm256_set1_pd(N)};
}

// The four samples at the parameters T into Out[0 .. 3]. No fused multiply-add here: every
// product and sum rounds as in the plain form.
__attribute__((target("avx2"), always_inline)) inline void Sample4At(const TCubic256 &C, __m256d T, QPoint *Out)
{
    const __m256d One = _mm256_set1_pd(1), Three = _mm256_set1_pd(3);
    const __m256d U = _mm256_sub_pd(One, T);
    const __m256d A = _mm256_mul_pd(_mm256_mul_pd(U, U), U);
    const __m256d ThreeU = _mm256_mul_pd(Three, U);
    const __m256d B = _mm256_mul_pd(_mm256_mul_pd(ThreeU, U), T);
    const __m256d Cc = _mm256_mul_pd(_mm256_mul_pd(ThreeU, T), T);
    const __m256d D = _mm256_mul_pd(_mm256_mul_pd(T, T), T);
    const __m256d SX = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(A, C.X0), _mm256_mul_pd(B, C.X1)), _mm256_mul_pd(Cc, C.X2)),
                                     _mm256_mul_pd(D, C.X3));
    const __m256d SY = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(A, C.Y0), _mm256_mul_pd(B, C.Y1)), _mm256_mul_pd(Cc, C.Y2)),
                                     _mm256_mul_pd(D, C.Y3));
    const __m128i X = _mm256_cvtpd_epi32(SX), Y = _mm256_cvtpd_epi32(SY);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(Out), _mm_unpacklo_epi32(X, Y));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + 2), _mm_unpackhi_epi32(X, Y));
}

// The samples K .. K + 3 into Out[K ..].
__attribute__((target("avx2"), always_inline)) inline void Sample4(const TCubic256 &C, int K, QPoint *Out)
{
    const __m128i Ks = _mm_add_epi32(_mm_set1_epi32(K), _mm_setr_epi32(0, 1, 2, 3));
    Sample4At(C, _mm256_div_pd(_mm256_cvtepi32_pd(Ks), C.Count), Out + K);
}

// Sample4 where multiplies and adds are never fused.
__attribute__((target("avx2"), noinline)) void Sample4Exact(const TCubic256 &C, int K, QPoint *Out)
{
    Sample4(C, K, Out);
}

// The same samples from the cubic's polynomial in K (no division; fused multiply-adds). It
// and the form above both lie within 2^-45 M of the exact point for coordinates up to M: a
// coordinate farther than Near = 2^-36 M from every half-pixel rounds to the same pixel in both.
// A block with one nearer is taken from the form above.
struct TPolynomial256 {
    __m256d AX, BX, CX, DX, AY, BY, CY, DY, Near;
    TCubic256 Exact;
};

// False when the coordinates are too large for the polynomial (then the exact form serves).
__attribute__((target("avx2,fma"))) inline bool Polynomial256(const QPointF &P0, const QPointF &P1, const QPointF &P2,
                                                              const QPointF &P3, int N, TPolynomial256 &Out)
{
    const double M = 1 + std::max({std::abs(P0.x()), std::abs(P0.y()), std::abs(P1.x()), std::abs(P1.y()), std::abs(P2.x()),
                                   std::abs(P2.y()), std::abs(P3.x()), std::abs(P3.y())});
    if (M > double(1 << 26))
        return false;
    const double N1 = N, N2 = N1 * N1, N3 = N2 * N1;
    // B(t) = P0 + t (3 (P1 - P0) + t (3 (P0 - 2 P1 + P2) + t (P3 - P0 + 3 (P1 - P2)))), t = K / N.
    const QPointF A = (P3 - P0 + 3 * (P1 - P2)) / N3, B = 3 * (P0 - 2 * P1 + P2) / N2, C = 3 * (P1 - P0) / N1;
    Out.AX = _mm256_set1_pd(A.x());
    Out.BX = _mm256_set1_pd(B.x());
    Out.CX = _mm256_set1_pd(C.x());
    Out.DX = _mm256_set1_pd(P0.x());
    Out.AY = _mm256_set1_pd(A.y());
    Out.BY = _mm256_set1_pd(B.y());
    Out.CY = _mm256_set1_pd(C.y());
    Out.DY = _mm256_set1_pd(P0.y());
    Out.Near = _mm256_set1_pd(0.5 - std::ldexp(M, -36));
    Out.Exact = Cubic256(P0, P1, P2, P3, N);
    return true;
}

__attribute__((target("avx2,fma"), always_inline)) inline void Sample4Polynomial(const TPolynomial256 &C, int K, QPoint *Out)
{
    const __m256d Ks = _mm256_cvtepi32_pd(_mm_add_epi32(_mm_set1_epi32(K), _mm_setr_epi32(0, 1, 2, 3)));
    const __m256d SX = _mm256_fmadd_pd(_mm256_fmadd_pd(_mm256_fmadd_pd(C.AX, Ks, C.BX), Ks, C.CX), Ks, C.DX);
    const __m256d SY = _mm256_fmadd_pd(_mm256_fmadd_pd(_mm256_fmadd_pd(C.AY, Ks, C.BY), Ks, C.CY), Ks, C.DY);
    // Adding 1.5 x 2^52 rounds to a whole number, half to even, and leaves it in the low 32
    // bits (two's complement for coordinates this small).
    const __m256d Magic = _mm256_set1_pd(6755399441055744.0);
    const __m256d TX = _mm256_add_pd(SX, Magic), TY = _mm256_add_pd(SY, Magic);
    const __m256d Abs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d Off = _mm256_max_pd(_mm256_and_pd(_mm256_sub_pd(SX, _mm256_sub_pd(TX, Magic)), Abs),
                                      _mm256_and_pd(_mm256_sub_pd(SY, _mm256_sub_pd(TY, Magic)), Abs));
    const __m256d Close = _mm256_cmp_pd(Off, C.Near, _CMP_GE_OQ);
    if (!_mm256_testz_pd(Close, Close)) [[unlikely]] {
        Sample4Exact(C.Exact, K, Out);
        return;
    }
    const __m256i XY = _mm256_blend_epi32(_mm256_castpd_si256(TX), _mm256_slli_epi64(_mm256_castpd_si256(TY), 32), 0xAA);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(Out + K), XY);
}

__attribute__((target("avx2,fma"))) bool SampleCubicPolynomial256(const QPointF &P0, const QPointF &P1, const QPointF &P2,
                                                                  const QPointF &P3, int N, int From, int To, QPoint *Out)
{
    TPolynomial256 C;
    if (!Polynomial256(P0, P1, P2, P3, N, C))
        return false;
    int K = From;
    for (; K + 4 <= To; K += 4)
        Sample4Polynomial(C, K, Out);
    SampleCubicPlain(P0, P1, P2, P3, K, To, N, Out);
    return true;
}

__attribute__((target("avx2"))) void SampleCubic256(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, int N,
                                                    int From, int To, QPoint *Out)
{
    const TCubic256 C = Cubic256(P0, P1, P2, P3, N);
    // The divisions of a block go first, so that the products wait on none of them.
    constexpr int Block = 64;
    alignas(32) double Ts[Block];
    int K = From;
    while (K + 4 <= To) {
        const int InBlock = std::min(Block, (To - K) & ~3);
        for (int I = 0; I < InBlock; I += 4)
            _mm256_store_pd(Ts + I, _mm256_div_pd(_mm256_cvtepi32_pd(_mm_setr_epi32(K + I, K + I + 1, K + I + 2, K + I + 3)), C.Count));
        for (int I = 0; I < InBlock; I += 4, K += 4)
            Sample4At(C, _mm256_load_pd(Ts + I), Out + K);
    }
    SampleCubicPlain(P0, P1, P2, P3, K, To, N, Out);
}
#endif

// The samples K = From .. To - 1 of a cubic at K / N, into Out[K].
void SampleCubic(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, int N, int From, int To, QPoint *Out)
{
#if defined(__x86_64__)
    static const bool Avx2 = __builtin_cpu_supports("avx2"), Fma = __builtin_cpu_supports("fma");
    if (Avx2 && Fma && SampleCubicPolynomial256(P0, P1, P2, P3, N, From, To, Out))
        return;
    if (Avx2) {
        SampleCubic256(P0, P1, P2, P3, N, From, To, Out);
        return;
    }
#endif
    SampleCubicPlain(P0, P1, P2, P3, From, To, N, Out);
}

double DistanceToChord(const QPointF &P, const QPointF &A, const QPointF &B)
{
    const QPointF D = B - A;
    const double Len = std::sqrt(D.x() * D.x() + D.y() * D.y());
    if (Len < 1e-9)
        return std::sqrt((P.x() - A.x()) * (P.x() - A.x()) + (P.y() - A.y()) * (P.y() - A.y()));
    return std::abs(D.x() * (A.y() - P.y()) - D.y() * (A.x() - P.x())) / Len;
}

// Adds to Sum the length of a cubic Bezier segment as the sum of the whole-pixel chords of its
// pieces, halved until each is flat to a pixel (24 halvings at most), the pieces taken from the
// start; true, with the rest left out, once Sum reaches Cap.
bool CurveLengthUpTo(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, int Depth, qint64 &Sum,
                     double Cap)
{
    // A piece is flat when P1 and P2 lie within a pixel of the chord P0 P3: |c| / Len < 1 is
    // tested as |c| < Len, without a division. The chord's length is also the piece's.
    const QPointF D = P3 - P0;
    const double Len = std::sqrt(D.x() * D.x() + D.y() * D.y());
    bool Flat = Depth >= 24;
    if (!Flat && Len < 1e-9)
        Flat = DistanceToChord(P1, P0, P3) < 1 && DistanceToChord(P2, P0, P3) < 1;
    else if (!Flat)
        Flat = std::abs(D.x() * (P0.y() - P1.y()) - D.y() * (P0.x() - P1.x())) < Len
               && std::abs(D.x() * (P0.y() - P2.y()) - D.y() * (P0.x() - P2.x())) < Len;
    if (Flat) {
        Sum += int(Len);
        return double(Sum) >= Cap;
    }
    const QPointF P01 = (P0 + P1) / 2, P12 = (P1 + P2) / 2, P23 = (P2 + P3) / 2;
    const QPointF P012 = (P01 + P12) / 2, P123 = (P12 + P23) / 2, Mid = (P012 + P123) / 2;
    return CurveLengthUpTo(P0, P01, P012, Mid, Depth + 1, Sum, Cap) || CurveLengthUpTo(Mid, P123, P23, P3, Depth + 1, Sum, Cap);
}

double PlainDistance(const QPointF &A, const QPointF &B)
{
    return std::sqrt((B.x() - A.x()) * (B.x() - A.x()) + (B.y() - A.y()) * (B.y() - A.y()));
}

#if defined(__x86_64__)
// For each mask of four lanes, the 32-bit halves of the lanes set, in order, first.
struct TCompaction {
    alignas(32) int Lanes[16][8];
    constexpr TCompaction() : Lanes{}
    {
        for (int Mask = 0; Mask < 16; ++Mask) {
            int Out = 0;
            for (int Lane = 0; Lane < 4; ++Lane)
                if (Mask >> Lane & 1) {
                    Lanes[Mask][Out++] = 2 * Lane;
                    Lanes[Mask][Out++] = 2 * Lane + 1;
                }
            for (int Lane = 0; Out < 8; ++Lane) {
                Lanes[Mask][Out++] = 2 * Lane;
                Lanes[Mask][Out++] = 2 * Lane + 1;
            }
        }
    }
};
constexpr TCompaction Compaction;

// The pieces of one halving, each coordinate of each control point in an array of its own.
struct TPieces {
    std::array<std::vector<double>, 8> C; // X0, Y0, X1, Y1, X2, Y2, X3, Y3
    void Reserve(size_t N)
    {
        for (std::vector<double> &V : C)
            if (V.size() < N)
                V.resize(N);
    }
};

// CurveLengthUpTo(P0, P1, P2, P3, 0, Sum, Cap) for the whole cubic, one halving at a time and
// four pieces at once: the same pieces (flat to a pixel or 24 halvings deep), the same
// whole-pixel chords; their sum does not depend on the order they are added in. True once the
// sum reaches Cap.
__attribute__((target("avx2"))) bool CurveLengthReaches256(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3,
                                                           double Cap)
{
    thread_local TPieces Now, Next;
    Now.Reserve(4);
    const double First[8] = {P0.x(), P0.y(), P1.x(), P1.y(), P2.x(), P2.y(), P3.x(), P3.y()};
    for (int K = 0; K < 8; ++K)
        Now.C[size_t(K)][0] = First[K];
    size_t Count = 1;
    qint64 Sum = 0;
    const __m256d Half = _mm256_set1_pd(0.5), Tiny = _mm256_set1_pd(1e-9);
    const __m256d Abs = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    for (int Depth = 0; Count > 0; ++Depth) {
        Next.Reserve(2 * Count + 8);
        size_t NextCount = 0;
        for (size_t I = 0; I < Count; I += 4) {
            const unsigned Valid = Count - I >= 4 ? 0xFu : (1u << (Count - I)) - 1;
            __m256d V[8];
            for (size_t K = 0; K < 8; ++K)
                V[K] = _mm256_loadu_pd(Now.C[K].data() + I);
            const __m256d DX = _mm256_sub_pd(V[6], V[0]), DY = _mm256_sub_pd(V[7], V[1]);
            const __m256d Len = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(DX, DX), _mm256_mul_pd(DY, DY)));
            unsigned Flat = Valid;
            if (Depth < 24) {
                const __m256d C1 = _mm256_and_pd(Abs, _mm256_sub_pd(_mm256_mul_pd(DX, _mm256_sub_pd(V[1], V[3])),
                                                                    _mm256_mul_pd(DY, _mm256_sub_pd(V[0], V[2]))));
                const __m256d C2 = _mm256_and_pd(Abs, _mm256_sub_pd(_mm256_mul_pd(DX, _mm256_sub_pd(V[1], V[5])),
                                                                    _mm256_mul_pd(DY, _mm256_sub_pd(V[0], V[4]))));
                Flat = unsigned(_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(C1, Len, _CMP_LT_OQ), _mm256_cmp_pd(C2, Len, _CMP_LT_OQ))));
                // A piece whose ends meet is flat when its inner points lie near them.
                if (const unsigned Degenerate = unsigned(_mm256_movemask_pd(_mm256_cmp_pd(Len, Tiny, _CMP_LT_OQ))) & Valid) {
                    for (unsigned Lane = 0; Lane < 4; ++Lane)
                        if (Degenerate >> Lane & 1) {
                            const size_t J = I + Lane;
                            const QPointF A(Now.C[0][J], Now.C[1][J]), B(Now.C[2][J], Now.C[3][J]), C(Now.C[4][J], Now.C[5][J]),
                                D(Now.C[6][J], Now.C[7][J]);
                            const bool Near = DistanceToChord(B, A, D) < 1 && DistanceToChord(C, A, D) < 1;
                            Flat = (Flat & ~(1u << Lane)) | (unsigned(Near) << Lane);
                        }
                }
                Flat &= Valid;
            }
            alignas(16) int Whole[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(Whole), _mm256_cvttpd_epi32(Len));
            for (unsigned Lane = 0; Lane < 4; ++Lane)
                Sum += qint64(Whole[Lane]) * (Flat >> Lane & 1);
            const unsigned Split = ~Flat & Valid;
            if (!Split)
                continue;
            // The halves, by de Casteljau's midpoints, stored with the split pieces first.
            const __m256i Order = _mm256_load_si256(reinterpret_cast<const __m256i *>(Compaction.Lanes[Split]));
            const size_t N = size_t(__builtin_popcount(Split));
            for (size_t Axis = 0; Axis < 2; ++Axis) {
                const __m256d A = V[Axis], B = V[2 + Axis], C = V[4 + Axis], D = V[6 + Axis];
                const __m256d AB = _mm256_mul_pd(_mm256_add_pd(A, B), Half), BC = _mm256_mul_pd(_mm256_add_pd(B, C), Half);
                const __m256d CD = _mm256_mul_pd(_mm256_add_pd(C, D), Half);
                const __m256d ABC = _mm256_mul_pd(_mm256_add_pd(AB, BC), Half), BCD = _mm256_mul_pd(_mm256_add_pd(BC, CD), Half);
                const __m256d Mid = _mm256_mul_pd(_mm256_add_pd(ABC, BCD), Half);
                const __m256d Left[4] = {A, AB, ABC, Mid}, Right[4] = {Mid, BCD, CD, D};
                for (size_t P = 0; P < 4; ++P) {
                    _mm256_storeu_pd(Next.C[2 * P + Axis].data() + NextCount,
                                     _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(Left[P]), Order)));
                    _mm256_storeu_pd(Next.C[2 * P + Axis].data() + NextCount + N,
                                     _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(Right[P]), Order)));
                }
            }
            NextCount += 2 * N;
        }
        if (double(Sum) >= Cap)
            return true;
        std::swap(Now, Next);
        Count = NextCount;
    }
    return double(Sum) >= Cap;
}
#endif

// The length of the control polygons of the 2^Levels pieces a cubic halves into.
double PolygonLength(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, int Levels)
{
    if (Levels == 0)
        return PlainDistance(P0, P1) + PlainDistance(P1, P2) + PlainDistance(P2, P3);
    const QPointF P01 = (P0 + P1) / 2, P12 = (P1 + P2) / 2, P23 = (P2 + P3) / 2;
    const QPointF P012 = (P01 + P12) / 2, P123 = (P12 + P23) / 2, Mid = (P012 + P123) / 2;
    return PolygonLength(P0, P01, P012, Mid, Levels - 1) + PolygonLength(Mid, P123, P23, P3, Levels - 1);
}

bool SpanFits(const tArrPointShape &Points)
{
    if (Points.isEmpty())
        return true;
    qint64 MinX = Points[0].x(), MaxX = MinX, MinY = Points[0].y(), MaxY = MinY;
    for (const QPoint &P : Points) {
        MinX = std::min<qint64>(MinX, P.x());
        MaxX = std::max<qint64>(MaxX, P.x());
        MinY = std::min<qint64>(MinY, P.y());
        MaxY = std::max<qint64>(MaxY, P.y());
    }
    return MaxX - MinX <= tRasterShape::MaxExtent && MaxY - MinY <= tRasterShape::MaxExtent;
}

QPoint TurnAbout(const QPoint &P, const QPoint &C, float D)
{
    const float Cos = std::cos(D * DegToRad), Sin = std::sin(D * DegToRad);
    const double X = double(P.x() - C.x()) * Cos + double(P.y() - C.y()) * Sin + C.x();
    const double Y = double(C.x() - P.x()) * Sin + double(P.y() - C.y()) * Cos + C.y();
    return QPoint(RoundInt(X), RoundInt(Y));
}

} // namespace

QPoint TextViewPoint(const QPoint &P, const TViewRec &View)
{
    return QPoint(View.ScreenRect.left() + RoundInt(P.x() * double(View.ScaleX)),
                  View.ScreenRect.top() + RoundInt(P.y() * double(View.ScaleY)));
}

tRasterShape::tRasterShape() : ControlPoints(4, QPoint(0, 0)) {}

QPoint tRasterShape::Centre() const
{
    return QPoint(int((qint64(Corners[0].x()) + Corners[2].x()) / 2), int((qint64(Corners[0].y()) + Corners[2].y()) / 2));
}

void tRasterShape::Build(int Type, const TShapeCorners &NewCorners, bool Reverse)
{
    Corners = NewCorners;
    Outline.clear();
    if (Type == shapeEllipse)
        BuildEllipse();
    else if (Type == shapeCurve)
        BuildCurve();
    else
        BuildRectangle();
    if (Reverse)
        std::reverse(Outline.begin(), Outline.end());
}

void tRasterShape::BuildRectangle()
{
    if (!SpanFits(tArrPointShape(Corners.begin(), Corners.end())))
        return;
    for (int I = 0; I < 4; ++I)
        AppendLine(Outline, Corners[size_t(I)], Corners[size_t((I + 1) % 4)]);
    if (Outline.isEmpty())
        Outline.append(Corners[0]);
}

void tRasterShape::BuildEllipse()
{
    const qint64 W = qint64(Corners[2].x()) - Corners[0].x(), H = qint64(Corners[2].y()) - Corners[0].y();
    if (std::abs(W) > MaxExtent || std::abs(H) > MaxExtent)
        return;
    const int OX = RoundInt(double(W) / 2), OY = RoundInt(double(H) / 2);
    const int A = int(W) - OX, B = int(H) - OY;
    const tArrPointShape Q = EllipseQuadrant(std::abs(A), std::abs(B));
    const int N = int(Q.size());
    const QPoint Base = Corners[0] + QPoint(OX, OY);
    // Clockwise on screen: top -> right, right -> bottom, bottom -> left, left -> top; each
    // quadrant after the first leaves out the point the previous one ended on.
    for (int I = 0; I < N; ++I)
        Outline.append(Base + QPoint(Q[I].x(), -Q[I].y()));
    for (int I = N - 2; I >= 0; --I)
        Outline.append(Base + QPoint(Q[I].x(), Q[I].y()));
    for (int I = 1; I < N; ++I)
        Outline.append(Base + QPoint(-Q[I].x(), Q[I].y()));
    for (int I = N - 2; I >= 1; --I)
        Outline.append(Base + QPoint(-Q[I].x(), -Q[I].y()));
}

void tRasterShape::BuildCurve()
{
    tCurveSampler Sampler;
    Sampler.Start(AbsoluteControlPoints(), Outline);
    Sampler.SampleTo(Sampler.Size());
}

void tCurveSampler::Start(const tArrPointShape &P, tArrPointShape &Out)
{
    FSegments.clear();
    FSegment = 0;
    FDone = 0;
    FOut = nullptr;
    FSize = 0;
    if (!SpanFits(P)) {
        Out.clear();
        return;
    }
    qint64 Total = 0;
    for (int S = 0; S + 3 < P.size(); S += 3) {
        const QPointF P0(P[S]), P1(P[S + 1]), P2(P[S + 2]), P3(P[S + 3]);
        auto Length = [](const QPointF &A, const QPointF &B) {
            return std::sqrt((B.x() - A.x()) * (B.x() - A.x()) + (B.y() - A.y()) * (B.y() - A.y()));
        };
        const double L = (Length(P0, P1) + Length(P1, P2) + Length(P2, P3)) / 1.8;
        if (L <= 0)
            continue;
        const int N = RoundInt(L);
        // Past the limit the outline stays empty.
        if (Total + N > tRasterShape::MaxOutlinePoints) {
            FSegments.clear();
            Out.clear();
            return;
        }
        if (N > 0)
            FSegments.push_back({P0, P1, P2, P3, N, int(Total)});
        Total += N;
    }
    // Every point is sampled over: an outline as long or longer is only cut (no filling), and
    // a shared one is not copied first.
    if (!Out.isDetached())
        Out.clear();
    Out.resize(Total);
    FOut = Out.data();
    FSize = int(Total);
}

void tCurveSampler::SampleTo(int Count)
{
    Count = std::min(Count, FSize);
    while (FDone < Count) {
        const TSegment &S = FSegments[FSegment];
        const int From = FDone - S.At, To = std::min(S.N, Count - S.At);
        SampleCubic(S.P0, S.P1, S.P2, S.P3, S.N, From, To, FOut + S.At);
        FDone = S.At + To;
        if (To == S.N)
            ++FSegment;
    }
}

namespace {

int FirstBeyondPlain(const QPoint *P, int Size, int Index, const QPoint &R, qint64 Reach)
{
    for (; Index < Size; ++Index) {
        const qint64 DX = qint64(P[Index].x()) - R.x(), DY = qint64(P[Index].y()) - R.y();
        if (DX * DX + DY * DY > Reach)
            break;
    }
    return Index;
}

#if defined(__x86_64__)
// Which of the four points from P lie beyond the reach from R, as bits 0 to 3: the squared
// distances exactly, in 64 bits (an outline's points lie within 2^17 of each other).
__attribute__((target("avx2,fma"))) inline unsigned Beyond4(const QPoint *P, __m256i Origin, __m256i Reach)
{
    const __m256i D = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(P)), Origin);
    const __m256i DY = _mm256_srli_epi64(D, 32);
    const __m256i D2 = _mm256_add_epi64(_mm256_mul_epi32(D, D), _mm256_mul_epi32(DY, DY));
    return unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(D2, Reach))));
}

__attribute__((target("avx2,fma"))) inline int FirstBeyond256(const QPoint *P, int Size, int Index, const QPoint &R, qint64 Reach)
{
    const __m256i Origin = _mm256_set1_epi64x(qint64(quint32(R.x())) | qint64(quint64(quint32(R.y())) << 32));
    const __m256i Limit = _mm256_set1_epi64x(Reach);
    // A step of a text's walk spans about eight points: sixteen looked at together mostly find
    // its end without a second look.
    for (; Index + 16 <= Size; Index += 16) {
        const unsigned Mask = Beyond4(P + Index, Origin, Limit) | Beyond4(P + Index + 4, Origin, Limit) << 4
                              | Beyond4(P + Index + 8, Origin, Limit) << 8 | Beyond4(P + Index + 12, Origin, Limit) << 12;
        if (Mask)
            return Index + __builtin_ctz(Mask);
    }
    for (; Index + 4 <= Size; Index += 4)
        if (const unsigned Mask = Beyond4(P + Index, Origin, Limit))
            return Index + __builtin_ctz(Mask);
    return FirstBeyondPlain(P, Size, Index, R, Reach);
}
#endif

} // namespace

// The walk of tCurveSampler::Walk over an outline with at least one point.
struct tCurveWalk {
    static int Plain(tCurveSampler &S, const std::vector<qint64> &Reaches)
    {
        S.SampleTo(S.FSize);
        int Index = 0;
        for (const qint64 Reach : Reaches) {
            Index = FirstBeyondPlain(S.FOut, S.FSize, Index, S.FOut[Index], Reach);
            if (Index >= S.FSize)
                return S.FSize;
        }
        return Index;
    }

#if defined(__x86_64__)
    // Each step waits on the one before, but the samples ahead do not: sampling a few points
    // a step, well ahead of it, lets the processor do both at once.
    __attribute__((target("avx2,fma"))) static int Avx2(tCurveSampler &S, const std::vector<qint64> &Reaches)
    {
        constexpr int Ahead = 64;
        const int Size = S.FSize;
        QPoint *const P = S.FOut;
        TAhead Sampling(S);
        int &Done = Sampling.Done;
        while (Done < Size && Done < Ahead)
            Sampling.More();
        // A few blocks a step, as many as the steps take on average, whether or not the walk
        // needs them yet: sampling then never waits on where the walk stands.
        const int Blocks = Reaches.empty() ? 0 : int(std::min<qint64>(16, Size / (4 * qint64(Reaches.size())) + 1));
        int Index = 0;
        for (const qint64 Reach : Reaches) {
            for (int B = 0; B < Blocks && Done < Size; ++B)
                Sampling.More();
            const QPoint R = P[Index];
            for (int From = Index;;) {
                Index = FirstBeyond256(P, Done, From, R, Reach);
                if (Index < Done)
                    break;
                if (Done >= Size) {
                    Sampling.Leave();
                    return Size;
                }
                From = Done;
                do
                    Sampling.More();
                while (Done < Size && Done < From + 16);
            }
        }
        Sampling.Leave();
        return Index;
    }

    // Two walks side by side over outlines sampled whole: each step waits on its own walk's
    // step before, not on the other's.
    __attribute__((target("avx2,fma"))) static std::pair<int, int> Avx2Both(tCurveSampler &A, tCurveSampler &B,
                                                                          const std::vector<qint64> &Reaches)
    {
        A.SampleTo(A.FSize);
        B.SampleTo(B.FSize);
        const QPoint *const PA = A.FOut, *const PB = B.FOut;
        const int SizeA = A.FSize, SizeB = B.FSize;
        int IndexA = 0, IndexB = 0;
        for (const qint64 Reach : Reaches) {
            if (IndexA < SizeA)
                IndexA = FirstBeyond256(PA, SizeA, IndexA, PA[IndexA], Reach);
            if (IndexB < SizeB)
                IndexB = FirstBeyond256(PB, SizeB, IndexB, PB[IndexB], Reach);
            if (IndexA >= SizeA && IndexB >= SizeB)
                break;
        }
        return {IndexA, IndexB};
    }

private:
    // The sampler's state while it samples ahead of a walk, the segment being sampled in
    // registers: its cubic, and where it starts and ends in the outline.
    struct TAhead {
        tCurveSampler &S;
        int Done;
        size_t Segment;
        TPolynomial256 C{};
        bool Polynomial = false;
        int At = 0, End = 0;

        __attribute__((target("avx2,fma"), always_inline)) explicit TAhead(tCurveSampler &Sampler)
            : S(Sampler), Done(Sampler.FDone), Segment(Sampler.FSegment)
        {
            Enter();
        }
        __attribute__((target("avx2,fma"), always_inline)) void Enter()
        {
            if (Segment < S.FSegments.size()) {
                const tCurveSampler::TSegment &G = S.FSegments[Segment];
                Polynomial = Polynomial256(G.P0, G.P1, G.P2, G.P3, G.N, C);
                if (!Polynomial)
                    C.Exact = Cubic256(G.P0, G.P1, G.P2, G.P3, G.N);
                At = G.At;
                End = G.At + G.N;
            }
        }
        // Four more points, or the rest of the segment and on into the next one.
        __attribute__((target("avx2,fma"), always_inline)) void More()
        {
            if (Done + 4 <= End) {
                if (Polynomial) [[likely]]
                    Sample4Polynomial(C, Done - At, S.FOut + At);
                else
                    Sample4Exact(C.Exact, Done - At, S.FOut + At);
                Done += 4;
                return;
            }
            const tCurveSampler::TSegment &G = S.FSegments[Segment];
            SampleCubicPlain(G.P0, G.P1, G.P2, G.P3, Done - At, G.N, G.N, S.FOut + At);
            Done = End;
            ++Segment;
            Enter();
        }
        void Leave()
        {
            S.FDone = Done;
            S.FSegment = Segment;
        }
    };
#endif
};

std::pair<int, int> tCurveSampler::WalkBoth(tCurveSampler &A, tCurveSampler &B, const std::vector<qint64> &Reaches)
{
#if defined(__x86_64__)
    static const bool Avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (Avx2 && A.FSize > 0 && B.FSize > 0)
        return tCurveWalk::Avx2Both(A, B, Reaches);
#endif
    return {A.Walk(Reaches), B.Walk(Reaches)};
}

int tCurveSampler::Walk(const std::vector<qint64> &Reaches)
{
    if (FSize == 0)
        return 0;
#if defined(__x86_64__)
    static const bool Avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    if (Avx2)
        return tCurveWalk::Avx2(*this, Reaches);
#endif
    return tCurveWalk::Plain(*this, Reaches);
}

tArrPointShape tRasterShape::CurvePoints(const tArrPointShape &Points, double NewScaleY, double NewScaleX)
{
    tRasterShape S;
    S.ScaleX = NewScaleX;
    S.ScaleY = NewScaleY;
    S.ControlPoints = Points;
    return S.AbsoluteControlPoints();
}

void tRasterShape::BuildAt(int Type, const TShapeCorners &NewCorners, bool Reverse, float NewAngle)
{
    if (Type != shapeEllipse) {
        Build(Type, NewCorners, Reverse);
        Angle = NewAngle;
        return;
    }
    TShapeCorners Upright = NewCorners;
    Corners = NewCorners;
    const QPoint C = Centre();
    for (QPoint &P : Upright)
        P = TurnAbout(P, C, -NewAngle);
    Build(Type, Upright, Reverse);
    Angle = 0;
    Rotate(NewAngle);
}

void tRasterShape::Rotate(float ToAngle)
{
    const float D = ToAngle - Angle;
    if (D != 0) {
        const QPoint C = Centre();
        for (QPoint &P : Corners)
            P = TurnAbout(P, C, D);
        for (QPoint &P : Outline)
            P = TurnAbout(P, C, D);
    }
    Angle = ToAngle;
}

void tRasterShape::Offset(int DX, int DY)
{
    const QPoint D(DX, DY);
    for (QPoint &P : Corners)
        P += D;
    for (QPoint &P : Outline)
        P += D;
}

QRect tRasterShape::Bounds() const
{
    return Outline.isEmpty() ? QRect(QPoint(0, 0), QPoint(1, 1)) : PointsBox(Outline);
}

void tRasterShape::SampleCurve(const tArrPointShape &Points, double NewScaleY, double NewScaleX, tArrPointShape &Out)
{
    tCurveSampler Sampler;
    Sampler.Start(CurvePoints(Points, NewScaleY, NewScaleX), Out);
    Sampler.SampleTo(Sampler.Size());
}

TShapeCorners tRasterShape::SetControlPoints(const tArrPointShape &Points, double NewScaleY, double NewScaleX,
                                             tArrPointShape *Sampled)
{
    Angle = 0;
    ScaleX = NewScaleX;
    ScaleY = NewScaleY;
    // The points are absolute: they are sampled about a centre at the origin.
    Corners = TShapeCorners{};
    ControlPoints = Points;
    Outline.clear();
    if (Sampled)
        Outline.swap(*Sampled);
    else
        BuildCurve();
    if (!Outline.isEmpty()) {
        const QRect B = Bounds();
        Corners = {B.topLeft(), B.topRight(), B.bottomRight(), B.bottomLeft()};
        const QPoint C = Centre();
        const double SX = ScaleX != 0 ? ScaleX : 1, SY = ScaleY != 0 ? ScaleY : 1;
        for (QPoint &P : ControlPoints)
            P = QPoint(RoundInt(P.x() - C.x() / SX), RoundInt(P.y() - C.y() / SY));
    }
    return Corners;
}

tArrPointShape tRasterShape::AbsoluteControlPoints() const
{
    const float A = Angle * DegToRad;
    const float Cos = std::cos(A), Sin = std::sin(A);
    const QPoint C = Centre();
    tArrPointShape Out;
    Out.reserve(ControlPoints.size());
    for (const QPoint &P : ControlPoints) {
        const double PX = P.x() * ScaleX, PY = P.y() * ScaleY;
        Out.append(QPoint(int(std::clamp<qint64>(Round(PX * Cos + PY * Sin) + C.x(), INT_MIN / 2, INT_MAX / 2)),
                          int(std::clamp<qint64>(Round(-PX * Sin + PY * Cos) + C.y(), INT_MIN / 2, INT_MAX / 2))));
    }
    return Out;
}

int tRasterShape::CurveLength(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3)
{
    qint64 Sum = 0;
    CurveLengthUpTo(P0, P1, P2, P3, 0, Sum, std::numeric_limits<double>::infinity());
    return int(Sum);
}

bool tRasterShape::CurveShorterThan(const QPointF &P0, const QPointF &P1, const QPointF &P2, const QPointF &P3, double Length)
{
    // The measured length, a sum of chords cut to whole pixels, is at most the curve's, and
    // that at most the length of the control polygons of its halves, quarters or eighths: such
    // polygons clearly shorter answer without measuring.
    if (PolygonLength(P0, P1, P2, P3, 3) * (1 + 1e-9) + 1e-6 < Length)
        return true;
#if defined(__x86_64__)
    static const bool Avx2 = __builtin_cpu_supports("avx2");
    if (Avx2)
        return !CurveLengthReaches256(P0, P1, P2, P3, Length);
#endif
    qint64 Sum = 0;
    return !CurveLengthUpTo(P0, P1, P2, P3, 0, Sum, Length);
}

double tRasterShape::OutlineLength(const tArrPointShape &Points, int From)
{
    double L = 0;
    for (int I = std::max(From, 0) + 1; I < Points.size(); ++I) {
        const double DX = double(Points[I].x()) - Points[I - 1].x(), DY = double(Points[I].y()) - Points[I - 1].y();
        L += std::sqrt(DX * DX + DY * DY);
    }
    return L;
}

void tRasterShape::ScaleCurveToLength(double Length)
{
    if (Outline.isEmpty())
        BuildCurve();
    const double L = OutlineLength(Outline);
    const double F = L <= 1 ? Length : Length / L;
    ScaleX *= F;
    ScaleY *= F;
    const QPoint C = Centre();
    for (QPoint &P : Corners)
        P = QPoint(RoundInt(C.x() + (P.x() - C.x()) * F), RoundInt(C.y() + (P.y() - C.y()) * F));
}

void tRasterShape::Clear()
{
    Outline.clear();
    ControlPoints.clear();
}

int tRasterShape::HandleHalfSize(const TViewRec &View)
{
    const double Scale = View.ScaleX;
    return Scale >= 0.5 ? 4 : RoundInt((Scale + 0.25) * 4);
}

void tRasterShape::DrawControlPoints(TDc &Dc, const TViewRec &View, int Picked) const
{
    const int R = HandleHalfSize(View);
    const tArrPointShape P = AbsoluteControlPoints();
    if (Picked >= 0 && P.size() >= 4) {
        TPen Dotted;
        Dotted.Style = psDot;
        Dotted.Color = 0x888888;
        const TPen Old = Dc.SelectPen(Dotted);
        for (int I : {0, 2}) {
            const QPoint A = TextViewPoint(P[I], View), B = TextViewPoint(P[I + 1], View);
            Dc.MoveTo(A.x(), A.y());
            Dc.LineTo(B.x(), B.y());
        }
        Dc.SelectPen(Old);
    }
    for (const QPoint &Point : P) {
        const QPoint V = TextViewPoint(Point, View);
        const TColorRef Under = Dc.GetPixel(V.x() - R, V.y() - R);
        const TColorRef Inverse = Under == 0xFFFFFFFFu ? 0 : (~Under & 0xFFFFFF);
        Dc.FillRect(V.x() - R, V.y() - R, V.x() + R, V.y() + R, TBrush(Inverse));
    }
}

int tRasterShape::HitControlPoint(int X, int Y, const TViewRec &View) const
{
    const int R = HandleHalfSize(View);
    const tArrPointShape P = AbsoluteControlPoints();
    for (int I = 0; I < P.size(); ++I) {
        const QPoint V = TextViewPoint(P[I], View);
        if (std::abs(V.x() - X) <= R && std::abs(V.y() - Y) <= R)
            return I;
    }
    return -1;
}

void tRasterShape::MoveControlPoint(int X, int Y, int Index, const TViewRec &View)
{
    tArrPointShape P = AbsoluteControlPoints();
    if (Index < 0 || Index >= P.size())
        return;
    QPoint Image;
    ViewToImage(X, Y, View, Image);
    P[Index] = Image;
    Corners = TShapeCorners{};
    SetControlPoints(P, 1, 1);
}
