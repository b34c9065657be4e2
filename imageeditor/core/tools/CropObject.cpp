/*
 * Lets the user draw a crop rectangle, adjust it by handles, and cut the whole document down to
 * it. The first drag builds the rectangle in image coordinates; on release it becomes a frame, and
 * from then on the mouse goes to the rubber band layer, whose position and scale are read back
 * into the tool's fields. Applying first records views, selection and layer places, then cuts, and
 * the cut moves each old bitmap into its record, so saving has to come first. Undo moves those
 * bitmaps back. Assign hands records, temporary selection file and final rectangle to another tool
 * object, which can then repeat the cut without a frame.
 */
#include "imageeditor/core/tools/CropObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/LayerCommands.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ParallelRows.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A single pixel up and left of the origin. A rectangle left at this value does not meet an image
// that starts at 0,0, so Execute returns false for it.
const QRect ResetCropRect = RectOf(-10, -10, -10, -10);

// Converting a double outside the range of int is undefined, hence the clamp before the cast; NaN
// and infinities give 0. The limit of 1e9 also keeps the distance between two clamped values, at
// most 2,000,000,000, inside an int.
int ClampToInt(double V)
{
    if (!std::isfinite(V))
        return 0;
    return int(std::clamp(V, -1e9, 1e9));
}

// Orders the inclusive corners so that both corner pixels stay inside: left 50 and right 20 become
// columns 20..50, which is 31 columns.
QRect Normalised(const QRect &R)
{
    return RectOf(std::min(R.left(), R.right()), std::min(R.top(), R.bottom()), std::max(R.left(), R.right()),
                  std::max(R.top(), R.bottom()));
}

} // namespace

TCropObject::TCropObject(TConnectorObject &AConnector)
    : TMouseAction(AConnector), CropRect(ResetCropRect), FHandleLayer(std::make_unique<TExtRubberBandLayer>(AConnector))
{
    // Execute works from the corner, size and scales and ignores the angle, so a turned frame
    // would still be cut upright. Rotation is therefore taken out of the band's options.
    FHandleLayer->SetOptions(FHandleLayer->Options() & ~quint8(TExtRubberBandLayer::roRotate));
}

TCropObject::~TCropObject()
{
    // The undo records and the temporary selection file belong to this object unless Assign has
    // passed them on, which leaves both empty here.
    FreeUndoRecords(FUndoRecs);
    if (!FRegionFile.isEmpty())
        QFile::remove(FRegionFile);
}

QString TCropObject::ClassName() const
{
    return QStringLiteral("TCropObject");
}

const TActionProperties &TCropObject::ClassProperties()
{
    // Built once, on first use, and chained to the base class's table. Each corner is stored as
    // one packed number, so the limits span the whole qint64 range. The setters move one corner
    // and leave the other, so the rectangle may be inverted between the two; Execute puts it in
    // order.
    static const TActionProperties Table = [] {
        TActionProperties T(&TMouseAction::ClassProperties());
        const qint64 Min = std::numeric_limits<qint64>::min(), Max = std::numeric_limits<qint64>::max();
        T.Add(ToolProperty<TCropObject>("CropTopLeft", pkInteger, Min, Max,
                                        [](const TCropObject &O) { return PackPoint(O.CropRect.topLeft()); },
                                        [](TCropObject &O, qint64 V) { O.CropRect.setTopLeft(UnpackPoint(V)); }))
            .Add(ToolProperty<TCropObject>("CropBottomRight", pkInteger, Min, Max,
                                           [](const TCropObject &O) { return PackPoint(O.CropRect.bottomRight()); },
                                           [](TCropObject &O, qint64 V) { O.CropRect.setBottomRight(UnpackPoint(V)); }));
        return T;
    }();
    return Table;
}

const TActionProperties &TCropObject::Properties() const
{
    return ClassProperties();
}

void TCropObject::ReadBack()
{
    const TExtRubberBandLayer &H = *FHandleLayer;
    // The frame's own top-left corner: the position is the base rectangle's before it is
    // scaled about the centre, which a resized frame has left.
    const QPointF Corner = H.ImageTransformation().map(QPointF(0, 0));
    FrameLeft = ClampToInt(std::round(Corner.x()));
    FrameTop = ClampToInt(std::round(Corner.y()));
    // FrameWidth and FrameHeight are not read back: they stay the unscaled size, and Execute
    // multiplies them by these scales.
    SkewX = H.SkewX;
    SkewY = H.SkewY;
    FrameScaleX = H.ScaleX;
    FrameScaleY = H.ScaleY;
    Angle = H.Angle;
}

