#include "imageeditor/core/tools/BrushParentObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/imaging/CpuFeatures.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>

namespace {

TColor32 *PixelRow(LBitmap &Bitmap, int Y) { return reinterpret_cast<TColor32 *>(Bitmap.Row(Y)); }

// Hue, saturation and value of a colour, each scaled to 0..255 (hue 0 is red).
void RgbToHsv255(int R, int G, int B, int &H, int &S, int &V)
{
    const int Max = std::max({R, G, B});
    const int Min = std::min({R, G, B});
    const int Delta = Max - Min;
    V = Max;
    S = Max == 0 ? 0 : Delta * 255 / Max;
    if (Delta == 0) {
        H = 0;
        return;
    }
    double Hue;
    if (Max == R)
        Hue = 60.0 * double(G - B) / Delta;
    else if (Max == G)
        Hue = 120.0 + 60.0 * double(B - R) / Delta;
    else
        Hue = 240.0 + 60.0 * double(R - G) / Delta;
    if (Hue < 0)
        Hue += 360.0;
    H = std::clamp(int(Hue * 255.0 / 360.0), 0, 255);
}

int ClampToInt(double V)
{
    constexpr double Limit = double(1 << 30);
    return int(std::clamp(std::trunc(V), -Limit, Limit));
}

} // namespace

TBrushParentObject::TBrushParentObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    CanAction = false;
    Color = SetAlpha(AConnector.ForeColor, 254);
    SetDiameter(100);
}

QString TBrushParentObject::ClassName() const
{
    return QStringLiteral("TBrushParentObject");
}

const TActionProperties &TBrushParentObject::ClassProperties()
{
    static const TActionProperties Table = [] {
        using TProp = TActionProperties::TProperty;
        auto Self = [](TActionObject &O) -> TBrushParentObject & { return static_cast<TBrushParentObject &>(O); };
        auto CSelf = [](const TActionObject &O) -> const TBrushParentObject & {
            return static_cast<const TBrushParentObject &>(O);
        };
        auto Ordinal = [&](const char *Name, TPropertyKind Kind, qint64 Min, qint64 Max,
                           std::function<qint64(const TBrushParentObject &)> Get,
                           std::function<void(TBrushParentObject &, qint64)> Set) {
            TProp P{QString::fromLatin1(Name), Kind, [CSelf, Get](const TActionObject &O) { return Get(CSelf(O)); },
                    [Self, Set](TActionObject &O, qint64 V) { Set(Self(O), V); }};
            P.MinValue = Min;
            P.MaxValue = Max;
            return P;
        };
        constexpr qint64 IntMin = std::numeric_limits<qint32>::min();
        constexpr qint64 IntMax = std::numeric_limits<qint32>::max();
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Add(Ordinal("Step", pkInteger, IntMin, IntMax, [](auto &B) { return B.Step; },
                      [](auto &B, qint64 V) { B.SetStep(int(V)); }))
            .Add(Ordinal("BrushType", pkEnumeration, 0, btRedEye, [](auto &B) { return qint64(B.BrushType); },
                         [](auto &B, qint64 V) { B.SetBrushType(TBrushType(V)); }))
            .Add(Ordinal("Color", pkInteger, IntMin, qint64(std::numeric_limits<quint32>::max()),
                         [](auto &B) { return qint64(B.Color); }, [](auto &B, qint64 V) { B.SetColor(TColor32(V)); }))
            .Add(Ordinal("Angle", pkInteger, IntMin, IntMax, [](auto &B) { return B.Angle; },
                         [](auto &B, qint64 V) { B.SetAngle(int(V)); }))
            .Add(Ordinal("Diameter", pkInteger, IntMin, MaxBrushDiameter, [](auto &B) { return B.Diameter; },
                         [](auto &B, qint64 V) { B.SetDiameter(int(V)); }))
            .Add(Ordinal("Opacity", pkInteger, 0, 100, [](auto &B) { return B.GetOpacity(); },
                         [](auto &B, qint64 V) { B.SetOpacity(int(V)); }))
            .Add(Ordinal("Power", pkInteger, 0, 100, [](auto &B) { return B.Power; },
                         [](auto &B, qint64 V) { B.SetPower(int(V)); }))
            .Add(Ordinal("BrushForm", pkEnumeration, 0, bfSquare, [](auto &B) { return qint64(B.BrushForm); },
                         [](auto &B, qint64 V) { B.SetBrushForm(TBrushForm(V)); }))
            .Add(Ordinal("Density", pkInteger, 0, 255, [](auto &B) { return B.Density; },
                         [](auto &B, qint64 V) { B.SetDensity(int(V)); }))
            .Add(Ordinal("IgnoreRadius", pkBoolean, 0, 1, [](auto &B) { return qint64(B.IgnoreRadius); },
                         [](auto &B, qint64 V) { B.SetIgnoreRadius(V != 0); }));
        // The bitmap reference is never written to scripts.
        T.Add(TProp{QStringLiteral("Bitmap"), pkObject, {}, {}});
        return T;
    }();
    return Table;
}

const TActionProperties &TBrushParentObject::Properties() const
{
    return ClassProperties();
}

// Parameters ------------------------------------------------------------------------------------

void TBrushParentObject::SetStep(int Value)
{
    if (Value >= 1 && Value <= 100)
        Step = Value;
}

void TBrushParentObject::SetBrushType(TBrushType Value)
{
    BrushType = Value;
    switch (Value) {
    case btBrush: FRoutine = prBrush; break;
    case btPen: FRoutine = prPen; break;
    case btEraser: FRoutine = prEraser; break;
    case btRedEye: FRoutine = prRedEye; break;
    case btBitmap:
    case btColorResampler: break;
    }
}

void TBrushParentObject::SetDiameter(int Value)
{
    if (Value <= 0 || Value > MaxBrushDiameter)
        return;
    Diameter = Value;
    FRadius = float(Value) / 2.0f;
    RebuildDab();
}

void TBrushParentObject::SetOpacity(int Percent)
{
    OpacityByte = quint8(std::clamp(Percent, 0, 100) * 255 / 100);
}

int TBrushParentObject::GetOpacity() const
{
    // Rounded, so that every percent reads back as it was set.
    return (OpacityByte * 100 + 127) / 255;
}

void TBrushParentObject::SetPower(int Percent)
{
    Power = std::clamp(Percent, 0, 100);
    FSoftness = 1.0f - float(Power) / 100.0f;
    FStrengthValid = false;
}

