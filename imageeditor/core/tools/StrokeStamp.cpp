#include "imageeditor/core/tools/StrokeStamp.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"

#include "platform/imaging/ParallelRows.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <algorithm>
#include <climits>
#include <cmath>
#include <emmintrin.h>
#include <vector>

namespace {

bool Marked(TColor32 P, TStampMark Mark) { return Mark == smNotEmpty ? P != clEmpty32 : AlphaComponent(P) == 0; }

// Row[0..Count) as marking leaves it, into Out: the marked pixels take the value, four at a time.
void MarkRowInto(TColor32 *Out, const TColor32 *Row, int Count, TColor32 Value, TStampMark Mark)
{
    const __m128i Empty = _mm_set1_epi32(int(clEmpty32)), Zero = _mm_setzero_si128(), Fill = _mm_set1_epi32(int(Value));
    int X = 0;
    for (; X + 4 <= Count; X += 4) {
        const __m128i P = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Row + X));
        const __m128i Taken = Mark == smNotEmpty ? _mm_xor_si128(_mm_cmpeq_epi32(P, Empty), _mm_set1_epi32(-1))
                                                 : _mm_cmpeq_epi32(_mm_srli_epi32(P, 24), Zero);
        const __m128i Chosen = _mm_or_si128(_mm_and_si128(Taken, Fill), _mm_andnot_si128(Taken, P));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(Out + X), Chosen);
    }
    for (; X < Count; ++X)
        Out[X] = Marked(Row[X], Mark) ? Value : Row[X];
}

// The first and last pixel of Row[First..Last] with alpha 3 or more (first > last: none).
std::pair<int, int> ContentOfRow(const TColor32 *Row, int First, int Last)
{
    const __m128i Two = _mm_set1_epi32(2);
    auto Dense = [&](int X) {
        return _mm_movemask_epi8(_mm_cmpgt_epi32(_mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(Row + X)), 24), Two));
    };
    int Left = First;
    while (Left + 4 <= Last + 1 && Dense(Left) == 0)
        Left += 4;
    while (Left <= Last && AlphaComponent(Row[Left]) < 3)
        ++Left;
    int Right = Last;
    while (Right - 3 >= Left && Dense(Right - 3) == 0)
        Right -= 4;
    while (Right >= Left && AlphaComponent(Row[Right]) < 3)
        --Right;
    return {Left, Right};
}

// The merge may have grown the layer: its object and the context follow.
void SyncLayer(TConnectorObject &C)
{
    if (TDrawObject *Layer = C.CurrentLayer(); Layer && Layer->ID == C.LayerID)
        Layer->Rect = C.LayerRect;
    C.LayerWidth = C.LayerBitmap->Width;
    C.LayerHeight = C.LayerBitmap->Height;
}

} // namespace