// Parks both the rectangle and the band. HasFrame and FrameVisible are left to the caller.
void TCropObject::ResetRect()
{
    CropRect = ResetCropRect;
    FHandleLayer->SetFrame(CropRect, 1, 1);
}

// Drawing and adjusting the frame -----------------------------------------------------------------

void TCropObject::MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    // Once a frame exists, a press belongs to its handles. The band is given X and Y, not the
    // image coordinates.
    if (HasFrame || !(Shift & ssLeft)) {
        FHandleLayer->MouseDown(Button, Shift, X, Y);
        return;
    }
    C.Cursor = crCrop;
    FrameLeft = ImageX;
    FrameTop = ImageY;
    CropRect = RectOf(ImageX, ImageY, ImageX, ImageY);
    FrameWidth = FrameHeight = 1;
    FHandleLayer->SetFrame(CropRect, 1, 1);
    // FrameVisible without HasFrame means that the first drag is still going on; MouseMove and
    // MouseUp rely on this pair of flags.
    FrameVisible = true;
    C.Changes = chSelectionOutline;
}

void TCropObject::MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    if (HasFrame) {
        // The band also gets moves made with no button down, but the fields are refreshed only
        // while the left button is dragging.
        FHandleLayer->MouseMove(Shift, X, Y);
        if (Shift & ssLeft) {
            ReadBack();
            C.Changes = chSelectionOutline;
        }
        return;
    }
    C.Cursor = crCrop;
    if (!(Shift & ssLeft) || !FrameVisible)
        return;
    // Dragging up or left gives an inverted rectangle here; it is put in order when the button is
    // released.
    CropRect = RectOf(FrameLeft, FrameTop, ImageX, ImageY);
    FrameWidth = RectWidth(CropRect);
    FrameHeight = RectHeight(CropRect);
    FHandleLayer->SetFrame(CropRect, 1, 1);
    ReadBack();
    C.Changes = chSelectionOutline;
}

void TCropObject::MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    if (HasFrame || Button != mbLeft || !FrameVisible) {
        FHandleLayer->MouseUp(Button, Shift, X, Y);
        if (HasFrame)
            ReadBack();
        return;
    }
    C.Cursor = crCrop;
    // This looks at the rectangle left by the press or the last move; the release position has not
    // been used yet.
    if (IsPointRect(CropRect)) {
        // A click without a drag makes no frame.
        FHandleLayer->MouseUp(Button, Shift, X, Y);
        FrameVisible = false;
        C.Changes = chSelectionOutline;
        return;
    }
    const int FrameRight = ImageX, FrameBottom = ImageY;
    CropRect = Normalised(RectOf(FrameLeft, FrameTop, FrameRight, FrameBottom));
    FrameWidth = RectWidth(CropRect);
    FrameHeight = RectHeight(CropRect);
    FHandleLayer->SetFrame(CropRect, 1, 1);
    ReadBack();
    // From here on mouse events go to the band, and the pending state lets KeyDown apply or cancel
    // the frame.
    HasFrame = true;
    SetPending(true);
    C.Changes = chSelectionOutline;
}

void TCropObject::Draw2(TDc &Canvas)
{
    if (FrameVisible)
        FHandleLayer->Paint(Canvas);
}

void TCropObject::KeyDown(quint16 &Key, TShiftState Shift)
{
    TMouseAction::KeyDown(Key, Shift);
    // The base handler has already run and takes Key by reference, so the tests below see the
    // value it left.
    if (!Pending())
        return;
    if (Key == 13) {
        ApplyCrop();
        SetPending(false);
    } else if (Key == 27) {
        CancelCrop();
        // CancelCrop zeroes the cursor, so the crop cursor is set again afterwards.
        Connector->Cursor = crCrop;
        SetPending(false);
    }
}

// Applying ------------------------------------------------------------------------------------------

