/*
 * Holds the document's selection and changes it through mouse outlines, the magic wand, arrow keys
 * and whole-document commands. Region is the full selection in image coordinates; MaskRegion is
 * that region clipped to the document, and the 8-bit Mask and Bounds are derived from MaskRegion.
 * A mouse gesture runs from SelMouseDown through SelMouseMove to SelMouseUp, which hands a
 * finished outline to FinishOutline to be combined with Region. Undoable changes write the region
 * to a temporary file before and after, and a change whose files cannot be written is rolled back
 * by RefuseChange. Undo and Redo read those files back into the live selection.
 */
#include "imageeditor/core/SelectionObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/tools/MagicLassoObject.h"
#include "platform/gdi/Dc.h"
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Marker of the mask-bitmap form of a selection file (the region-data form is the core's
// region file).
const QByteArray MaskBitmapMarker("TSELMSK\x01", 8);

// Cursor numbers registered by the main window.
constexpr qint16 crSelMove = 127;
// Follows directly on the polygonal lasso's four mode cursors, 118 to 121 in ChooseCursor.
constexpr qint16 crPolyLassoFirst = 122;

// Both corners belong to the result, so two equal points give a rectangle of one pixel.
QRect NormalisedRect(const QPoint &A, const QPoint &B)
{
    return QRect(QPoint(std::min(A.x(), B.x()), std::min(A.y(), B.y())),
                 QPoint(std::max(A.x(), B.x()), std::max(A.y(), B.y())));
}

// A 1-bit picture of the region's pixels within W x H.
QByteArray MaskBitmapBytes(const TRegion &Region, int W, int H)
{
    LBitmap Bits;
    if (LCreateBitmap(Bits, W, H, 1) != LSuccess)
        return QByteArray();
    // Index 1 must be the light entry: RegionOfMaskBitmap takes greys of 128 and more as selected.
    Bits.Palette = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    const QRect Document(0, 0, W, H);
    for (const QRect &R0 : Region.Rects()) {
        // Clipping keeps the writes below inside the bitmap. A rectangle wholly outside becomes
        // empty, with bottom above top, and the loop does not run.
        const QRect R = R0 & Document;
        for (int Y = R.top(); Y <= R.bottom(); ++Y) {
            // The leftmost pixel of a byte is its highest bit: X = 10 sets 0x80 >> 2 = 0x20 in
            // byte 1.
            uchar *Row = Bits.Row(Y);
            for (int X = R.left(); X <= R.right(); ++X)
                Row[X >> 3] |= uchar(0x80 >> (X & 7));
        }
    }
    QByteArray Out;
    if (LSaveBitmapMemory(Out, Bits, LFormatBmp, 1, 0) != LSuccess)
        return QByteArray();
    return Out;
}

// Ok tells a picture that could not be read from one that was read; the returned region may be
// absent in either case, so callers must test Ok first.
std::optional<TRegion> RegionOfMaskBitmap(const QByteArray &Bytes, bool &Ok)
{
    LBitmap Bits;
    Ok = LLoadBitmapMemory(reinterpret_cast<const uchar *>(Bytes.constData()), size_t(Bytes.size()), Bits, 0,
                           LFormatBmp) == LSuccess;
    if (!Ok)
        return std::nullopt;
    LBitmap Mask8;
    if (LCreateBitmap(Mask8, Bits.Width, Bits.Height, 8) != LSuccess) {
        Ok = false;
        return std::nullopt;
    }
    std::vector<QRgb> Row(size_t(Bits.Width));
    for (int Y = 0; Y < Bits.Height; ++Y) {
        // Rows stored bottom-up are turned top-down.
        const int SourceRow = Bits.ViewPerspective == LBottomLeft ? Bits.Height - 1 - Y : Y;
        LReadRowArgb(Bits, SourceRow, Row.data());
        uchar *Out = Mask8.Row(Y);
        // Reduces each pixel to exactly 0 or 255 by its grey value, whatever colour depth the
        // picture was stored with.
        for (int X = 0; X < Bits.Width; ++X)
            Out[X] = qGray(Row[size_t(X)]) >= 128 ? 255 : 0;
    }
    return RegionFromBitmap(Mask8, false);
}

} // namespace

// An absent selection is written as an empty region, so an empty byte array is left to mean
// failure. The mask form is used only when the region data is too large and the mask's size is
// known; it loses whatever lies outside that size.
QByteArray SelectionFileContent(const std::optional<TRegion> &Region, int MaskWidth, int MaskHeight)
{
    const TRegion Empty;
    const TRegion &R = Region ? *Region : Empty;
    const QByteArray Data = R.RegionData();
    if (Data.size() > MaxRegionDataInFile && MaskWidth > 0 && MaskHeight > 0) {
        const QByteArray Bitmap = MaskBitmapBytes(R, MaskWidth, MaskHeight);
        return Bitmap.isEmpty() ? QByteArray() : MaskBitmapMarker + Bitmap;
    }
    return RegionFileContent(R);
}

