/*
 * Stamps a metafile shape onto the current layer, either from a mouse drag or from stored values.
 * A press is kept in both window and image coordinates: the window points drive the live outline,
 * and the image points give the final Target at the release. MouseUp then saves the undo state and
 * calls Execute, which works from Target, the shape and the fill fields alone, so a replayed step
 * takes the same path. SetIndex loads the picture and rebuilds the region from which the outline
 * is scaled.
 */
#include "imageeditor/core/tools/GeometricalObjects.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "imageeditor/core/tools/StrokeStamp.h"
#include "imageeditor/core/tools/ToolSupport.h"
#include "platform/gdi/Dc.h"

#include <QFileInfo>
#include <QImage>
#include <algorithm>

namespace {

// The shape list's pictures are drawn dark on white: a pixel counts as painted unless it is
// white or nearly so (what a grey palette of 0..254 would give its lightest entry).
bool DarkerThanNearWhite(QRgb P)
{
    // A pale yellow of (255, 255, 200) has a grey value of 246 and still counts as painted; only
    // 254 and 255 do not.
    return qGray(P) < 254;
}

// Whether each pixel the picture paints depends only on the records that paint it, so that it
// can be played band by band: a flood fill spreads from its point across any band.
bool PlaysInBands(const TEnhMetafile &Picture)
{
    // A picture without records also passes, which is why Execute tests for an empty shape first.
    return std::none_of(Picture.Records().begin(), Picture.Records().end(),
                        [](const TEmfRecord &Record) { return Record.Type() == emrExtFloodFill; });
}

} // namespace

TGeometricalParentObject::TGeometricalParentObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    // Takes the foreground colour with alpha 0, the mark by which Execute knows to fetch the
    // current foreground again.
    FillColor = SetAlpha(AConnector.ForeColor, 0);
}

QString TGeometricalParentObject::ClassName() const
{
    return QStringLiteral("TGeometricalParentObject");
}

const TActionProperties &TGeometricalParentObject::ClassProperties()
{
    static const TActionProperties Table = [] {
        // Index and FillOpacity are written through their setters, so restoring an index also
        // loads its picture, and an opacity given in percent is turned into the byte.
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Add(ToolProperty<TGeometricalParentObject>("FillColor", pkInteger, PropIntMin, PropColorMax,
                                                     [](auto &G) { return qint64(G.FillColor); },
                                                     [](auto &G, qint64 V) { G.FillColor = TColor32(V); }))
            .Add(ToolProperty<TGeometricalParentObject>("Index", pkInteger, PropIntMin, PropIntMax,
                                                        [](auto &G) { return G.Index; },
                                                        [](auto &G, qint64 V) { G.SetIndex(int(V)); }))
            .Add(ToolProperty<TGeometricalParentObject>("FillOpacity", pkInteger, PropIntMin, PropIntMax,
                                                        [](auto &G) { return G.GetFillOpacity(); },
                                                        [](auto &G, qint64 V) { G.SetFillOpacity(int(V)); }));
        return T;
    }();
    return Table;
}

const TActionProperties &TGeometricalParentObject::Properties() const
{
    return ClassProperties();
}

QString TGeometricalParentObject::GetCaption() const
{
    return CoreTexts().Term(QStringLiteral("sGeometricObject"));
}

void TGeometricalParentObject::SetFillOpacity(int Percent)
{
    // The byte is what is kept, and both conversions round down: 50 percent gives 127, which
    // GetFillOpacity reports as 49. Clamping first keeps the result within 0..255.
    FillByte = quint8(std::clamp(Percent, 0, 100) * 255 / 100);
}

void TGeometricalParentObject::SetFixedWidth(int Value)
{
    // Zero and negative sizes are ignored and the previous width stays.
    if (Value > 0)
        FixedWidth = Value;
}

void TGeometricalParentObject::SetFixedHeight(int Value)
{
    if (Value > 0)
        FixedHeight = Value;
}

// An index beyond the list, a missing or a damaged file keep the shape there is.
void TGeometricalParentObject::SetIndex(int Value)
{
    // The number is stored even when no picture can be loaded for it, so Index may name a
    // different entry than the one Shape came from.
    Index = Value;
    const TASelInfo &List = CoreGlobals().GeomShapes;
    if (Value < 0 || Value >= List.size())
        return;
    const QString &File = List[Value].FileName;
    if (!QFileInfo(File).isFile())
        return;
    // Loading into a local picture keeps a failed load from damaging the current shape. The region
    // is rebuilt straight after the move, because the outline must match the picture that will be
    // stamped.
    TEnhMetafile Loaded;
    if (!Loaded.LoadFromFile(File) || Loaded.IsEmpty())
        return;
    Shape = std::move(Loaded);
    BuildNativeRegion();
}

