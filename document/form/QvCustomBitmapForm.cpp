/*
 * Keeps the items of a sheet and renders their sides into bitmaps in two stages. PlanSide settles
 * size, turn and pixel budget and records how to draw; DrawPendingSide makes the picture from that
 * record. RenderPlacement runs both stages at once, while PlanPlacement can stop after the first
 * and leave the rest to EnsureRendered. The first side has to be planned before the second, since
 * it sets the item's size and the program-wide frame size that both use. An item's angle must be
 * set before planning, which reads it.
 */
#include "document/form/QvCustomBitmapForm.h"

#include "document/RenderContext.h"
#include "document/form/QvCustomForm.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Numbers.h"

#include <cmath>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

qint64 PixelsOf(const TBitmapSmart *picture)
{
    return picture && !picture->GetEmpty() ? qint64(picture->GetWidth()) * picture->GetHeight() : 0;
}

// The document's zoom, origin and offset of one frame, put back through the document's own
// operations.
class TFrameViewGuard {
public:
    TFrameViewGuard(TQvCustomForm &document, int index) : FDoc(document), FIndex(index) {}
    // No copies are saved: the values come from the document's own fields when the guard goes, so
    // drawing may change the frame's view but must leave those fields alone.
    ~TFrameViewGuard()
    {
        FDoc.SetFrameScale(FDoc.PageWidth, FDoc.PageHeight, FIndex, float(FDoc.Zoom));
        FDoc.SetFrameOrigin(FDoc.OriginX, FDoc.OriginY, FIndex);
        FDoc.SetFrameOffset(FDoc.OffsetX, FDoc.OffsetY, FIndex);
    }
    TFrameViewGuard(const TFrameViewGuard &) = delete;
    TFrameViewGuard &operator=(const TFrameViewGuard &) = delete;

private:
    TQvCustomForm &FDoc;
    int FIndex;
};

}   // namespace

TBitmapPlacement::TBitmapPlacement() = default;
TBitmapPlacement::~TBitmapPlacement() = default;
// Being noexcept lets the vector move placements when it grows, so their bitmaps change owner
// without being copied.
TBitmapPlacement::TBitmapPlacement(TBitmapPlacement &&) noexcept = default;
TBitmapPlacement &TBitmapPlacement::operator=(TBitmapPlacement &&) noexcept = default;

TQvCustomBitmapForm::TQvCustomBitmapForm() = default;

TQvCustomBitmapForm::~TQvCustomBitmapForm() { Clear(); }

void TQvCustomBitmapForm::Clear() { Placements.clear(); }

int TQvCustomBitmapForm::AddPlacement()
{
    const int index = PlacementCount();
    InitPlacement(index);
    return index;
}

void TQvCustomBitmapForm::InitPlacement(int index)
{
    if (index < 0)
        return;
    if (size_t(index) >= Placements.size())
        Placements.resize(size_t(index) + 1);
    TBitmapPlacement &p = Placements[size_t(index)];
    p.FirstSide = std::make_unique<TBitmapSmart>();
    p.SecondSide = std::make_unique<TBitmapSmart>();
    p.Left = 0;
    p.Top = 0;
    p.Width = G().Param.FrameWidth;
    p.Height = G().Param.FrameHeight;
    p.Angle = 0;
    p.ContourShown = false;
    p.CellNumber = -1;
    // A plan left from earlier use of this index would otherwise be drawn into the new pictures.
    p.Pending[0] = p.Pending[1] = TBitmapPlacement::TPendingSide();
}

void TQvCustomBitmapForm::DeselectAll()
{
    for (TBitmapPlacement &p : Placements)
        p.Selected = false;
}

TSheetPlacement TQvCustomBitmapForm::Placement(int index) const
{
    const TBitmapPlacement &p = PlacementAt(index);
    TSheetPlacement s;
    s.Left = p.Left;
    s.Top = p.Top;
    // The item's own size, as the design file keeps it: without the contour pixel that the
    // pictures take while contours are shown (else every save would grow the item by one).
    const int contourPixel = p.ContourShown ? 1 : 0;
    s.Width = std::max(1, p.Width - contourPixel);
    s.Height = std::max(1, p.Height - contourPixel);
    s.Angle = p.Angle;
    s.Cell = p.CellNumber;
    return s;
}

