// Previews of a document's frames: each frame drawn at its placement, scaled, onto any device
// context (the design preview graphic, the open-design dialogs).
#include "document/form/WorkForm.h"

#include "document/RenderContext.h"
#include "document/form/QvCustomBitmapForm.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "platform/imaging/BitmapDc.h"
#include "platform/rt/Numbers.h"

#include <cstring>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// Program frame size, used by the outline drawing, put back after the preview.
class TFrameSizeGuard {
public:
    // The size is read when the guard is built and written back when it goes out of scope, so the
    // per-frame values set while drawing do not outlive the preview, even when drawing throws.
    TFrameSizeGuard() : FWidth(G().Param.FrameWidth), FHeight(G().Param.FrameHeight) {}
    ~TFrameSizeGuard()
    {
        G().Param.FrameWidth = FWidth;
        G().Param.FrameHeight = FHeight;
    }
    TFrameSizeGuard(const TFrameSizeGuard &) = delete;
    TFrameSizeGuard &operator=(const TFrameSizeGuard &) = delete;

private:
    qint32 FWidth, FHeight;
};

}   // namespace

// Builds a turned copy and moves it over the original. Angle 180 is a half turn, 90 a quarter
// counter-clockwise, and any other value falls to the clockwise quarter, so a caller must sort out
// 0 first. A bitmap that is missing or not 24 bits deep stays as it is.
void RotateBitmap24(TBitmapSmart &bitmap, int angle)
{
    if (!bitmap.HasBitmap || bitmap.BitsPerPixel() != 24)
        return;
    const int w = bitmap.GetWidth(), h = bitmap.GetHeight();
    const bool half = angle == 180;
    TBitmapSmart turned;
    if (!turned.Allocate(half ? w : h, half ? h : w, 24))
        return;
    const LBitmap &from = bitmap.Bitmap;
    LBitmap &to = turned.Bitmap;
    auto copy = [&](int toRow, int toColumn, int fromRow, int fromColumn) {
        std::memcpy(to.Row(toRow) + 3 * toColumn, from.Row(fromRow) + 3 * fromColumn, 3);
    };
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < w; ++j) {
            if (angle == 90)
                copy(j, i, i, w - 1 - j);        // a quarter counter-clockwise
            else if (half)
                copy(i, j, h - 1 - i, w - 1 - j);
            else
                copy(j, h - 1 - i, i, j);        // a quarter clockwise
        }
    }
    bitmap.Bitmap = std::move(turned.Bitmap);
}

void TWorkForm::DrawFramesToCanvas(int x0, int y0, int index, TDc &canvas, const TRenderContext &view)
{
    SetOrigin(0, 0);
    const double scale = Zoom / G().DesignScale;
    TFrameSizeGuard frameSize;
    const int first = index < 0 ? 0 : index;
    // A negative index draws the whole document; an index past the end leaves the loop without a
    // round.
    const int last = index < 0 ? FrameCount() - 1 : std::min(index, FrameCount() - 1);
    for (int i = first; i <= last; ++i) {
        TQvCustomFrame &frame = *Frame(i);
        TParsedPlacement p;
        try {
            ParsePlacement(frame, frame.Caption, p);
        } catch (const EDesignFileError &) {
            continue;   // a caption that is no usable placement has no place on the page
        }
        const int left = RoundInt(p.Left * scale) + x0, top = RoundInt(p.Top * scale + y0);
        const int right = RoundInt((p.Left + p.Width) * scale + x0), bottom = RoundInt((p.Top + p.Height) * scale + y0);
        const QRect target(left, top, right - left, bottom - top);
        int width = p.Width, height = p.Height;
        // The placement gives the box after turning, but the frame is drawn upright first. With a
        // box of 300 x 200, angle 90 and scale 0.5 the picture is 100 x 150, and the turn makes it
        // 150 x 100.
        if (p.Angle == 90 || p.Angle == 270)
            std::swap(width, height);
        const int bw = RoundInt(width * scale), bh = RoundInt(height * scale);
        TBitmapSmart picture;
        if (bw <= 0 || bh <= 0 || target.isEmpty() || qint64(bw) * bh > TQvCustomBitmapForm::MaxRenderedPixels ||
            !picture.Allocate(bw, bh, 24))
            continue;
        picture.Fill(TransparentKeyColor);
        // A copy, so that the clip and background set for one frame do not reach the caller's
        // context.
        TRenderContext context = view;
        context.FrameClip = TRegion::FromRect(0, 0, bw, bh);
        {
            // The device context lives in this block only: it must be gone before the turn below
            // replaces the bitmap's storage.
            std::unique_ptr<LBitmapDc> lead = picture.CreateDC();
            TDc &dc = lead->Dc();
            context.Background = &picture;
            DrawFrame(dc, context, false, 0, i);
            context.Background = nullptr;
            G().Param.FrameWidth = RoundInt(width / G().DesignScale);
            G().Param.FrameHeight = RoundInt(height / G().DesignScale);
            DrawFrameOutline(dc, context, i);
        }
        if (p.Angle != 0)
            RotateBitmap24(picture, p.Angle);
        // The target comes from rounded edges, the picture from a rounded size, so they can differ
        // by a pixel: left 12 and width 12 at scale 0.3 give edges 4 and 7, but a picture 4 wide.
        // The stretch absorbs that.
        DrawTransparentStretch(canvas, picture, target, QRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    }
}