TRegionFileResult WriteSelectionFile(const std::optional<TRegion> &Region, const QString &FileName, int MaskWidth,
                                     int MaskHeight)
{
    const QByteArray Content = SelectionFileContent(Region, MaskWidth, MaskHeight);
    // Stops before the file is touched, so a selection that could not be encoded does not replace
    // an existing file.
    if (Content.isEmpty())
        return rfWriteFailed;
    return TSafeFileWriter::WriteWhole(FileName, Content) ? rfOk : rfWriteFailed;
}

// Region is assigned only when the result is rfOk; after rfMissing or rfDamaged the caller still
// has its old value.
TRegionFileResult ReadSelectionFile(const QString &FileName, std::optional<TRegion> &Region)
{
    QFile File(FileName);
    if (!File.exists())
        return rfMissing;
    // The size is checked before ReadAll, so an oversized file is refused without being loaded
    // into memory.
    if (!File.open(QIODevice::ReadOnly) || File.size() > MaxRegionFileBytes)
        return rfDamaged;
    return SelectionFromFileContent(File.readAll(), Region);
}

// The leading marker decides between the mask form and the region-data form. Each form is decoded
// into a local value first, which leaves Region unchanged on damaged bytes.
TRegionFileResult SelectionFromFileContent(const QByteArray &Bytes, std::optional<TRegion> &Region)
{
    if (Bytes.startsWith(MaskBitmapMarker)) {
        bool Ok = false;
        std::optional<TRegion> Read = RegionOfMaskBitmap(Bytes.mid(MaskBitmapMarker.size()), Ok);
        if (!Ok)
            return rfDamaged;
        Region = std::move(Read);
        return rfOk;
    }
    std::optional<TRegion> Read = RegionFromFileContent(Bytes);
    if (!Read)
        return rfDamaged;
    // Turns the empty region that SelectionFileContent writes for no selection back into an absent
    // one, since the rest of the class tests Region for presence.
    if (Read->IsEmpty())
        Region.reset();
    else
        Region = std::move(Read);
    return rfOk;
}

namespace {
// One runner shared by the whole program. While it is empty, SelMouseDown calls RunMagicWand;
// otherwise it calls this instead. Returning a reference lets TMagicWandScope swap it.
TMagicWandRunner &MagicWandStandIn()
{
    static TMagicWandRunner Runner;
    return Runner;
}
} // namespace

// The runner that was in force is kept and put back by the destructor, so scopes can nest as long
// as they end in reverse order.
TMagicWandScope::TMagicWandScope(TMagicWandRunner Runner) : FPrevious(std::exchange(MagicWandStandIn(), std::move(Runner))) {}

TMagicWandScope::~TMagicWandScope() { MagicWandStandIn() = std::move(FPrevious); }

// ---------------------------------------------------------------------------------------------

TSelectionObject::TSelectionObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    Brush = TBrush(0x000000);
    // Loads the first listed shape if its file exists, so the shape tool has an outline before the
    // user picks one.
    SetIndex(0);
}

TSelectionObject::~TSelectionObject()
{
    // The region files are this object's undo data.
    for (const QString &File : {BeforeFile, AfterFile})
        if (!File.isEmpty())
            QFile::remove(File);
}

QString TSelectionObject::ClassName() const
{
    return QStringLiteral("TSelectionObject");
}

const TActionProperties &TSelectionObject::ClassProperties()
{
    // Built once, on the first call, with the TMouseAction table as its parent.
    static const TActionProperties Table = [] {
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Enumeration(QStringLiteral("SelType"), &TSelectionObject::SelType, stMagicWand)
            .Field(QStringLiteral("Index"), &TSelectionObject::Index);
        return T;
    }();
    return Table;
}

const TActionProperties &TSelectionObject::Properties() const
{
    return ClassProperties();
}

// Undo, Redo and key presses may arrive at a history copy; this directs them to the connector's
// selection, or to the object itself when the connector has none.
TSelectionObject &TSelectionObject::Live()
{
    return Connector->Selection ? *Connector->Selection : *this;
}

// Options ---------------------------------------------------------------------------------------

void TSelectionObject::SetIndex(int Value)
{
    if (Value < 0)
        return;
    // Stored before the list is consulted, so an index past its end is remembered while the shape
    // loaded earlier stays in use.
    Index = Value;
    const TASelInfo &List = CoreGlobals().SelShapes;
    if (Value >= List.size())
        return;
    const QString &File = List[Value].FileName;
    if (!QFileInfo::exists(File))
        return;
    // Loading into a local metafile keeps the present Shape when the file cannot be read.
    TEnhMetafile Loaded;
    if (Loaded.LoadFromFile(File)) {
        Shape = std::move(Loaded);
        BuildShapeRegion();
    }
}

