// Drawing the picture object: background, fitted, stretched or natural-size pictures with pan,
// raster and metafile output, panning and quarter turns.
#include "document/objects/QvImageObject.h"

#include "document/RenderContext.h"
#include "document/regions/BezierShapes.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/pictures/QvMetafile.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Region.h"
#include "platform/rt/Numbers.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

constexpr int GradientBands = 255;

// The alpha copy takes its rectangles with inclusive right and bottom edges: it gets the
// Windows rectangle one pixel smaller. Every other output takes them as they are.
QRect Inclusive(const QRect &r)
{
    return WinRect(r.left(), r.top(), RectRight(r) - 1, RectBottom(r) - 1);
}

}   // namespace

// The longer picture side is set to the box first, and the other side follows from the ratio r; if
// that overflows the box, the second limit decides. A 400 x 300 picture in a 200 x 100 box has r =
// 0.75: width 200 would need height 150, so height becomes 100 and width RoundInt(133.3) = 133.
QSize TQvImageObject::FitProportionally(int width, int height, int pictureWidth, int pictureHeight)
{
    // An empty side gives an empty size here, before r divides by the width and a later step may
    // divide by r.
    if (pictureWidth == 0 || pictureHeight == 0)
        return QSize(0, 0);
    const double r = double(pictureHeight) / double(pictureWidth);
    int w, h;
    if (r > 1) {
        h = height;
        w = RoundInt(height / r);
        if (w > width) {
            w = width;
            h = RoundInt(r * width);
        }
    } else {
        w = width;
        h = RoundInt(r * width);
        if (h > height) {
            h = height;
            w = RoundInt(height / r);
        }
    }
    return QSize(w, h);
}

// SetDrawState has to come first, because RotateAngle and the placement of the picture read the
// stored Rotation. DrawsOnShownSide also checks the region index, so the shape lookups below it
// rely on having passed that test.
void TQvImageObject::Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass)
{
    SetDrawState(rotation, context.Rendering);
    if (!DrawsOnShownSide(context, regionIndex, okImage, okImage2) &&
        !DrawsOnShownSide(context, regionIndex, okCalendar, okCalendar2))
        return;
    // A line region gets no background or picture, only its outline.
    if (Shapes->Shapes[size_t(regionIndex)].ShapeKind != skLine) {
        const std::optional<TRegion> previous = dc.ClipRegion();
        const std::unique_ptr<TRegion> clip = Shapes->MakeRegion(&dc, regionIndex, false, &context);
        DrawContent(dc, context, regionIndex, pass, clip.get());
        // The earlier clip is put back, or clipping is removed if there was none, before the
        // outline is drawn. The outline is therefore not cut by a clip meant for the content.
        dc.SelectClipRgn(previous ? &*previous : nullptr);
    }
    if (ShowOutline)
        Outline->DrawLine(dc, regionIndex, pass);
}

void TQvImageObject::DrawBackground(TDc &dc, const QRect &box)
{
    // The stored angle belongs to the unturned frame; RotateAngle adapts it to the turn being
    // drawn, so SetDrawState must have run.
    if (GradientOn)
        GradientFill(dc, box, Colour, GradientEndColour, RotateAngle(GradientAngle), GradientBands);
    else
        dc.FillRect(box.left(), box.top(), RectRight(box), RectBottom(box), TBrush(Colour));
}

