/*
 * Draws a calendar as a metafile overlay on top of the picture that the base class handles.
 * Loading, an assignment that reloads, and RotateImage with a metafile angle of 0 rebuild the
 * overlay from the parameters through GenerateCalendar. The size in millimetres sets the overlay's
 * pixel size; GetSize derives it from the region once and afterwards answers from it.
 */
#include "document/objects/QvCalendarObject.h"

#include "document/objects/AttribFormState.h"
#include "document/objects/CalendarPicture.h"
#include "document/regions/BezierShapes.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/pictures/QvMetafile.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"

// The size w x h must not be zero, as it divides; Draw checks this first. At 90 or 270 the
// calendar's height lies along the screen's width, so the scales swap. For example, 20,10 to 60,30
// in a 200 x 100 calendar, turned by 90 into a 100 x 200 box at 0,0, becomes 10,140 to 30,180.
QRect MapCalendarOverlay(const QRect &own, int w, int h, const QRect &screen, int rotation)
{
    const int l = own.left(), t = own.top(), r = RectRight(own), b = RectBottom(own);
    const int L = screen.left(), T = screen.top();
    const float dx = float(screen.width()), dy = float(screen.height());
    if (rotation == 90 || rotation == 270) {
        const float sx = dx / float(h), sy = dy / float(w);
        if (rotation == 90)
            return WinRect(L + RoundInt(t * sx), T + RoundInt((w - r) * sy), L + RoundInt(b * sx),
                           T + RoundInt((w - l) * sy));
        return WinRect(L + RoundInt((h - b) * sx), T + RoundInt(l * sy), L + RoundInt((h - t) * sx),
                       T + RoundInt(r * sy));
    }
    const float sx = dx / float(w), sy = dy / float(h);
    return WinRect(L + RoundInt(l * sx), T + RoundInt(t * sy), L + RoundInt(r * sx), T + RoundInt(b * sy));
}

TQvCalendarObject::TQvCalendarObject(TBezierShapes *shapes)
    : TQvImageObject(shapes), FOverlay(std::make_unique<TQvMetafile>())
{
}

TQvCalendarObject::~TQvCalendarObject() = default;

// The block's background flag lives in ContentVisible; SetParams is the exact reverse, and a new
// parameter has to be added to both.
TCalendarParams TQvCalendarObject::Params() const
{
    TCalendarParams p;
    p.OrigHeightMM = OrigHeightMM;
    p.OrigWidthMM = OrigWidthMM;
    p.Info = CalendarInfo;
    p.DrawImageBackground = ContentVisible;
    return p;
}

void TQvCalendarObject::SetParams(const TCalendarParams &p)
{
    OrigHeightMM = p.OrigHeightMM;
    OrigWidthMM = p.OrigWidthMM;
    CalendarInfo = p.Info;
    ContentVisible = p.DrawImageBackground;
}

void TQvCalendarObject::SetObjectType(int kind, int regionIndex)
{
    TQvImageObject::SetObjectType(kind, regionIndex);
    if (!HasRegion(regionIndex))
        return;
    const int current = Shapes->CurrentShape;
    // GetSize is called only to fill in the millimetre size, so w and h are dropped. The current
    // shape is switched to this region for the call and put back after it.
    Shapes->CurrentShape = regionIndex;
    int w = 0, h = 0;
    GetSize(w, h);
    Shapes->CurrentShape = current;
}

void TQvCalendarObject::GetSize(int &width, int &height)
{
    if (CalendarSizeFromMM(OrigWidthMM, OrigHeightMM, width, height))
        return;
    TQvObject::GetSize(width, height);
    // Kept in whole millimetres, so later calls can answer slightly differently from this first
    // one, which returns the region's own pixels.
    OrigWidthMM = float(RoundInt(DesignPixelsToMm(width)));
    OrigHeightMM = float(RoundInt(DesignPixelsToMm(height)));
}

void TQvCalendarObject::LoadFromFile(QIODevice &file, const QString &designFilePath, int loadMode, int regionIndex)
{
    TQvImageObject::LoadFromFile(file, designFilePath, loadMode, regionIndex);
    TObjectReader in(file);
    // Starts from the present values, because a block that stops at a bad value leaves the
    // remaining parameters as they were passed in.
    TCalendarParams params = Params();
    // A value that is no number leaves the parameters marked invalid; the design reads on.
    LoadCalendarParams(in, params);
    SetParams(params);
    GenerateCalendar();
}

void TQvCalendarObject::SaveToFile(QIODevice &file, const QString &designFilePath, int saveMode, int regionIndex)
{
    // The picture record has to come first, since LoadFromFile reads the two in this order.
    TQvImageObject::SaveToFile(file, designFilePath, saveMode, regionIndex);
    TObjectWriter out(file);
    SaveCalendarParams(out, Params());
}