void TCropObject::ApplyCrop()
{
    TConnectorObject &C = *Connector;
    // Must come before Execute, which moves the old bitmaps into the records made here; without a
    // record the old pixels would be lost.
    SaveUndoState();
    // A status other than scOk or 0 already in the context skips the cut and takes the same way
    // out as a failed one.
    const bool Cut = C.Status == scOk || C.Status == 0 ? Execute() : false;
    C.Cursor = 0;
    if (!Cut) {
        // A frame that misses the document changes nothing: no entry, nothing modified.
        FreeUndoRecords(FUndoRecs);
        FrameVisible = HasFrame = false;
        ResetRect();
        C.Changes = chRepaint;
        return;
    }
    C.Modified = true;
    // Added with |= because Execute has just assigned the recentre and repaint flags, which must
    // survive.
    C.Changes |= chPushTool;
}

void TCropObject::CancelCrop()
{
    TConnectorObject &C = *Connector;
    C.Cursor = 0;
    FrameVisible = false;
    HasFrame = false;
    C.Changes = chRepaint;
    ResetRect();
}

void TCropObject::SaveUndoState()
{
    TConnectorObject &C = *Connector;
    // The path is about to be replaced, so the file of an earlier save is deleted while its name
    // is still known.
    if (!FRegionFile.isEmpty())
        QFile::remove(FRegionFile);
    FRegionFile = SaveSelectionToTempFile(C);
    FSavedNavigatorView = C.NavigatorView;
    FSavedView = C.View;
    FreeUndoRecords(FUndoRecs);
    if (!C.Layers)
        return;
    // Every layer's place; text layers are cloned. The bitmap layers' pixels are not copied:
    // the cut keeps each old bitmap in its record when it puts the new one in place.
    for (int I = 0; I < int(C.Layers->size()); ++I) {
        const TDrawObject &Layer = *(*C.Layers)[size_t(I)];
        TUndoRec Rec;
        Rec.LayerIndex = I;
        // Undo and UndoRecOf find a layer by this ID, not by its index, so a changed layer order
        // does not mix up the records.
        Rec.LayerID = Layer.ID;
        Rec.LayerName = Layer.Name;
        Rec.Rect = Layer.Rect;
        if (Layer.Kind != 0)
            if (const auto &Clone = TextLayerServices().Clone)
                Rec.TextClone = Clone(Layer);
        FUndoRecs.push_back(std::move(Rec));
    }
}

// The pointer leads into FUndoRecs and holds only until that vector changes. Null means that the
// layer has no record, and Execute then drops its old bitmap.
TUndoRec *TCropObject::UndoRecOf(int LayerID)
{
    for (TUndoRec &Rec : FUndoRecs)
        if (Rec.LayerID == LayerID)
            return &Rec;
    return nullptr;
}

