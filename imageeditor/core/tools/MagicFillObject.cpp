/*
 * Turns a click into a fill or an erase of the current 32-bit layer. MouseUp does the work: it
 * checks layer and selection, stores the seed, saves the undo state and calls Execute. Execute
 * computes one paint value and hands it to FillSelection when a non-empty selection exists,
 * otherwise to FloodFill. Execute reads its input from fields and the connector, not from mouse
 * arguments, so a stored step can run it again. The undo state has to be saved first, because both
 * paths paint straight into LayerBitmap.
 */
#include "imageeditor/core/tools/MagicFillObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ParallelRows.h"

#include <algorithm>

TMagicFillObject::TMagicFillObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    // The foreground's red, green and blue are taken, but alpha 0 marks the colour as not fixed,
    // so FillValue reads the foreground again when the fill runs.
    Color = SetAlpha(AConnector.ForeColor, 0);
}

QString TMagicFillObject::ClassName() const
{
    return QStringLiteral("TMagicFillObject");
}

const TActionProperties &TMagicFillObject::ClassProperties()
{
    static const TActionProperties Table = [] {
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Field(QStringLiteral("Tolerance"), &TMagicFillObject::Tolerance)
            .Add(ToolProperty<TMagicFillObject>("Opacity", pkInteger, PropIntMin, PropIntMax,
                                                [](auto &F) { return F.GetOpacity(); },
                                                [](auto &F, qint64 V) { F.SetOpacity(int(V)); }))
            .Enumeration(QStringLiteral("FillType"), &TMagicFillObject::FillType, ftEraser)
            .Add(ToolProperty<TMagicFillObject>("Color", pkInteger, PropIntMin, PropColorMax,
                                                [](auto &F) { return qint64(F.Color); },
                                                [](auto &F, qint64 V) { F.Color = TColor32(V); }));
        return T;
    }();
    return Table;
}

const TActionProperties &TMagicFillObject::Properties() const
{
    return ClassProperties();
}

QString TMagicFillObject::GetCaption() const
{
    return CoreTexts().Term(FillType == ftFill ? QStringLiteral("sMagicFill") : QStringLiteral("sMagicEraser"));
}

void TMagicFillObject::SetOpacity(int Percent)
{
    // The range is tested before the cast to a byte, so -5 gives 0 and 150 gives 255. In between
    // the division rounds down: 50 percent becomes 12750 / 255 = 50 steps of 2.55, kept as 127.
    OpacityByte = quint8(Percent < 0 ? 0 : Percent > 100 ? 255 : Percent * 255 / 100);
}

void TMagicFillObject::SetCursor()
{
    TConnectorObject &C = *Connector;
    // The layer kind is tested before the fill type: on kind 1 both tools show the refusal cursor,
    // matching the status MouseDown sets there.
    C.Cursor = C.LayerKind == 1 ? crNoOperation : FillType == ftEraser ? crMagicEraser : crMagicFill;
}

void TMagicFillObject::MouseDown(TMouseButton, TShiftState, int, int, int, int)
{
    if (Connector->LayerKind == 1)
        Connector->Status = scNeedRasterize;
}

void TMagicFillObject::MouseMove(TShiftState, int, int, int, int)
{
    SetCursor();
}

void TMagicFillObject::MouseUp(TMouseButton Button, TShiftState, int ImageX, int ImageY, int, int)
{
    if (Button != mbLeft)
        return;
    TConnectorObject &C = *Connector;
    // Zeroed before the first refusal, so a click that ends early leaves no change flag from a
    // previous action.
    C.Changes = 0;
    if (IsLowMemory()) {
        C.Status = scToolUndoFailed;
        return;
    }
    if (C.LayerKind == 1)
        return;
    // A selection that misses the layer or the document leaves nothing to paint, so the click ends
    // here, before an undo state is saved for it.
    if (C.Selection && !C.Selection->IsEmpty &&
        !(C.Selection->Bounds & C.LayerRect & C.View.ImageRect).isValid()) {
        C.Status = scNoIntersect;
        return;
    }
    SeedPoint = QPoint(ImageX, ImageY);
    SaveUndoState();
    // Execute assigns Changes instead of adding to it, so the history flag can only be added
    // afterwards, and only when Execute succeeded.
    const bool Done = Execute();
    SetCursor();
    if (Done)
        C.Changes |= chPushTool;
}

TColor32 TMagicFillObject::FillValue()
{
    // The eraser's value carries the alpha that is to remain: OpacityByte 255 leaves 0, 127 leaves
    // 128. Its colour bits are zero and are not used.
    if (FillType == ftEraser)
        return TColor32(255 - OpacityByte) << 24;
    // The refreshed colour gets alpha 0 again, so the next run follows the foreground too. A
    // colour with any other alpha is kept as it is.
    if (AlphaComponent(Color) == 0)
        Color = SetAlpha(Connector->ForeColor, 0);
    return SetAlpha(Color, OpacityByte);
}

// The eraser sets the alpha and keeps the colour; the fill lays the value over the pixel.
void TMagicFillObject::PaintPixel(TColor32 &P, TColor32 Value) const
{
    if (FillType == ftEraser)
        P = SetAlpha(P, AlphaComponent(Value));
    else
        BlendLayerPixel(Value, P, 255);
}