// cmMove and cmDeselect are refused here because they last for one gesture only and are set by the
// mouse handlers themselves.
void TSelectionObject::SetCombineMode(int Value)
{
    if (Value == cmNew || Value == cmAdd || Value == cmSubtract || Value == cmIntersect)
        CombineMode = Value;
}

void TSelectionObject::SetTolerance(int Value)
{
    Tolerance = Clamp(Value, 0, 255);
}

void TSelectionObject::SetFixedWidth(int Value)
{
    if (Value > 0)
        FixedWidth = Value;
}

void TSelectionObject::SetFixedHeight(int Value)
{
    if (Value > 0)
        FixedHeight = Value;
}

// FixedSize and NormalSize are kept opposite by this method and SetNormalSize; change them
// together.
void TSelectionObject::SetFixedSize()
{
    FixedSize = true;
    NormalSize = false;
}

void TSelectionObject::SetNormalSize()
{
    NormalSize = true;
    FixedSize = false;
}

// Shapes ----------------------------------------------------------------------------------------

std::optional<TRegion> ShapeRegionOfMetafile(const TEnhMetafile &Shape, TColor32 Background,
                                             const std::function<bool(QRgb)> &Painted, QRect &Bounds)
{
    // Plays the metafile over a plain background, marks each pixel that Painted accepts with 255
    // and makes a region of the marks. Bounds is written only once the marks are complete, so a
    // caller can tell an early failure by its staying as it was.
    const int W = Shape.Width();
    const int H = Shape.Height();
    if (Shape.IsEmpty() || W <= 0 || H <= 0 || !LSizeAcceptable(W, H))
        return std::nullopt;
    QImage Picture(W, H, QImage::Format_RGB32);
    Picture.fill(QColor::fromRgb(Background));
    {
        // The inner block ends the drawing context before the picture's pixels are read.
        TDc Dc(&Picture);
        Shape.Play(Dc, QRect(QPoint(0, 0), QPoint(W - 1, H - 1)));
    }
    LBitmap Marked;
    if (LCreateBitmap(Marked, W, H, 8) != LSuccess)
        return std::nullopt;
    for (int Y = 0; Y < H; ++Y) {
        const QRgb *In = reinterpret_cast<const QRgb *>(Picture.constScanLine(Y));
        uchar *Out = Marked.Row(Y);
        for (int X = 0; X < W; ++X)
            Out[X] = Painted(In[X]) ? 255 : 0;
    }
    Bounds = BitmapRect(W, H);
    return RegionFromBitmap(Marked, false);
}

// The selection shapes are drawn light on black: every pixel that is not black is inside.
void TSelectionObject::BuildShapeRegion()
{
    QRect Bounds;
    std::optional<TRegion> Region = ShapeRegionOfMetafile(Shape, 0xFF000000u,
                                                          [](QRgb P) { return (P & 0xFFFFFF) != 0; }, Bounds);
    // Bounds still empty means the shape could not be rendered; the previous ShapeRegion and its
    // rectangle then remain as a matching pair.
    if (Bounds.isEmpty())
        return;
    ShapeRegion = std::move(Region);
    ShapeBitmapRect = Bounds;
}

QRect TSelectionObject::MakeShapeRect(const QPoint &Start, const QPoint &Cur, bool InWindow) const
{
    // W and H are extents from Start, and the far corner is pulled in by one because rectangles
    // are inclusive. Start (10, 10) and Cur (30, 20) give (10, 10) to (29, 19), 20 by 10 pixels;
    // with FromCentre they give (-10, 0) to (29, 19), 40 by 20.
    int W = Cur.x() - Start.x();
    int H = Cur.y() - Start.y();
    if (FixedSize) {
        W = FixedWidth;
        H = FixedHeight;
        // The fixed size counts image pixels, while the preview is drawn in view pixels. Mapping
        // the first and last pixel and adding one gives the size on screen at the current zoom.
        if (InWindow) {
            QPoint Q0, Q1;
            ImageToView(QPoint(0, 0), Connector->View, Q0);
            ImageToView(QPoint(FixedWidth - 1, FixedHeight - 1), Connector->View, Q1);
            W = Q1.x() - Q0.x() + 1;
            H = Q1.y() - Q0.y() + 1;
        }
        // FromCentre extends by W and H to both sides, so a fixed size is halved first: 100
        // becomes 50, covering Start - 50 to Start + 49.
        if (FromCentre) {
            W /= 2;
            H /= 2;
        }
    }
    if (FromCentre)
        return NormalisedRect(Start - QPoint(W, H), Start + QPoint(W, H) - QPoint(1, 1));
    return NormalisedRect(Start, Start + QPoint(W, H) - QPoint(1, 1));
}

