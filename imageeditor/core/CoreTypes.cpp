#include "imageeditor/core/CoreTypes.h"

#include "platform/imaging/Blend32.h"
#include "platform/imaging/CpuFeatures.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/rt/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <vector>

namespace {

// Percentages of the alpha-combination grid: rows source alpha 0 %..100 %, columns
// destination alpha in the same steps.
constexpr int BrushGrid[11][11] = {
    {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100},
    {10, 19, 28, 37, 46, 55, 64, 73, 82, 91, 100},
    {20, 28, 36, 44, 52, 60, 68, 75, 84, 91, 100},
    {30, 37, 44, 50, 58, 64, 71, 79, 86, 93, 100},
    {40, 46, 52, 58, 64, 70, 76, 82, 88, 93, 100},
    {50, 55, 60, 64, 70, 75, 80, 84, 90, 95, 100},
    {60, 64, 68, 71, 76, 80, 84, 88, 92, 96, 100},
    {70, 73, 75, 79, 82, 84, 88, 91, 94, 97, 100},
    {80, 82, 84, 86, 88, 90, 92, 94, 96, 98, 100},
    {90, 91, 91, 93, 93, 95, 96, 97, 98, 99, 100},
    {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100},
};

int BrushCell(int V) { return int(std::trunc(V * 11.0 / 256.0)); }

int GridByte(int I, int J)
{
    if (I > 10 || J > 10)
        return 255;
    return BrushGrid[I][J] * 255 / 100;
}

TBrushMap MakeBrushMap()
{
    TBrushMap Table;
    BuildBrushMap(Table);
    return Table;
}

inline void BlendLayerInline(TColor32 F, TColor32 &B, TColor32 M)
{
    if (IsEmptyPixel32(B)) {
        B = F;
        return;
    }
    const int W = (AlphaComponent(F) * int(M & 0xFF)) >> 8;
    if (W == 0)
        return;
    if (W >= 254) {
        B = F;
        return;
    }
    const int NewAlpha = BrushMap[AlphaComponent(F)][AlphaComponent(B)];
    const int A = MasterAlpha(F, M);
    const TColor32 Mixed = A == 0 ? B : BlendRegExInline(F, B, A);
    B = SetAlpha(Mixed, NewAlpha);
}

inline void BlendOverInline(TColor32 F, TColor32 &B, TColor32 M)
{
    if (F == B)
        return;
    const int W = (AlphaComponent(F) * int(M & 0xFF)) >> 8;
    if (W >= 254) {
        B = F;
        return;
    }
    if (W == 0)
        return;
    const int InvW = 256 - W;
    const int R = (RedComponent(F) * W + RedComponent(B) * InvW) >> 8;
    const int G = (GreenComponent(F) * W + GreenComponent(B) * InvW) >> 8;
    const int Bl = (BlueComponent(F) * W + BlueComponent(B) * InvW) >> 8;
    B = (B & 0xFF000000u) | (TColor32(R) << 16) | (TColor32(G) << 8) | TColor32(Bl);
}

// The common guards of both stretch routines. SrcRect may reach the source's width and
// height with its right and bottom edge, as callers have always passed; reads are clamped to
// the last real column and row so that such a rectangle never reads past the bitmap.
bool StretchGuards(const TPixelView32 &Dst, const QRect &DstRect, const TPixelView32 &Src, TBlendPixel Blend,
                   TColor32 Master, const QRect &SrcRect, QRect &C)
{
    if (!Blend || Dst.IsNull() || Src.IsNull() || (Master & 0xFF) == 0)
        return false;
    if (SrcRect.isEmpty() || SrcRect.left() < 0 || SrcRect.top() < 0 || SrcRect.right() > Src.Width
        || SrcRect.bottom() > Src.Height)
        return false;
    if (DstRect.isEmpty())
        return false;
    C = DstRect & QRect(0, 0, Dst.Width, Dst.Height);
    return !C.isEmpty();
}

template <class BlendFn>
void BlendRows(const TPixelView32 &Dst, const TPixelView32 &Src, const QRect &C, const std::vector<int> &Cols,
               const std::vector<int> &Rows, BlendFn Fn, TColor32 Master)
{
    const int Width = C.width();
    // Column tables are non-decreasing; one that spans exactly Width columns is 1:1, and the
    // source row can then be read straight.
    const bool OneToOne = Cols.back() - Cols.front() == Width - 1;
    // Small pieces: a view is blended layer after layer, and a thread the system stalls while it
    // holds a large piece would hold up every layer's end.
    constexpr int PiecesPerThread = 16;
    LParallelRows(C.height(), size_t(Width) * size_t(C.height()) * sizeof(TColor32), [&](int First, int End) {
        for (int Y = C.top() + First; Y < C.top() + End; ++Y) {
            const TColor32 *SrcRow = Src.Row(Rows[size_t(Y - C.top())]);
            TColor32 *DstRow = Dst.Row(Y) + C.left();
            if (OneToOne) {
                const TColor32 *In = SrcRow + Cols.front();
                for (int K = 0; K < Width; ++K)
                    Fn(In[K], DstRow[K], Master);
            } else {
                for (int K = 0; K < Width; ++K)
                    Fn(SrcRow[Cols[size_t(K)]], DstRow[K], Master);
            }
        }
    }, PiecesPerThread);
}

void BlendWith(TBlendPixel Blend, const TPixelView32 &Dst, const TPixelView32 &Src, const QRect &C,
               const std::vector<int> &Cols, const std::vector<int> &Rows, TColor32 Master)
{
    // The two blends the layers use are inlined into the loop; any other runs through its pointer.
    if (Blend == &BlendLayerPixel)
        BlendRows(Dst, Src, C, Cols, Rows, [](TColor32 F, TColor32 &B, TColor32 M) { BlendLayerInline(F, B, M); },
                  Master);
    else if (Blend == &BlendOverPixel)
        BlendRows(Dst, Src, C, Cols, Rows, [](TColor32 F, TColor32 &B, TColor32 M) { BlendOverInline(F, B, M); },
                  Master);
    else
        BlendRows(Dst, Src, C, Cols, Rows, Blend, Master);
}

// Source columns are absolute indices, clamped into the source.
int ClampIndex(int V, int Hi) { return std::clamp(V, 0, Hi); }

} // namespace

