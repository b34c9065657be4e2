/*
 * Edits the document's selection through a byte mask that is divided into grid cells. A press
 * rebuilds the nodes, finds the cell, loads the layer into the connector's stroke buffer and the
 * selection into GridMask, changes the mask by the command the held keys choose, and turns the
 * mask back into a region. Two region files frame the press: UndoRec names the selection before it
 * and RedoRec the one after, and Undo and Execute load one or the other. PrepareMask has to run
 * before any grid command, since the commands work on the mask and buffer it fills.
 */
#include "imageeditor/core/tools/MagicGridObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/gdi/Dc.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uchar MaskSelected = 255;
constexpr uchar MaskClear = 0;

} // namespace

TMagicGridObject::TMagicGridObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    CanAction = false;
    // The document size is still 0 here, so all nodes start at the origin; MouseDown and Draw2
    // build them again.
    BuildNodes();
}

TMagicGridObject::~TMagicGridObject()
{
    // The redo record belongs to this class. Assign empties the source's file name, so a source
    // that has handed its file over no longer names it here.
    FreeUndoRecord(RedoRec);
}

QString TMagicGridObject::ClassName() const
{
    return QStringLiteral("TMagicGridObject");
}

void TMagicGridObject::SetCols(int N)
{
    // At least 1, because BuildNodes and Draw2 divide by the count; at most MaxCells, because node
    // index Cols must fit an array of MaxCells + 1.
    Cols = std::clamp(N, 1, MaxCells);
}

void TMagicGridObject::SetRows(int N)
{
    Rows = std::clamp(N, 1, MaxCells);
}

void TMagicGridObject::SetTolerance(int N)
{
    Tolerance = std::clamp(N, 0, 200);
}

// The inner nodes lie on multiples of the cell size; the last column and row of nodes lie on the
// document's right and bottom edges, so the last cells take the remainder.
void TMagicGridObject::BuildNodes()
{
    // Clears the entries that a smaller grid no longer reaches, so they do not keep nodes of a
    // larger one.
    for (auto &Row : Nodes)
        Row.fill(QPoint(0, 0));
    // A width of 103 with 5 columns gives cells of 20 and nodes at 0, 20, 40, 60, 80 and 103, so
    // the last cell is 23 wide.
    const int CellWidth = DocWidth / Cols, CellHeight = DocHeight / Rows;
    for (int R = 0; R <= Rows; ++R)
        for (int C = 0; C <= Cols; ++C)
            Nodes[size_t(R)][size_t(C)] = QPoint(C == Cols ? DocWidth : C * CellWidth, R == Rows ? DocHeight : R * CellHeight);
}

void TMagicGridObject::PrepareMask()
{
    TConnectorObject &C = *Connector;
    DocWidth = std::max(0, C.View.Width);
    DocHeight = std::max(0, C.View.Height);
    C.StrokeBufferInUse = false;
    // The buffer is cleared first, so a hidden or missing layer is tested as transparent and
    // never as what an earlier stroke left in it.
    if (C.StrokeBuffer && C.StrokeBuffer->IsAllocated()) {
        FillBitmapValue(*C.StrokeBuffer, clEmpty32);
        const QRect Inside = C.LayerRect & C.View.ImageRect;
        const TDrawObject *Layer = C.CurrentLayer();
        // The copy takes the source offset as top before left and the size as height before width.
        // A layer whose left is -10 starts at document column 0 and is read from its own column
        // 10.
        if (C.LayerBitmap && C.LayerBitmap->IsAllocated() && C.LayerBitmap->BitsPerPixel == 32 && Inside.isValid() &&
            Layer && Layer->Visible)
            CopyBitmapRect(*C.StrokeBuffer, Inside.left(), Inside.top(), Inside.top() - C.LayerRect.top(),
                           Inside.left() - C.LayerRect.left(), *C.LayerBitmap, Inside.height(), Inside.width());
    }
    // The mask is made anew for each press at the current document size. The methods that use it
    // test IsAllocated, which covers an empty document and a failed creation.
    LFreeBitmap(GridMask);
    if (DocWidth <= 0 || DocHeight <= 0 || LCreateBitmap(GridMask, DocWidth, DocHeight, 8, true) != 1)
        return;
    const TSelectionObject *S = C.Selection;
    if (!S || S->IsEmpty || !S->Bounds.isValid())
        return;
    const QRect B = S->Bounds & QRect(0, 0, DocWidth, DocHeight);
    for (int Y = B.top(); Y <= B.bottom(); ++Y) {
        uchar *Row = GridMask.Row(Y);
        for (int X = B.left(); X <= B.right(); ++X)
            if (S->IsSelected(X, Y))
                Row[X] = MaskSelected;
    }
}