// Scales the shape from its own picture to Rect and moves it there. With a picture 100 wide and
// Rect 50 wide at left 10, x = 40 lands on 40 * 0.5 + 10 = 30. Rect is also an output: it shrinks
// to the bounds of the fitted region when that is not empty.
std::optional<TRegion> TSelectionObject::FitShape(QRect &Rect) const
{
    if (!ShapeRegion || ShapeBitmapRect.isEmpty())
        return std::nullopt;
    const double Sx = double(RectWidth(Rect)) / RectWidth(ShapeBitmapRect);
    const double Sy = double(RectHeight(Rect)) / RectHeight(ShapeBitmapRect);
    const QTransform Map(Sx, 0, 0, Sy, Rect.left(), Rect.top());
    std::optional<TRegion> Fitted = TRegion::FromRegionData(ShapeRegion->RegionData(), &Map);
    if (Fitted && !Fitted->IsEmpty())
        Rect = Fitted->Bounds();
    return Fitted;
}

// Mask and region -------------------------------------------------------------------------------

void TSelectionObject::ResizeMask(int Width, int Height)
{
    // An unchanged size keeps the mask with its contents, so repeated calls do not lose the
    // selection.
    if (Width == MaskWidth && Height == MaskHeight && Mask.IsAllocated())
        return;
    if (LCreateBitmap(Mask, Width, Height, 8) != LSuccess) {
        // A size of 0 by 0 goes with the freed bitmap, and the pixel methods test IsAllocated
        // before they touch it.
        LFreeBitmap(Mask);
        MaskWidth = MaskHeight = 0;
        return;
    }
    SetGreyPalette(Mask);
    MaskWidth = Width;
    MaskHeight = Height;
    // This region was clipped to the old document size and no longer fits; Region itself is left
    // alone.
    MaskRegion.reset();
    BuildShapeRegion();
}

void TSelectionObject::ClearMaskPixels()
{
    if (Mask.IsAllocated())
        std::memset(Mask.Bits(), 0, Mask.DataSize());
}

// Only ever sets pixels to 255. Callers must run ClearMaskPixels first, or pixels of the previous
// selection stay selected.
void TSelectionObject::FillMaskInside()
{
    if (!Mask.IsAllocated() || !MaskRegion)
        return;
    for (const QRect &R0 : MaskRegion->Rects()) {
        // The rows are written with memset, so a rectangle reaching past the document would
        // overwrite other memory without this clip.
        const QRect R = R0 & DocumentBounds();
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            std::memset(Mask.Row(Y) + R.left(), 255, size_t(R.width()));
    }
}

void TSelectionObject::RecomputeBounds()
{
    Bounds = MaskRegion && !MaskRegion->IsEmpty() ? MaskRegion->Bounds() : QRect();
}

void TSelectionObject::Clear()
{
    Region.reset();
    NewRegion.reset();
    MaskRegion.reset();
    ClearMaskPixels();
    // Has to come after MaskRegion is reset, since the bounds are taken from it.
    RecomputeBounds();
    IsEmpty = true;
}

// Region keeps parts outside the document, so a selection pushed over the edge can be moved back
// whole; only MaskRegion is clipped. The order matters: clear the mask, derive MaskRegion, then
// fill and take the bounds. IsEmpty says whether a region is present, even when none of it lies
// inside the document.
void TSelectionObject::SetRegion(const std::optional<TRegion> &Value)
{
    Region = Value;
    MaskRegion.reset();
    ClearMaskPixels();
    if (Region)
        MaskRegion = Region->Combined(TRegion::FromRect(DocumentBounds()), rcAnd);
    IsEmpty = !Region;
    FillMaskInside();
    RecomputeBounds();
}

// Dx and Dy are relative to the present position. With Preview only the two regions move, enough
// for DrawOutline; Mask and Bounds keep the old place until a call without it, so a drag must end
// with one.
void TSelectionObject::MoveOutline(int Dx, int Dy, bool Preview)
{
    if (!Region)
        return;
    Region->Offset(Dx, Dy);
    MaskRegion = Region->Combined(TRegion::FromRect(DocumentBounds()), rcAnd);
    if (!Preview) {
        ClearMaskPixels();
        FillMaskInside();
        RecomputeBounds();
    }
}

void TSelectionObject::Invert()
{
    // Copied before anything changes, because RefuseChange needs the old region if the second file
    // fails.
    const TSelectionState Old = State();
    if (!SaveRegionBefore())
        return;
    ClearMaskPixels();
    const TRegion Document = TRegion::FromRect(DocumentBounds());
    // With no selection the complement is the whole document. Parts of Region outside the document
    // do not survive, as the difference starts from the document's rectangle.
    TRegion Complement = Region ? Document.Combined(*Region, rcDiff) : Document;
    MaskRegion = Complement;
    Region = std::move(Complement);
    FillMaskInside();
    RecomputeBounds();
    // The selection has already changed here, so a failure has to restore it; a failure of the
    // first save could simply return.
    if (!SaveRegionAfter())
        return RefuseChange(Old);
    Connector->Changes = chPushTool | chRepaint;
}

void TSelectionObject::SelectAll()
{
    const TSelectionState Old = State();
    if (!SaveRegionBefore())
        return;
    SetRegion(TRegion::FromRect(0, 0, MaskWidth, MaskHeight));
    if (!SaveRegionAfter())
        return RefuseChange(Old);
    Connector->Changes = chPushTool | chRepaint;
}