void TGeometricalParentObject::BuildNativeRegion()
{
    NativeRegion = ShapeRegionOfMetafile(Shape, 0xFFFFFFFFu, DarkerThanNearWhite, NativeBounds);
}

QRect TGeometricalParentObject::TargetRect(const QPoint &P0, const QPoint &P1, bool Live) const
{
    int W, H;
    if (FixedSize) {
        if (Live) {
            // Maps the first and last pixel of the fixed size through the view and takes the
            // difference, so the zoom counts but an offset of the view cancels out.
            QPoint A, B;
            ImageToView(QPoint(0, 0), Connector->View, A);
            ImageToView(QPoint(FixedWidth - 1, FixedHeight - 1), Connector->View, B);
            W = B.x() - A.x();
            H = B.y() - A.y();
        } else {
            W = FixedWidth;
            H = FixedHeight;
        }
    } else {
        W = P1.x() - P0.x();
        H = P1.y() - P0.y();
    }
    QRect R;
    // P0 is the centre here, and the drag distance reaches out on both sides: from (50, 50) to
    // (80, 70) gives (20, 30) to (80, 70). A fixed size is the full extent, so it is halved first.
    if (FromCentre) {
        if (FixedSize) {
            W /= 2;
            H /= 2;
        }
        R = QRect(QPoint(P0.x() - W, P0.y() - H), QPoint(P0.x() + W, P0.y() + H));
    } else {
        R = QRect(P0, QPoint(P0.x() + W, P0.y() + H));
    }
    // A drag up or to the left gives negative distances; this puts the corners back in order.
    return R.normalized();
}

void TGeometricalParentObject::BuildOutline()
{
    OutlineRegion.reset();
    // Without a region there is nothing to scale, and empty bounds would divide by zero below. The
    // old outline is already gone, so Draw2 draws nothing.
    if (!NativeRegion || NativeBounds.width() <= 0 || NativeBounds.height() <= 0)
        return;
    // Scales the shape from its own size to the live rectangle, then shifts it. With native bounds
    // 200 wide and a live rectangle 100 wide starting at 40, x = 50 lands on 50 * 0.5 + 40 = 65.
    TMatrix3 M{};
    M[0][0] = float(FLive.width()) / float(NativeBounds.width());
    M[1][1] = float(FLive.height()) / float(NativeBounds.height());
    M[2][0] = float(FLive.left());
    M[2][1] = float(FLive.top());
    M[2][2] = 1.0f;
    TRegion Out;
    TransformRegion(*NativeRegion, M, Out);
    OutlineRegion = std::move(Out);
}

void TGeometricalParentObject::MouseDown(TMouseButton Button, TShiftState, int ImageX, int ImageY, int X, int Y)
{
    if (Button != mbLeft)
        return;
    TConnectorObject &C = *Connector;
    // A layer of kind 1 cannot be stamped; the status is reported and no drag begins, so the later
    // release is ignored.
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return;
    }
    C.StrokeBufferInUse = false;
    FWindowPress = QPoint(X, Y);
    FImagePress = QPoint(ImageX, ImageY);
    FCurrent = FWindowPress;
    FLive = TargetRect(FWindowPress, FCurrent, true);
    FDragging = true;
}

void TGeometricalParentObject::MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    C.Cursor = C.LayerKind == 1 ? crNoOperation : 0;
    if (Shift & ssLeft) {
        FCurrent = QPoint(X, Y);
        // A shape of fixed size is carried by the pointer: the press point moves along, and the
        // stamp lands where the button is released.
        if (FixedSize) {
            FImagePress = QPoint(ImageX, ImageY);
            FWindowPress = QPoint(X, Y);
        }
        FLive = TargetRect(FWindowPress, FCurrent, true);
    }
    if (FDragging)
        BuildOutline();
    C.Changes = chSelectionOutline;
}

void TGeometricalParentObject::MouseUp(TMouseButton Button, TShiftState, int ImageX, int ImageY, int, int)
{
    if (Button != mbLeft || !FDragging)
        return;
    TConnectorObject &C = *Connector;
    if (IsLowMemory()) {
        C.Status = scToolUndoFailed;
        return;
    }
    // Uses image points instead of converting the live rectangle, so the stamp does not inherit
    // the rounding of the view.
    Target = TargetRect(FImagePress, QPoint(ImageX, ImageY), false);
    FDragging = false;
    OutlineRegion.reset();
    // Must come before Execute, so that the undo data holds the layer without the stamp.
    SaveUndoState();
    const bool Done = Execute();
    const int Status = C.Status;
    // Replaces the flags Execute set; the step is pushed only if Execute returned true.
    C.Changes = chRepaint | chLayerRect | chResetStroke | (Done ? quint64(chPushTool) : quint64(0));
    C.Status = Status;
}