// Mode 0 selects, 1 deselects, 2 inverts the cell's mask pixels, its right column and bottom
// row included.
void TMagicGridObject::SetCellPixels(int Mode)
{
    // With node lines at 0 and 20 this covers columns 0 to 20, one more than ColourPass touches.
    // In the last column the clip drops the node line, which lies just outside the mask.
    const QRect R = CellRect & QRect(0, 0, GridMask.Width, GridMask.Height);
    if (!GridMask.IsAllocated() || !R.isValid())
        return;
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        uchar *Row = GridMask.Row(Y) + R.left();
        // Any non-zero byte counts as selected here, as it does in MaskToSelection.
        if (Mode == 2)
            std::transform(Row, Row + R.width(), Row, [](uchar V) { return uchar(V ? MaskClear : MaskSelected); });
        else
            std::memset(Row, Mode == 0 ? MaskSelected : MaskClear, size_t(R.width()));
    }
}

// The pixels of the cell (without its right and bottom node lines) whose red, green and blue
// each lie within Tolerance of the seed's; alpha is not compared.
void TMagicGridObject::ColourPass()
{
    const TConnectorObject &C = *Connector;
    if (!GridMask.IsAllocated() || !C.StrokeBuffer || !C.StrokeBuffer->IsAllocated())
        return;
    // Right and bottom are used as exclusive ends, so they may equal the document size; the loops
    // stop before them.
    const int Left = std::clamp(CellRect.left(), 0, DocWidth), Right = std::clamp(CellRect.right(), 0, DocWidth);
    const int Top = std::clamp(CellRect.top(), 0, DocHeight), Bottom = std::clamp(CellRect.bottom(), 0, DocHeight);
    const LBitmap &Buffer = *C.StrokeBuffer;
    const int Width = std::min(Right, std::min(Buffer.Width, GridMask.Width));
    const int Height = std::min(Bottom, std::min(Buffer.Height, GridMask.Height));
    // The range is cut to 0..255: with a tolerance of 32, channel 10 accepts 0 to 42 and channel
    // 240 accepts 208 to 255.
    auto Limits = [this](int Channel) {
        return std::pair(std::max(0, Channel - Tolerance), std::min(255, Channel + Tolerance));
    };
    const auto [RLo, RHi] = Limits(RedComponent(SeedColor));
    const auto [GLo, GHi] = Limits(GreenComponent(SeedColor));
    const auto [BLo, BHi] = Limits(BlueComponent(SeedColor));
    // Only matching pixels are written. The others keep their mask value, which is what lets a
    // pass add to or subtract from the existing selection.
    const uchar Value = MatchMode == 0 ? MaskSelected : MaskClear;
    for (int Y = Top; Y < Height; ++Y) {
        const TColor32 *In = reinterpret_cast<const TColor32 *>(Buffer.Row(Y));
        uchar *Out = GridMask.Row(Y);
        for (int X = Left; X < Width; ++X) {
            const int R = RedComponent(In[X]), G = GreenComponent(In[X]), B = BlueComponent(In[X]);
            if (R >= RLo && R <= RHi && G >= GLo && G <= GHi && B >= BLo && B <= BHi)
                Out[X] = Value;
        }
    }
}

void TMagicGridObject::DoGridCommand(int Bits)
{
    // A shorthand replaces the whole bit set, so other bits passed with it are dropped. The steps
    // below then run in a fixed order, with clearing and cell commands before colour matching;
    // otherwise the clearing would wipe out the pixels just added.
    if (Bits & gcNewMatching)
        Bits = gcClearAll | gcAddMatching;
    if (Bits & gcRematch)
        Bits = gcDeselectCell | gcAddMatching;
    // A single call clears all rows, which relies on them lying one after another from Row(0),
    // BytesPerLine apart.
    if ((Bits & gcClearAll) && GridMask.IsAllocated())
        std::memset(GridMask.Row(0), MaskClear, size_t(GridMask.BytesPerLine) * size_t(GridMask.Height));
    if (Bits & gcInvertCell)
        SetCellPixels(2);
    if (Bits & gcSelectCell)
        SetCellPixels(0);
    if (Bits & gcDeselectCell)
        SetCellPixels(1);
    if (Bits & gcDeselectMatching) {
        MatchMode = 1;
        ColourPass();
    }
    if (Bits & gcAddMatching) {
        MatchMode = 0;
        ColourPass();
    }
}