void TSelectionObject::Deselect()
{
    const TSelectionState Old = State();
    if (!SaveRegionBefore())
        return;
    Clear();
    // No region is left, so no file is written; LoadRegionFile reads an empty name as no
    // selection.
    if (!SaveRegionAfter())
        return RefuseChange(Old);
    Connector->Changes = chPushTool | chRepaint;
}

// Answers from Mask, which during a drag still shows the place where the selection was picked up.
bool TSelectionObject::IsSelected(int X, int Y) const
{
    if (!Mask.IsAllocated() || X < 0 || Y < 0 || X >= MaskWidth || Y >= MaskHeight)
        return false;
    return Mask.Row(Y)[X] != 0;
}

// Undo files ------------------------------------------------------------------------------------

bool TSelectionObject::SaveRegionTo(QString &File)
{
    // An absent selection needs no file, and File keeps whatever name it had. SelMouseDown and
    // FinishOutline depend on this: after a new outline's press has saved and cleared the
    // selection, later saves leave BeforeFile pointing at the original.
    if (!Region)
        return true;
    const QString Name = MakeFreeTempName(CoreGlobals().TempFolder, QStringLiteral(".bmp"));
    if (Name.isEmpty() || WriteSelectionFile(Region, Name, MaskWidth, MaskHeight) != rfOk) {
        // Without its file the step could not be undone.
        Connector->Status = scToolUndoFailed;
        return false;
    }
    File = Name;
    return true;
}

bool TSelectionObject::SaveRegionBefore()
{
    return SaveRegionTo(BeforeFile);
}

bool TSelectionObject::SaveRegionAfter()
{
    return SaveRegionTo(AfterFile);
}

TSelectionObject::TSelectionState TSelectionObject::State() const
{
    return {Region, IsEmpty};
}

void TSelectionObject::RefuseChange(const TSelectionState &Old)
{
    // A change the history could not undo is not made: the selection goes back to what it was,
    // the files of the step are dropped, and status 11 tells the user why.
    if (Old.Region)
        SetRegion(Old.Region);
    else
        Clear();
    // SetRegion and Clear both set IsEmpty themselves, so the saved flag must be put back after
    // them.
    IsEmpty = Old.IsEmpty;
    for (QString *File : {&BeforeFile, &AfterFile}) {
        if (!File->isEmpty())
            QFile::remove(*File);
        // A name left behind would send Undo or Redo to a deleted file.
        File->clear();
    }
    PolyPoints.clear();
    ScreenPoints.clear();
    Drawing = false;
    Connector->Status = scToolUndoFailed;
    Connector->Changes = chSelectionOutline;
}

// Usually runs on a history copy, so the change goes to Live(). The file is read into a local
// value first, and a failed read leaves the live selection as it is.
bool TSelectionObject::LoadRegionFile(const QString &FileName)
{
    TSelectionObject &Target = Live();
    Connector->Changes = chRepaint;
    if (FileName.isEmpty()) {
        Target.Clear();
        return true;
    }
    std::optional<TRegion> Read;
    if (ReadSelectionFile(FileName, Read) != rfOk) {
        // The context's FileName stays the document's: it is what the save commands propose.
        Connector->Status = scUndoFileFailed;
        return false;
    }
    Target.SetRegion(Read);
    return true;
}

void TSelectionObject::Undo()
{
    LoadRegionFile(BeforeFile);
}

void TSelectionObject::Redo()
{
    LoadRegionFile(AfterFile);
}

void TSelectionObject::Assign(TMouseAction &Source)
{
    // An action of another type gives null, and nothing is taken over.
    auto *From = dynamic_cast<TSelectionObject *>(&Source);
    if (!From)
        return;
    SelType = From->SelType;
    ShapeRect = From->ShapeRect;
    // Our own names were never written: a fresh history copy has none.
    BeforeFile = std::exchange(From->BeforeFile, QString());
    // The files change owner here. Emptying the source's names keeps its destructor from deleting
    // files that this object now needs for undo.
    AfterFile = std::exchange(From->AfterFile, QString());
    TakeUndoRecord(*From);
}

// Layer clipping --------------------------------------------------------------------------------

bool TSelectionObject::ClipLayerToSelection()
{
    TConnectorObject &C = *Connector;
    if (!C.LayerBitmap)
        return false;
    // Clipping needs a spot shared by the layer, the image and the selection; without one the
    // method returns false and leaves the layer's present region alone.
    const QRect R = C.LayerRect & C.View.ImageRect & Bounds;
    if (R.isEmpty() || !Region)
        return false;
    LFreeBitmapRgn(*C.LayerBitmap);
    TRegion Shifted = *Region;
    // The layer's bitmap counts from its own corner: with the layer at left 100, a selection
    // starting at x = 120 starts at 20 in the bitmap.
    Shifted.Offset(-C.LayerRect.left(), -C.LayerRect.top());
    if (LSetBitmapRgnHandle(*C.LayerBitmap, &Shifted, LRgnSet) == LSuccess && LGetBitmapRgnHandle(*C.LayerBitmap))
        return true;
    // Drops a region that was only partly set, so false after this point means an unclipped layer.
    LFreeBitmapRgn(*C.LayerBitmap);
    return false;
}