void TBrushParentObject::SetBrushForm(TBrushForm Value)
{
    if (Value == BrushForm)
        return;
    BrushForm = Value;
    if (Value == bfRound)
        FBuilder = mbRound;
    else if (Value == bfSquare)
        FBuilder = mbSquare;
    RebuildDab();
}

void TBrushParentObject::SetDensity(int Percent)
{
    Density = quint8(std::clamp(Percent, 0, 255));
    RebuildDab();
}

void TBrushParentObject::SetIgnoreRadius(bool Value)
{
    IgnoreRadius = Value;
    FStrengthValid = false;
}

// The dab map ------------------------------------------------------------------------------------

void TBrushParentObject::RebuildDab()
{
    if (FBuilder == mbNone)
        FBuilder = mbRound;
    FMap.assign(size_t(Diameter) * size_t(Diameter), 0.0f);
    if (FBuilder == mbRound)
        BuildRoundDab();
    else
        BuildSquareDab();
    ApplyDabDensity();
    FStrengthValid = false;
    DabRebuilt();
}

void TBrushParentObject::BuildRoundDab()
{
    const int W = Diameter, H = Diameter;
    const int Cx = Diameter / 2, Cy = Diameter / 2;
    for (int Y = 0; Y <= Cy; ++Y)
        for (int X = 0; X <= Cx; ++X) {
            const float Wt = std::sqrt(float((X - Cx) * (X - Cx) + (Y - Cy) * (Y - Cy))) / FRadius;
            const auto Put = [&](int Row, int Col) {
                if (Row >= 0 && Row < H && Col >= 0 && Col < W)
                    FMap[size_t(Row) * size_t(W) + size_t(Col)] = Wt;
            };
            Put(Y, X);
            Put(Y, W - 1 - X);
            Put(H - 1 - Y, X);
            Put(H - 1 - Y, W - 1 - X);
        }
}

void TBrushParentObject::BuildSquareDab()
{
    const int W = Diameter;
    const int Cx = Diameter / 2, Cy = Diameter / 2;
    for (int Y = 0; Y <= Cy && Y < W; ++Y)
        for (int X = 0; X <= Cx && X < W; ++X)
            FMap[size_t(Y) * size_t(W) + size_t(X)] = (1.0f / (float(std::abs(X - Cx)) + 0.00001f)) / FRadius;
}

void TBrushParentObject::ApplyDabDensity()
{
    QRandomGenerator *Random = QRandomGenerator::global();
    for (float &Wt : FMap)
        if (Wt < 1.0f && int(Random->bounded(101)) > Density)
            Wt = 2.0f;
}

// Per cell the strength k of the brush and eraser and, per row, the span of cells that paint,
// so that a dab touches only the pixels it changes.
void TBrushParentObject::RebuildStrengths()
{
    const int D = Diameter;
    FStrength.assign(FMap.size(), -1.0f);
    FRowFirst.assign(size_t(D), D);
    FRowLast.assign(size_t(D), -1);
    for (int Y = 0; Y < D; ++Y)
        for (int X = 0; X < D; ++X) {
            const size_t I = size_t(Y) * size_t(D) + size_t(X);
            const float Wt = IgnoreRadius ? 0.0f : FMap[I];
            if (Wt >= 1.0f)
                continue;
            FStrength[I] = FSoftness + (1.0f - FSoftness) * Wt;
            FRowFirst[size_t(Y)] = std::min(FRowFirst[size_t(Y)], X);
            FRowLast[size_t(Y)] = std::max(FRowLast[size_t(Y)], X);
        }
    FRowDense.assign(size_t(D), 1);
    for (int Y = 0; Y < D; ++Y)
        for (int X = FRowFirst[size_t(Y)]; X <= FRowLast[size_t(Y)]; ++X)
            if (FStrength[size_t(Y) * size_t(D) + size_t(X)] < 0)
                FRowDense[size_t(Y)] = 0;
    FStrengthValid = true;
    FFlatTermAlpha = -1;
}

void TBrushParentObject::RebuildFlatTerms()
{
    FFlatTerm.assign(FStrength.size(), 0.0f);
    for (size_t I = 0; I < FStrength.size(); ++I)
        if (FStrength[I] >= 0)
            FFlatTerm[I] = (1.0f - FStrength[I]) * float(FFlatAlpha);
    FFlatTermAlpha = FFlatAlpha;
}

// Stroke points ----------------------------------------------------------------------------------

void TBrushParentObject::AddStrokePoint(const QPoint &P)
{
    SetStep(Diameter > 10 ? 10 : 1);
    if (FPoints.size() >= MaxStrokePoints)
        return;
    if (FPoints.isEmpty() || FPoints.last() == P) {
        FPoints.append(P);
        return;
    }
    const QPoint L = FPoints.last();
    const double Dx = double(P.x()) - L.x(), Dy = double(P.y()) - L.y();
    const double D = std::sqrt(Dx * Dx + Dy * Dy);
    // A segment longer than any picture would otherwise ask for millions of dabs.
    const qint64 N = std::min<qint64>(Round(D / Step), MaxSegmentPoints);
    const double Mx = N == 0 ? 0 : Dx / double(N), My = N == 0 ? 0 : Dy / double(N);
    for (qint64 T = 1; T <= N && FPoints.size() < MaxStrokePoints; ++T)
        FPoints.append(QPoint(ClampToInt(L.x() + double(T) * Mx), ClampToInt(L.y() + double(T) * My)));
    if (FPoints.size() < MaxStrokePoints)
        FPoints.append(P);
}

QRect TBrushParentObject::DabRect(const QPoint &P) const
{
    const double R = FRadius;
    QRect D(QPoint(ClampToInt(P.x() - R), ClampToInt(P.y() - R)),
            QPoint(ClampToInt(P.x() + R - 1), ClampToInt(P.y() + R - 1)));
    if (Diameter % 2 == 1)
        D.translate(1, 1);
    return D;
}

// Painting ---------------------------------------------------------------------------------------

void TBrushParentObject::RefreshColor()
{
    if (AlphaComponent(Color) == 254)
        Color = SetAlpha(Connector->ForeColor, 254);
}

bool TBrushParentObject::PaintsIntoBuffer() const
{
    return BrushType == btBrush || BrushType == btPen || BrushType == btBitmap || BrushType == btColorResampler;
}