void TMagicGridObject::MaskToSelection()
{
    TConnectorObject &C = *Connector;
    if (!C.Selection || !GridMask.IsAllocated())
        return;
    std::vector<QRect> Spans;
    // Each row is cut into runs of selected pixels. In 0 0 255 255 255 0 the run starts at 2, X
    // stops at 5, and the span is 3 wide and 1 high.
    for (int Y = 0; Y < GridMask.Height; ++Y) {
        const uchar *Row = GridMask.Row(Y);
        for (int X = 0; X < GridMask.Width;) {
            if (!Row[X]) {
                ++X;
                continue;
            }
            const int Start = X;
            while (X < GridMask.Width && Row[X])
                ++X;
            Spans.emplace_back(Start, Y, X - Start, 1);
        }
    }
    if (Spans.empty())
        C.Selection->Clear();
    else
        C.Selection->SetRegion(TRegion::FromSpans(std::move(Spans)));
}

void TMagicGridObject::MatchCellAgain()
{
    if (!GridMask.IsAllocated() || !CellRect.isValid())
        return;
    // Works on the mask, buffer and seed colour left by the last press. The cell is deselected
    // first, so a lower tolerance also removes pixels that a higher one had matched.
    DoGridCommand(gcRematch);
    MaskToSelection();
    Connector->Changes = chSelectionOutline;
}

bool TMagicGridObject::FindCell(int ImageX, int ImageY)
{
    for (int R = 0; R < Rows; ++R)
        for (int Col = 0; Col < Cols; ++Col) {
            const QPoint N = Nodes[size_t(R)][size_t(Col)];
            const QPoint Right = Nodes[size_t(R)][size_t(Col) + 1], Below = Nodes[size_t(R) + 1][size_t(Col)];
            // A point on a node line belongs to the cell to the right of it or below it: with
            // nodes at 0, 20 and 40, column 20 is in the second cell. When no cell matches,
            // CellRect keeps its previous value.
            if (N.y() <= ImageY && ImageY < Below.y() && N.x() <= ImageX && ImageX < Right.x()) {
                CellRect = RectOf(N.x(), N.y(), Right.x(), Below.y());
                return true;
            }
        }
    return false;
}

void TMagicGridObject::MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int, int)
{
    TConnectorObject &C = *Connector;
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return;
    }
    // The cells as the overlay shows them: a host that draws no overlay gets the same grid.
    DocWidth = std::max(0, C.View.Width);
    DocHeight = std::max(0, C.View.Height);
    BuildNodes();
    if (!C.Selection || !FindCell(ImageX, ImageY))
        return;
    PrepareMask();
    // Only the upper bounds need a test: the nodes start at 0, so FindCell has already turned away
    // negative coordinates.
    if (!GridMask.IsAllocated() || !C.StrokeBuffer || ImageX >= C.StrokeBuffer->Width || ImageY >= C.StrokeBuffer->Height)
        return;
    // Must follow PrepareMask, which puts the current layer at its document place in the buffer,
    // so image coordinates can index it directly.
    SeedColor = reinterpret_cast<const TColor32 *>(C.StrokeBuffer->Row(ImageY))[ImageX];
    // Has to come before MaskToSelection replaces the selection. SaveUndoState returns nothing, so
    // a failed write is seen through Status.
    SaveUndoState();
    if (C.Status == scToolUndoFailed)
        return;
    const bool Ctrl = Shift & ssCtrl, Alt = Shift & ssAlt, WithShift = Shift & ssShift;
    // The key pairs are tested before the single keys, or Alt and Shift alone would take them.
    // Ctrl with the right button comes first and inverts whatever else is held; Ctrl alone with
    // another button stays at a new match.
    int Command = gcNewMatching;
    if (Ctrl && Button == mbRight)
        Command = gcInvertCell;
    else if (WithShift && Ctrl)
        Command = gcSelectCell;
    else if (Alt && Ctrl)
        Command = gcDeselectCell;
    else if (Alt)
        Command = gcDeselectMatching;
    else if (WithShift)
        Command = gcAddMatching;
    DoGridCommand(Command);
    qint64 Area = 0;
    // The area is counted in the mask before the selection is touched, so a result that is too
    // large leaves the old selection and pushes no history entry.
    for (int Y = 0; Y < GridMask.Height; ++Y) {
        const uchar *Row = GridMask.Row(Y);
        Area += std::count_if(Row, Row + GridMask.Width, [](uchar V) { return V != 0; });
    }
    if (Area >= MaxRegionArea) {
        C.Status = scRegionTooBig;
        C.Changes = chSelectionOutline;
        return;
    }
    MaskToSelection();
    if (!WriteSelectionTo(RedoRec.TempFile)) {
        // Without its file the press could not be redone: the selection goes back.
        C.Selection->LoadRegionFile(UndoRec.TempFile);
        C.Status = scToolUndoFailed;
        C.Changes = chSelectionOutline;
        return;
    }
    C.Changes = chPushTool | chSelectionOutline;
}