TBrushMap BrushMap = MakeBrushMap();

void BuildBrushMap(TBrushMap &Table)
{
    int First[11];
    int Span[11];
    for (int C = 0; C < 11; ++C)
        First[C] = -1;
    int Count[11] = {};
    for (int V = 0; V < 256; ++V) {
        const int C = BrushCell(V);
        if (First[C] < 0)
            First[C] = V;
        ++Count[C];
    }
    for (int C = 0; C < 11; ++C)
        Span[C] = Count[C] - 1;
    Span[10] = 25;

    for (int S = 0; S < 256; ++S) {
        const int I = BrushCell(S);
        const int Di = S - First[I];
        for (int D = 0; D < 256; ++D) {
            const int J = BrushCell(D);
            const int Dj = D - First[J];
            const int M = GridByte(I, J);
            const int Right = GridByte(I, J + 1);
            const int Below = GridByte(I + 1, J);
            const int Diagonal = GridByte(I + 1, J + 1);
            const float SlopeRight = float(double(Right - M) / Span[J]);
            const float SlopeBelow = float(double(Below - M) / Span[I]);
            const float SlopeDiagonal =
                float(double(Diagonal - M) / std::sqrt(double(Span[J]) * Span[J] + double(Span[I]) * Span[I]));
            const int A = int(std::trunc(Dj * double(SlopeRight) + M));
            const int B = int(std::trunc(Di * double(SlopeBelow) + M));
            const int Dg = int(std::trunc(std::sqrt(double(Di) * Di + double(Dj) * Dj) * double(SlopeDiagonal) + M));
            Table[size_t(S)][size_t(D)] = quint8(std::min(RoundInt((A + B + Dg) / 3.0), 255));
        }
    }
}

void BlendLayerPixel(TColor32 F, TColor32 &B, TColor32 M)
{
    BlendLayerInline(F, B, M);
}

void BlendOverPixel(TColor32 F, TColor32 &B, TColor32 M)
{
    BlendOverInline(F, B, M);
}