void TBrushParentObject::PaintPendingDabs()
{
    TConnectorObject &C = *Connector;
    RefreshColor();
    // The table is made again only when the colour's alpha or the opacity changed.
    if (const int For = AlphaComponent(Color) << 8 | OpacityByte; For != FBrushAlphaFor) {
        for (int A = 0; A < 256; ++A)
            FBrushAlpha[size_t(A)] = quint8(BrushMap[size_t(AlphaComponent(Color))][size_t(A)] * OpacityByte >> 8);
        const bool Flat = std::all_of(FBrushAlpha.begin(), FBrushAlpha.end(), [&](quint8 A) { return A == FBrushAlpha[0]; });
        FFlatAlpha = Flat ? FBrushAlpha[0] : -1;
        FBrushAlphaFor = For;
    }
    const QRect Document = C.View.ImageRect;
    // Where the brush allows it, the dabs of the batch are laid some at a time, row by row.
    const bool Together = (BrushType == btBrush || BrushType == btPen) && C.StrokeBuffer && C.StrokeBuffer->IsAllocated()
        && LaysDabsTogether(*C.StrokeBuffer);
    std::array<TDabPlace, 8> Pending;
    int PendingCount = 0;
    try {
        for (int I = FFirstUnpainted; I < FPoints.size(); ++I) {
            FDab = DabRect(FPoints[I]);
            QRect Clipped = FDab & Document;
            if (Clipped.isEmpty())
                continue;
            if (BrushType == btBrush || BrushType == btPen) {
                if (!C.StrokeBuffer || !C.StrokeBuffer->IsAllocated())
                    continue;
                Clipped &= BitmapRect(C.StrokeBuffer->Width, C.StrokeBuffer->Height);
                if (Clipped.isEmpty())
                    continue;
                FDirty = FDirty.isNull() ? Clipped : (FDirty | Clipped);
                MarkSpans(Clipped);
                FColumnOffset = Clipped.left() - FDab.left();
                FRowOffset = Clipped.top() - FDab.top();
                if (Together) {
                    Pending[size_t(PendingCount++)] = TDabPlace{Clipped, FRowOffset, FColumnOffset};
                    if (PendingCount == int(Pending.size())) {
                        ApplyDabs(Pending.data(), PendingCount, *C.StrokeBuffer);
                        PendingCount = 0;
                    }
                } else {
                    ApplyDab(Clipped, *C.StrokeBuffer, Document);
                }
                C.DirtyRect = FDirty;
                FBufferPainted = true;
            } else if (BrushType == btEraser || BrushType == btRedEye) {
                if (!C.LayerBitmap || !C.LayerBitmap->IsAllocated())
                    continue;
                QRect InLayer = Clipped & C.LayerRect;
                if (InLayer.isEmpty())
                    continue;
                InLayer.translate(-C.LayerRect.topLeft());
                InLayer &= BitmapRect(C.LayerBitmap->Width, C.LayerBitmap->Height);
                if (InLayer.isEmpty())
                    continue;
                FColumnOffset = InLayer.left() + C.LayerRect.left() - FDab.left();
                FRowOffset = InLayer.top() + C.LayerRect.top() - FDab.top();
                ApplyDab(InLayer, *C.LayerBitmap, C.LayerRect);
                FBufferPainted = false;
            }
        }
        if (PendingCount > 0)
            ApplyDabs(Pending.data(), PendingCount, *C.StrokeBuffer);
    } catch (const std::exception &) {
        // A failing dab ends this batch; the stroke goes on with the next one.
    }
    C.DirtyRect = FDirty;
    if (!FReplay)
        FFirstUnpainted = std::max(0, int(FPoints.size()) - 1);
}

namespace {

using TDabPlace = TBrushParentObject::TDabPlace;

// Everything one dab needs, handed to the row loops below.
struct TDabJob {
    const float *Strength;   // per map cell; below 0: the cell does not paint
    const float *Weights;    // the map itself
    const int *RowFirst;
    const int *RowLast;
    const quint8 *RowDense;  // per map row: every cell of the span paints
    int Diameter;
    int RowOffset, ColumnOffset;
    const LBitmap *Mask;     // 8-bit selection mask in document coordinates, or null
    QRect Placement;         // where the target lies in document coordinates
    TColor32 Rgb;
    TColor32 PenPixel;
    const quint8 *BrushAlpha;
    bool IgnoreRadius;
    const qint32 *WideAlpha;   // BrushAlpha widened for the eight-pixel runs, or null
    const float *FlatTerm;     // per map cell (1 - k) * t, where BrushAlpha is t throughout, or null
};

enum TRoutineKind { rkBrush, rkPen, rkEraser, rkRedEye };

template <TRoutineKind Kind>
inline void PaintPixel(const TDabJob &J, TColor32 &P, float K, float W)
{
    const int Pa = AlphaComponent(P);
    if constexpr (Kind == rkBrush) {
        const int Tv = J.BrushAlpha[Pa];
        const int A = std::clamp(int(float(Pa) * K + (1.0f - K) * float(Tv)), 0, 255);
        P = J.Rgb | TColor32(A) << 24;
    } else if constexpr (Kind == rkPen) {
        P = J.PenPixel;
    } else if constexpr (Kind == rkEraser) {
        if (Pa != 0)
            P = SetAlpha(P, std::max(1, int(std::nearbyint(float(Pa) * K))));
    } else {
        const int R = int(P >> 16 & 0xFF), G = int(P >> 8 & 0xFF), B = int(P & 0xFF);
        int H, S, V;
        RgbToHsv255(R, G, B, H, S, V);
        if ((H <= 30 || H >= 230) && S > 80) {
            const int Grey = (61 * R + 174 * G + 21 * B) >> 9;
            const float Wt = J.IgnoreRadius ? 0.0f : W;
            const int A = std::clamp(int(std::nearbyint(float(Pa) * (1.0f - Wt))), 0, 255);
            const TColor32 GreyPixel = TColor32(A) << 24 | TColor32(Grey) << 16 | TColor32(Grey) << 8 | TColor32(Grey);
            BlendLayerPixel(GreyPixel, P, 255);
        }
    }
}

// The brush over a run of cells that all paint, eight or four pixels at a time: the same single
// precision steps as PaintPixel (the two products, then their sum, truncated), so every pixel
// comes out as PaintPixel makes it. Clamping the sum to 0..255 before the truncation gives what
// clamping after it gives.
#if defined(__x86_64__) || defined(__i386__)
// Eight pixels at a time where the processor has AVX2, the alpha table read by one gather from
// its 32-bit copy. No fused multiply-add: the products and the sum are rounded as PaintPixel's.
__attribute__((target("avx2"))) int PaintBrushRun8(TColor32 *Line, const float *K, int Count, const qint32 *Table,
                                                   TColor32 Rgb)
{
    const __m256 One = _mm256_set1_ps(1.0f), Zero = _mm256_setzero_ps(), Top = _mm256_set1_ps(255.0f);
    const __m256i Colour = _mm256_set1_epi32(int(Rgb));
    int X = 0;
    for (; X + 8 <= Count; X += 8) {
        const __m256i P = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Line + X));
        const __m256i Pa = _mm256_srli_epi32(P, 24);
        // Inside a stroke most runs of eight share one alpha (all clear, or all as dense as the
        // brush makes them): one table read then serves them, and the slow gather is left out.
        const __m256i First = _mm256_set1_epi32(int(Line[X] >> 24));
        const bool OneAlpha = _mm256_movemask_epi8(_mm256_cmpeq_epi32(Pa, First)) == -1;
        const __m256i Tv = OneAlpha ? _mm256_set1_epi32(Table[Line[X] >> 24])
                                    : _mm256_i32gather_epi32(reinterpret_cast<const int *>(Table), Pa, 4);
        const __m256 Kx = _mm256_loadu_ps(K + X);
        const __m256 Sum = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(Pa), Kx),
                                         _mm256_mul_ps(_mm256_sub_ps(One, Kx), _mm256_cvtepi32_ps(Tv)));
        const __m256i A = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(Sum, Zero), Top));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(Line + X), _mm256_or_si256(Colour, _mm256_slli_epi32(A, 24)));
    }
    return X;
}