void TQvImageObject::DrawContent(TDc &dc, const TRenderContext &context, int regionIndex, int pass,
                                 const TRegion *clip)
{
    if (!ContentVisible)
        return;
    double left = 0, top = 0;
    int W = 0, H = 0;
    GetRegionOrigin(regionIndex, left, top);
    GetRegionSize(regionIndex, W, H);
    // The corner is truncated to whole design units, and the far edges are derived from it so that
    // the box keeps exactly W by H.
    const int x1 = int(left), y1 = int(top), x2 = x1 + W, y2 = y1 + H;
    const double zoom = Shapes->Zoom;
    const int ox = Shapes->DrawOffsetX + Shapes->ScrollOriginX;
    const int oy = Shapes->DrawOffsetY + Shapes->ScrollOriginY;
    // X and Y map design positions to device pixels and include the scroll and draw offsets; Z
    // scales a length or a pan and must not include them. With zoom 0.5 and ox = 10, X(100) is 60
    // while Z(100) is 50.
    auto X = [&](double x) { return RoundInt(x * zoom) + ox; };
    auto Y = [&](double y) { return RoundInt(y * zoom) + oy; };
    auto Z = [&](double v) { return RoundInt(v * zoom); };
    const QRect box = WinRect(X(x1), Y(y1), X(x2), Y(y2));
    // DrawMetafile reads this rectangle for its visibility test, so it has to be current before
    // any picture is drawn.
    ScreenRect = box;

    const bool calendar = IsCalendarRegion(regionIndex);
    // A calendar gets its background even with a picture, since the fitted picture can leave part
    // of the region bare. Other regions get one only when they have no picture.
    if (calendar || !HasPicture())
        DrawBackground(dc, box);
    // The background above is drawn in whatever pass is running, but the picture only in passes 0
    // and 6.
    if ((pass != 0 && pass != 6) || !HasPicture() || Info.PictureWidth == 0 || Info.PictureHeight == 0)
        return;

    const int pw = Info.PictureWidth, ph = Info.PictureHeight;
    int w = 0, h = 0;
    if (Info.StretchMode == stProportional) {
        const QSize fitted = FitProportionally(W, H, pw, ph);
        w = fitted.width();
        h = fitted.height();
    } else if (Info.StretchMode == stNatural) {
        const double scale = context.Scale;
        // Natural size turns picture pixels into design units: 300 pixels at a scale of 3 take 100
        // units.
        w = RoundInt(pw / scale);
        h = RoundInt(ph / scale);
    }
    dc.SetStretchBltMode(smColorOnColor);

    // These are references, so the centring done for a calendar below changes the pan stored in
    // the object and does not end with this drawing.
    int &panX = Info.PanX, &panY = Info.PanY;
    const QRect whole(0, 0, pw, ph);
    if (Info.StretchMode == stProportional) {
        // Whatever pan was stored, a calendar picture is centred. With W = 200 and w = 133 the
        // integer division gives panX = 33.
        if (calendar) {
            panX = (W - w) / 2;
            panY = (H - h) / 2;
        }
        QRect destination;
        // On an axis that the turn reverses, the pan counts from the far edge of the region
        // instead of the near one. At 180 degrees with x2 = 200, panX = 10 and w = 100, the
        // picture spans design x 90 to 190.
        switch (Rotation) {
        case 0:
            destination = QRect(box.left() + Z(panX), box.top() + Z(panY), Z(w), Z(h));
            break;
        case 90:
            destination = WinRect(X(x2 - panX - w), box.top() + Z(panY), X(x2 - panX), box.top() + Z(panY) + Z(h));
            break;
        case 270:
            destination = WinRect(box.left() + Z(panX), Y(y2 - panY - h), box.left() + Z(panX) + Z(w), Y(y2 - panY));
            break;
        case 180:
            destination = WinRect(X(x2 - panX - w), Y(y2 - panY - h), X(x2 - panX), Y(y2 - panY));
            break;
        // A rotation other than a quarter turn puts the picture at the region's corner and ignores
        // the pan.
        default:
            destination = QRect(box.left(), box.top(), Z(w), Z(h));
            break;
        }
        if (Info.Raster)
            DrawRaster(dc, context, destination, whole, pass, w, h, pw, ph, clip);
        else
            DrawMetafile(dc, destination, pass);
        return;
    }
    // The whole picture fills the box and the pan plays no part. The four sizes handed to
    // DrawRaster are read only for natural-size pictures.
    if (Info.StretchMode == stStretch) {
        if (Info.Raster)
            DrawRaster(dc, context, box, whole, pass, pw, ph, pw, ph, clip);
        else
            DrawMetafile(dc, box, pass);
        return;
    }

    // Natural size: the part of the picture that fits the region, moved by the pan.
    const int sw = std::min(w, W - 1), sh = std::min(h, H - 1);
    int dl = box.left(), dt = box.top();
    // A picture smaller than the region ends at its own size, a larger one at the box edge. With W
    // = 200, w = 80 stops at X(x1 + 80), while w = 300 shows sw = 199 units up to the edge.
    int dr = w < W - 1 ? X(x1 + w) : RectRight(box);
    int db = h < H - 1 ? Y(y1 + h) : RectBottom(box);
    // A turn that reverses an axis keeps the picture at that axis's far edge of the region.
    if (Rotation == 90 || Rotation == 180) {
        dl = X(x2 - sw);
        dr = RectRight(box);
    }
    if (Rotation == 270 || Rotation == 180) {
        dt = Y(y2 - sh);
        db = RectBottom(box);
    }
    if (Info.Raster) {
        // The source starts at 0, 0 without the pan, because DrawRaster moves it by the pan itself
        // after clipping.
        DrawRaster(dc, context, WinRect(dl, dt, dr, db), QRect(0, 0, sw, sh), pass, w, h, sw, sh, clip);
        return;
    }
    if (dr <= dl || db <= dt)
        return;
    // A metafile is placed whole, with the pan moving its origin, rather than being cut to a
    // source rectangle as a raster is.
    int ml = box.left() + Z(panX), mt = box.top() + Z(panY);
    // A quarter turn exchanges the pan axes. At 90 degrees panY moves the picture horizontally
    // from the far edge, and the two vertical terms add up to panX: panX = -30 and panY = -10 at
    // zoom 1 give -10 - 20 = -30.
    if (Rotation == 90) {
        ml = X(x2 - pw) - Z(panY);
        mt = box.top() + Z(panY) + Z(panX - panY);
    } else if (Rotation == 270) {
        mt = Y(y2 - ph) - Z(panX);
        ml = box.left() + Z(panX) + Z(panY - panX);
    } else if (Rotation == 180) {
        ml = X(x2 - pw) - Z(panX);
        mt = Y(y2 - ph) - Z(panY);
    }
    DrawMetafile(dc, QRect(ml, mt, Z(pw - 1), Z(ph - 1)), pass);
}