TPixelView32 PixelView(TBitmap32 &Bitmap)
{
    return TPixelView32{reinterpret_cast<uchar *>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(), Bitmap.StrideBytes()};
}

void StretchBlendView(const TPixelView32 &Dst, const QRect &DstRect, const TPixelView32 &Src, TBlendPixel Blend,
                      TColor32 Master, const QRect &SrcRect)
{
    QRect C;
    if (!StretchGuards(Dst, DstRect, Src, Blend, Master, SrcRect, C))
        return;
    const double SW = SrcRect.width(), SH = SrcRect.height();
    const double DW = DstRect.width(), DH = DstRect.height();
    const int Xs = int(std::trunc(SW * (C.left() - DstRect.left()) / DW));
    const int Xe = int(std::trunc(SW * (C.right() - DstRect.left()) / DW));
    const int Ys = int(std::trunc(SH * (C.top() - DstRect.top()) / DH));
    const int Ye = int(std::trunc(SH * (C.bottom() - DstRect.top()) / DH));

    std::vector<int> Cols(size_t(C.width()));
    const float StepX = float(double(Xe - Xs + 1) / C.width());
    float Fx = float(Xs);
    for (int K = 0; K < C.width(); ++K, Fx += StepX)
        Cols[size_t(K)] = ClampIndex(SrcRect.left() + int(std::trunc(Fx)), Src.Width - 1);

    std::vector<int> Rows(size_t(C.height()));
    const float StepY = float(double(Ye - Ys + 1) / C.height());
    float Fy = float(Ys);
    for (int K = 0; K < C.height(); ++K, Fy += StepY)
        Rows[size_t(K)] = ClampIndex(std::min(int(std::trunc(Fy)) + SrcRect.top(), SrcRect.bottom()), Src.Height - 1);

    BlendWith(Blend, Dst, Src, C, Cols, Rows, Master);
}

void StretchBlendViewRounded(const TPixelView32 &Dst, const QRect &DstRect, const TPixelView32 &Src,
                             TBlendPixel Blend, TColor32 Master, const QRect &SrcRect)
{
    QRect C;
    if (!StretchGuards(Dst, DstRect, Src, Blend, Master, SrcRect, C))
        return;
    const double SW = SrcRect.width(), SH = SrcRect.height();
    const double DW = DstRect.width(), DH = DstRect.height();
    const int Xs = RoundInt(SW * (C.left() - DstRect.left()) / DW);
    const int Xe = RoundInt(SW * (C.right() - DstRect.left()) / DW);
    const int Ys = RoundInt(SH * (C.top() - DstRect.top()) / DH);
    const float StepX = float(DW > 1 ? (SW - 1) / (DW - 1) : SW / DW);
    const float StepY = float(DH > 1 ? (SH - 1) / (DH - 1) : SH / DH);

    std::vector<int> Cols(size_t(C.width()));
    float Fx = float(Xs);
    for (int K = 0; K < C.width(); ++K, Fx += StepX)
        Cols[size_t(K)] = ClampIndex(SrcRect.left() + RoundInt(std::min(double(Xe), double(Fx))), Src.Width - 1);

    std::vector<int> Rows(size_t(C.height()));
    float Fy = float(Ys);
    for (int K = 0; K < C.height(); ++K, Fy += StepY)
        Rows[size_t(K)] = ClampIndex(std::min(RoundInt(Fy) + SrcRect.top(), SrcRect.bottom()), Src.Height - 1);

    BlendWith(Blend, Dst, Src, C, Cols, Rows, Master);
}

void StretchBlendToBitmap32(TBitmap32 &Dst, const QRect &DstRect, const TPixelView32 &Src, TBlendPixel Blend,
                            TColor32 Master, const QRect &SrcRect)
{
    StretchBlendViewRounded(PixelView(Dst), DstRect, Src, Blend, Master, SrcRect);
}

QString GetDelimitedField(const QString &S, QChar Delimiter, int N)
{
    if (S.isEmpty() || N < 1)
        return QString();
    qsizetype Start = 0;
    for (int Field = 1; Field < N; ++Field) {
        const qsizetype Next = S.indexOf(Delimiter, Start);
        if (Next < 0)
            return QString();
        Start = Next + 1;
    }
    const qsizetype End = S.indexOf(Delimiter, Start);
    return End < 0 ? S.mid(Start) : S.mid(Start, End - Start);
}

