/*
 * Pushes the pixels of a layer along a dragged path, both live from the mouse and again when a
 * stored stroke is replayed. A press copies the layer into the connector's stroke buffer and
 * starts an empty field of displacements; each accepted move then goes through Step, which adds to
 * the field and rewrites the touched layer pixels from that copy. Execute walks the recorded
 * points through the same Step with the same deltas. Step therefore relies on CopyLayerToSource
 * and StartField having run for the current layer, and on FMap, FSpans and FStrength matching
 * Radius and Power, which the setters see to.
 */
#include "imageeditor/core/tools/GooObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/gdi/Dc.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Besides the side of a field tile, this is the longest run Step hands on, so it also sizes the
// selection marks Step keeps on the stack.
constexpr int TileSize = 64;

} // namespace

// A pair of singles per pixel, as the design keeps the field.
struct TGooObject::TTile {
    // Row after row, x before y, starting at zero, which means "not moved". A tile takes 64 x 64 x
    // 2 x 4 = 32768 bytes, the reason tiles are made only where the brush goes.
    float D[TileSize * TileSize][2] = {};
};

// The map is built here because the default Radius never passes through SetRadius, and Step
// indexes the map without checking its size.
TGooObject::TGooObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    BuildMap();
}

// Defined here and not in the header, because destroying the tiles' unique_ptrs needs the complete
// TTile, which only this file has.
TGooObject::~TGooObject() = default;

QString TGooObject::ClassName() const
{
    return QStringLiteral("TGooObject");
}

// Both properties are written through their setters. Storing Radius directly would leave FMap at
// its former size while Step computes its rows from the new one.
const TActionProperties &TGooObject::ClassProperties()
{
    static const TActionProperties Table = [] {
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Add(ToolProperty<TGooObject>("Radius", pkInteger, PropIntMin, PropIntMax, [](auto &G) { return G.Radius; },
                                       [](auto &G, qint64 V) { G.SetRadius(int(V)); }))
            .Add(ToolProperty<TGooObject>("Power", pkInteger, PropIntMin, PropIntMax, [](auto &G) { return G.Power; },
                                          [](auto &G, qint64 V) { G.SetPower(int(V)); }));
        return T;
    }();
    return Table;
}

const TActionProperties &TGooObject::Properties() const
{
    return ClassProperties();
}

QString TGooObject::GetCaption() const
{
    return CoreTexts().Term(QStringLiteral("sGoo"));
}

void TGooObject::SetRadius(int Value)
{
    Radius = std::clamp(Value, 1, MaxGooRadius);
    BuildMap();
}

// Maps percent to the share of the move that the brush's centre takes: 100 gives 1.0, 50 gives
// 0.505 and 1 gives 0.0199. Push multiplies by this factor, so it must be refreshed whenever Power
// changes.
void TGooObject::SetPower(int Percent)
{
    Power = std::clamp(Percent, 1, 100);
    FStrength = Power * 0.99 / 100 + 0.01;
}

// A cell holds its distance from the centre (Radius, Radius) divided by Radius.
void TGooObject::BuildMap()
{
    const int N = 2 * Radius;
    FMap.assign(size_t(N) * size_t(N), 0.0f);
    for (int Y = 0; Y < N; ++Y)
        for (int X = 0; X < N; ++X)
            FMap[size_t(Y) * size_t(N) + size_t(X)] = float(std::hypot(double(X - Radius), double(Y - Radius)) / Radius);
    // Each row's first and last cell inside the circle (the cells outside are skipped on the
    // way, should rounding leave one between them).
    FSpans.assign(size_t(N), {0, -1});
    for (int Y = 0; Y < N; ++Y) {
        const float *Row = FMap.data() + size_t(Y) * size_t(N);
        const auto Inside = [](float Wt) { return Wt <= 1.0f; };
        const float *First = std::find_if(Row, Row + N, Inside);
        if (First == Row + N)
            continue;
        // The backward search stops at First at the latest, so it does find a cell. base() points
        // one past the cell found, hence the - 1.
        const float *Last = std::find_if(std::make_reverse_iterator(Row + N), std::make_reverse_iterator(First), Inside).base() - 1;
        FSpans[size_t(Y)] = {int(First - Row), int(Last - Row)};
    }
}

// Counts the table of pointers as well as the tiles, so a fresh field over a large layer is not
// zero even before the first push. After FreeField the result is 0.
size_t TGooObject::FieldBytes() const
{
    size_t Bytes = FTiles.size() * sizeof(FTiles[0]);
    for (const auto &T : FTiles)
        Bytes += T ? sizeof(TTile) : 0;
    return Bytes;
}