bool TCropObject::Execute()
{
    TConnectorObject &C = *Connector;
    if (!C.Layers)
        return false;
    // Corners are inclusive, hence the - 1: left 10, width 100 and scale 1.5 give right 10 + 150 -
    // 1 = 159, or 150 columns. Without a frame, CropRect is used as it stands, as after Assign or
    // loading from a script.
    if (HasFrame)
        CropRect = RectOf(FrameLeft, FrameTop,
                          ClampToInt(FrameLeft + std::trunc(FrameWidth * FrameScaleX) - 1.0),
                          ClampToInt(FrameTop + std::trunc(FrameHeight * FrameScaleY) - 1.0));
    // A rectangle read from a script may come inverted.
    const QRect Wanted = Normalised(CropRect);
    const QRect Cut = Wanted.intersected(C.View.ImageRect);
    if (Cut.isEmpty())
        return false;
    // The clipped rectangle is kept, so a copy made by Assign repeats exactly this cut. In an
    // image 1000 wide, columns 900..1099 become 900..999.
    CropRect = Cut;
    const int W = RectWidth(Cut), H = RectHeight(Cut);
    // The new bitmaps first: a failure leaves every layer as it was.
    std::vector<LBitmap> Cropped(C.Layers->size());
    for (size_t I = 0; I < C.Layers->size(); ++I) {
        auto *Layer = dynamic_cast<TBitmapObject *>((*C.Layers)[I].get());
        if (!Layer || Layer->Kind != 0)
            continue;
        // For a layer at columns 50..149 and a cut at 100..299, the part is 100..149: 50 columns,
        // read from column 50 of the old bitmap and placed at 0..49 in the second pass. A layer
        // that misses the cut gets a new bitmap of the cut's full size instead.
        const QRect Part = Layer->Rect.intersected(Cut);
        const bool Meets = !Part.isEmpty() && Layer->LeadBitmap.IsAllocated();
        // The layer's part covers its new bitmap whole, so that bitmap is not cleared first.
        const bool Made = Meets ? LCreateBitmap(Cropped[I], RectWidth(Part), RectHeight(Part), 32, false) == LSuccess
                                : CreateBitmap32(Cropped[I], W, H);
        if (!Made) {
            C.Status = scCantCreateImage;
            return false;
        }
        if (!Meets)
            continue;
        // The new bitmap's memory is fresh: its page faults are shared out with the copying.
        const int Top = Part.top() - Layer->Rect.top(), Left = Part.left() - Layer->Rect.left();
        LBitmap &Target = Cropped[I];
        // Target row Begin takes source row Top + Begin, so each band of rows is copied
        // independently of the others.
        LParallelRows(RectHeight(Part), Target.DataSize(), [&](int Begin, int End) {
            CopyBitmapRect(Target, 0, Begin, Top + Begin, Left, Layer->LeadBitmap, End - Begin, RectWidth(Part));
        });
    }
    for (size_t I = 0; I < C.Layers->size(); ++I) {
        TDrawObject &Layer = *(*C.Layers)[I];
        if (auto *Bitmap = dynamic_cast<TBitmapObject *>(&Layer); Bitmap && Layer.Kind == 0) {
            // Worked out again from the old rectangle and bitmap, so both lines must stay ahead of
            // the move and the new Layer.Rect below.
            const QRect Part = Layer.Rect.intersected(Cut);
            const bool Meets = !Part.isEmpty() && Bitmap->LeadBitmap.IsAllocated();
            LFreeBitmapRgn(Bitmap->LeadBitmap);
            // A record that already holds a bitmap is not overwritten. Undo empties it, so that a
            // redo can fill it again. The size is noted before the move takes the bitmap away.
            if (TUndoRec *Rec = UndoRecOf(Layer.ID); Rec && !Rec->Bitmap) {
                Rec->Width = Bitmap->LeadBitmap.Width;
                Rec->Height = Bitmap->LeadBitmap.Height;
                Rec->Bitmap = std::make_unique<LBitmap>(std::move(Bitmap->LeadBitmap));
            }
            Bitmap->LeadBitmap = std::move(Cropped[I]);
            Layer.Rect = Meets ? Part.translated(-Cut.topLeft()) : BitmapRect(W, H);
        } else {
            // Text keeps its place on the picture.
            Layer.Rect.translate(-Cut.topLeft());
        }
    }
    C.View.Width = W;
    C.View.Height = H;
    C.View.ImageRect = BitmapRect(W, H);
    TViewRec &N = C.NavigatorView;
    N.ImageRect = C.View.ImageRect;
    // A navigator without an area has no fit scale, so its scale and size are left alone.
    // Otherwise a width of 400 at scale 0.25 gives 100.
    if (N.ClientRect.width() > 0 && N.ClientRect.height() > 0) {
        N.ScaleX = N.ScaleY = GetFitScale(RectWidth(N.ClientRect), RectHeight(N.ClientRect), W, H);
        UpdateViewInverse(N);
        N.Width = int(std::lround(W * double(N.ScaleX)));
        N.Height = int(std::lround(H * double(N.ScaleY)));
    }
    if (C.StrokeBuffer)
        CreateBitmap32(*C.StrokeBuffer, W, H, clEmpty32);
    C.DocumentRect = C.View.ImageRect;
    // The mask has to match the new document size, and the old selection is dropped; Undo reloads
    // it from the temporary file.
    if (C.Selection) {
        C.Selection->ResizeMask(W, H);
        C.Selection->Clear();
    }
    // The context keeps its own copy of the current layer's rectangle and size, which would
    // otherwise still describe the uncut layer.
    if (TDrawObject *Current = C.CurrentLayer()) {
        C.LayerRect = Current->Rect;
        if (auto *Bitmap = dynamic_cast<TBitmapObject *>(Current)) {
            C.LayerBitmap = &Bitmap->LeadBitmap;
            C.LayerWidth = Bitmap->LeadBitmap.Width;
            C.LayerHeight = Bitmap->LeadBitmap.Height;
        }
    }
    C.Modified = true;
    C.Changes = chRecentre | chRepaint;
    return true;
}