void SplitFields(const QString &S, QChar Delimiter, TAString &Fields)
{
    const qsizetype Count = S.count(Delimiter);
    Fields.resize(Count);
    for (qsizetype K = 0; K < Count; ++K)
        Fields[K] = GetDelimitedField(S, Delimiter, int(K + 1)).trimmed();
}

TPixelView32 PixelView(LBitmap &Bitmap)
{
    if (Bitmap.BitsPerPixel != 32 || !Bitmap.IsAllocated())
        return TPixelView32{};
    return TPixelView32{Bitmap.Bits(), Bitmap.Width, Bitmap.Height, Bitmap.BytesPerLine};
}

TPixelView32 PixelView(const LBitmap &Bitmap)
{
    return PixelView(const_cast<LBitmap &>(Bitmap));
}

namespace {

// Four pixels of one source colour F blended at A over four of equal alpha that are not empty:
// every channel as BlendRegExInline computes it (16-bit lanes, the same rounding), the alpha
// from the brush map.
inline __m128i BlendFourOver(__m128i B, __m128i FA80, __m128i InvA, TColor32 NewAlpha)
{
    const __m128i Zero = _mm_setzero_si128();
    auto Half = [&](__m128i B16, __m128i F16) {
        __m128i X = _mm_add_epi16(_mm_mullo_epi16(B16, InvA), F16);
        X = _mm_add_epi16(X, _mm_srli_epi16(X, 8));
        return _mm_srli_epi16(X, 8);
    };
    const __m128i Lo = Half(_mm_unpacklo_epi8(B, Zero), FA80);
    const __m128i Hi = Half(_mm_unpackhi_epi8(B, Zero), FA80);
    const __m128i Colour = _mm_and_si128(_mm_packus_epi16(Lo, Hi), _mm_set1_epi32(0x00FFFFFF));
    return _mm_or_si128(Colour, _mm_set1_epi32(int(NewAlpha << 24)));
}

#if defined(__x86_64__) || defined(__i386__)
// Whether every source alpha laid over an opaque pixel leaves it opaque, as the alpha table says
// (its column for 255 is 255 throughout).
bool OpaqueStaysOpaque()
{
    static const bool Stays = std::all_of(BrushMap.begin(), BrushMap.end(), [](const auto &Row) { return Row[255] == 255; });
    return Stays;
}

// Round((f * a + b * (255 - a)) / 255) in each 16-bit lane, as Div255 rounds.
__attribute__((target("avx2"))) inline __m256i MixChannels16(__m256i F16, __m256i B16, __m256i A16, __m256i I16)
{
    const __m256i C = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(F16, A16), _mm256_mullo_epi16(B16, I16)),
                                       _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(_mm256_add_epi16(C, _mm256_srli_epi16(C, 8)), 8);
}