// Rounds the tile counts up so that the layer's right and bottom remainders get a tile too: a
// width of 100 gives (100 + 63) / 64 = 2. Clearing before the resize matters, since resize alone
// would keep the tiles of an earlier stroke and their displacements. Without a layer the table
// stays empty, and Step then returns at once.
void TGooObject::StartField()
{
    const TConnectorObject &C = *Connector;
    const int W = C.LayerBitmap ? C.LayerBitmap->Width : 0, H = C.LayerBitmap ? C.LayerBitmap->Height : 0;
    FTilesX = (W + TileSize - 1) / TileSize;
    FTilesY = (H + TileSize - 1) / TileSize;
    FTiles.clear();
    FTiles.resize(size_t(FTilesX) * size_t(FTilesY));
}

void TGooObject::FreeField()
{
    FTiles.clear();
    FTiles.shrink_to_fit();
    FTilesX = FTilesY = 0;
}

// The source of the resampling: the stroke buffer becomes a copy of the current layer.
bool TGooObject::CopyLayerToSource()
{
    TConnectorObject &C = *Connector;
    if (!C.StrokeBuffer || !C.LayerBitmap || !C.LayerBitmap->IsAllocated() || C.LayerBitmap->BitsPerPixel != 32)
        return false;
    C.StrokeBufferInUse = false;
    if (!CreateBitmap32(*C.StrokeBuffer, C.LayerBitmap->Width, C.LayerBitmap->Height))
        return false;
    for (int Y = 0; Y < C.LayerBitmap->Height; ++Y)
        std::memcpy(C.StrokeBuffer->Row(Y), C.LayerBitmap->Row(Y), size_t(C.LayerBitmap->Width) * 4);
    return true;
}

namespace {

// Bilinear from the press copy at (SX, SY). The fractions come from the unclamped position, the
// four pixels read always lie inside the copy, and each sample is kept to 0..255.
struct TBilinearTap {
    int X0, X1, Y0, Y1;
    double FX, FY;
};

// Example with W = 100: SX = 12.25 gives columns 12 and 13 and FX = 0.25. SX = -0.5 truncates to 0
// and keeps FX = -0.5, so the weights become 1.5 and -0.5 and the sum can leave the range of a
// byte; that is why the samplers clamp.
inline TBilinearTap BilinearTap(double SX, double SY, int W, int H)
{
    auto Index = [](double S, int Size) {
        // Converting a double beyond the range of int is undefined, so the value is limited before
        // the cast.
        int I = int(std::clamp(std::trunc(S), -1e9, 1e9));
        if (I < 0)
            I = 0;
        if (I >= Size - 1)
            I = std::max(0, Size - 2);
        return I;
    };
    const int IX = Index(SX, W), IY = Index(SY, H);
    return {IX, std::min(IX + 1, W - 1), IY, std::min(IY + 1, H - 1), SX - std::trunc(SX), SY - std::trunc(SY)};
}

// A run of one layer row inside one tile of the field: the weights of the brush's cells over
// it, and the selection's marks (null: every pixel may change).
struct TGooRun {
    const LBitmap *Source;
    TColor32 *Out;
    float (*Field)[2];
    const float *Weights;
    const uchar *Selected;
    int X, Y, Count;
    float DX, DY;   // the move: (1 - weight) x the move is a single, as the field is
    double Strength;
};

// The push of one cell, in the field's singles.
inline void Push(float *D, float Wt, const TGooRun &R)
{
    D[0] -= float((1 - Wt) * R.DX * R.Strength);
    D[1] -= float((1 - Wt) * R.DY * R.Strength);
}

TColor32 BilinearPlain(const LBitmap &Src, int X, int Y, const float *D)
{
    const TBilinearTap T = BilinearTap(X + double(D[0]), Y + double(D[1]), Src.Width, Src.Height);
    const auto *R0 = reinterpret_cast<const TColor32 *>(Src.Row(T.Y0));
    const auto *R1 = reinterpret_cast<const TColor32 *>(Src.Row(T.Y1));
    const TColor32 P00 = R0[T.X0], P10 = R0[T.X1], P01 = R1[T.X0], P11 = R1[T.X1];
    TColor32 Out = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        auto Ch = [Shift](TColor32 P) { return double((P >> Shift) & 0xFF); };
        const double V = ((1 - T.FX) * Ch(P00) + T.FX * Ch(P10)) * (1 - T.FY) + ((1 - T.FX) * Ch(P01) + T.FX * Ch(P11)) * T.FY;
        Out |= TColor32(std::clamp(int(V), 0, 255)) << Shift;
    }
    return Out;
}