void TSelectionObject::ClearLayerRegion()
{
    if (Connector->LayerBitmap && LBitmapHasRgn(*Connector->LayerBitmap))
        LFreeBitmapRgn(*Connector->LayerBitmap);
}

// Mouse -----------------------------------------------------------------------------------------

void TSelectionObject::ChooseCursor(const QPoint &ImagePoint)
{
    static constexpr qint16 Base[4] = {114, 118, 123, 128}; // lasso, polygonal lasso, shape, wand
    // The four cursors of a tool are numbered in a row, and this slot is the offset: the shape
    // tool when subtracting uses 123 + 2 = 125. Base is indexed by SelType, so its order must
    // match that enumeration.
    const int ModeSlot = CombineMode == cmAdd ? 1 : CombineMode == cmSubtract ? 2 : CombineMode == cmIntersect ? 3 : 0;
    qint16 Cursor = qint16(Base[SelType] + ModeSlot);
    const bool Inside = Region && Region->ContainsPoint(ImagePoint.x(), ImagePoint.y());
    if (CombineMode == cmMove || (CombineMode == cmNew && Inside && SelType != stPolygonalLasso))
        Cursor = crSelMove;
    Connector->Cursor = Cursor;
}

void TSelectionObject::SelMouseDown(TMouseButton Button, TShiftState, int ImageX, int ImageY, int X, int Y)
{
    if (Button != mbLeft)
        return;
    // Taken only when idle, so the later clicks of a polygonal lasso keep the state from before
    // its first click for RefuseChange.
    if (IsIdle())
        AtPress = State();
    // A press inside the selection picks it up instead of starting a new outline; SelMouseUp sets
    // the mode back to cmNew.
    if (IsIdle() && CombineMode == cmNew && Region && Region->ContainsPoint(ImageX, ImageY))
        CombineMode = cmMove;
    if (CombineMode == cmNew) {
        // Must precede Clear, which discards the region that undo has to bring back.
        if (!SaveRegionBefore())
            return RefuseChange(AtPress);
        Clear();
    }
    StartWindow = QPoint(X, Y);
    StartImage = QPoint(ImageX, ImageY);
    Current = StartWindow;
    ChooseCursor(StartImage);
    if (CombineMode == cmMove) {
        // While moving, Current holds image coordinates, since MoveOutline shifts by image pixels;
        // for outlines it holds window coordinates.
        Current = QPoint(ImageX, ImageY);
        if (!SaveRegionBefore()) {
            CombineMode = cmNew;
            RefuseChange(AtPress);
        }
        return;
    }
    // The wand does all its work on the press. Drawing stays false, so the release adds nothing,
    // and the history step is requested here.
    if (SelType == stMagicWand) {
        if (!Connector->View.ImageRect.contains(StartImage))
            return;
        if (!SaveRegionBefore())
            return RefuseChange(AtPress);
        if (MagicWandStandIn())
            MagicWandStandIn()(*Connector, Tolerance, StartImage, CombineMode);
        else
            RunMagicWand(*Connector, Tolerance, StartImage, CombineMode);
        Drawing = false;
        if (Connector->Status == scRegionTooBig) {
            // The wand's region was refused: the selection stays and no step enters the history.
            if (!BeforeFile.isEmpty())
                QFile::remove(BeforeFile);
            BeforeFile.clear();
            Connector->Changes = chSelectionOutline | chResetStroke;
            return;
        }
        if (!SaveRegionAfter())
            return RefuseChange(AtPress);
        Connector->Changes = chSelectionOutline | chResetStroke | chPushTool;
        return;
    }
    if (SelType == stPolygon) {
        ShapeRect = MakeShapeRect(StartImage, Current, false);
    } else if (SelType == stLasso) {
        PolyPoints = {StartImage};
        ScreenPoints = {StartWindow};
    } else if (SelType == stPolygonalLasso && IsIdle()) {
        // The first entry is the fixed starting vertex, the second the one that follows the
        // pointer and is overwritten by SelMouseMove.
        PolyPoints = {StartImage, StartImage};
        ScreenPoints = {StartWindow, StartWindow};
    }
    Drawing = true;
}