// Stores the values without turning any picture; the next plan applies the angle.
void TQvCustomBitmapForm::SetPlacementPosition(int index, int left, int top, int angle)
{
    TBitmapPlacement &p = PlacementAt(index);
    p.Left = left;
    p.Top = top;
    p.Angle = angle;
}

void TQvCustomBitmapForm::SetPlacementCell(int index, int cell) { PlacementAt(index).CellNumber = cell; }

// A side that still waits gives a null image, as planning freed its bitmap; EnsureRendered has to
// run first.
QImage TQvCustomBitmapForm::SidePicture(int index, int side) const
{
    if (index < 0 || index >= PlacementCount())
        return QImage();
    const TBitmapSmart *picture = PlacementAt(index).Side(side);
    return picture && !picture->GetEmpty() ? LToImage(picture->Bitmap) : QImage();
}

// A waiting side counts at its planned size, so the budget is claimed when planning and not first
// when drawing.
qint64 TQvCustomBitmapForm::SidePixels(const TBitmapPlacement &p, int side) const
{
    const TBitmapPlacement::TPendingSide &pending = p.Pending[side];
    return pending.Waiting ? qint64(pending.Width) * pending.Height : PixelsOf(p.Side(side));
}

qint64 TQvCustomBitmapForm::RenderedPixels() const
{
    qint64 pixels = 0;
    for (const TBitmapPlacement &p : Placements)
        pixels += SidePixels(p, 0) + SidePixels(p, 1);
    return pixels;
}

void TQvCustomBitmapForm::RenderPlacement(int index, int width, int height, double zoom, TQvCustomForm &document)
{
    RenderPlacementSide(index, 0, width, height, zoom, document);
    if (document.TwoSided)
        RenderPlacementSide(index, 1, width, height, zoom, document);
}

void TQvCustomBitmapForm::PlanPlacement(int index, int width, int height, double zoom, TQvCustomForm &document)
{
    if (!RenderWhenShown) {
        RenderPlacement(index, width, height, zoom, document);
        return;
    }
    PlanSide(index, 0, width, height, zoom, document);
    if (document.TwoSided)
        PlanSide(index, 1, width, height, zoom, document);
}

void TQvCustomBitmapForm::RenderPlacementSide(int index, int side, int width, int height, double zoom,
                                              TQvCustomForm &document)
{
    if (PlanSide(index, side, width, height, zoom, document))
        DrawPendingSide(index, side, document);
}

void TQvCustomBitmapForm::EnsureRendered(int index, TQvCustomForm &document)
{
    if (index < 0 || index >= PlacementCount() || !PlacementAt(index).IsPending())
        return;
    DrawPendingSide(index, 0, document);
    DrawPendingSide(index, 1, document);
}

void TQvCustomBitmapForm::EnsureAllRendered(TQvCustomForm &document)
{
    for (int i = 0; i < PlacementCount(); ++i)
        EnsureRendered(i, document);
}