// The layer blend of eight pixels of any colours and alphas, each as BlendLayerInline makes it:
// the coverage and the colour mix in 16-bit lanes with the same rounding, the new alpha from
// BrushMap by a gather of the aligned 32-bit words that hold the entries (so no read leaves the
// table), then the empty, clear and covering cases chosen per pixel.
__attribute__((target("avx2"))) void BlendLayerEight(TColor32 *Dst, const TColor32 *Src, int MasterByte)
{
    const __m256i F = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Src));
    const __m256i B = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Dst));
    const __m256i Fa = _mm256_srli_epi32(F, 24);
    const __m256i Product = _mm256_mullo_epi32(Fa, _mm256_set1_epi32(MasterByte));
    const __m256i W = _mm256_srli_epi32(Product, 8);
    const __m256i Rounded = _mm256_add_epi32(Product, _mm256_set1_epi32(128));
    const __m256i A = _mm256_srli_epi32(_mm256_add_epi32(Rounded, _mm256_srli_epi32(Rounded, 8)), 8);
    const __m256i Ba = _mm256_srli_epi32(B, 24);
    __m256i NewAlpha;
    if (OpaqueStaysOpaque() && _mm256_movemask_epi8(_mm256_cmpeq_epi32(Ba, _mm256_set1_epi32(255))) == -1) {
        NewAlpha = _mm256_set1_epi32(255);   // over an opaque layer: no table to read
    } else {
        const __m256i Index = _mm256_or_si256(_mm256_slli_epi32(Fa, 8), Ba);
        const __m256i Words =
            _mm256_i32gather_epi32(reinterpret_cast<const int *>(BrushMap.data()), _mm256_srli_epi32(Index, 2), 4);
        NewAlpha = _mm256_srlv_epi32(Words, _mm256_slli_epi32(_mm256_and_si256(Index, _mm256_set1_epi32(3)), 3));
    }
    // A in every byte of its pixel, and 255 - A.
    const __m256i Spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8,
                                            8, 12, 12, 12, 12);
    const __m256i A4 = _mm256_shuffle_epi8(A, Spread);
    const __m256i Inv4 = _mm256_sub_epi8(_mm256_set1_epi8(char(255)), A4);
    const __m256i Zero = _mm256_setzero_si256();
    const __m256i Low = MixChannels16(_mm256_unpacklo_epi8(F, Zero), _mm256_unpacklo_epi8(B, Zero), _mm256_unpacklo_epi8(A4, Zero),
                            _mm256_unpacklo_epi8(Inv4, Zero));
    const __m256i High = MixChannels16(_mm256_unpackhi_epi8(F, Zero), _mm256_unpackhi_epi8(B, Zero), _mm256_unpackhi_epi8(A4, Zero),
                             _mm256_unpackhi_epi8(Inv4, Zero));
    const __m256i Colour = _mm256_and_si256(_mm256_packus_epi16(Low, High), _mm256_set1_epi32(0x00FFFFFF));
    __m256i Out = _mm256_or_si256(Colour, _mm256_slli_epi32(NewAlpha, 24));
    Out = _mm256_blendv_epi8(Out, F, _mm256_cmpgt_epi32(W, _mm256_set1_epi32(253)));
    Out = _mm256_blendv_epi8(Out, B, _mm256_cmpeq_epi32(W, Zero));
    const __m256i Empty = _mm256_or_si256(_mm256_cmpeq_epi32(B, Zero), _mm256_cmpeq_epi32(B, _mm256_set1_epi32(int(clEmpty32))));
    Out = _mm256_blendv_epi8(Out, F, Empty);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(Dst), Out);
}
#endif

} // namespace

void BlendLayerRow(TColor32 *Dst, const TColor32 *Src, int Count, TColor32 Master)
{
    int X = 0;
#if defined(__x86_64__) || defined(__i386__)
    const bool Wide = HasAvx2();
#endif
    // Runs of one partly covering colour over pixels of one alpha (a stamp over an opaque
    // layer) go four at a time; anything else takes the pixel routine.
    while (X + 4 <= Count) {
        const TColor32 F = Src[X];
        const int W = (AlphaComponent(F) * int(Master & 0xFF)) >> 8;
        const __m128i Fs = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Src + X));
        __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Dst + X));
        const int AlphaB = int(Dst[X] >> 24);
        const bool SameColour = _mm_movemask_epi8(_mm_cmpeq_epi32(Fs, _mm_set1_epi32(int(F)))) == 0xFFFF;
        if (SameColour && W >= 254) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Dst + X), Fs);   // covering: the colour replaces
            X += 4;
            continue;
        }
        const bool Uniform =
            SameColour && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(B, 24), _mm_set1_epi32(AlphaB))) == 0xFFFF;
        if (Uniform && W == 0 && AlphaB > 1) {
            X += 4;   // a clear source over pixels none of which is empty changes nothing
            continue;
        }
        if (!Uniform || W == 0 || AlphaB <= 1) {
#if defined(__x86_64__) || defined(__i386__)
            if (Wide && X + 8 <= Count) {
                BlendLayerEight(Dst + X, Src + X, int(Master & 0xFF));
                X += 8;
                continue;
            }
#endif
            for (int K = 0; K < 4; ++K)
                BlendLayerInline(Src[X + K], Dst[X + K], Master);
            X += 4;
            continue;
        }
        const int A = MasterAlpha(F, Master);
        const TColor32 NewAlpha = BrushMap[AlphaComponent(F)][size_t(AlphaB)];
        const __m128i InvA = _mm_set1_epi16(short(255 - A));
        const __m128i FA80 = _mm_setr_epi16(short(BlueComponent(F) * A + 0x80), short(GreenComponent(F) * A + 0x80),
                                            short(RedComponent(F) * A + 0x80), short(0x80),
                                            short(BlueComponent(F) * A + 0x80), short(GreenComponent(F) * A + 0x80),
                                            short(RedComponent(F) * A + 0x80), short(0x80));
        // The pixels that follow with the same colour and alpha reuse the constants.
        do {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(Dst + X), BlendFourOver(B, FA80, InvA, NewAlpha));
            X += 4;
            if (X + 4 > Count)
                break;
            const __m128i NextF = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Src + X));
            B = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Dst + X));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(NextF, _mm_set1_epi32(int(F)))) != 0xFFFF
                || _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(B, 24), _mm_set1_epi32(AlphaB))) != 0xFFFF)
                break;
        } while (true);
    }
    for (; X < Count; ++X)
        BlendLayerInline(Src[X], Dst[X], Master);
}