bool TMagicFillObject::Execute()
{
    TConnectorObject &C = *Connector;
    // The rows are accessed as TColor32 below, so any other pixel depth has to be refused here.
    if (!C.LayerBitmap || !C.LayerBitmap->IsAllocated() || C.LayerBitmap->BitsPerPixel != 32)
        return false;
    const TColor32 Value = FillValue();
    // With a selection the seed and the tolerance play no part: the selected pixels are painted
    // whatever their colour.
    const bool Done = (C.Selection && !C.Selection->IsEmpty) ? FillSelection(Value) : FloodFill(Value);
    if (!Done)
        return false;
    C.Changes = chRepaint;
    C.Modified = true;
    return true;
}

bool TMagicFillObject::FillSelection(TColor32 Value)
{
    TConnectorObject &C = *Connector;
    const TSelectionObject &S = *C.Selection;
    const QRect R = C.View.ImageRect & C.LayerRect & S.Bounds;
    if (!R.isValid())
        return false;
    LBitmap &L = *C.LayerBitmap;
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        // From document to layer coordinates: with the layer's top at 40, document row 45 is layer
        // row 5. The range test below keeps the access inside the bitmap even if LayerRect is
        // larger than it.
        const int LY = Y - C.LayerRect.top();
        if (LY < 0 || LY >= L.Height)
            continue;
        TColor32 *Row = reinterpret_cast<TColor32 *>(L.Row(LY));
        for (int X = R.left(); X <= R.right(); ++X) {
            const int LX = X - C.LayerRect.left();
            if (LX < 0 || LX >= L.Width || !S.IsSelected(X, Y))
                continue;
            TColor32 &P = Row[LX];
            if (FillType == ftFill && P == clEmpty32)
                continue;   // empty pixels stay empty
            PaintPixel(P, Value);
        }
    }
    return true;
}

// The connected area of the seed's colour; the seed itself changes only when a neighbour of it
// is taken, so an isolated seed stays as it is. The area is found by scan lines, in time and
// memory in proportion to the layer.
bool TMagicFillObject::FloodFill(TColor32 Value)
{
    TConnectorObject &C = *Connector;
    LBitmap &L = *C.LayerBitmap;
    if (!PointInRect(C.LayerRect, SeedPoint))
        return false;
    const QPoint Seed = SeedPoint - C.LayerRect.topLeft();
    if (Seed.x() < 0 || Seed.y() < 0 || Seed.x() >= L.Width || Seed.y() >= L.Height)
        return false;
    // A seed with alpha 0, 1 or 2 counts as empty; false makes Execute report no change, so no
    // history entry is pushed.
    if (AlphaComponent(reinterpret_cast<const TColor32 *>(L.Row(Seed.y()))[Seed.x()]) <= 2)
        return false;
    std::vector<LRun> Runs;
    // Below 2 nothing is painted, yet the result is true, so the click still counts as a completed
    // step.
    if (LGrowSimilarRuns(L, Seed.x(), Seed.y(), Tolerance, Runs) < 2)
        return true;
    PaintRuns(L, Runs, Value);
    return true;
}

// Each pixel lies in one run, so the runs are painted on the row pool independently.
void TMagicFillObject::PaintRuns(LBitmap &L, const std::vector<LRun> &Runs, TColor32 Value) const
{
    size_t Pixels = 0;
    int Longest = 0;
    // Both ends of a run belong to it, hence the + 1: Left 10 and Right 14 are 5 pixels. The sum
    // tells the row pool how much work there is; the maximum sizes the source row below.
    for (const LRun &Run : Runs) {
        Pixels += size_t(Run.Right - Run.Left + 1);
        Longest = std::max(Longest, Run.Right - Run.Left + 1);
    }
    const bool Eraser = FillType == ftEraser;
    // One row of the fill colour serves as the source for every run and is only read by the
    // workers. It must be as long as the longest run; the eraser needs none.
    const std::vector<TColor32> Values(Eraser ? 0 : size_t(Longest), Value);
    const TColor32 Alpha = Value & 0xFF000000u;
    LParallelRows(int(Runs.size()), Pixels * sizeof(TColor32), [&](int Begin, int End) {
        for (int K = Begin; K < End; ++K) {
            const LRun &Run = Runs[size_t(K)];
            TColor32 *Row = reinterpret_cast<TColor32 *>(L.Row(Run.Y)) + Run.Left;
            const int Count = Run.Right - Run.Left + 1;
            // Does the same as PaintPixel's eraser branch, colour kept and alpha replaced, so a
            // change to one belongs in the other as well.
            if (Eraser)
                for (int X = 0; X < Count; ++X)
                    Row[X] = (Row[X] & 0x00FFFFFFu) | Alpha;
            else
                BlendLayerRow(Row, Values.data(), Count, 255);
        }
    });
}

void TMagicFillObject::Assign(TMouseAction &Source)
{
    auto &From = static_cast<TMagicFillObject &>(Source);
    Tolerance = From.Tolerance;
    OpacityByte = From.OpacityByte;
    FillType = From.FillType;
    // Alpha 255 fixes the colour in the copy: FillValue no longer replaces it with the foreground,
    // so a replay paints the colour of the original step.
    Color = SetAlpha(From.Color, 255);
    SeedPoint = From.SeedPoint;
    TakeUndoRecord(From);
}

void TMagicFillObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    TMouseAction::WriteToIni(IniFile, Section);
    // The seed is not in the property table, so it is written here and read back under the same
    // key in LoadFromStrings.
    WritePackedPoint(IniFile, Section, QStringLiteral("SeedPoint"), SeedPoint);
}

void TMagicFillObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    ReadPackedPoint(Strings, QStringLiteral("SeedPoint"), SeedPoint);
}