void TMagicGridObject::MouseMove(TShiftState Shift, int, int, int, int)
{
    TConnectorObject &C = *Connector;
    const bool Ctrl = Shift & ssCtrl, Alt = Shift & ssAlt, WithShift = Shift & ssShift;
    // Follows the key order of MouseDown so that the cursor announces the command. A move carries
    // no button, so inverting has no cursor of its own.
    C.Cursor = WithShift && Ctrl ? crGridMaskAll
               : Alt && Ctrl ? crGridUnmaskAll
               : Alt         ? crMagicWandSub
               : WithShift   ? crMagicWandAdd
                             : crMagicWand;
    if (C.LayerKind == 1)
        C.Cursor = crNoOperation;
}

void TMagicGridObject::MouseUp(TMouseButton, TShiftState, int, int, int, int) {}

// The selection's region file under a fresh name; an empty name for no selection. False (and
// status 11) when the file cannot be written.
bool TMagicGridObject::WriteSelectionTo(QString &File)
{
    TConnectorObject &C = *Connector;
    // The previous file goes first, so a record names at most one file. The name stays empty until
    // the new file is written, and a failure therefore leaves no name of an incomplete file.
    if (!File.isEmpty())
        QFile::remove(File);
    File.clear();
    const TSelectionObject *S = C.Selection;
    if (!S || S->IsEmpty || !S->Region)
        return true;
    const QString Name = MakeFreeTempName(CoreGlobals().TempFolder, QStringLiteral(".tmp"));
    if (Name.isEmpty() || WriteSelectionFile(S->Region, Name, S->MaskWidth, S->MaskHeight) != rfOk) {
        C.Status = scToolUndoFailed;
        return false;
    }
    File = Name;
    return true;
}

void TMagicGridObject::SaveUndoState()
{
    // The result is not returned; on failure WriteSelectionTo sets Status, which MouseDown checks
    // right after the call.
    WriteSelectionTo(UndoRec.TempFile);
}

void TMagicGridObject::Undo()
{
    if (Connector->Selection)
        Connector->Selection->LoadRegionFile(UndoRec.TempFile);
}

bool TMagicGridObject::Execute()
{
    // Redo loads the stored result instead of repeating the press, so it does not depend on the
    // layer's pixels, the tolerance or the keys.
    if (Connector->Selection)
        Connector->Selection->LoadRegionFile(RedoRec.TempFile);
    return true;
}

void TMagicGridObject::Draw2(TDc &Canvas)
{
    BuildNodes();
    const TViewRec &V = Connector->View;
    const int Left = V.ScreenRect.left(), Top = V.ScreenRect.top();
    const int Right = Left + V.ScreenRect.width(), Bottom = Top + V.ScreenRect.height();
    const int CellWidth = DocWidth / Cols, CellHeight = DocHeight / Rows;
    // This mode inverts what is already on the canvas, so the lines show on light and dark images
    // alike and the pen's colour does not matter. The old mode and pen are put back at the end.
    const TRop2 OldRop = Canvas.SetROP2(r2Not);
    const TPen OldPen = Canvas.SelectPen(TPen(psSolid, 1, 0));
    for (int R = 1; R < Rows; ++R) {
        const int Y = int(std::lround(R * CellHeight * double(V.ScaleY) + Top));
        Canvas.Polyline(QPolygon({QPoint(Left, Y), QPoint(Right, Y)}));
    }
    for (int Col = 1; Col < Cols; ++Col) {
        const int X = int(std::lround(Col * CellWidth * double(V.ScaleX) + Left));
        Canvas.Polyline(QPolygon({QPoint(X, Top), QPoint(X, Bottom)}));
    }
    Canvas.SelectPen(OldPen);
    Canvas.SetROP2(OldRop);
}

void TMagicGridObject::Assign(TMouseAction &Source)
{
    auto &From = static_cast<TMagicGridObject &>(Source);
    TakeUndoRecord(From);
    // The file changes owner: the name is moved and then cleared in the source, so that two
    // objects never name the same redo file.
    RedoRec.TempFile = std::move(From.RedoRec.TempFile);
    From.RedoRec.TempFile.clear();
}