// The brush where every pixel alpha meets one and the same colour alpha t (a colour at least
// 233 opaque, as the foreground colour the brush follows is): no table to read, and the second
// product (1 - k) * t is the cell's own, made once (FlatTerm). The sum is the same float sum as
// PaintPixel's; it lies in 0..255 (k in 0..1, alphas in 0..255, a few units of rounding), so
// the clamp has nothing to do and the truncation is the alpha.
__attribute__((target("avx2"), always_inline)) inline __m256i BrushFlat8(__m256i P, __m256 Kx, __m256 Term, __m256i Colour)
{
    const __m256 Sum = _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(P, 24)), Kx), Term);
    return _mm256_or_si256(Colour, _mm256_slli_epi32(_mm256_cvttps_epi32(Sum), 24));
}

// Eight pixels from Line under the strengths from K and the terms from T. Cells whose strength is
// below 0 (a thinned map's holes) keep their pixel.
__attribute__((target("avx2"), always_inline)) inline __m256i BrushFlatCells8(const TColor32 *Line, const float *K, const float *T,
                                                                             bool Holes, __m256i Colour)
{
    const __m256i P = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Line));
    const __m256 Kx = _mm256_loadu_ps(K);
    const __m256i Out = BrushFlat8(P, Kx, _mm256_loadu_ps(T), Colour);
    return Holes ? _mm256_blendv_epi8(P, Out, _mm256_castps_si256(_mm256_cmp_ps(Kx, _mm256_setzero_ps(), _CMP_GE_OQ))) : Out;
}

// One row of a dab: Count pixels from Line.
__attribute__((target("avx2"), always_inline)) inline void PaintBrushRowFlat(TColor32 *Line, const float *K, const float *T, int Count,
                                                                            bool Holes, __m256i Colour)
{
    if (Count >= 8) {
        // The last eight pixels are made from their pixels before the row is painted and stored
        // after it: where they overlap the blocks before they are the same values, so a row of
        // any length needs no masked store (slow on some processors).
        const __m256i Tail = BrushFlatCells8(Line + Count - 8, K + Count - 8, T + Count - 8, Holes, Colour);
        for (int X = 0; X + 8 <= Count; X += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(Line + X), BrushFlatCells8(Line + X, K + X, T + X, Holes, Colour));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(Line + Count - 8), Tail);
        return;
    }
    __m256i In = _mm256_cmpgt_epi32(_mm256_set1_epi32(Count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    auto *At = reinterpret_cast<int *>(Line);
    const __m256 Kx = _mm256_maskload_ps(K, In);
    if (Holes)
        In = _mm256_and_si256(In, _mm256_castps_si256(_mm256_cmp_ps(Kx, _mm256_setzero_ps(), _CMP_GE_OQ)));
    _mm256_maskstore_epi32(At, In, BrushFlat8(_mm256_maskload_epi32(At, In), Kx, _mm256_maskload_ps(T, In), Colour));
}

// Dabs laid together, row by row: each row of the target takes the dabs that cross it in their
// order, so every pixel meets them in the order they were made (the same pixels as one dab after
// the other), while the row and the map rows the next dab reads are still in the nearest cache.
// The dabs of a drag overlap almost wholly: the point where a batch of moves ended, again, and
// the next.
__attribute__((target("avx2"))) void PaintBrushDabsFlat(const TDabJob &J, const TDabPlace *Dabs, int Count, LBitmap &Target)
{
    const __m256i Colour = _mm256_set1_epi32(int(J.Rgb));
    int Top = INT_MAX, Bottom = INT_MIN;
    for (int D = 0; D < Count; ++D) {
        Top = std::min(Top, Dabs[D].Clip.top());
        Bottom = std::max(Bottom, Dabs[D].Clip.bottom());
    }
    for (int Y = Top; Y <= Bottom; ++Y) {
        TColor32 *Row = PixelRow(Target, Y);
        for (int D = 0; D < Count; ++D) {
            const TDabPlace &P = Dabs[D];
            if (Y < P.Clip.top() || Y > P.Clip.bottom())
                continue;
            const int MapRow = Y - P.Clip.top() + P.RowOffset;
            if (MapRow < 0 || MapRow >= J.Diameter)
                continue;
            // Column X of the target is column X + ToMap of the map row; only the painting span.
            const int ToMap = P.ColumnOffset - P.Clip.left();
            const int First = std::max(P.Clip.left(), J.RowFirst[MapRow] - ToMap);
            const int Last = std::min(P.Clip.right(), J.RowLast[MapRow] - ToMap);
            if (First > Last)
                continue;
            // A dab's rows lie far apart in the buffer and its first read of each waits for
            // memory: the row's ends some rows down are asked for ahead.
            if (constexpr int Ahead = 4; Y + Ahead <= P.Clip.bottom()) {
                const TColor32 *Later = PixelRow(Target, Y + Ahead);
                __builtin_prefetch(Later + First, 1);
                __builtin_prefetch(Later + Last, 1);
            }
            const size_t Cell = size_t(MapRow) * size_t(J.Diameter) + size_t(First + ToMap);
            PaintBrushRowFlat(Row + First, J.Strength + Cell, J.FlatTerm + Cell, Last - First + 1, !J.RowDense[MapRow], Colour);
        }
    }
}
#endif

void PaintBrushRun(TColor32 *Line, const float *K, int Count, const quint8 *BrushAlpha, const qint32 *Table, TColor32 Rgb)
{
    int X = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (Table)
        X = PaintBrushRun8(Line, K, Count, Table, Rgb);
#else
    (void)Table;
#endif
#if defined(__SSE2__)
    const __m128 One = _mm_set1_ps(1.0f), Zero = _mm_setzero_ps(), Top = _mm_set1_ps(255.0f);
    const __m128i Colour = _mm_set1_epi32(int(Rgb));
    for (; X + 4 <= Count; X += 4) {
        const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Line + X));
        const __m128i Pa = _mm_srli_epi32(P, 24);
        const __m128i Tv = _mm_setr_epi32(BrushAlpha[Line[X] >> 24], BrushAlpha[Line[X + 1] >> 24],
                                          BrushAlpha[Line[X + 2] >> 24], BrushAlpha[Line[X + 3] >> 24]);
        const __m128 Kx = _mm_loadu_ps(K + X);
        const __m128 Sum = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(Pa), Kx), _mm_mul_ps(_mm_sub_ps(One, Kx), _mm_cvtepi32_ps(Tv)));
        const __m128i A = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(Sum, Zero), Top));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Line + X), _mm_or_si128(Colour, _mm_slli_epi32(A, 24)));
    }