void TSelectionObject::SelMouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    if (!Connector->View.ClientRect.contains(X, Y))
        return;
    ChooseCursor(QPoint(ImageX, ImageY));
    if ((Shift & ssLeft) && CombineMode == cmMove) {
        // Each move shifts by the distance since the last one, which is why Current is updated
        // after it: a drag over x = 10, 13, 15 shifts by 3, then by 2.
        MoveOutline(ImageX - Current.x(), ImageY - Current.y(), true);
        Current = QPoint(ImageX, ImageY);
        Connector->Changes = chSelectionOutline;
        return;
    }
    if (!Drawing)
        return;
    Current = QPoint(X, Y);
    if (SelType == stPolygon && (Shift & ssLeft)) {
        QPoint Start = StartWindow;
        if (FixedSize)
            Start = Current; // the shape follows the pointer
        // This preview is in view coordinates, as DrawOutline frames NewRegion without a
        // transform. SelMouseUp and FinishOutline build the shape again in image coordinates.
        ShapeRect = MakeShapeRect(Start, Current, true);
        NewRegion = FitShape(ShapeRect);
    } else if (SelType == stLasso) {
        PolyPoints.append(QPoint(ImageX, ImageY));
        ScreenPoints.append(QPoint(X, Y));
    } else if (SelType == stPolygonalLasso && !PolyPoints.isEmpty()) {
        PolyPoints.last() = QPoint(ImageX, ImageY);
        ScreenPoints.last() = QPoint(X, Y);
        const QPoint D = QPoint(X, Y) - ScreenPoints.first();
        // Replaces the cursor ChooseCursor set above, to show that a click here closes the
        // outline. At least three fixed vertices are needed.
        if (FixedVertexCount() > 2 && std::abs(D.x()) <= 2 && std::abs(D.y()) <= 2)
            Connector->Cursor = crPolyLassoFirst;
    }
    Connector->Changes = chSelectionOutline;
}

void TSelectionObject::SelMouseUp(TMouseButton Button, TShiftState, int ImageX, int ImageY, int X, int Y)
{
    (void)X, (void)Y;
    const bool Lassoing = Drawing && (SelType == stLasso || SelType == stPolygonalLasso);
    // The right button abandons a lasso in progress: its points are dropped and nothing is
    // combined with the selection.
    if (Button == mbRight && Lassoing) {
        PolyPoints.clear();
        ScreenPoints.clear();
        Drawing = false;
        Connector->Changes = chSelectionOutline;
        return;
    }
    if (Button != mbLeft)
        return;
    const QPoint Release(ImageX, ImageY);
    if (CombineMode == cmMove) {
        // A click inside the selection without any movement deselects instead of moving.
        if (Release == StartImage) {
            CombineMode = cmDeselect;
            FinishOutline();
        } else {
            // Even when the last mouse move already reached this point, the call without Preview
            // is needed to bring Mask and Bounds to the new place.
            MoveOutline(ImageX - Current.x(), ImageY - Current.y(), false);
            CombineMode = cmNew;
            Current = Release;
            if (!SaveRegionAfter())
                RefuseChange(AtPress);
        }
        // RefuseChange has already set its own Changes; replacing them would push a step that was
        // rolled back.
        if (Connector->Status != scToolUndoFailed)
            Connector->Changes = chSelectionOutline | chPushTool;
    } else if (Drawing) {
        Current = Release;
        if (SelType == stPolygon) {
            ShapeRect = MakeShapeRect(StartImage, Current, false);
            // A click without a drag deselects, except with a fixed size, where a click is enough
            // to place the shape.
            if (Release == StartImage && !FixedSize)
                CombineMode = cmDeselect;
            Drawing = false;
            FinishOutline();
        } else if (SelType == stLasso) {
            PolyPoints.append(Release);
            if (Release == StartImage)
                CombineMode = cmDeselect;
            Drawing = false;
            FinishOutline();
        } else if (SelType == stPolygonalLasso) {
            const QPoint D = Release - PolyPoints.first();
            // Closes the outline when the release is within 2 image pixels of the first vertex in
            // both directions and three or more vertices are fixed.
            if (FixedVertexCount() > 2 && std::abs(D.x()) < 3 && std::abs(D.y()) < 3) {
                PolyPoints.last() = Release;
                Drawing = false;
                FinishOutline();
            } else {
                // Fixes the vertex that followed the pointer and appends a copy of it as the new
                // follower.
                PolyPoints.last() = Release;
                PolyPoints.append(Release);
                ScreenPoints.append(ScreenPoints.last());
            }
        }
        if (Connector->Status != scToolUndoFailed)
            Connector->Changes = chSelectionOutline | chPushTool;
    }
    // Ends the modes that last for one gesture. Add, subtract and intersect stay in force for the
    // next outline.
    if (CombineMode == cmMove || CombineMode == cmDeselect)
        CombineMode = cmNew;
    ChooseCursor(Release);
}

int TSelectionObject::FixedVertexCount() const
{
    // The last entry is the vertex that follows the pointer; a click repeats its press point.
    int Count = 0;
    // Counts entries that differ from the one before and leaves out the last. After clicks at A
    // and B the list is A, A, B, B, which gives 2.
    for (qsizetype I = 0; I + 1 < PolyPoints.size(); ++I)
        if (I == 0 || PolyPoints[I] != PolyPoints[I - 1])
            ++Count;
    return Count;
}