void BlendLayerSpans(const TPixelView32 &Dst, QPoint Offset, const TPixelView32 &Src, int Top, const TRowSpans &Spans,
                     TColor32 Master, const TPixelView32 *Keep)
{
    const bool Blends = (Master & 0xFF) != 0;
    if (Dst.IsNull() || Src.IsNull() || Spans.empty() || (!Blends && !Keep))
        return;
    size_t Pixels = 0;
    for (const auto &[First, Last] : Spans)
        if (First <= Last)
            Pixels += size_t(Last - First + 1);
    // Each pixel is read from the source and read and written in the target (and copied into
    // the record): all of it counts as the work the row pool splits.
    LParallelRows(int(Spans.size()), Pixels * sizeof(TColor32) * (Keep ? 4 : 3), [&](int Begin, int End) {
        for (int K = Begin; K < End; ++K) {
            const auto [First, Last] = Spans[size_t(K)];
            const int Y = Top + K;
            if (First > Last)
                continue;
            TColor32 *Row = Dst.Row(Y - Offset.y()) - Offset.x() + First;
            // Rows lie far apart in memory, and a stroke's are long out of the cache by its
            // merge: the row after next is asked for while this one is blended.
            if (K + 2 < End)
                if (const auto [Next, NextLast] = Spans[size_t(K) + 2]; Next <= NextLast) {
                    const auto *From = reinterpret_cast<const char *>(Src.Row(Y + 2) + Next);
                    const auto *To = reinterpret_cast<const char *>(Dst.Row(Y + 2 - Offset.y()) - Offset.x() + Next);
                    for (size_t B = 0; B < size_t(NextLast - Next + 1) * sizeof(TColor32); B += 64) {
                        __builtin_prefetch(From + B);
                        __builtin_prefetch(To + B, 1);
                    }
                }
            if (Keep)
                std::memcpy(Keep->Row(K), Row, size_t(Last - First + 1) * sizeof(TColor32));
            if (Blends)
                BlendLayerRow(Row, Src.Row(Y) + First, Last - First + 1, Master);
        }
    });
}

void StretchBlendLead(LBitmap &Dst, const QRect &DstRect, const LBitmap &Src, TBlendPixel Blend, TColor32 Master,
                      const QRect &SrcRect)
{
    StretchBlendView(PixelView(Dst), DstRect, PixelView(Src), Blend, Master, SrcRect);
}

void StretchBlendToBitmap32(TBitmap32 &Dst, const QRect &DstRect, const LBitmap &Src, TBlendPixel Blend,
                            TColor32 Master, const QRect &SrcRect)
{
    StretchBlendViewRounded(PixelView(Dst), DstRect, PixelView(Src), Blend, Master, SrcRect);
}

TCoreGlobals &CoreGlobals()
{
    static TCoreGlobals Globals;
    return Globals;
}