// Returns true when a plan now waits. The two size refusals free the old picture and cancel its
// plan, while the first test leaves the placement untouched.
bool TQvCustomBitmapForm::PlanSide(int index, int side, int width, int height, double zoom, TQvCustomForm &document)
{
    if (index < 0 || index >= PlacementCount() || !document.Frame(index) || zoom <= 0)
        return false;
    TBitmapPlacement &p = PlacementAt(index);

    const TRenderContext mode = View ? *View : ProgramRenderContext();
    // The contour pixel: the size given holds it when the last rendering had the switch on.
    const bool contourSwitch = mode.ShowContour;
    int w = width, h = height;
    if (contourSwitch && !p.ContourShown) {
        ++w;
        ++h;
    } else if (!contourSwitch && p.ContourShown) {
        --w;
        --h;
    }
    // The flag changes with the last side, so both sides compare with the same old value. With the
    // switch just turned on, a width of 100 becomes 101 for both; changed after side 0, it would
    // leave side 1 at 100.
    if (!document.TwoSided || side == 1)
        p.ContourShown = contourSwitch;
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (qint64(w) * h > MaxRenderedPixels) {
        // An item this large comes only from a damaged file: it stays without picture.
        if (TBitmapSmart *picture = p.Side(side))
            picture->FreeBitmap();
        p.Pending[side].Waiting = false;
        return false;
    }
    // This side's old share is taken off first because the new picture replaces it: with 900
    // pixels in all, 300 of them here, a new 400 is tested as 1000.
    if (RenderedPixels() - SidePixels(p, side) + qint64(w) * h > SheetPixelBudget) {
        // The sheet's pictures would pass their budget: this side stays without picture, and
        // a design file being read counts as damaged.
        if (TBitmapSmart *picture = p.Side(side))
            picture->FreeBitmap();
        p.Pending[side].Waiting = false;
        ++FRefusedRenderings;
        return false;
    }

    const int angle = p.Angle, left = p.Left, top = p.Top;
    // The size is unturned here, so the angle restarts at 0. A width of 200 at zoom 2 makes a
    // frame width of 100, which side 1 reuses.
    if (side == 0) {
        G().Param.FrameWidth = RoundInt(w / zoom);
        G().Param.FrameHeight = RoundInt(h / zoom);
        p.Angle = 0;
        p.Width = w;
        p.Height = h;
    }
    // With the picture empty, RotatePlacement turns the plan instead of an outdated bitmap.
    if (TBitmapSmart *picture = p.Side(side))
        picture->FreeBitmap();
    TBitmapPlacement::TPendingSide &pending = p.Pending[side];
    pending.Waiting = true;
    pending.Width = w;
    pending.Height = h;
    pending.Zoom = zoom;
    pending.Turn = 0;
    pending.Mode = mode;
    // Clip and background belong to one drawing and may be gone when the plan is carried out;
    // DrawPendingSide sets its own.
    pending.Mode.FrameClip.reset();
    pending.Mode.Background = nullptr;
    // Planning another item overwrites the program-wide size, so the plan carries its own copy.
    pending.CellWidth = G().Param.FrameWidth;
    pending.CellHeight = G().Param.FrameHeight;
    // The turn goes into the plan; the picture takes it when it is drawn.
    ApplyRememberedAngle(index, side, left, top, angle, document);
    return true;
}

void TQvCustomBitmapForm::DrawPendingSide(int index, int side, TQvCustomForm &document)
{
    TBitmapPlacement &p = PlacementAt(index);
    const TBitmapPlacement::TPendingSide pending = p.Pending[side];
    if (!pending.Waiting)
        return;
    // Cleared before the steps that can fail, so a failed drawing is not tried again by later
    // EnsureRendered calls.
    p.Pending[side].Waiting = false;
    TBitmapSmart *target = p.Side(side);
    if (!target || !document.Frame(index))
        return;
    TBitmapSmart &picture = *target;
    const int w = pending.Width, h = pending.Height;
    if (!picture.Allocate(w, h, 24))
        return;
    picture.Fill(0xFFFFFF);

    {
        TFrameViewGuard view(document, index);
        // The outside of closed contours is filled over the frame's cell as it was planned.
        TTessaroParam &param = G().Param;
        const int cellWidth = param.FrameWidth, cellHeight = param.FrameHeight;
        param.FrameWidth = pending.CellWidth;
        param.FrameHeight = pending.CellHeight;
        // A destructor puts the cell size back even if DrawFrame throws, as that call stands
        // outside the try.
        struct TCellRestore {
            TTessaroParam &Param;
            int Width, Height;
            ~TCellRestore()
            {
                Param.FrameWidth = Width;
                Param.FrameHeight = Height;
            }
        } cellRestore{param, cellWidth, cellHeight};

        TRenderContext context = pending.Mode;
        context.SecondSide = side == 1;
        context.EditView = false;
        context.Rendering = false;
        context.Update.Clear();
        context.FrameClip = TRegion::FromRect(0, 0, w + 1, h + 1);
        context.Background = &picture;
        document.SetFrameScale(document.PageWidth, document.PageHeight, index, float(pending.Zoom));
        document.SetFrameOrigin(0, 0, index);
        if (side == 0) {
            document.SetFrameOffset(0, 0, index);
        } else {
            // The second side is drawn mirrored about the page width.
            int x0 = w - RoundInt(document.PageWidth / context.Scale);
            // The contour pixel is part of w and must not shift the page. With a scaled page width
            // of 500, w 200 gives -300; w 201 gives -299, and this step brings it back to -300.
            if (p.ContourShown)
                --x0;
            document.SetFrameOffset(x0, 0, index);
        }
        std::unique_ptr<LBitmapDc> lead = picture.CreateDC();
        TDc &dc = lead->Dc();
        document.DrawFrame(dc, context, false, 0, index);
        context.Background = nullptr;

        const uint32_t contourPen = document.ContourPenColour;
        document.ContourPenColour = RenderedContourColour;
        try {
            p.HasContour = document.DrawFrameOutline(dc, context, index);
        } catch (const std::exception &) {
            // The flag stays as it was; the picture holds what was drawn.
        }
        document.ContourPenColour = contourPen;
        lead.reset();
    }
    // The picture was drawn at the unturned size; a quarter turn exchanges its sides to match the
    // item's turned width and height.
    if (pending.Turn != 0)
        picture.RotateBy(pending.Turn);
}