// The field takes the push even where the selection forbids a change; only the write to the layer
// is held back. Each pixel depends on its own field entry and the still source, so the order
// within a run does not matter.
void PushAndResamplePlain(const TGooRun &R)
{
    for (int I = 0; I < R.Count; ++I) {
        const float Wt = R.Weights[I];
        if (Wt > 1.0f)
            continue;
        Push(R.Field[I], Wt, R);
        if (!R.Selected || R.Selected[I])
            R.Out[I] = BilinearPlain(*R.Source, R.X + I, R.Y, R.Field[I]);
    }
}

#if defined(__x86_64__)
// The four channels of a pixel side by side in one register, each product and sum rounded as in
// the plain form (no fused multiply-add), so both give the same bytes.
__attribute__((target("avx2"))) inline __m256d ChannelLanes(TColor32 P)
{
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int(P))));
}

// One pixel from its taps; FX and FY point to its fractions, GX and GY to one minus them.
__attribute__((target("avx2"))) inline TColor32 Bilinear256(const TColor32 *R0, const TColor32 *R1, int X0, int X1, const double *FX,
                                                            const double *GX, const double *FY, const double *GY)
{
    const __m256d Fx = _mm256_broadcast_sd(FX), Gx = _mm256_broadcast_sd(GX);
    const __m256d Top = _mm256_add_pd(_mm256_mul_pd(Gx, ChannelLanes(R0[X0])), _mm256_mul_pd(Fx, ChannelLanes(R0[X1])));
    const __m256d Bottom = _mm256_add_pd(_mm256_mul_pd(Gx, ChannelLanes(R1[X0])), _mm256_mul_pd(Fx, ChannelLanes(R1[X1])));
    // Truncates as int() does in the plain form. The two packs then saturate to 0..255, which
    // takes the place of its clamp: 350 becomes 255 and -20 becomes 0.
    const __m128i V = _mm256_cvttpd_epi32(
        _mm256_add_pd(_mm256_mul_pd(Top, _mm256_broadcast_sd(GY)), _mm256_mul_pd(Bottom, _mm256_broadcast_sd(FY))));
    return TColor32(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(V, V), V)));
}