void TQvCalendarObject::Assign(const TQvObject &source, bool reloadPicture)
{
    TQvImageObject::Assign(source, reloadPicture);
    // A source of another class hands over only what the base class copies. The overlay itself is
    // not copied but redrawn from the parameters when a reload is asked for.
    if (const auto *calendar = dynamic_cast<const TQvCalendarObject *>(&source)) {
        CalendarInfo = calendar->CalendarInfo;
        OrigWidthMM = calendar->OrigWidthMM;
        OrigHeightMM = calendar->OrigHeightMM;
    }
    if (reloadPicture)
        GenerateCalendar();
}

void TQvCalendarObject::ToPropertiesDialog(TAttribFormState &dialog, int typeOffset, bool &fromDatabase)
{
    TQvImageObject::ToPropertiesDialog(dialog, typeOffset, fromDatabase);
    dialog.TypeListVisible = false;
    dialog.GroupRegionTypeVisible = false;
}

// Lets the region pass as a line object during the outline pass. The call with before = false must
// follow, and it finds the right calendar kind from the line kind: okCalendar2 becomes okLine2 and
// then okCalendar2 again. TQvObject is named explicitly to bypass this class's SetObjectType,
// which would also work out the size.
void TQvCalendarObject::MarkOutlinePass(int regionIndex, bool before)
{
    if (!ShowOutline || !HasRegion(regionIndex))
        return;
    const uint8_t kind = GetObjectKind(regionIndex, false);
    if (before)
        TQvObject::SetObjectType(kind == okCalendar2 ? okLine2 : okLine, regionIndex);
    else
        TQvObject::SetObjectType(kind == okLine2 ? okCalendar2 : okCalendar, regionIndex);
}

void TQvCalendarObject::RotateImage(int angle, int metafileAngle)
{
    TQvImageObject::RotateImage(angle, metafileAngle);
    // Without a metafile angle the overlay is drawn afresh; otherwise the existing one is turned,
    // so the angle adds to turns already made.
    if (metafileAngle == 0)
        GenerateCalendar();
    else if (!FOverlay->IsEmpty())
        FOverlay = RotateMetafileByTransform(*FOverlay, FOverlay->Width(), FOverlay->Height(), metafileAngle);
}

bool TQvCalendarObject::GenerateCalendar()
{
    int w = 0, h = 0;
    // Without its own size (not yet placed) there is nothing to draw; a size beyond the
    // design's coordinates comes only from a damaged file.
    if (!CalendarSizeFromMM(OrigWidthMM, OrigHeightMM, w, h) || w <= 0 || h <= 0 || w > MaxCalendarPixels ||
        h > MaxCalendarPixels) {
        // An empty metafile instead of a null pointer, because Draw and RotateImage call IsEmpty
        // without checking the pointer.
        FOverlay = std::make_unique<TQvMetafile>();
        return true;
    }
    FOverlay = std::make_unique<TQvMetafile>(MakeCalendarPicture(CalendarInfo, w, h));
    return true;
}

QRect TQvCalendarObject::OverlayOwnRect(int w, int h) const
{
    const int64_t topLeft = CalendarInfo.callocation, bottomRight = CalendarInfo.rightbottomlocation;
    // Equal y values, as in the defaults, mean that no place is stored; the overlay is then
    // centred at its own size. In a stored point 0x000000140000000A x is 10 and y is 20.
    if (PointY(topLeft) != PointY(bottomRight))
        return WinRect(PointX(topLeft), PointY(topLeft), PointX(bottomRight), PointY(bottomRight));
    const int cx = w / 2, cy = h / 2;
    const int mw = FOverlay->Width() / 2, mh = FOverlay->Height() / 2;
    return WinRect(cx - mw, cy - mh, cx + mw + 2, cy + mh + 2);
}

void TQvCalendarObject::Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass)
{
    // The picture goes first so that the calendar lies over it.
    TQvImageObject::Draw(dc, context, regionIndex, rotation, pass);
    if (!DrawsOnShownSide(context, regionIndex, okCalendar, okCalendar2) ||
        Shapes->Shapes[size_t(regionIndex)].ShapeKind == skLine || FOverlay->IsEmpty())
        return;
    int w = 0, h = 0;
    GetSize(w, h);
    if (w <= 0 || h <= 0)
        return;
    const QRect device = MapCalendarOverlay(OverlayOwnRect(w, h), w, h, ScreenRect, Rotation);
    FOverlay->DrawMetaFile(dc, device);
}