bool TGeometricalParentObject::Execute()
{
    TConnectorObject &C = *Connector;
    if (AlphaComponent(FillColor) == 0)
        FillColor = SetAlpha(C.ForeColor, 0);
    // Only the part inside the image is stamped, but the picture is still stretched over the whole
    // Target. With an image of 100 by 100, a Target from (80, 80) to (120, 120) is cut at 99 and
    // the shape is not squeezed. A Target wholly outside returns false.
    const QRect R = Target.normalized() & C.View.ImageRect;
    if (!R.isValid() || !C.StrokeBuffer || !C.StrokeBuffer->IsAllocated() || !C.LayerBitmap)
        return false;
    // A stamp that misses the selection is reported as having no effect, yet counts as handled. An
    // action run skips this early exit.
    if (C.Selection && !C.Selection->IsEmpty && !C.Selection->Bounds.intersects(R) && !isActionRun) {
        C.Status = scNoAffect;
        C.Changes = chSelectionOutline;
        return true;
    }
    // What the player paints is recoloured; the rest keeps the empty fill. A large stamp plays
    // the picture band by band on the row pool, each band merged while it is in the cache.
    const QRect Stretched = Target.normalized();
    const bool InBands = !Shape.IsEmpty() && PlaysInBands(Shape);
    // A picture with a flood fill has to be played whole before FinishStamp; any other is played
    // through the callback, one band at a time.
    if (!Shape.IsEmpty() && !InBands)
        PlayMetafileToLead(*C.StrokeBuffer, Shape, Stretched);
    // The lambda refers to locals of this method, so it must not be kept beyond the call below.
    const TStampDrawing Play = [&](const QRect &Band) { PlayMetafileToLead(*C.StrokeBuffer, Shape, Stretched, &Band); };
    // FillByte replaces the alpha of FillColor, so that alpha never acts as the opacity.
    if (FinishStamp(C, R, SetAlpha(FillColor, FillByte), isActionRun, nullptr, smNotEmpty, InBands ? &Play : nullptr)
        == srNothingPainted) {
        C.Status = scNoAffect;
        C.Changes = chSelectionOutline | chResetStroke;
        return true;
    }
    C.Changes = chRepaint | chLayerRect | chResetStroke;
    C.Modified = true;
    C.StrokeBufferInUse = false;
    return true;
}

void TGeometricalParentObject::Draw2(TDc &Canvas)
{
    if (!FDragging || !OutlineRegion)
        return;
    const TPen OldPen = Canvas.SelectPen(TPen(psSolid, 1, 0x00FFFFFF));
    const TRop2 OldRop = Canvas.SetROP2(r2Not);
    // The outline shares the selection's brush when there is a selection and is plain white
    // otherwise.
    const TBrush Ants = Connector->Selection ? Connector->Selection->Brush : TBrush(0xFFFFFF);
    Canvas.FrameRgn(*OutlineRegion, Ants, 1, 1);
    // The caller's canvas gets its raster mode and pen back.
    Canvas.SetROP2(OldRop);
    Canvas.SelectPen(OldPen);
}

void TGeometricalParentObject::Assign(TMouseAction &Source)
{
    // The cast is unchecked, so Source must be a geometric shape tool.
    auto &From = static_cast<TGeometricalParentObject &>(Source);
    SetIndex(From.Index);
    Target = From.Target;
    FillByte = From.FillByte;
    // Full alpha pins the colour: with alpha 0, the copy would take whatever foreground is current
    // when it is replayed.
    FillColor = SetAlpha(From.FillColor, 255);
    TakeUndoRecord(From);
}

void TGeometricalParentObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    TMouseAction::WriteToIni(IniFile, Section);
    // Target is not in the property table, so its corners are written separately, as two packed
    // points.
    WritePackedPoint(IniFile, Section, QStringLiteral("GeomTopLeft"), Target.topLeft());
    WritePackedPoint(IniFile, Section, QStringLiteral("GeomBottomRight"), Target.bottomRight());
}

void TGeometricalParentObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    // A missing top left leaves a single pixel at the origin, and a missing bottom right leaves
    // that corner at (0, 0). Execute normalises the rectangle, so the corners may come in either
    // order.
    Target = QRect(QPoint(0, 0), QPoint(0, 0));
    QPoint TopLeft, BottomRight;
    if (!ReadPackedPoint(Strings, QStringLiteral("GeomTopLeft"), TopLeft))
        return;
    Target.setTopLeft(TopLeft);
    if (ReadPackedPoint(Strings, QStringLiteral("GeomBottomRight"), BottomRight))
        Target.setBottomRight(BottomRight);
}