// Four pixels at a time: their pushes, positions, indices and fractions side by side, as Push
// and BilinearTap find them one by one; then each pixel's four channels side by side.
__attribute__((target("avx2"))) void PushAndResample256(const TGooRun &R)
{
    const LBitmap &Src = *R.Source;
    const uchar *Bits = Src.Bits();
    const size_t Stride = size_t(Src.BytesPerLine);
    const __m256d One = _mm256_set1_pd(1.0), Low = _mm256_set1_pd(-1e9), High = _mm256_set1_pd(1e9);
    const __m256d Strength = _mm256_set1_pd(R.Strength);
    const __m128 OneF = _mm_set1_ps(1.0f), MoveX = _mm_set1_ps(R.DX), MoveY = _mm_set1_ps(R.DY);
    const __m128i Zero = _mm_setzero_si128(), Step = _mm_set1_epi32(1);
    const __m128i LastX = _mm_set1_epi32(Src.Width - 1), LastY = _mm_set1_epi32(Src.Height - 1);
    const __m128i LeftX = _mm_set1_epi32(std::max(0, Src.Width - 2)), LeftY = _mm_set1_epi32(std::max(0, Src.Height - 2));
    const __m256i Split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    alignas(32) double FX[4], GX[4], FY[4], GY[4];
    alignas(16) int X0[4], X1[4], Y0[4], Y1[4];
    TColor32 *Out = R.Out;
    int I = 0;
    for (; I + 4 <= R.Count; I += 4) {
        const __m128 Wt = _mm_loadu_ps(R.Weights + I);
        const __m128 Inside = _mm_cmple_ps(Wt, OneF);
        // One bit per pixel that is still to be written. It starts as the cells inside the circle
        // and loses the unselected ones only after the field has been stored, so those still
        // gather their displacement.
        int Keep = _mm_movemask_ps(Inside);
        if (!Keep)
            continue;
        const __m128 G = _mm_sub_ps(OneF, Wt);
        const __m128 PX = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm_mul_ps(G, MoveX)), Strength));
        const __m128 PY = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_cvtps_pd(_mm_mul_ps(G, MoveY)), Strength));
        // Cells outside the circle take no push: x - 0 is x.
        const __m256 Pushes = _mm256_and_ps(_mm256_set_m128(_mm_unpackhi_ps(PX, PY), _mm_unpacklo_ps(PX, PY)),
                                            _mm256_set_m128(_mm_unpackhi_ps(Inside, Inside), _mm_unpacklo_ps(Inside, Inside)));
        const __m256 Field = _mm256_sub_ps(_mm256_loadu_ps(R.Field[I]), Pushes);
        _mm256_storeu_ps(R.Field[I], Field);
        if (R.Selected)
            for (int K = 0; K < 4; ++K)
                Keep &= R.Selected[I + K] ? ~0 : ~(1 << K);
        if (!Keep)
            continue;
        // Sorts the pairs into four x followed by four y, so that each half can be widened to
        // doubles separately.
        const __m256 D = _mm256_permutevar8x32_ps(Field, Split);
        const __m256d SX = _mm256_add_pd(_mm256_setr_pd(R.X + I, R.X + I + 1, R.X + I + 2, R.X + I + 3), _mm256_cvtps_pd(_mm256_castps256_ps128(D)));
        const __m256d SY = _mm256_add_pd(_mm256_set1_pd(R.Y), _mm256_cvtps_pd(_mm256_extractf128_ps(D, 1)));
        const __m256d TX = _mm256_round_pd(SX, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d TY = _mm256_round_pd(SY, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d Fx = _mm256_sub_pd(SX, TX), Fy = _mm256_sub_pd(SY, TY);
        _mm256_store_pd(FX, Fx), _mm256_store_pd(GX, _mm256_sub_pd(One, Fx));
        _mm256_store_pd(FY, Fy), _mm256_store_pd(GY, _mm256_sub_pd(One, Fy));
        const __m128i IX = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(TX, Low), High)), Zero), LeftX);
        const __m128i IY = _mm_min_epi32(_mm_max_epi32(_mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(TY, Low), High)), Zero), LeftY);
        _mm_store_si128(reinterpret_cast<__m128i *>(X0), IX);
        _mm_store_si128(reinterpret_cast<__m128i *>(X1), _mm_min_epi32(_mm_add_epi32(IX, Step), LastX));
        _mm_store_si128(reinterpret_cast<__m128i *>(Y0), IY);
        _mm_store_si128(reinterpret_cast<__m128i *>(Y1), _mm_min_epi32(_mm_add_epi32(IY, Step), LastY));
        for (int K = 0; K < 4; ++K)
            if (Keep & (1 << K))
                Out[I + K] = Bilinear256(reinterpret_cast<const TColor32 *>(Bits + size_t(Y0[K]) * Stride),
                                         reinterpret_cast<const TColor32 *>(Bits + size_t(Y1[K]) * Stride), X0[K], X1[K], FX + K, GX + K,
                                         FY + K, GY + K);
    }
    // The Count % 4 cells left over, at most three. They go one by one, since a load of four would
    // reach past the run's weights and, at a tile's last row, past the tile.
    for (; I < R.Count; ++I) {
        const float Wt = R.Weights[I];
        if (Wt > 1.0f)
            continue;
        Push(R.Field[I], Wt, R);
        if (R.Selected && !R.Selected[I])
            continue;
        const TBilinearTap T = BilinearTap(R.X + I + double(R.Field[I][0]), R.Y + double(R.Field[I][1]), Src.Width, Src.Height);
        const double GX1 = 1 - T.FX, GY1 = 1 - T.FY;
        Out[I] = Bilinear256(reinterpret_cast<const TColor32 *>(Bits + size_t(T.Y0) * Stride),
                             reinterpret_cast<const TColor32 *>(Bits + size_t(T.Y1) * Stride), T.X0, T.X1, &T.FX, &GX1, &T.FY, &GY1);
    }
}
#endif

void PushAndResample(const TGooRun &R)
{
#if defined(__x86_64__)
    // Asked once per process and kept, as this function runs for every piece of every brush row.
    static const bool Avx2 = __builtin_cpu_supports("avx2");
    if (Avx2) {
        PushAndResample256(R);
        return;
    }
#endif
    PushAndResamplePlain(R);
}

} // namespace

// Makes the tile on first use, zeroed. X and Y must lie inside the layer StartField measured:
// there is no bounds check, and a negative coordinate would index wrongly.
TGooObject::TTile *TGooObject::Tile(int X, int Y)
{
    std::unique_ptr<TTile> &Tile = FTiles[size_t(Y / TileSize) * size_t(FTilesX) + size_t(X / TileSize)];
    if (!Tile)
        Tile = std::make_unique<TTile>();
    return Tile.get();
}