// Source and destination are clipped together first, then the source is moved by the pan, and last
// the output is chosen. Here w and h are the natural size of the picture, sw and sh the size of
// its visible part.
void TQvImageObject::DrawRaster(TDc &dc, const TRenderContext &context, QRect destination, QRect source, int pass,
                                int w, int h, int sw, int sh, const TRegion *clip)
{
    // Empty rectangles must leave here, since the source size is a divisor for the scales and the
    // scales are divisors in the clipping.
    if (destination.width() <= 0 || destination.height() <= 0 || source.width() <= 0 || source.height() <= 0)
        return;
    // Cut the destination to the clip box, and the source by as much, at the unclipped scale.
    int dl = destination.left(), dt = destination.top(), dr = RectRight(destination), db = RectBottom(destination);
    int sl = source.left(), st = source.top(), sr = RectRight(source), sb = RectBottom(source);
    const double scaleX = double(dr - dl) / source.width();
    const double scaleY = double(db - dt) / source.height();
    const QRect clipBox = dc.ClipBox();
    // Left and top are cut at device coordinate 0, not at the clip box. With dl = -50 and a scale
    // of 2, the source starts 25 pixels later and dl becomes 0.
    if (dl < 0) {
        sl += RoundInt(-dl / scaleX);
        dl = 0;
    }
    if (dt < 0) {
        st += RoundInt(-dt / scaleY);
        dt = 0;
    }
    const int clipRight = RectRight(clipBox), clipBottom = RectBottom(clipBox);
    // A clip edge of 0 counts as no limit, and one pixel beyond the edge is kept. With dr = 500,
    // clipRight = 399 and a scale of 2, sr loses 50 and dr becomes 400. The source must be cut
    // first, because it needs the old dr.
    if (clipRight != 0 && dr > clipRight + 1) {
        sr -= RoundInt((dr - clipRight - 1) / scaleX);
        dr = clipRight + 1;
    }
    if (clipBottom != 0 && db > clipBottom + 1) {
        sb -= RoundInt((db - clipBottom - 1) / scaleY);
        db = clipBottom + 1;
    }
    // PanImage keeps the pan at 0 or below, so subtracting it moves the source further into the
    // picture: panX = -30 starts 30 pixels in.
    if (Info.StretchMode == stNatural) {
        const int panX = Info.PanX, panY = Info.PanY;
        switch (Rotation) {
        // The horizontal axis is reversed, so the source is counted back from the far end, and
        // panY moves it. With w = 300, sr = 100, sw = 100 and panY = -20, the source runs from 180
        // to 280.
        case 90: {
            const int left = w + panY - sr;
            sl = left;
            sr = left + sw;
            st -= panX;
            sb -= panX;
            break;
        }
        // Here the vertical axis is the reversed one and panX moves it. With h = 200, sb = 80, sh
        // = 80 and panX = -30, the source runs from 90 to 170.
        case 270: {
            sl -= panY;
            sr -= panY;
            const int newTop = h + panX - sb;
            st = newTop;
            sb = newTop + sh;
            break;
        }
        case 180: {
            const int left = w + panX - sr, newTop = h + panY - sb;
            sl = left;
            sr = left + sw;
            st = newTop;
            sb = newTop + sh;
            break;
        }
        default:
            sl -= panX;
            sr -= panX;
            st -= panY;
            sb -= panY;
            break;
        }
    }
    // Clipping can push an edge past its opposite when nothing of the picture is left to show.
    if (dr <= dl || db <= dt || sr <= sl || sb <= st)
        return;
    const QRect dest = WinRect(dl, dt, dr, db), src = WinRect(sl, st, sr, sb);

    TBitmapSmart &picture = *Info.Raster;
    // When rendering, a band printer in the context takes over the whole output, so nothing more
    // is drawn here.
    if (context.Rendering && context.PrintBands) {
        context.PrintBands(dc, dest, src, picture);
        return;
    }
    // A 32-bit picture blends over what is drawn below it in every drawing, rendered or not.
    if (picture.BitsPerPixel() == 32) {
        // Pass 6 copies the pixels without blending. Otherwise the blend goes into the context's
        // background bitmap if there is one, and directly onto dc if not.
        if (pass == 6)
            picture.PaintRect(dc, src, src, dest, dest, ropSrcCopy);
        else if (TBitmapSmart *background = context.Background)
            DrawAlphaBitmapInRegion(*background, picture, Inclusive(dest), Inclusive(src), clip);
        else
            DrawTransparentStretch(dc, picture, dest, src);
        return;
    }
    picture.PaintRect(dc, src, src, dest, dest, ropSrcCopy);
}