#endif
    for (; X < Count; ++X) {
        const int Pa = AlphaComponent(Line[X]);
        const int A = std::clamp(int(float(Pa) * K[X] + (1.0f - K[X]) * float(BrushAlpha[Pa])), 0, 255);
        Line[X] = Rgb | TColor32(A) << 24;
    }
}

template <TRoutineKind Kind, bool WithMask>
void PaintDabRows(const TDabJob &J, const QRect &Cl, LBitmap &Target)
{
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (Kind == rkBrush && !WithMask)
        if (J.WideAlpha && J.FlatTerm) {
            const TDabPlace Place{Cl, J.RowOffset, J.ColumnOffset};
            PaintBrushDabsFlat(J, &Place, 1, Target);
            return;
        }
#endif
    for (int Y = Cl.top(); Y <= Cl.bottom(); ++Y) {
        const int MapRow = Y - Cl.top() + J.RowOffset;
        if (MapRow < 0 || MapRow >= J.Diameter)
            continue;
        // Column X of the target is column X + ToMap of the map row; only the painting span.
        const int ToMap = J.ColumnOffset - Cl.left();
        const int First = std::max(Cl.left(), J.RowFirst[MapRow] - ToMap);
        const int Last = std::min(Cl.right(), J.RowLast[MapRow] - ToMap);
        if (First > Last)
            continue;
        const uchar *MaskLine = nullptr;
        if constexpr (WithMask) {
            const int MaskY = J.Placement.top() + Y;
            if (MaskY < 0 || MaskY >= J.Mask->Height)
                continue;
            MaskLine = J.Mask->Row(MaskY);
        }
        TColor32 *Line = PixelRow(Target, Y);
        const float *K = J.Strength + size_t(MapRow) * size_t(J.Diameter);
        const float *Wts = J.Weights + size_t(MapRow) * size_t(J.Diameter);
        if (!WithMask && J.RowDense[MapRow]) {
            if constexpr (Kind == rkBrush) {
                PaintBrushRun(Line + First, K + First + ToMap, Last - First + 1, J.BrushAlpha, J.WideAlpha, J.Rgb);
                continue;
            }
            for (int X = First; X <= Last; ++X)
                PaintPixel<Kind>(J, Line[X], K[X + ToMap], Wts[X + ToMap]);
            continue;
        }
        for (int X = First; X <= Last; ++X) {
            const float Kx = K[X + ToMap];
            if (Kx < 0)
                continue;
            if constexpr (WithMask) {
                const int MaskX = J.Placement.left() + X;
                if (MaskX < 0 || MaskX >= J.Mask->Width || MaskLine[MaskX] < 2)
                    continue;
            }
            PaintPixel<Kind>(J, Line[X], Kx, Wts[X + ToMap]);
        }
    }
}

template <TRoutineKind Kind>
void PaintDab(const TDabJob &J, const QRect &Cl, LBitmap &Target)
{
    if (J.Mask)
        PaintDabRows<Kind, true>(J, Cl, Target);
    else
        PaintDabRows<Kind, false>(J, Cl, Target);
}

} // namespace

void TBrushParentObject::ApplyDab(const QRect &Cl, LBitmap &Target, const QRect &T)
{
    if (FRoutine == prNone || Target.BitsPerPixel != 32)
        return;
    if (!FStrengthValid)
        RebuildStrengths();
    const TSelectionObject *Selection = Connector->Selection;
    const bool Selected = Selection && !Selection->IsEmpty;
    if (Selected && !Selection->Bounds.intersects(T))
        return;
    const LBitmap *Mask = Selected ? &Selection->Mask : nullptr;
    if (Mask && (!Mask->IsAllocated() || Mask->BitsPerPixel != 8))
        return;
    ++FDabsApplied;
    alignas(32) qint32 Wide[256];
    const qint32 *WideAlpha = nullptr;
#if defined(__x86_64__) || defined(__i386__)
    if (FRoutine == prBrush && !Mask && HasAvx2()) {
        if (FFlatAlpha < 0)
            std::copy(FBrushAlpha.begin(), FBrushAlpha.end(), Wide);
        else if (FFlatTermAlpha != FFlatAlpha)
            RebuildFlatTerms();
        WideAlpha = Wide;
    }
#endif
    const TDabJob Job{FStrength.data(), FMap.data(), FRowFirst.data(), FRowLast.data(), FRowDense.data(), Diameter, FRowOffset,
                      FColumnOffset, Mask, T, Color & 0x00FFFFFFu, SetAlpha(Color, OpacityByte), FBrushAlpha.data(),
                      IgnoreRadius, WideAlpha, WideAlpha && FFlatAlpha >= 0 ? FFlatTerm.data() : nullptr};
    switch (FRoutine) {
    case prBrush: PaintDab<rkBrush>(Job, Cl, Target); break;
    case prPen: PaintDab<rkPen>(Job, Cl, Target); break;
    case prEraser: PaintDab<rkEraser>(Job, Cl, Target); break;
    case prRedEye: PaintDab<rkRedEye>(Job, Cl, Target); break;
    case prNone: break;
    }
}

bool TBrushParentObject::LaysDabsTogether(const LBitmap &Target) const
{
#if defined(__x86_64__) || defined(__i386__)
    const TSelectionObject *Selection = Connector->Selection;
    return FRoutine == prBrush && FFlatAlpha >= 0 && Target.BitsPerPixel == 32 && (!Selection || Selection->IsEmpty)
        && HasAvx2();
#else
    (void)Target;
    return false;
#endif
}

