#include "document/form/QvCustomBitmapForm.h"

#include "document/RegionGlobals.h"
#include "document/form/QvCustomForm.h"
#include "document/RenderContext.h"
#include "foundation/BitmapSmart.h"
#include "foundation/TessaroGlobal.h"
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

void TQvCustomBitmapForm::SetPlacementPosition(int index, int left, int top, int angle)
{
    TBitmapPlacement &p = PlacementAt(index);
    p.Left = left;
    p.Top = top;
    p.Angle = angle;
}

void TQvCustomBitmapForm::SetPlacementCell(int index, int cell) { PlacementAt(index).CellNumber = cell; }

QImage TQvCustomBitmapForm::SidePicture(int index, int side) const
{
    if (index < 0 || index >= PlacementCount())
        return QImage();
    const TBitmapSmart *picture = PlacementAt(index).Side(side);
    return picture && !picture->GetEmpty() ? LToImage(picture->Bitmap) : QImage();
}

qint64 TQvCustomBitmapForm::RenderedPixels() const
{
    qint64 pixels = 0;
    for (const TBitmapPlacement &p : Placements)
        pixels += PixelsOf(p.FirstSide.get()) + PixelsOf(p.SecondSide.get());
    return pixels;
}

void TQvCustomBitmapForm::RenderPlacement(int index, int width, int height, double zoom, TQvCustomForm &document)
{
    RenderPlacementSide(index, 0, width, height, zoom, document);
    if (document.TwoSided)
        RenderPlacementSide(index, 1, width, height, zoom, document);
}

void TQvCustomBitmapForm::RenderPlacementSide(int index, int side, int width, int height, double zoom,
                                              TQvCustomForm &document)
{
    if (index < 0 || index >= PlacementCount() || !document.Frame(index) || zoom <= 0)
        return;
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
    if (!document.TwoSided || side == 1)
        p.ContourShown = contourSwitch;
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (qint64(w) * h > MaxRenderedPixels) {
        // An item this large comes only from a damaged file: it stays without picture.
        if (TBitmapSmart *picture = p.Side(side))
            picture->FreeBitmap();
        return;
    }
    if (RenderedPixels() - PixelsOf(p.Side(side)) + qint64(w) * h > SheetPixelBudget) {
        // The sheet's pictures would pass their budget: this side stays without picture, and
        // a design file being read counts as damaged.
        if (TBitmapSmart *picture = p.Side(side))
            picture->FreeBitmap();
        ++FRefusedRenderings;
        return;
    }

    const int angle = p.Angle, left = p.Left, top = p.Top;
    if (side == 0) {
        G().Param.FrameWidth = RoundInt(w / zoom);
        G().Param.FrameHeight = RoundInt(h / zoom);
        p.Angle = 0;
    }
    TBitmapSmart &picture = side == 1 ? *p.SecondSide : *p.FirstSide;
    if (!picture.Allocate(w, h, 24))
        return;
    picture.Fill(0xFFFFFF);
    if (side == 0) {
        p.Width = w;
        p.Height = h;
    }

    {
        TFrameViewGuard view(document, index);
        TRenderContext context = mode;
        context.SecondSide = side == 1;
        context.EditView = false;
        context.Rendering = false;
        context.Update.Clear();
        context.FrameClip = TRegion::FromRect(0, 0, w + 1, h + 1);
        context.Background = &picture;
        document.SetFrameScale(document.PageWidth, document.PageHeight, index, float(zoom));
        document.SetFrameOrigin(0, 0, index);
        if (side == 0) {
            document.SetFrameOffset(0, 0, index);
        } else {
            // The second side is drawn mirrored about the page width.
            int x0 = w - RoundInt(document.PageWidth / context.Scale);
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
    ApplyRememberedAngle(index, side, left, top, angle, document);
}

void TQvCustomBitmapForm::ApplyRememberedAngle(int index, int side, int left, int top, int angle,
                                               const TQvCustomForm &document)
{
    TBitmapPlacement &p = PlacementAt(index);
    if (document.ExtraPaperName.trimmed().isEmpty()) {
        if (angle == 90) {
            RotatePlacement(index, side);
            p.Left = left;
            p.Top = top;
            p.Angle = 90;
        }
    } else if (angle != 0) {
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
    const int turn = p.Angle == 90 ? 90 : p.Angle == 180 ? 180 : 270;
    if (picture && !picture->GetEmpty())
        picture->RotateBy(turn);
    if (side == 1 || p.Angle == 180)
        return;
    const double b = M_PI / 2;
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