void TSelectionObject::FinishOutline()
{
    // For add, subtract and intersect this is the first save of the gesture. For a new outline the
    // press has already saved and cleared the selection, so nothing is written here.
    if (!SaveRegionBefore())
        return RefuseChange(AtPress);
    if (SelType == stPolygon) {
        NewRegion = FitShape(ShapeRect);
    } else {
        // Fewer than three points enclose no area. With pfAlternate, an area that a self-crossing
        // outline encloses twice is left out.
        NewRegion = PolyPoints.size() >= 3 ? std::optional<TRegion>(TRegion::FromPolygon(QPolygon(PolyPoints), pfAlternate))
                                            : std::nullopt;
        PolyPoints.clear();
        ScreenPoints.clear();
    }
    switch (CombineMode) {
    case cmDeselect:
        Clear();
        break;
    case cmNew:
        // An outline that encloses nothing leaves no selection rather than an empty region.
        SetRegion(NewRegion && !NewRegion->IsEmpty() ? NewRegion : std::nullopt);
        break;
    case cmAdd:
    case cmSubtract:
    case cmIntersect: {
        const TRegionCombine Mode = CombineMode == cmAdd ? rcOr : CombineMode == cmSubtract ? rcDiff : rcAnd;
        // An absent region takes part as an empty one, so adding to no selection gives just the
        // drawn outline, and intersecting with none gives no selection.
        const TRegion Old = Region ? *Region : TRegion();
        const TRegion Drawn = NewRegion ? *NewRegion : TRegion();
        TRegion Combined;
        // When combining fails, the selection stays as it was.
        if (Combined.Combine(Old, Drawn, Mode) == rkError)
            break;
        SetRegion(Combined.IsEmpty() ? std::nullopt : std::optional<TRegion>(std::move(Combined)));
        break;
    }
    default: break;
    }
    if (!SaveRegionAfter())
        RefuseChange(AtPress);
}

// Moves the live selection by 1 image pixel, or by 10 with Ctrl. No region file is written and no
// history step is requested. Other keys return before anything changes.
void TSelectionObject::KeyDown(quint16 &Key, TShiftState Shift)
{
    TSelectionObject &Target = Live();
    if (Target.IsEmpty || !Target.Region)
        return;
    const int Step = (Shift & ssCtrl) ? 10 : 1;
    int Dx = 0, Dy = 0;
    switch (Key) {
    case VK_LEFT: Dx = -Step; break;
    case VK_RIGHT: Dx = Step; break;
    case VK_UP: Dy = -Step; break;
    case VK_DOWN: Dy = Step; break;
    default: return;
    }
    Target.MoveOutline(Dx, Dy, false);
    Connector->Changes = chSelectionOutline;
}

// Drawing ---------------------------------------------------------------------------------------

void TSelectionObject::DrawOutline(TDc &Canvas)
{
    const TViewRec &View = Connector->View;
    const TRop2 OldRop = Canvas.ROP2();
    if (MaskRegion && !MaskRegion->IsEmpty() && MaskWidth > 0 && MaskHeight > 0) {
        // Stretches document pixels over the image's rectangle on screen. With a mask 200 wide and
        // a ScreenRect 400 wide at left 50, x = 30 is drawn at 30 * 2 + 50 = 110.
        const QTransform ToView(double(RectWidth(View.ScreenRect)) / MaskWidth, 0, 0,
                                double(RectHeight(View.ScreenRect)) / MaskHeight, View.ScreenRect.left(),
                                View.ScreenRect.top());
        Canvas.SetROP2(r2CopyPen);
        Canvas.FrameRgn(MaskRegion->Transformed(ToView), TBrush(0x000000), 1, 1);
    }
    if (Drawing) {
        // Inverts the pixels beneath, so the unfinished outline shows on both dark and light parts
        // of the image.
        Canvas.SetROP2(r2Not);
        if (SelType == stPolygon) {
            if (NewRegion)
                Canvas.FrameRgn(*NewRegion, Brush, 1, 1);
        } else if (!ScreenPoints.isEmpty()) {
            // Works on a copy, so the closing point added from three points on does not enter
            // ScreenPoints.
            QPolygon Line(ScreenPoints);
            if (Line.size() > 2)
                Line.append(Line.first());
            Canvas.Polyline(Line);
            if (SelType == stPolygonalLasso) {
                // The hollow brush leaves the image visible inside the small circle that marks the
                // first vertex, the place to click for closing the outline.
                const TBrush Old = Canvas.SelectBrush(TBrush::Hollow());
                const QPoint F = ScreenPoints.first();
                Canvas.Ellipse(F.x() - 3, F.y() - 3, F.x() + 3, F.y() + 3);
                Canvas.SelectBrush(Old);
            }
        }
    }
    // The canvas is the caller's, so its drawing mode is put back.
    Canvas.SetROP2(OldRop);
}