void TBrushParentObject::ApplyDabs(const TDabPlace *Dabs, int Count, LBitmap &Target)
{
#if defined(__x86_64__) || defined(__i386__)
    if (!FStrengthValid)
        RebuildStrengths();
    FDabsApplied += Count;
    if (FFlatTermAlpha != FFlatAlpha)
        RebuildFlatTerms();
    const TDabJob Job{FStrength.data(), FMap.data(), FRowFirst.data(), FRowLast.data(), FRowDense.data(), Diameter, 0, 0, nullptr,
                      QRect(), Color & 0x00FFFFFFu, 0, FBrushAlpha.data(), IgnoreRadius, nullptr, FFlatTerm.data()};
    PaintBrushDabsFlat(Job, Dabs, Count, Target);
#else
    (void)Dabs;
    (void)Count;
    (void)Target;
#endif
}

// Strokes ----------------------------------------------------------------------------------------

void TBrushParentObject::MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int, int)
{
    (void)Button;
    if (!(Shift & ssLeft))
        return;
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return;
    }
    if (IsLowMemory()) {
        C.Status = scToolUndoFailed;
        return;
    }
    if (!C.LayerBitmap || !C.LayerBitmap->IsAllocated())
        return;
    FStroking = true;
    C.StrokeBufferInUse = PaintsIntoBuffer();
    FBufferPainted = false;
    // Brush and pen change the layer only when the stroke is merged, which takes the undo
    // record then; eraser and red-eye change it under every dab.
    if (BrushType == btBrush || BrushType == btPen)
        FreeUndoRecord(UndoRec);
    else
        SaveUndoState();
    FDirty = QRect();
    FSpans.clear();
    if (Shift & ssShift) {
        FFirstUnpainted = 0;
        if (!FPoints.isEmpty())
            FPoints = TArrayOfPoint{FPoints.last()};
    } else {
        FPoints.clear();
        FFirstUnpainted = 0;
    }
    AddStrokePoint(QPoint(ImageX, ImageY));
    PaintPendingDabs();
    C.Changes = chRepaint | (C.StrokeBufferInUse ? quint64(chKeepComposite) : 0);
}

void TBrushParentObject::MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1)
        C.Cursor = crNoOperation;
    else if (BrushType == btBrush)
        C.Cursor = crBrushTool;
    else if (BrushType == btPen)
        C.Cursor = crPenTool;
    else if (BrushType == btEraser)
        C.Cursor = crEraserTool;
    else if (BrushType == btRedEye)
        C.Cursor = crRedEyeTool;
    FWindowPos = QPoint(X, Y);
    if (FStroking && (Shift & ssLeft) && BrushType != btRedEye) {
        AddStrokePoint(QPoint(ImageX, ImageY));
        PaintPendingDabs();
        C.StrokeBufferInUse = PaintsIntoBuffer();
        C.Changes = chRepaint;
    } else {
        C.Changes = chSelectionOutline;
    }
}

namespace {

// Widens the spans of rows Y0..Y1 to take in the columns Left..Right.
#if defined(__x86_64__) || defined(__i386__)
// Four rows at a time where the processor has AVX2: each row's first column and last column
// lie side by side, so one minimum and one maximum serve four rows.
__attribute__((target("avx2"))) void WidenSpans8(std::pair<int, int> *Spans, int Y0, int Y1, int Left, int Right)
{
    const __m256i Edges = _mm256_setr_epi32(Left, Right, Left, Right, Left, Right, Left, Right);
    int Y = Y0;
    for (; Y + 3 <= Y1; Y += 4) {
        auto *At = reinterpret_cast<__m256i *>(Spans + Y);
        const __m256i V = _mm256_loadu_si256(At);
        _mm256_storeu_si256(At, _mm256_blend_epi32(_mm256_min_epi32(V, Edges), _mm256_max_epi32(V, Edges), 0xAA));
    }
    for (; Y <= Y1; ++Y) {
        Spans[Y].first = std::min(Spans[Y].first, Left);
        Spans[Y].second = std::max(Spans[Y].second, Right);
    }
}
#endif

void WidenSpans(std::vector<std::pair<int, int>> &Spans, int Y0, int Y1, int Left, int Right)
{
#if defined(__x86_64__) || defined(__i386__)
    static_assert(sizeof(std::pair<int, int>) == 2 * sizeof(int));
    if (HasAvx2()) {
        WidenSpans8(Spans.data(), Y0, Y1, Left, Right);
        return;
    }
#endif
    for (int Y = Y0; Y <= Y1; ++Y) {
        auto &[First, Last] = Spans[size_t(Y)];
        First = std::min(First, Left);
        Last = std::max(Last, Right);
    }
}

} // namespace

void TBrushParentObject::MarkSpans(const QRect &R)
{
    const int Rows = Connector->StrokeBuffer ? Connector->StrokeBuffer->Height : 0;
    if (int(FSpans.size()) != Rows)
        FSpans.assign(size_t(Rows), {INT_MAX, -1});
    WidenSpans(FSpans, std::max(0, R.top()), std::min(Rows - 1, R.bottom()), R.left(), R.right());
}

namespace {

// Pixels of the stroke buffer above alpha 2 count as painted. Four are tested at a time: the
// unsigned comparison made signed by flipping the top bit.
#if defined(__SSE2__)
inline int PaintedMask4(const TColor32 *P)
{
    const __m128i Flip = _mm_set1_epi32(int(0x80000000u));
    const __m128i V = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(P)), Flip);
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(V, _mm_set1_epi32(int(0x02FFFFFFu ^ 0x80000000u)))));
}
#endif

// The first painted column of First..Last, or Last + 1.
int FirstPainted(const TColor32 *Line, int First, int Last)
{
    int X = First;
#if defined(__SSE2__)
    for (; X + 3 <= Last; X += 4)
        if (const int Mask = PaintedMask4(Line + X))
            return X + __builtin_ctz(unsigned(Mask));
#endif
    while (X <= Last && Line[X] <= 0x02FFFFFFu)
        ++X;
    return X;
}

// The last painted column of First..Last, or First - 1.
int LastPainted(const TColor32 *Line, int First, int Last)
{
    int X = Last;
#if defined(__SSE2__)
    for (; X - 3 >= First; X -= 4)
        if (const int Mask = PaintedMask4(Line + X - 3))
            return X - 3 + 31 - __builtin_clz(unsigned(Mask));
#endif
    while (X >= First && Line[X] <= 0x02FFFFFFu)
        --X;
    return X;
}

} // namespace