// Row by row through the brush's square, each row only over the columns its circle covers and
// cut at the tiles of the field, each run pushed and resampled in one go.
void TGooObject::Step(const QPoint &P, const QPoint &Delta)
{
    TConnectorObject &C = *Connector;
    // The corners are inclusive, so the square is 2 * Radius wide, exactly the width of the map:
    // Radius 30 at x = 100 covers 70 to 129.
    const QRect Dab(QPoint(P.x() - Radius, P.y() - Radius), QPoint(P.x() + Radius - 1, P.y() + Radius - 1));
    const QRect InDoc = Dab & C.View.ImageRect;
    if (!InDoc.isValid() || !C.LayerBitmap || FTiles.empty())
        return;
    LBitmap &Layer = *C.LayerBitmap;
    const QPoint Origin = C.LayerRect.topLeft();
    const QRect R = InDoc.translated(-Origin) & QRect(0, 0, Layer.Width, Layer.Height);
    if (!R.isValid())
        return;
    // The square's corner in layer coordinates, before clipping, because it ties layer pixels to
    // map cells. It may be negative: Radius 30 at layer column 10 gives -20, so layer column 0
    // uses map column 20.
    const int DabLeft = Dab.left() - Origin.x(), DabTop = Dab.top() - Origin.y();
    const int N = 2 * Radius;
    const TSelectionObject *Selection = C.Selection && !C.Selection->IsEmpty ? C.Selection : nullptr;
    uchar Selected[TileSize];
    TGooRun Run{C.StrokeBuffer, nullptr, nullptr, nullptr, Selection ? Selected : nullptr, 0, 0, 0,
                float(Delta.x()), float(Delta.y()), FStrength};
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        const int MapRow = Y - DabTop;
        const float *Map = FMap.data() + size_t(MapRow) * size_t(N);
        const int From = std::max(R.left(), DabLeft + FSpans[size_t(MapRow)].first);
        const int To = std::min(R.right(), DabLeft + FSpans[size_t(MapRow)].second);
        TColor32 *Row = reinterpret_cast<TColor32 *>(Layer.Row(Y));
        for (int X0 = From; X0 <= To;) {
            Run.X = X0, Run.Y = Y;
            // Ends the run at the tile's edge or the span's, whichever comes first. A span from 50
            // to 200 is cut into runs of 14, 64, 64 and 9 pixels.
            Run.Count = std::min(To + 1, (X0 / TileSize + 1) * TileSize) - X0;
            Run.Out = Row + X0;
            // For X0 = 70 and Y = 130 this is tile (1, 2), entry 2 * 64 + 6 = 134.
            Run.Field = Tile(X0, Y)->D + (Y % TileSize) * TileSize + X0 % TileSize;
            Run.Weights = Map + (X0 - DabLeft);
            if (Selection)
                for (int I = 0; I < Run.Count; ++I)
                    Selected[I] = Selection->IsSelected(X0 + I + Origin.x(), Y + Origin.y());
            PushAndResample(Run);
            X0 += Run.Count;
        }
    }
}

// FStroking is set last, after the copy, the field and the undo state are in place, because it is
// what lets MouseMove push. The press point is recorded but pushes nothing, having no earlier
// point to move from.
void TGooObject::MouseDown(TMouseButton Button, TShiftState, int ImageX, int ImageY, int, int)
{
    if (Button != mbLeft)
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
    const QPoint P(ImageX, ImageY);
    if (!PointInRect(C.LayerRect, P) || !CopyLayerToSource())
        return;
    FChanged = false;
    FLast = P;
    StartField();
    Points = {P};
    SaveUndoState();
    FStroking = true;
}

void TGooObject::MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    C.Cursor = C.LayerKind == 1 ? crNoOperation : crGoo;
    FWindowPos = QPoint(X, Y);
    C.Changes = chSelectionOutline;
    if (!(Shift & ssLeft) || !FStroking)
        return;
    const QPoint P(ImageX, ImageY);
    // A point outside the layer is neither recorded nor kept as FLast. When the pointer comes
    // back, the move is measured from the last accepted point, which is also how Execute finds it:
    // from (90, 50) to (95, 80) gives (5, 30).
    if (P == FLast || !PointInRect(C.LayerRect, P))
        return;
    const QPoint Delta = P - FLast;
    FLast = P;
    Points.push_back(P);
    C.Modified = true;
    FChanged = true;
    Step(P, Delta);
    C.Changes = chRepaint;
}