void TCropObject::Undo()
{
    TConnectorObject &C = *Connector;
    // The view is restored first because the stroke buffer and selection mask below take their
    // size from it.
    C.View = FSavedView;
    C.NavigatorView = FSavedNavigatorView;
    // The kept bitmaps go back into their layers (the redo's cut keeps them again).
    for (TUndoRec &Rec : FUndoRecs) {
        const int Index = FindLayerByID(C.Layers, Rec.LayerID);
        if (Index < 0)
            continue;
        TDrawObject &Layer = *(*C.Layers)[size_t(Index)];
        if (auto *Bitmap = dynamic_cast<TBitmapObject *>(&Layer); Bitmap && Layer.Kind == 0) {
            // A record without a bitmap means that the cut did not keep this layer's pixels, so
            // only the rectangle is put back. The cropped bitmap is not saved: a redo cuts it
            // anew.
            if (Rec.Bitmap) {
                LFreeBitmapRgn(Bitmap->LeadBitmap);
                Bitmap->LeadBitmap = std::move(*Rec.Bitmap);
                Rec.Bitmap.reset();
            }
            Layer.Rect = Rec.Rect;
        } else if (Rec.TextClone && TextLayerServices().AssignFrom) {
            // The clone stays in the record, so it can serve again after a redo.
            TextLayerServices().AssignFrom(Layer, *Rec.TextClone);
        }
    }
    if (TDrawObject *Current = C.CurrentLayer(); auto *Bitmap = dynamic_cast<TBitmapObject *>(Current)) {
        C.LayerBitmap = &Bitmap->LeadBitmap;
        C.LayerWidth = Bitmap->LeadBitmap.Width;
        C.LayerHeight = Bitmap->LeadBitmap.Height;
    }
    const int W = C.View.Width, H = C.View.Height;
    if (C.StrokeBuffer)
        CreateBitmap32(*C.StrokeBuffer, W, H, clEmpty32);
    C.DocumentRect = C.View.ImageRect;
    if (C.Selection)
        C.Selection->ResizeMask(W, H);
    ReloadSelectionFrom(C, FRegionFile);
    if (TDrawObject *Current = C.CurrentLayer())
        C.LayerRect = Current->Rect;
    C.Changes = chRecentre | chRepaint;
}

void TCropObject::Assign(TMouseAction &Source)
{
    auto *From = dynamic_cast<TCropObject *>(&Source);
    if (!From)
        return;
    CopyPublished(*From);
    // Moved rather than copied, because each record is the sole owner of its bitmap.
    FUndoRecs = std::move(From->FUndoRecs);
    From->FUndoRecs.clear();
    FSavedView = From->FSavedView;
    FSavedNavigatorView = From->FSavedNavigatorView;
    FRegionFile = From->FRegionFile;
    // The file now has one owner; with its path cleared, the source's destructor will not delete
    // it.
    From->FRegionFile.clear();
    CropRect = From->CropRect;
    FrameLeft = From->FrameLeft, FrameTop = From->FrameTop;
    FrameWidth = From->FrameWidth, FrameHeight = From->FrameHeight;
    FrameScaleX = From->FrameScaleX, FrameScaleY = From->FrameScaleY;
    SkewX = From->SkewX, SkewY = From->SkewY, Angle = From->Angle;
    // The copy redoes the rectangle that was cut, not the frame it came from.
    HasFrame = false;
    // Has to follow the copying of CropRect above, since it overwrites the source's rectangle. The
    // source is then ready for a new frame.
    From->ResetRect();
    From->HasFrame = false;
    From->FrameVisible = false;
}

void FinishCropTool(TMouseAction *Tool, bool Apply)
{
    // A null pointer or a different tool also ends up null here and is ignored. If no frame was
    // ever drawn, applying finds the parked rectangle, and nothing is cut.
    auto *Crop = dynamic_cast<TCropObject *>(Tool);
    if (!Crop)
        return;
    if (Apply)
        Crop->ApplyCrop();
    else
        Crop->CancelCrop();
}