// The stroke buffer is empty outside the rows' painted spans (the document window clears it
// after every merge), so its content bounds and the merge look at those spans only: a stroke
// across a large picture then costs what its dabs cover, not the whole buffer.
// Each edge of the bounds is found by looking at the fewest rows: the top and bottom from the
// first and last rows down and up, the left only in rows whose span reaches left of the left
// edge found so far (starting from the row that reaches furthest left), and the right alike.
// The rows' spans are the union of their dabs' rectangles, so in a stroke only the rows near
// its ends and sides are read, most of them out of the cache by now.
QRect TBrushParentObject::StrokeContentBounds() const
{
    const LBitmap &Stroke = *Connector->StrokeBuffer;
    const int Rows = int(FSpans.size());
    const auto Line = [&](int Y) { return reinterpret_cast<const TColor32 *>(Stroke.Row(Y)); };
    const auto Painted = [&](int Y) {
        const auto [First, Last] = FSpans[size_t(Y)];
        return First <= Last && FirstPainted(Line(Y), First, Last) <= Last;
    };
    int Top = 0;
    while (Top < Rows && !Painted(Top))
        ++Top;
    if (Top == Rows)
        return QRect();
    int Bottom = Rows - 1;
    while (!Painted(Bottom))
        --Bottom;
    int Widest = Top, WidestRight = Top;
    for (int Y = Top; Y <= Bottom; ++Y) {
        const auto [First, Last] = FSpans[size_t(Y)];
        if (First > Last)
            continue;
        if (First < FSpans[size_t(Widest)].first)
            Widest = Y;
        if (Last > FSpans[size_t(WidestRight)].second)
            WidestRight = Y;
    }
    int Left = INT_MAX, Right = -1;
    const auto NarrowLeft = [&](int Y) {
        const auto [First, Last] = FSpans[size_t(Y)];
        if (First >= Left || First > Last)
            return;
        const int End = std::min(Last, Left - 1);
        if (const int X = FirstPainted(Line(Y), First, End); X <= End)
            Left = X;
    };
    const auto NarrowRight = [&](int Y) {
        const auto [First, Last] = FSpans[size_t(Y)];
        if (Last <= Right || First > Last)
            return;
        const int Begin = std::max(First, Right + 1);
        if (const int X = LastPainted(Line(Y), Begin, Last); X >= Begin)
            Right = X;
    };
    NarrowLeft(Widest);
    NarrowRight(WidestRight);
    for (int Y = Top; Y <= Bottom; ++Y) {
        NarrowLeft(Y);
        NarrowRight(Y);
    }
    return RectOf(Left, Top, Right, Bottom);
}

bool TBrushParentObject::HandOverSpans()
{
    TConnectorObject &C = *Connector;
    TRowSpans &Kept = C.StrokeSpans;
    const int Rows = C.StrokeBuffer ? C.StrokeBuffer->Height : 0;
    if (!FSpans.empty() && int(FSpans.size()) != Rows)
        return false;
    if (Kept.empty()) {
        Kept = FSpans;
        return true;
    }
    if (int(Kept.size()) != Rows)
        return false;
    for (size_t Y = 0; Y < FSpans.size(); ++Y) {
        Kept[Y].first = std::min(Kept[Y].first, FSpans[Y].first);
        Kept[Y].second = std::max(Kept[Y].second, FSpans[Y].second);
    }
    return true;
}

bool TBrushParentObject::MergeStrokeBuffer(bool Snapshot)
{
    TConnectorObject &C = *Connector;
    if (!C.StrokeBuffer || !C.LayerBitmap || !C.StrokeBuffer->IsAllocated())
        return false;
    const QRect B = StrokeContentBounds();
    if (B.width() <= 0 || B.height() <= 0)
        return false;
    const QRect &L = C.LayerRect;
    if (L.contains(B) && C.LayerBitmap->BitsPerPixel == 32 && C.LayerBitmap->Width == L.width()
        && C.LayerBitmap->Height == L.height()) {
        // The merge changes no pixel outside the rows' painted spans: the undo record keeps
        // those alone, instead of a copy of the whole layer made at the press, and takes them
        // in the merge's own pass, each row just before it is blended.
        LBitmap *Keep = nullptr;
        if (Snapshot) {
            std::vector<std::pair<int, int>> Kept;
            Kept.reserve(size_t(B.height()));
            for (int Y = B.top(); Y <= B.bottom(); ++Y) {
                const auto [First, Last] = FSpans[size_t(Y)];
                Kept.emplace_back(std::max(First, B.left()) - L.left(), std::min(Last, B.right()) - L.left());
            }
            if (MakePartUndoRecord(UndoRec, L, *C.LayerBitmap, C.LayerID, B.top() - L.top(), Kept, false) != LSuccess)
                C.Status = scCommandUndoFailed;
            else if (!UndoRec.Part.isNull())
                Keep = UndoRec.Bitmap.get();
        }
        const TRowSpans Rows(FSpans.begin() + B.top(), FSpans.begin() + B.bottom() + 1);
        MergeStrokeSpans(*C.LayerBitmap, *C.StrokeBuffer, C.LayerRect, B, Rows, C.LayerOpacity, Keep);
    } else {
        if (Snapshot)
            SaveUndoState();   // the layer may grow: all of it
        MergeStrokeIntoLayer(*C.LayerBitmap, *C.StrokeBuffer, C.LayerRect, B, C.LayerOpacity);
    }
    // The layer may have grown to take the stroke in.
    if (TDrawObject *Layer = C.CurrentLayer(); Layer && Layer->ID == C.LayerID)
        Layer->Rect = C.LayerRect;
    C.LayerWidth = C.LayerBitmap->Width;
    C.LayerHeight = C.LayerBitmap->Height;
    return true;
}

void TBrushParentObject::MouseUp(TMouseButton, TShiftState, int, int, int, int)
{
    // A release without a press that was taken (a refused press, a text layer) changes nothing.
    if (!FStroking)
        return;
    FStroking = false;
    TConnectorObject &C = *Connector;
    FDirty = QRect();
    // The stroke's faint dabs stay in the buffer when nothing is merged: their spans are kept
    // for the next clearing.
    const bool Covered = HandOverSpans();
    if (FBufferPainted && !MergeStrokeBuffer(true))
        return;
    C.StrokeSpansCover = Covered;
    C.Changes = chPushTool | chRepaint | chLayerRect | chResetStroke | (C.StrokeBufferInUse ? quint64(chFreeComposite) : 0);
    C.Modified = true;
    C.StrokeBufferInUse = false;
}