void TQvImageObject::DrawMetafile(TDc &dc, const QRect &destination, int pass)
{
    // A box wholly outside the device context shows nothing of the picture.
    const QSize device = dc.DeviceSize();
    if (ScreenRect.right() < 0 || ScreenRect.bottom() < 0 ||
        (device.isValid() && (ScreenRect.left() >= device.width() || ScreenRect.top() >= device.height())))
        return;
    if (pass != 6) {
        Info.Metafile->DrawMetaFile(dc, destination);
        return;
    }
    TBitmapSmart picture;
    const int pw = Info.PictureWidth, ph = Info.PictureHeight;
    // If the bitmap cannot be allocated, the picture is left out of this drawing without a report.
    if (!picture.Allocate(pw, ph, 24))
        return;
    // A metafile paints only what its records cover, so the bitmap needs a defined ground first.
    picture.Fill(0xFFFFFF);
    {
        auto bitmapDc = picture.CreateDC();
        Info.Metafile->Play(bitmapDc->Dc(), QRect(0, 0, pw, ph));
        // The bitmap's canvas is released before PaintRect uses the bitmap as its source.
        picture.DeleteDC(bitmapDc);
    }
    picture.PaintRect(dc, QRect(0, 0, pw, ph), QRect(0, 0, pw, ph), destination, destination, ropSrcCopy);
}

// Only a natural-size picture whose file still exists can be panned. A true result means that
// panning applies, even if the limits left the pan where it was.
bool TQvImageObject::PanImage(TDc &dc, const TRenderContext &context, int dx, int dy)
{
    if (Info.PictureFile.trimmed().isEmpty() || !QFileInfo(Info.PictureFile).isFile() ||
        Info.StretchMode != stNatural || !Shapes)
        return false;
    const int region = Shapes->CurrentShape;
    int W = 0, H = 0;
    GetRegionSize(region, W, H);
    // A picture larger than the region may move only until its far edge meets the region's:
    // picture 500 in region 200 allows -300 to 0. The test for a smaller picture also keeps the
    // lower bound of std::clamp from exceeding the upper one.
    auto pan = [](int current, int delta, int regionSize, int pictureSize) {
        if (pictureSize < regionSize)
            return 0;
        return std::clamp(current + delta, regionSize - pictureSize, 0);
    };
    Info.PanX = pan(Info.PanX, dx, W, Info.PictureWidth);
    Info.PanY = pan(Info.PanY, dy, H, Info.PictureHeight);
    if (HasRegion(region)) {
        // The copy leaves the caller's context alone; with Rendering off, DrawRaster does not take
        // the PrintBands path.
        TRenderContext panning = context;
        panning.Rendering = false;
        Draw(dc, panning, region, 0, 6);
    }
    return true;
}

void TQvImageObject::RotateImage(int angle, int metafileAngle)
{
    if (Info.Raster && Info.Raster->HasBitmap) {
        if (Info.Raster.use_count() > 1) {
            // Shared with an undo snapshot, which keeps the picture as it was.
            auto own = std::make_shared<TBitmapSmart>();
            own->Assign(Info.Raster.get());
            Info.Raster = std::move(own);
        }
        // Every angle other than 90 and 180 turns the raster by 270.
        Info.Raster->RotateBy(angle == 90 ? 90 : angle == 180 ? 180 : 270);
    }
    if (Info.Metafile) {
        if (metafileAngle != 0) {
            // A metafile is replaced by a turned one, whereas an angle of 0 loads the picture file
            // again and drops earlier turns. If that load fails, the current metafile stays.
            Info.Metafile = RotateMetafileByTransform(*Info.Metafile, Info.Metafile->Width(), Info.Metafile->Height(),
                                                      metafileAngle);
        } else if (QFileInfo(Info.PictureFile).isFile()) {
            auto reloaded = std::make_unique<TQvMetafile>();
            if (reloaded->LoadFromFile(Info.PictureFile))
                Info.Metafile = std::move(reloaded);
        }
    }
    // The stored size must follow the turn, as fitting, panning and source rectangles are computed
    // from it; a half turn leaves it unchanged.
    if (angle != 180)
        std::swap(Info.PictureWidth, Info.PictureHeight);
}