TStampResult FinishStamp(TConnectorObject &C, const QRect &R0, TColor32 Value, bool ScriptReplay, const TRowSpans *Rows,
                         TStampMark Mark, const TStampDrawing *Draw)
{
    LBitmap &Buffer = *C.StrokeBuffer;
    const QRect R = R0 & QRect(0, 0, Buffer.Width, Buffer.Height);
    const LBitmap *Mask = C.Selection && !C.Selection->IsEmpty ? &C.Selection->Mask : nullptr;
    if (R.isEmpty())
        return Mask && !ScriptReplay ? srNothingPainted : srMerged;
    // One pass over the rows' spans: the marked pixels take the value, the selection clips
    // them, and each row's content (alpha 3 or more) and selected count are noted. The buffer is
    // empty outside the spans, so the rest of R is not read.
    TRowSpans Spans(size_t(R.height())), Content(size_t(R.height()));
    std::vector<int> Counts(size_t(R.height()), 0);
    size_t Pixels = 0;
    for (int K = 0; K < R.height(); ++K) {
        auto &S = Spans[size_t(K)];
        const size_t Given = size_t(R.top() - R0.top() + K);
        S = Rows && Given < Rows->size()
                ? std::pair{std::max(R.left(), (*Rows)[Given].first), std::min(R.right(), (*Rows)[Given].second)}
                : std::pair{R.left(), R.right()};
        if (S.first <= S.second)
            Pixels += size_t(S.second - S.first + 1);
    }
    // Without a selection and inside the layer, each row is marked into a row of the thread's
    // own and merged from there while it is in the cache; the buffer keeps the drawing (the
    // document clears it after the stamp), so its rows are only read.
    LBitmap *Layer = C.LayerBitmap;
    const bool MergeByRow = !Mask && Layer && Layer->BitsPerPixel == 32 && Layer->IsAllocated()
        && Layer->Width == C.LayerRect.width() && Layer->Height == C.LayerRect.height() && C.LayerRect.contains(R);
    if (MergeByRow) {
        // A drawing goes through the whole picture for each band it paints: bands of about 64
        // rows or more, two for each thread.
        const size_t Work = Draw ? std::min(Pixels, size_t(R.height() / 128) << 18) : Pixels;
        LParallelRows(R.height(), Work * sizeof(TColor32), [&](int Begin, int End) {
            if (Draw) {
                const QRect Band(R.left(), R.top() + Begin, R.width(), End - Begin);
                (*Draw)(Band);
            }
            std::vector<TColor32> Marks(size_t(R.width()));
            for (int K = Begin; K < End; ++K) {
                const int Y = R.top() + K;
                const auto [First, Last] = Spans[size_t(K)];
                const TColor32 *Row = reinterpret_cast<const TColor32 *>(Buffer.Row(Y));
                if (First > Last)
                    continue;
                MarkRowInto(Marks.data(), Row + First, Last - First + 1, Value, Mark);
                const auto [Left, Right] = ContentOfRow(Marks.data(), 0, Last - First);
                if (Left <= Right) {
                    TColor32 *Out = reinterpret_cast<TColor32 *>(Layer->Row(Y - C.LayerRect.top())) - C.LayerRect.left();
                    BlendLayerRow(Out + First + Left, Marks.data() + Left, Right - Left + 1, 255);
                }
            }
        }, Draw ? 2 : 4);
        SyncLayer(C);
        return srMerged;
    }
    if (Draw)
        (*Draw)(R);
    LParallelRows(R.height(), Pixels * sizeof(TColor32), [&](int Begin, int End) {
        for (int K = Begin; K < End; ++K) {
            const int Y = R.top() + K;
            const auto [First, Last] = Spans[size_t(K)];
            TColor32 *Row = reinterpret_cast<TColor32 *>(Buffer.Row(Y));
            const quint8 *MaskRow = Mask && Y < Mask->Height ? Mask->Row(Y) : nullptr;
            const int MaskWidth = MaskRow ? Mask->Width : 0;
            int Left = INT_MAX, Right = -1, Count = 0;
            for (int X = First; X <= Last; ++X) {
                TColor32 &P = Row[X];
                if (Marked(P, Mark))
                    P = Value;
                if (Mask) {
                    if (X >= MaskWidth || MaskRow[X] == 0)
                        P = clEmpty32;
                    else if (P == Value)
                        ++Count;
                }
                if (AlphaComponent(P) >= 3) {
                    Left = std::min(Left, X);
                    Right = X;
                }
            }
            Content[size_t(K)] = {Left, Right};
            Counts[size_t(K)] = Count;
        }
    });
    if (Mask && !ScriptReplay && std::all_of(Counts.begin(), Counts.end(), [](int N) { return N == 0; })) {
        // The change set of a refused step is not carried out: the buffer is emptied here.
        for (int K = 0; K < R.height(); ++K) {
            const auto [First, Last] = Spans[size_t(K)];
            TColor32 *Row = reinterpret_cast<TColor32 *>(Buffer.Row(R.top() + K));
            if (First <= Last)
                std::fill(Row + First, Row + Last + 1, clEmpty32);
        }
        return srNothingPainted;
    }
    int Top = -1, Bottom = -1, Left = INT_MAX, Right = -1;
    for (int K = 0; K < R.height(); ++K)
        if (Content[size_t(K)].second >= 0) {
            Top = Top < 0 ? K : Top;
            Bottom = K;
            Left = std::min(Left, Content[size_t(K)].first);
            Right = std::max(Right, Content[size_t(K)].second);
        }
    if (Top >= 0 && C.LayerBitmap) {
        const QRect B(QPoint(Left, R.top() + Top), QPoint(Right, R.top() + Bottom));
        const TRowSpans Kept(Content.begin() + Top, Content.begin() + Bottom + 1);
        MergeStrokeSpans(*C.LayerBitmap, Buffer, C.LayerRect, B, Kept, 100);
        SyncLayer(C);
    }
    return srMerged;
}