bool TBrushParentObject::Execute()
{
    TConnectorObject &C = *Connector;
    FFirstUnpainted = 0;
    FDirty = QRect();
    FSpans.clear();
    PaintPendingDabs();
    const bool IntoBuffer = BrushType == btBrush || BrushType == btPen;
    FBufferPainted = IntoBuffer;
    C.StrokeBufferInUse = IntoBuffer;
    const bool Covered = HandOverSpans();
    if (IntoBuffer && !MergeStrokeBuffer())
        return false;
    C.StrokeSpansCover = Covered;
    C.Modified = true;
    C.Changes = chRepaint | chLayerRect | chResetStroke;
    C.StrokeBufferInUse = false;
    return true;
}

void TBrushParentObject::Undo()
{
    if (IsLowMemory() || MakeRecordLike(FRedoRec, UndoRec, *Connector) != LSuccess)
        FreeUndoRecord(FRedoRec);   // redo then replays the points
    TMouseAction::Undo();
}

void TBrushParentObject::Redo()
{
    if (!FRedoRec.Bitmap) {
        Execute();
        return;
    }
    TConnectorObject &C = *Connector;
    RestoreUndoRecord(FRedoRec, C);
    FreeUndoRecord(FRedoRec);
    C.StrokeSpansCover = true;   // the buffer was not painted: only spans kept before are cleared
    C.Modified = true;
    C.Changes = chRepaint | chLayerRect | chResetStroke;
    C.StrokeBufferInUse = false;
}

void TBrushParentObject::Draw2(TDc &Canvas)
{
    if (!CoreGlobals().PointerInside)
        return;
    const TViewRec &View = Connector->View;
    QPoint Q0, Q1;
    ImageToView(QPoint(0, 0), View, Q0);
    ImageToView(QPoint(Diameter - 1, Diameter - 1), View, Q1);
    const int W = Q1.x() - Q0.x(), H = Q1.y() - Q0.y();
    const int Left = Q0.x() + TruncInt(FWindowPos.x() - View.ScreenRect.left() - W / 2.0);
    const int Top = Q0.y() + TruncInt(FWindowPos.y() - View.ScreenRect.top() - H / 2.0);
    const TBrush OldBrush = Canvas.SelectBrush(TBrush::Hollow());
    const TPen OldPen = Canvas.SelectPen(TPen(psSolid, 1, 0));
    const TRop2 OldRop = Canvas.SetROP2(r2Not);
    Canvas.Ellipse(Left, Top, Left + W, Top + H);
    Canvas.SetROP2(OldRop);
    Canvas.SelectPen(OldPen);
    Canvas.SelectBrush(OldBrush);
}

void TBrushParentObject::Assign(TMouseAction &Source)
{
    auto *From = dynamic_cast<TBrushParentObject *>(&Source);
    if (!From)
        return;
    Color = SetAlpha(From->Color, 255);
    Angle = From->Angle;
    FPoints.clear();
    for (const QPoint &P : From->FPoints)
        AddStrokePoint(P);
    SetDiameter(From->Diameter);
    // The byte itself: a round trip through the percent could change the stroke's opacity.
    OpacityByte = From->OpacityByte;
    SetPower(From->Power);
    SetBrushForm(From->BrushForm);
    SetDensity(From->Density);
    SetIgnoreRadius(From->IgnoreRadius);
    SetStep(From->Step);
    SetBrushType(From->BrushType);
    TakeUndoRecord(*From);
    FReplay = true;
}

// Persistence ------------------------------------------------------------------------------------

void TBrushParentObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    const bool AutoFlush = IniFile.AutoFlush();
    IniFile.SetAutoFlush(false);
    TMouseAction::WriteToIni(IniFile, Section);
    IniFile.WriteInteger(Section, QStringLiteral("Length"), int(FPoints.size()));
    for (int I = 0; I < FPoints.size(); ++I)
        IniFile.WriteString(Section, QStringLiteral("Step%1").arg(I), QString::number(PackPoint(FPoints[I])));
    IniFile.SetAutoFlush(AutoFlush);
    if (AutoFlush)
        IniFile.UpdateFile();
}

void TBrushParentObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    FPoints.clear();
    FFirstUnpainted = 0;
    // The first line of each name counts; the points are read in the order of their numbers,
    // looking only at the keys that are there (a large Length with few points costs nothing).
    QString LengthText;
    bool HasLength = false;
    std::map<qint64, QString> Points;
    QStringList Seen;
    const QString StepPrefix = QStringLiteral("step");
    for (const QString &Line : Strings) {
        const qsizetype Eq = Line.indexOf(u'=');
        const QString Name = (Eq < 0 ? Line : Line.left(Eq)).toCaseFolded();
        const QString Value = Eq < 0 ? QString() : Line.mid(Eq + 1);
        if (Name == QLatin1String("length")) {
            if (!HasLength)
                LengthText = Value;
            HasLength = true;
            continue;
        }
        if (!Name.startsWith(StepPrefix) || Name.size() == StepPrefix.size())
            continue;
        const QStringView Digits = QStringView(Name).mid(StepPrefix.size());
        if (!std::all_of(Digits.begin(), Digits.end(), [](QChar Ch) { return Ch >= u'0' && Ch <= u'9'; }))
            continue;
        if (Digits.size() > 1 && Digits.front() == u'0')
            continue; // "Step01" is not the key of point 1
        bool Ok = false;
        const qint64 Index = Digits.toLongLong(&Ok);
        if (Ok && !Points.count(Index))
            Points.emplace(Index, Value);
    }
    qint64 Length = 0;
    if (!HasLength || !TryStrToInt64(LengthText, Length) || Length < 0 || Length > MaxStrokePoints)
        throw EConvertError(QStringLiteral("'%1' is not a valid value for Length").arg(LengthText));
    for (const auto &[Index, Text] : Points) {
        if (Index >= Length)
            break;
        if (Text.isEmpty())
            continue;
        qint64 Packed = 0;
        if (!TryStrToInt64(Text, Packed))
            throw EConvertError(QStringLiteral("'%1' is not a valid value for Step%2").arg(Text).arg(Index));
        AddStrokePoint(UnpackPoint(Packed));
    }
}

QString TBrushParentObject::GetCaption() const
{
    switch (BrushType) {
    case btBrush: return CoreTexts().Term(QStringLiteral("sBrush"));
    case btPen: return CoreTexts().Term(QStringLiteral("sPen"));
    case btEraser: return CoreTexts().Term(QStringLiteral("sEraser"));
    case btRedEye: return QStringLiteral("Red Eye Remover");
    case btBitmap:
    case btColorResampler: break;
    }
    return QString();
}