void TQvCustomBitmapForm::ApplyRememberedAngle(int index, int side, int left, int top, int angle,
                                               const TQvCustomForm &document)
{
    TBitmapPlacement &p = PlacementAt(index);
    // Without an extra paper name 90 is the one angle applied. Side 0 arrives with angle 0 and
    // turns by 270, side 1 arrives with 90 and turns by 90, so the mirrored second side turns the
    // opposite way.
    if (document.ExtraPaperName.trimmed().isEmpty()) {
        if (angle == 90) {
            RotatePlacement(index, side);
            p.Left = left;
            p.Top = top;
            p.Angle = 90;
        }
    } else if (angle != 0) {
        // RotatePlacement picks its turn from p.Angle, so the complement is set for the call: 90
        // becomes 270 and turns by 270, 270 becomes 90 and turns by 90. The remembered values are
        // then written over what the call changed.
        p.Angle = 360 - angle;
        RotatePlacement(index, side);
        p.Left = left;
        p.Top = top;
        p.Angle = angle;
    }
}

void TQvCustomBitmapForm::RotatePlacement(int index, int side, int)
{
    if (index < 0 || index >= PlacementCount())
        return;
    TBitmapPlacement &p = PlacementAt(index);
    TBitmapSmart *picture = p.Side(side);
    // An angle of 90 or 180 turns by that amount; others, 0 included, turn by 270.
    const int turn = p.Angle == 90 ? 90 : p.Angle == 180 ? 180 : 270;
    if (picture && !picture->GetEmpty())
        picture->RotateBy(turn);
    else if (p.Pending[side].Waiting)
        p.Pending[side].Turn = (p.Pending[side].Turn + turn) % 360;
    // Both sides share one box, which was turned with side 0; a second turn would undo the
    // exchange of width and height. A half turn leaves the box as it is.
    if (side == 1 || p.Angle == 180)
        return;
    const double b = M_PI / 2;
    // The box turns about its centre. From corner 0, 0 with 100 x 50 the centre is 50, 25; the new
    // corner 25, -25 with 50 x 100 keeps it.
    const int cx = RoundInt(p.Left + p.Width / 2.0), cy = RoundInt(p.Top + p.Height / 2.0);
    const int dx = p.Left - cx, dy = p.Top - cy;
    p.Left = cx - RoundInt(dx * std::cos(b) - dy * std::sin(b));
    p.Top = cy + RoundInt(dx * std::sin(b) + dy * std::cos(b));
    if (picture && !picture->GetEmpty()) {
        p.Width = picture->GetWidth();
        p.Height = picture->GetHeight();
    } else {
        std::swap(p.Width, p.Height);
    }
    p.Angle = p.Angle == 0 ? 90 : 0;
}