TRowSpans PathRowSpans(const QPainterPath &Path, const QRect &R)
{
    TRowSpans Spans(size_t(std::max(0, R.height())), {INT_MAX, INT_MIN});
    if (R.isEmpty())
        return Spans;
    // A pixel is filled when its centre lies inside the outline: between the leftmost and the
    // rightmost edge crossing its row, so each row's edge extent, widened by a pixel, holds it.
    auto Widen = [&](int K, double X0, double X1) {
        auto &S = Spans[size_t(K)];
        S.first = std::min(S.first, int(std::floor(std::min(X0, X1))) - 1);
        S.second = std::max(S.second, int(std::ceil(std::max(X0, X1))) + 1);
    };
    for (const QPolygonF &Polygon : Path.toSubpathPolygons()) {
        for (qsizetype I = 0; I < Polygon.size(); ++I) {
            const QPointF A = Polygon[I], B = Polygon[(I + 1) % Polygon.size()];
            const double Y0 = std::min(A.y(), B.y()), Y1 = std::max(A.y(), B.y());
            const int First = std::max(R.top(), int(std::floor(Y0)) - 1);
            const int Last = std::min(R.bottom(), int(std::floor(Y1)) + 1);
            for (int Y = First; Y <= Last; ++Y) {
                if (Y1 - Y0 < 1e-9) {
                    Widen(Y - R.top(), A.x(), B.x());
                    continue;
                }
                const double Ya = std::clamp(double(Y), Y0, Y1), Yb = std::clamp(double(Y + 1), Y0, Y1);
                const double Xa = A.x() + (B.x() - A.x()) * (Ya - A.y()) / (B.y() - A.y());
                const double Xb = A.x() + (B.x() - A.x()) * (Yb - A.y()) / (B.y() - A.y());
                Widen(Y - R.top(), Xa, Xb);
            }
        }
    }
    return Spans;
}

void FillPathIntoStrokeBuffer(TConnectorObject &C, const QPainterPath &Path)
{
    if (!C.StrokeBuffer || !C.StrokeBuffer->IsAllocated() || C.StrokeBuffer->BitsPerPixel != 32)
        return;
    // Transparent black is the same in both alpha forms; the premultiplied one lets the painter
    // fill spans straight, without converting each one.
    LBitmap &Buffer = *C.StrokeBuffer;
    QImage Target(Buffer.Bits(), Buffer.Width, Buffer.Height, Buffer.BytesPerLine, QImage::Format_ARGB32_Premultiplied);
    QPainter Painter(&Target);
    Painter.setRenderHint(QPainter::Antialiasing, false);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.fillPath(Path, QColor(0, 0, 0, 0));
}

QPainterPath LineOutline(const QPointF &A, const QPointF &B, double Weight)
{
    if (A == B) {
        QPainterPath Dot;
        Dot.addEllipse(A, Weight / 2, Weight / 2);
        return Dot;
    }
    QPainterPath Line(A);
    Line.lineTo(B);
    QPainterPathStroker Stroker;
    Stroker.setWidth(Weight);
    Stroker.setCapStyle(Qt::RoundCap);
    Stroker.setJoinStyle(Qt::RoundJoin);
    return Stroker.createStroke(Line);
}