void TGooObject::MouseUp(TMouseButton Button, TShiftState, int, int, int, int)
{
    if (Button != mbLeft || !FStroking)
        return;
    FStroking = false;
    FreeField();
    TConnectorObject &C = *Connector;
    // The stroke is handed on as a finished action only if a move was accepted; a click without a
    // drag leaves just the repaint and the reset.
    C.Changes = chRepaint | chResetStroke | (FChanged ? quint64(chPushTool) : quint64(0));
    FChanged = false;
}

// A replay starts at the press point, so its first step is the stroke's first push too.
bool TGooObject::Execute()
{
    TConnectorObject &C = *Connector;
    if (CopyLayerToSource()) {
        StartField();
        if (!Points.empty()) {
            QPoint Last = Points.front();
            for (qsizetype I = 1; I < Points.size(); ++I) {
                Step(Points[I], Points[I] - Last);
                Last = Points[I];
            }
        }
        FreeField();
    }
    C.Modified = true;
    C.Changes = chRepaint | chResetStroke;
    return true;
}

// Outlines the brush around the pointer at the current zoom, taking the size from two image points
// mapped to the view. The r2Not mode inverts what lies beneath, so the ring shows on light and
// dark alike, and the null brush keeps the inside untouched.
void TGooObject::Draw2(TDc &Canvas)
{
    if (!CoreGlobals().PointerInside)
        return;
    const TViewRec &View = Connector->View;
    QPoint A, B;
    ImageToView(QPoint(0, 0), View, A);
    ImageToView(QPoint(2 * Radius - 1, 2 * Radius - 1), View, B);
    const int W = B.x() - A.x(), H = B.y() - A.y();
    const int Left = int(FWindowPos.x() - W / 2.0), Top = int(FWindowPos.y() - H / 2.0);
    const TRop2 OldRop = Canvas.SetROP2(r2Not);
    const TBrush OldBrush = Canvas.SelectBrush(TBrush());
    TBrush Clear;
    Clear.Style = bsNull;
    Canvas.SelectBrush(Clear);
    Canvas.Ellipse(Left, Top, Left + W, Top + H);
    Canvas.SelectBrush(OldBrush);
    Canvas.SetROP2(OldRop);
}

// Source must be a TGooObject, as the cast does not check. Radius and Power go through the setters
// so that this object's map, spans and strength are rebuilt too.
void TGooObject::Assign(TMouseAction &Source)
{
    auto &From = static_cast<TGooObject &>(Source);
    Points.append(From.Points);
    SetRadius(From.Radius);
    SetPower(From.Power);
    TakeUndoRecord(From);
}

void TGooObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    TMouseAction::WriteToIni(IniFile, Section);
    IniFile.WriteInteger(Section, QStringLiteral("Length"), int(Points.size()));
    for (qsizetype I = 0; I < Points.size(); ++I)
        WritePackedPoint(IniFile, Section, QStringLiteral("Step%1").arg(I), Points[I]);
}

// A Length larger than the step's lines cannot be met: no more points are looked for than the
// step holds.
void TGooObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    Points.clear();
    const QString LengthText = StepValue(Strings, QStringLiteral("Length"));
    if (LengthText.isEmpty())
        return;
    qint64 Length = 0;
    if (!TryStrToInt64(LengthText, Length) || Length < 0)
        throw EConvertError(QStringLiteral("Length is not a point count: \"%1\"").arg(LengthText));
    // Gathered once so that each point is a lookup and not a search through all lines. Keys are
    // lowered to match "step%1", and if a key occurs twice the later line wins.
    QHash<QString, QString> Values;
    for (const QString &Line : Strings) {
        const qsizetype Eq = Line.indexOf(u'=');
        if (Eq > 0)
            Values.insert(Line.left(Eq).trimmed().toLower(), Line.mid(Eq + 1).trimmed());
    }
    const qint64 Count = std::min<qint64>(Length, Strings.size());
    for (qint64 I = 0; I < Count; ++I) {
        const QString Text = Values.value(QStringLiteral("step%1").arg(I));
        if (Text.isEmpty())
            continue;
        qint64 V = 0;
        if (!TryStrToInt64(Text, V))
            throw EConvertError(QStringLiteral("Step%1 is not a point: \"%2\"").arg(I).arg(Text));
        Points.push_back(UnpackPoint(V));
    }
}
