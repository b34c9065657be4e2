// Playing EMF records onto a device context: handle table, objects, state, drawing, clipping.
#include "platform/gdi/Dc.h"
#include "platform/gdi/DibCodec.h"
#include "platform/gdi/Metafile.h"
#include "platform/rt/TextCodec.h"

#include <QtEndian>
#include <cmath>

namespace {

// Top bit of the handle in a SELECTOBJECT record: when set, the other bits are a stock object
// number and not a slot of the handle table. 0x80000007 therefore asks SelectStockObject for
// number 7, the black pen.
constexpr std::uint32_t kStockFlag = 0x80000000;
// Checked before a count is used for an allocation or cast to int, so a record cannot claim
// billions of points.
constexpr std::uint32_t kMaxPoints = 4'000'000;

// Six consecutive floats, 24 bytes, in the order the QTransform constructor takes them: the 2x2
// part row by row, then the translation. The callers test that the bytes are there.
QTransform XForm(const TEmfRecord &r, qint64 o)
{
    return QTransform(r.F32(o), r.F32(o + 4), r.F32(o + 8), r.F32(o + 12), r.F32(o + 16), r.F32(o + 20));
}

// Points of a record: 32-bit (8 bytes each) or 16-bit (4 bytes each) from offset o.
std::optional<QPolygon> ReadPoints(const TEmfRecord &r, qint64 o, std::uint32_t count, bool small)
{
    const qint64 size = small ? 4 : 8;
    // The size is worked out in 64 bits and tested before the polygon is allocated, so a large
    // count in a short record costs nothing. Three 16-bit points at offset 28 need 12 bytes, 28 to
    // 39.
    if (count > kMaxPoints || !r.Fits(o, qint64(count) * size))
        return std::nullopt;
    QPolygon points(static_cast<int>(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        const qint64 p = o + qint64(i) * size;
        // 32-bit points go through Coord, which limits them to the drawing range; 16-bit values
        // cannot leave that range and are taken as they are.
        points[int(i)] = small ? QPoint(r.I16(p), r.I16(p + 2)) : QPoint(r.Coord(p), r.Coord(p + 4));
    }
    return points;
}

// Reads the layout shared by the multi-polygon records: polygon count at 24, total of points at
// 28, one point count per polygon from 32, then the points of the polygons in a single run. With
// two polygons of 3 and 4 points the counts lie at 32 and 36 and the 7 points start at 40.
std::optional<QVector<QPolygon>> ReadPolyPoints(const TEmfRecord &r, bool small)
{
    const std::uint32_t nPolys = r.U32(24), total = r.U32(28);
    if (nPolys > kMaxPoints || total > kMaxPoints || !r.Fits(32, qint64(nPolys) * 4))
        return std::nullopt;
    const qint64 pointsAt = 32 + qint64(nPolys) * 4;
    const std::optional<QPolygon> all = ReadPoints(r, pointsAt, total, small);
    if (!all)
        return std::nullopt;
    QVector<QPolygon> polys;
    polys.reserve(nPolys);
    qint64 used = 0;
    for (std::uint32_t i = 0; i < nPolys; ++i) {
        const std::uint32_t n = r.U32(32 + 4 * qint64(i));
        // The counts must not add up to more than the total that was read; used is 64-bit, so the
        // sum cannot wrap even for a count near 2^32. Counts adding up to less are accepted and
        // the points left over are ignored.
        if (used + n > total)
            return std::nullopt;
        polys.append(all->mid(int(used), int(n)));
        used += n;
    }
    return polys;
}

// extended: a pen of EXTCREATEPEN, whose type bits tell cosmetic from geometric.
TPen PenFromStyle(std::uint32_t style, int width, TColorRef color, bool extended)
{
    // The style word packs four fields: dash style in the low 4 bits, end cap in 0xF00, join in
    // 0xF000 and pen type in 0xF0000. 0x11200 is thus a solid geometric pen with flat caps and
    // bevel joins. The top byte of the colour is dropped.
    TPen pen(TPenStyle(style & 0x0F), width, color & 0xFFFFFF);
    // Four bits can hold numbers beyond the last known style; those draw as solid lines.
    if (pen.Style > psAlternate)
        pen.Style = psSolid;
    pen.Geometric = (style & 0xF0000) == 0x10000;
    // A plain CREATEPEN pen does not become cosmetic here, because the absence of the geometric
    // bit says something only in an extended pen.
    pen.Cosmetic = extended && !pen.Geometric;
    const std::uint32_t cap = style & 0xF00, join = style & 0xF000;
    // Round is the answer both for zero bits and for cap or join values not listed.
    pen.EndCap = cap == 0x100 ? pcSquare : cap == 0x200 ? pcFlat : pcRound;
    pen.Join = join == 0x1000 ? pjBevel : join == 0x2000 ? pjMiter : pjRound;
    return pen;
}

// Colours of the stock brushes by stock number. Number 18 gets the same white as number 0, and
// number 5 reaches the default and becomes the hollow brush.
TBrush StockBrush(std::uint32_t index)
{
    switch (index) {
    case 0: return TBrush(0xFFFFFF);
    case 1: return TBrush(0xC0C0C0);
    case 2: return TBrush(0x808080);
    case 3: return TBrush(0x404040);
    case 4: return TBrush(0);
    case 18: return TBrush(0xFFFFFF);
    default: return TBrush::Hollow();
    }
}

} // namespace

TEmfPlayback::TEmfPlayback(TDc *dc, const TEnhMetafile &metafile) : FDc(dc), FMetafile(metafile)
{
    // The table gets its size here and is not grown later, so a record that names a handle beyond
    // the header's count fails. The lower bound keeps slot 0 in existence; the upper one keeps a
    // false count from reserving much memory.
    FObjects.resize(std::clamp<std::uint32_t>(metafile.Header().Handles, 1, kMaxMetafileHandles));
}

// Gives the context its state back when playback is left without End, for example by an exception
// from a callback. End clears FStarted, so the state is not restored twice.
TEmfPlayback::~TEmfPlayback()
{
    if (FStarted)
        End();
}

// Unlike Slot, this answers slot 0 too, so a caller that must not accept the metafile's own slot
// tests for 0 itself. The pointer leads into the table: a later create or delete record changes
// what it points to.
const TGdiObject *TEmfPlayback::Object(std::uint32_t index) const
{
    return index < FObjects.size() ? &FObjects[index] : nullptr;
}

TGdiObject *TEmfPlayback::Slot(std::uint32_t index)
{
    return index == 0 || index >= FObjects.size() ? nullptr : &FObjects[index];
}

// A slot that is still occupied is simply overwritten; a record need not delete the old object
// first.
bool TEmfPlayback::SetObject(std::uint32_t index, TGdiObject object)
{
    TGdiObject *slot = Slot(index);
    if (!slot)
        return false;
    *slot = std::move(object);
    return true;
}

// The four offsets do not locate the bitmap itself but the record fields that hold its offsets and
// sizes, as these lie at different places in blits, DIB records and brushes. For BITBLT they are
// 84, 88, 92 and 96.
QImage TEmfPlayback::Bitmap(const TEmfRecord &r, qint64 offBmiAt, qint64 cbBmiAt, qint64 offBitsAt, qint64 cbBitsAt,
                            bool premultiplied)
{
    const std::uint32_t offBmi = r.U32(offBmiAt), cbBmi = r.U32(cbBmiAt);
    const std::uint32_t offBits = r.U32(offBitsAt), cbBits = r.U32(cbBitsAt);
    // A zero header size means that the record carries no bitmap. Fields past the record's end
    // read as 0 and so end up here as well.
    if (cbBmi == 0 || !r.Fits(offBmi, cbBmi) || !r.Fits(offBits, cbBits))
        return {};
    // Views of the record's bytes, which outlive the decoding: a bitmap is not copied to be read.
    const QByteArray info = QByteArray::fromRawData(r.Bytes().constData() + offBmi, cbBmi);
    // The pixel count comes from the bitmap's header alone, so the budget can refuse it before any
    // decoding work is done.
    const qint64 pixels = DibPixelCount(info);
    // After four bitmaps of 16,777,216 pixels the remainder is 0, and a further one with any
    // pixels is refused.
    if (pixels > kMaxMetafileDecodedPixels - FDecodedPixels)
        return {};
    // Charged before the cache is asked, so a cached bitmap costs as much budget as a decoded one.
    // Otherwise a picture could come out different on its second playback, when more of its
    // bitmaps are cached.
    FDecodedPixels += pixels;
    if (const QImage *cached = FMetafile.CachedBitmap(r, offBmi, premultiplied))
        return *cached;
    const QImage image = DecodeDib(info, QByteArray::fromRawData(r.Bytes().constData() + offBits, cbBits),
                                   premultiplied ? daPremultiplied : daIgnore);
    FMetafile.CacheBitmap(r, offBmi, premultiplied, image);
    return image;
}

// Builds the scale and shift that take the frame's top left corner to dest's. A frame of 99.7 x
// 50.2 played into 100 x 50 is within half a pixel both ways and gets a scale of exactly 1.
QTransform TEmfPlayback::FrameToDest(const QRect &dest) const
{
    QRectF frame = FMetafile.FramePixels();
    // A frame within half a pixel of the destination's size is that size: the frame is stored
    // in 0.01 mm, and a picture played at its own size maps one to one, not 0.99999 to one
    // (whole-pixel coordinates and text stay unscaled).
    auto snap = [](double extent, int target) { return std::abs(extent - target) < 0.5 ? double(target) : extent; };
    // Both sides must be close, or neither is adjusted. The sizes are compared without sign
    // because a mirrored destination has a negative width or height; the sign returns in the scale
    // below.
    if (std::abs(dest.width()) > 0 && std::abs(dest.height()) > 0 &&
        snap(frame.width(), std::abs(dest.width())) == std::abs(dest.width()) &&
        snap(frame.height(), std::abs(dest.height())) == std::abs(dest.height()))
        frame = QRectF(std::round(frame.left()), std::round(frame.top()), std::abs(dest.width()), std::abs(dest.height()));
    // An empty frame has no scale to derive and is mapped one to one, which also avoids the
    // division by zero.
    const double sx = frame.width() > 0 ? dest.width() / frame.width() : 1;
    const double sy = frame.height() > 0 ? dest.height() / frame.height() : 1;
    // The shift undoes the scaled frame origin. With a frame from 10 to 110, dest.left() 300 and
    // dest.width() -200, sx is -2 and the shift 320, so x 10 lands on 300 and x 110 on 100.
    return QTransform(sx, 0, 0, sy, dest.left() - frame.left() * sx, dest.top() - frame.top() * sy);
}

// Prepares the context in a fixed order: the caller's clipping and transform are read first, then
// the state is saved, then it is reset and set up for the picture. Reading them after
// ResetToDefaults would lose the caller's settings. A second call, or one without a context, does
// nothing.
void TEmfPlayback::Begin(const QRect &dest)
{
    if (!FDc || FStarted)
        return;
    FStarted = true;
    const std::optional<TRegion> visible = FDc->VisibleRegion();
    // QTransform products apply the left factor first: frame to destination, then the caller's own
    // mapping to the device.
    FPictureTransform = FrameToDest(dest) * FDc->LogicalToDevice();
    // A destination without width or height gives a determinant of 0. NaN fails the comparison
    // with 1e-12, so it needs the separate test for finite values.
    FMuted = std::abs(FPictureTransform.determinant()) < 1e-12 || !std::isfinite(FPictureTransform.determinant());
    // The depth kept here is what End returns to, and the floor that RESTOREDC records of the
    // picture may not go below.
    FSavedDepth = FDc->SaveDC();
    FDc->ResetToDefaults();
    FDc->SetBaseTransform(FPictureTransform);
    const TEmfHeader &h = FMetafile.Header();
    // Dots per inch of the reference device: with the header's defaults, 2400 pixels on 635 mm
    // give 2400 * 25.4 / 635 = 96.
    FDc->SetMetricResolution(h.DevicePixels.width() * 25.4 / h.DeviceMillimeters.width(),
                             h.DevicePixels.height() * 25.4 / h.DeviceMillimeters.height());
    // The caller's visible area goes into the meta region and not into the clip region, because
    // records of the picture may replace or drop the clip region.
    FDc->SetMetaRegion(visible);
    FDc->SetGraphicsMode(gmAdvanced);
    FOuterClip = visible;
    // A picture played inside another one spends from the outer budget too.
    FOuterWorkLimit = FDc->WorkLimit();
    // A target of 800 x 600 pixels allows 480,000 * 64 = 30,720,000 units.
    const qint64 budget = kMetafileWorkPerPixel * FDc->PixelCount();
    // Takes the nearer of the two limits. With an outer limit of 100 and a budget of 50, work done
    // of 30 sets the limit to 80, while work done of 80 leaves it at 100.
    FDc->SetWorkLimit(FDc->WorkDone() > FOuterWorkLimit - budget ? FOuterWorkLimit : FDc->WorkDone() + budget);
}

// Answers false again once End has run, so a caller that wants to report the failure must ask
// before ending playback.
bool TEmfPlayback::Exhausted() const { return FDc && FStarted && FDc->WorkExhausted(); }

void TEmfPlayback::End()
{
    if (!FDc || !FStarted)
        return;
    FStarted = false;
    // A picture may stop between BEGINPATH and ENDPATH; its open path must not stay behind in the
    // caller's context.
    if (FDc->InPathBracket())
        FDc->AbortPath();
    // Going back to the depth noted in Begin also drops states the picture saved and did not
    // restore.
    FDc->RestoreDC(FSavedDepth);
    FDc->SetWorkLimit(FOuterWorkLimit);
}

// Numbers without an entry here select nothing but still count as success, so a picture that names
// one plays on.
bool TEmfPlayback::SelectStockObject(std::uint32_t index)
{
    if (!FDc)
        return true;
    if (index <= 5 || index == 18) {
        FDc->SelectBrush(StockBrush(index));
    } else if (index == 6) {
        FDc->SelectPen(TPen(psSolid, 0, 0xFFFFFF));
    } else if (index == 7 || index == 19) {
        FDc->SelectPen(TPen(psSolid, 0, 0));
    } else if (index == 8) {
        FDc->SelectPen(TPen(psNull, 0, 0));
    } else if (index >= 10 && index <= 17 && index != 15) {
        // 15 is left out of the range because it is the default palette, which is not a font.
        TFont font;
        // 10, 11 and 16 are the fixed-pitch stock fonts; the others in the range get a
        // proportional face.
        font.FaceName = index == 10 || index == 11 || index == 16 ? QStringLiteral("Courier New")
                                                                  : QStringLiteral("MS Sans Serif");
        // A negative height asks for the height of the characters, not of the whole line cell.
        font.Height = -13;
        FDc->SelectFont(font);
    }
    return true;
}

// Sends a record to the method for its group. Object records come before the test for a missing or
// muted context, so the handle table follows the picture even when nothing is drawn, and a later
// record finds its objects under the right handles.
bool TEmfPlayback::PlayRecord(const TEmfRecord &r)
{
    // Type and size alone take 8 bytes.
    if (r.Size() < 8)
        return false;
    // The record pictures hold most of, before any other is looked for.
    if (r.Type() == emrRectangle && FDc && !FMuted)
        return PlayRectangle(r);
    switch (r.Type()) {
    case emrSelectObject:
    case emrCreatePen:
    case emrExtCreatePen:
    case emrCreateBrushIndirect:
    case emrCreateMonoBrush:
    case emrCreateDibPatternBrushPt:
    case emrDeleteObject:
    case emrExtCreateFontIndirectW:
    case emrCreatePalette:
    case emrSelectPalette:
    case emrRealizePalette:
    case emrSetPaletteEntries:
    case emrResizePalette: return PlayObject(r);
    default: break;
    }
    // Without a place to draw, a record is passed over and not reported as malformed.
    if (!FDc || FMuted)
        return true;
    switch (r.Type()) {
    case emrBitBlt:
    case emrStretchBlt:
    case emrMaskBlt:
    case emrPlgBlt:
    case emrSetDIBitsToDevice:
    case emrStretchDIBits:
    case emrAlphaBlend:
    case emrTransparentBlt: return PlayBitmap(r);
    case emrExtTextOutA:
    case emrExtTextOutW: return PlayText(r);
    case emrSmallTextOut: return PlaySmallText(r);
    case emrOffsetClipRgn:
    case emrExcludeClipRect:
    case emrIntersectClipRect:
    case emrExtSelectClipRgn:
    case emrSelectClipPath:
    case emrSetMetaRgn: return PlayClip(r);
    // The records pictures hold most of, straight to their drawing.
    case emrEllipse:
    case emrPolygon16:
    case emrPolyline16:
    case emrPolyBezier16:
    case emrPolyPolygon16: return PlayDrawing(r);
    default: break;
    }
    // PlayState answers false both for records it does not know and for those it refuses. A
    // refused one then goes through PlayDrawing, which has no case for it and answers false too,
    // so the result stays right as long as the two share no type.
    if (PlayState(r))
        return true;
    return PlayDrawing(r);
}

bool TEmfPlayback::PlayObject(const TEmfRecord &r)
{
    // The handle sits at the same place in the records handled below that use one. In a record too
    // short for it, it reads as 0, which Slot refuses.
    const std::uint32_t ih = r.U32(8);
    switch (r.Type()) {
    case emrSelectObject: {
        if (!r.Fits(8, 4))
            return false;
        if (ih & kStockFlag)
            return SelectStockObject(ih & ~kStockFlag);
        const TGdiObject *object = Object(ih);
        if (!object || ih == 0)
            return false;
        if (!FDc)
            return true;
        // A palette matches none of the three kinds and is not monostate either, so selecting one
        // succeeds without effect. An emptied slot is an error.
        if (const TPen *pen = std::get_if<TPen>(object))
            FDc->SelectPen(*pen);
        else if (const TBrush *brush = std::get_if<TBrush>(object))
            FDc->SelectBrush(*brush);
        else if (const TFont *font = std::get_if<TFont>(object))
            FDc->SelectFont(*font);
        else if (std::holds_alternative<std::monostate>(*object))
            return false;
        return true;
    }
    case emrDeleteObject: {
        TGdiObject *slot = Slot(ih);
        if (!r.Fits(8, 4) || !slot)
            return false;
        // The slot stays in the table and can be filled again by a later create record.
        slot->emplace<std::monostate>();
        return true;
    }
    case emrCreatePen:
        if (!r.Fits(8, 20))
            return false;
        // Style at 12, width at 16, colour at 24. The width is stored as a point, and its y part
        // at 20 is not used.
        return SetObject(ih, PenFromStyle(r.U32(12), r.Coord(16), r.U32(24), false));
    case emrExtCreatePen: {
        // The pen data starts at 28, behind the offsets and sizes of a pattern bitmap: style,
        // width, brush style, colour, hatch and the number of dashes at 48. The 44 bytes tested
        // reach just past that number.
        if (!r.Fits(8, 44))
            return false;
        const std::uint32_t style = r.U32(28), brushStyle = r.U32(36);
        TPen pen = PenFromStyle(style, int(r.U32(32)), r.U32(40), true);
        // A pen whose brush is null leaves no mark, whatever its line style says.
        if (brushStyle == bsNull)
            pen.Style = psNull;
        if (pen.Style == psUserStyle) {
            // At most 16 dash lengths are taken, and a length of 0 is raised to 1. A larger count,
            // or one that does not fit the record, leaves the list empty.
            const std::uint32_t n = r.U32(48);
            if (n <= 16 && r.Fits(52, qint64(n) * 4))
                for (std::uint32_t i = 0; i < n; ++i)
                    pen.UserDashes.append(std::max<qreal>(1, r.U32(52 + 4 * i)));
            // Qt dash patterns need an even number of entries, dash and gap in turn, so the last
            // one is repeated: 3, 1, 2 becomes 3, 1, 2, 2. An empty list is even, so last() is not
            // called on it.
            if (pen.UserDashes.size() % 2)
                pen.UserDashes.append(pen.UserDashes.last());
            // With no usable lengths the line is drawn solid.
            if (pen.UserDashes.isEmpty())
                pen.Style = psSolid;
        }
        return SetObject(ih, pen);
    }
    case emrCreateBrushIndirect: {
        TGdiObject *slot = Slot(ih);
        // Tested before the slot is touched: emplace destroys the object that was there, which a
        // malformed record must not do.
        if (!r.Fits(8, 16) || !slot)
            return false;
        // Made in its slot: pictures make a brush for nearly every colour change.
        TBrush &brush = slot->emplace<TBrush>(r.U32(16) & 0xFFFFFF);
        const std::uint32_t style = r.U32(12);
        // Styles other than null and hatched keep the plain brush in the record's colour. Hatch
        // numbers beyond the last known one are limited to it.
        if (style == bsNull) {
            brush.Style = bsNull;
        } else if (style == bsHatched) {
            brush.Style = bsHatched;
            brush.Hatch = THatchStyle(std::min<std::uint32_t>(r.U32(20), hsDiagCross));
        }
        return true;
    }
    case emrCreateMonoBrush:
    case emrCreateDibPatternBrushPt: {
        if (!r.Fits(8, 24))
            return false;
        // Tiles stay in the handle table, so their total is bounded, not only each one.
        const qint64 tilePixels = DibPixelCount(r.Slice(r.U32(16), r.U32(20)));
        QImage tile;
        // Compared before decoding, by the size the header declares, so a tile that would exceed
        // the total is not decoded at all.
        if (tilePixels <= kMaxMetafileBitmapPixels - FPatternPixels) {
            tile = Bitmap(r, 16, 20, 24, 28);
            // A failed decoding gives a null image of 0 x 0 and adds nothing to the total.
            FPatternPixels += qint64(tile.width()) * tile.height();
        }
        TBrush brush;
        // A tile that cannot be used is replaced by a mid-grey brush. The slot is filled all the
        // same, so later records that select this handle do not fail.
        if (tile.isNull()) {
            brush.Style = bsSolid;
            brush.Color = 0x808080;
        } else {
            // Monochrome brushes are reduced to two colours. Threshold dithering decides pixel by
            // pixel and spreads no error into neighbours, so a pattern keeps its shape.
            if (r.Type() == emrCreateMonoBrush)
                tile = tile.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
            brush = TBrush::FromPattern(tile);
        }
        return SetObject(ih, brush);
    }
    case emrExtCreateFontIndirectW: {
        const std::optional<TFont> font = ReadEmfFont(r);
        return font && SetObject(ih, *font);
    }
    case emrCreatePalette: {
        if (!r.Fits(12, 4))
            return false;
        // The entry count is the 16-bit word after the palette version, and the entries start at
        // 16. Their full length is tested before the first one is read.
        const std::uint16_t n = r.U16(14);
        TEmfPalette palette;
        if (!r.Fits(16, qint64(n) * 4))
            return false;
        for (int i = 0; i < n; ++i) {
            // Red is the lowest byte: 0x00FF8040 is red 0x40, green 0x80 and blue 0xFF.
            const std::uint32_t e = r.U32(16 + 4 * i);
            palette.append(MakeColorRef(int(e & 0xFF), int((e >> 8) & 0xFF), int((e >> 16) & 0xFF)));
        }
        return SetObject(ih, palette);
    }
    default: return true; // palettes need no realising on true-colour targets
    }
}

bool TEmfPlayback::PlayState(const TEmfRecord &r)
{
    // PlayRecord has turned away playbacks without a context before it calls this, so the pointer
    // may be used. The same holds for the drawing, clip, bitmap and text methods.
    TDc &dc = *FDc;
    switch (r.Type()) {
    case emrSetWindowExtEx: dc.SetWindowExt(r.Coord(8), r.Coord(12)); return true;
    case emrSetWindowOrgEx: dc.SetWindowOrg(r.Coord(8), r.Coord(12)); return true;
    case emrSetViewportExtEx: dc.SetViewportExt(r.Coord(8), r.Coord(12)); return true;
    case emrSetViewportOrgEx: dc.SetViewportOrg(r.Coord(8), r.Coord(12)); return true;
    case emrSetBrushOrgEx: dc.SetBrushOrg(r.Coord(8), r.Coord(12)); return true;
    // Known records that this player does not act on; answering true keeps them from counting as
    // failures.
    case emrSetMapperFlags:
    case emrSetColorAdjustment:
    case emrSetIcmMode:
    case emrSetLayout:
    case emrGdiComment: return true;
    case emrSetMapMode: dc.SetMapMode(TMapMode(r.U32(8))); return true;
    case emrSetBkMode: dc.SetBkMode(TBkMode(r.U32(8))); return true;
    case emrSetPolyFillMode: dc.SetPolyFillMode(TPolyFillMode(r.U32(8))); return true;
    case emrSetRop2: dc.SetROP2(TRop2(r.U32(8))); return true;
    case emrSetStretchBltMode: dc.SetStretchBltMode(TStretchMode(r.U32(8))); return true;
    case emrSetTextAlign: dc.SetTextAlign(int(r.U32(8))); return true;
    case emrSetTextColor: dc.SetTextColor(r.U32(8)); return true;
    case emrSetBkColor: dc.SetBkColor(r.U32(8)); return true;
    case emrMoveToEx: dc.MoveTo(r.Coord(8), r.Coord(12)); return true;
    case emrScaleViewportExtEx: dc.ScaleViewportExt(r.Coord(8), r.Coord(12), r.Coord(16), r.Coord(20)); return true;
    case emrScaleWindowExtEx: dc.ScaleWindowExt(r.Coord(8), r.Coord(12), r.Coord(16), r.Coord(20)); return true;
    case emrSaveDc:
        // Counted from the depth at the start of the picture, so states saved by the caller do not
        // use up the allowance.
        if (dc.SavedDepth() - FSavedDepth >= kMaxMetafileSavedStates)
            return false;
        dc.SaveDC();
        return true;
    case emrRestoreDc: {
        // Relative counts back from the newest saved state, so 0 and positive numbers are refused.
        // The sum below is the number of the state to restore: with FSavedDepth 1 and SavedDepth()
        // 2, -1 gives 2 and passes, while -2 gives 1, the state saved by Begin, and is refused.
        const int relative = r.Coord(8);
        // A picture may not restore states that were saved before it started.
        if (relative >= 0 || dc.SavedDepth() + relative + 1 <= FSavedDepth)
            return false;
        return dc.RestoreDC(relative);
    }
    case emrSetWorldTransform: return r.Fits(8, 24) && dc.SetWorldTransform(XForm(r, 8));
    case emrModifyWorldTransform:
        // The mode follows the 24 bytes of the matrix, hence the test for 28.
        return r.Fits(8, 28) && dc.ModifyWorldTransform(XForm(r, 8), TWorldTransformMode(r.U32(32)));
    case emrSetArcDirection: dc.SetArcDirection(TArcDirection(r.U32(8))); return true;
    case emrSetTextJustification: dc.SetTextJustification(r.Coord(8), r.Coord(12)); return r.Fits(8, 8);
    case emrSetMiterLimit: {
        // The limit may be stored as a float or as an integer. The integer 10 read as a float is a
        // tiny number below 1, so the same four bytes are then read as an integer. The condition
        // is written as a negation so that NaN takes this way too.
        float limit = r.F32(8);
        if (!(limit >= 1 && limit < 1000))
            limit = float(r.U32(8));
        dc.SetMiterLimit(std::clamp(limit, 1.0f, 1000.0f));
        return true;
    }
    case emrBeginPath: return dc.BeginPath();
    case emrEndPath: return dc.EndPath();
    case emrCloseFigure: return dc.CloseFigure();
    case emrFillPath: return dc.FillPath();
    case emrStrokeAndFillPath: return dc.StrokeAndFillPath();
    case emrStrokePath: return dc.StrokePath();
    case emrFlattenPath: return dc.FlattenPath();
    case emrWidenPath: return dc.WidenPath();
    case emrAbortPath: return dc.AbortPath();
    default: return false;
    }
}

bool TEmfPlayback::PlayDrawing(const TEmfRecord &r)
{
    TDc &dc = *FDc;
    const std::uint32_t type = r.Type();
    if (IsPolyPointsRecord(type)) {
        // Bounds fill 8 to 23, the point count is at 24 and the points start at 28.
        // IsPolyPointsRecord has limited the type to two runs of numbers, so one comparison tells
        // the 16-bit forms apart.
        const std::optional<QPolygon> pts = ReadPoints(r, 28, r.U32(24), type >= emrPolyBezier16);
        if (!pts)
            return false;
        DrawPolyRecordPoints(dc, type, *pts);
        return true;
    }
    switch (type) {
    case emrPolyPolyline:
    case emrPolyPolygon:
    case emrPolyPolyline16:
    case emrPolyPolygon16: {
        const std::optional<QVector<QPolygon>> polys = ReadPolyPoints(r, type >= emrPolyPolyline16);
        if (!polys)
            return false;
        if (type == emrPolyPolyline || type == emrPolyPolyline16)
            dc.PolyPolyline(*polys);
        else
            dc.PolyPolygon(*polys);
        return true;
    }
    case emrPolyDraw:
    case emrPolyDraw16: {
        const std::uint32_t n = r.U32(24);
        const bool small = type == emrPolyDraw16;
        const std::optional<QPolygon> pts = ReadPoints(r, 28, n, small);
        // One type byte per point follows the whole run of points: with four 16-bit points the
        // types start at 28 + 16 = 44.
        const qint64 typesAt = 28 + qint64(n) * (small ? 4 : 8);
        if (!pts || !r.Fits(typesAt, n))
            return false;
        // Kept by hand for closing figures outside a path bracket. Until the first move, a figure
        // starts at the current position.
        QPoint figureStart = dc.CurrentPosition();
        for (std::uint32_t i = 0; i < n; ++i) {
            const int t = std::uint8_t(r.Bytes()[typesAt + i]);
            const QPoint p = (*pts)[int(i)];
            // Bits 2 and 4 together mean a move, 2 alone a line and 4 alone a Bézier curve, so
            // both bits are masked before comparing.
            if ((t & 6) == 6) {
                dc.MoveTo(p.x(), p.y());
                figureStart = p;
            } else if ((t & 6) == 2) {
                dc.LineTo(p.x(), p.y());
            } else if ((t & 6) == 4 && i + 2 < n) {
                // A curve takes this point and the next two, and the index then skips those two. A
                // curve with fewer points left is not drawn.
                dc.PolyBezierTo(QPolygon({p, (*pts)[int(i + 1)], (*pts)[int(i + 2)]}));
                i += 2;
            }
            if (t & 1) {
                // Inside a path bracket the figure is closed as part of the path; outside one, a
                // line is drawn back to its first point.
                if (dc.InPathBracket())
                    dc.CloseFigure();
                else
                    dc.LineTo(figureStart.x(), figureStart.y());
            }
        }
        return true;
    }
    case emrEllipse: {
        // RectL builds the QRect from two corner points, so right() and bottom() give back the
        // stored numbers without the usual difference of one. The other shapes below rely on this
        // too.
        const QRect b = r.RectL(8);
        dc.Ellipse(b.left(), b.top(), b.right(), b.bottom());
        return r.Fits(8, 16);
    }
    case emrRectangle: return PlayRectangle(r);
    case emrRoundRect: {
        if (!r.Fits(8, 24))
            return false;
        const QRect b = r.RectL(8);
        dc.RoundRect(b.left(), b.top(), b.right(), b.bottom(), r.Coord(24), r.Coord(28));
        return true;
    }
    case emrArc:
    case emrChord:
    case emrPie:
    case emrArcTo: {
        // 16 bytes for the bounding rectangle and 8 for each of the two points that set where the
        // arc starts and ends.
        if (!r.Fits(8, 32))
            return false;
        const QRect b = r.RectL(8);
        const int xs = r.Coord(24), ys = r.Coord(28), xe = r.Coord(32), ye = r.Coord(36);
        if (type == emrArc)
            dc.Arc(b.left(), b.top(), b.right(), b.bottom(), xs, ys, xe, ye);
        else if (type == emrChord)
            dc.Chord(b.left(), b.top(), b.right(), b.bottom(), xs, ys, xe, ye);
        else if (type == emrPie)
            dc.Pie(b.left(), b.top(), b.right(), b.bottom(), xs, ys, xe, ye);
        else
            dc.ArcTo(b.left(), b.top(), b.right(), b.bottom(), xs, ys, xe, ye);
        return true;
    }
    case emrAngleArc: {
        if (!r.Fits(8, 20))
            return false;
        const int cx = r.Coord(8), cy = r.Coord(12);
        // The radius is stored unsigned and is limited to the range of coordinates before it
        // becomes an int.
        const int radius = int(std::min<std::uint32_t>(r.U32(16), 1u << 26));
        const double start = r.F32(20), sweep = std::clamp(r.F32(24), -360.0f, 360.0f);
        // Clamping turns an infinite sweep into a full turn but lets NaN through; the start angle
        // has not been limited at all. Rounding either one to a pixel needs a finite value.
        if (!std::isfinite(start) || !std::isfinite(sweep))
            return false;
        auto at = [&](double deg) {
            // Angles run counterclockwise in degrees while y grows downwards, so the sine is
            // subtracted. With centre (100, 100), radius 50, start 0 and sweep 90, the arc runs
            // from (150, 100) to (100, 50).
            const double a = deg * M_PI / 180;
            return QPoint(cx + int(std::lround(radius * std::cos(a))), cy - int(std::lround(radius * std::sin(a))));
        };
        // The sign of the sweep decides the direction for this one arc. The old direction is put
        // back afterwards, because later arc records depend on it.
        const TArcDirection old = dc.SetArcDirection(sweep >= 0 ? adCounterClockwise : adClockwise);
        const QPoint s = at(start), e = at(start + sweep);
        dc.ArcTo(cx - radius, cy - radius, cx + radius, cy + radius, s.x(), s.y(), e.x(), e.y());
        dc.SetArcDirection(old);
        return true;
    }
    case emrLineTo: dc.LineTo(r.Coord(8), r.Coord(12)); return r.Fits(8, 8);
    case emrSetPixelV: dc.SetPixel(r.Coord(8), r.Coord(12), r.U32(16)); return r.Fits(8, 12);
    case emrExtFloodFill:
        // The mask keeps the fill type to its two values, whatever else the field holds.
        return r.Fits(8, 16) && dc.ExtFloodFill(r.Coord(8), r.Coord(12), r.U32(16), TFloodFillType(r.U32(20) & 1));
    case emrFillRgn:
    case emrFrameRgn:
    case emrInvertRgn:
    case emrPaintRgn: {
        const std::uint32_t cb = r.U32(24);
        // The region data starts behind the record's own fields: FILLRGN has a brush handle at 28,
        // FRAMERGN also the frame's width and height at 32 and 36, and the other two have nothing
        // in between.
        const qint64 at = type == emrFillRgn ? 32 : type == emrFrameRgn ? 40 : 28;
        if (!r.Fits(at, cb))
            return false;
        TRegionBuild build = dc.RegionBuild(true);
        const std::optional<TRegion> rgn = TRegion::FromRegionData(r.Slice(at, cb), &FPictureTransform, &build);
        // SpendWork stands first in the condition so that the work of reading the region is
        // charged even when the data turns out to be bad.
        if (!dc.SpendWork(build.Work) || !rgn)
            return false;
        // Inverting and painting name no brush in the record, so they are done before the lookup;
        // offset 28 already holds region data for them.
        if (type == emrInvertRgn) {
            dc.InvertRgn(*rgn);
            return true;
        }
        if (type == emrPaintRgn) {
            dc.PaintRgn(*rgn);
            return true;
        }
        const TGdiObject *object = Object(r.U32(28));
        const TBrush *brush = object ? std::get_if<TBrush>(object) : nullptr;
        if (!brush)
            return false;
        if (type == emrFillRgn) {
            dc.FillRgn(*rgn, *brush);
        } else {
            // Subtracting the mapped origin removes the shift and leaves just the scaled size.
            // Signs are dropped for mirrored pictures, and a frame stays at least one unit thick:
            // at a scale of 0.5 a width of 3 becomes 2, at 0.1 it becomes 1.
            const QPointF unit = FPictureTransform.map(QPointF(r.Coord(32), r.Coord(36))) - FPictureTransform.map(QPointF());
            dc.FrameRgn(*rgn, *brush, std::max(1, int(std::lround(std::abs(unit.x())))),
                        std::max(1, int(std::lround(std::abs(unit.y())))));
        }
        return true;
    }
    case emrGradientFill: {
        const std::uint32_t nVer = r.U32(24), nTri = r.U32(28), mode = r.U32(32);
        // The limits on both counts and the 64-bit products keep the sizes exact before the
        // record's length is tested.
        if (nVer > 65536 || nTri > 65536 || !r.Fits(36, qint64(nVer) * 16))
            return false;
        // Fetches a vertex by an index from the mesh, which may be any number and is therefore
        // tested here. A vertex has 16 bytes: x, y and four 16-bit channels, of which the last,
        // alpha, is not read.
        auto vertex = [&](std::uint32_t i, QPoint &p, TColorRef &c) {
            if (i >= nVer)
                return false;
            const qint64 o = 36 + qint64(i) * 16;
            p = QPoint(r.Coord(o), r.Coord(o + 4));
            // The high byte of a channel is its 8-bit value: 0xFF00 gives 255.
            c = MakeColorRef(r.U16(o + 8) >> 8, r.U16(o + 10) >> 8, r.U16(o + 12) >> 8);
            return true;
        };
        const qint64 meshAt = 36 + qint64(nVer) * 16;
        // Mode 2 lists triangles by three vertex numbers; modes 0 and 1 list rectangles by two
        // opposite corners.
        const int perMesh = mode == 2 ? 3 : 2;
        if (mode > 2 || !r.Fits(meshAt, qint64(nTri) * perMesh * 4))
            return false;
        // The budget is asked before each mesh, as one record may hold 65536 of them, each
        // covering the whole target.
        for (std::uint32_t m = 0; m < nTri && !dc.WorkExhausted(); ++m) {
            QPoint p[3];
            TColorRef c[3];
            bool ok = true;
            for (int k = 0; k < perMesh; ++k)
                ok = ok && vertex(r.U32(meshAt + (qint64(m) * perMesh + k) * 4), p[k], c[k]);
            // Meshes before the faulty one have been drawn by now and stay on the page.
            if (!ok)
                return false;
            // For rectangles, mode 1 runs the colours from top to bottom and mode 0 from left to
            // right.
            if (mode == 2)
                dc.GradientFillTriangle(QPolygon({p[0], p[1], p[2]}), c[0], c[1], c[2]);
            else
                dc.GradientFillRect(p[0].x(), p[0].y(), p[1].x(), p[1].y(), c[0], c[1], mode == 1);
        }
        return true;
    }
    default: return false; // unknown records are skipped
    }
}

bool TEmfPlayback::PlayRectangle(const TEmfRecord &r)
{
    if (!r.Fits(8, 16)) {
        const QRect b = r.RectL(8);
        FDc->Rectangle(b.left(), b.top(), b.right(), b.bottom());
        return false;
    }
    // Read here, as RectL reads them, without a call per record.
    const char *p = r.Bytes().constData() + 8;
    // Reads straight from the bytes, which the length test above has shown to be there, and
    // applies the same limits as Coord. If Coord's range changes, this one must change with it.
    auto coord = [p](int k) { return std::clamp(qFromLittleEndian<std::int32_t>(p + 4 * k), -(1 << 26), 1 << 26); };
    FDc->Rectangle(coord(0), coord(1), coord(2), coord(3));
    return true;
}

bool TEmfPlayback::PlayClip(const TEmfRecord &r)
{
    TDc &dc = *FDc;
    switch (r.Type()) {
    case emrOffsetClipRgn: dc.OffsetClipRgn(r.Coord(8), r.Coord(12)); return r.Fits(8, 8);
    case emrExcludeClipRect:
    case emrIntersectClipRect: {
        if (!r.Fits(8, 16))
            return false;
        const QRect b = r.RectL(8);
        if (r.Type() == emrExcludeClipRect)
            dc.ExcludeClipRect(b.left(), b.top(), b.right(), b.bottom());
        else
            dc.IntersectClipRect(b.left(), b.top(), b.right(), b.bottom());
        return true;
    }
    case emrExtSelectClipRgn: {
        const std::uint32_t cb = r.U32(8);
        const TRegionCombine mode = TRegionCombine(r.U32(12));
        // A record without room for the 32-byte region header carries no region. In copy mode that
        // means dropping the clip region; the other modes need a region to combine with and fail.
        if (cb == 0 || !r.Fits(16, 32)) {
            if (mode != rcCopy)
                return false;
            dc.SelectClipRgn(nullptr);
            return true;
        }
        if (!r.Fits(16, cb))
            return false;
        TRegionBuild build = dc.RegionBuild(false);
        // The picture's transform is passed along because the region data is in the picture's
        // device units, not in those of the target.
        const std::optional<TRegion> rgn = TRegion::FromRegionData(r.Slice(16, cb), &FPictureTransform, &build);
        if (!dc.SpendWork(build.Work) || !rgn)
            return false;
        return dc.ExtSelectClipRgn(&*rgn, mode) != rkError;
    }
    case emrSelectClipPath: return dc.SelectClipPath(TRegionCombine(r.U32(8)));
    case emrSetMetaRgn: {
        // The clip region so far becomes part of the meta region.
        dc.SetMetaRegion(dc.VisibleRegion());
        // Comes after the visible region has been put into the meta region; dropped earlier, the
        // clip would be missing from it.
        dc.SelectClipRgn(nullptr);
        return true;
    }
    default: return false;
    }
}

bool TEmfPlayback::PlayBitmap(const TEmfRecord &r)
{
    TDc &dc = *FDc;
    switch (r.Type()) {
    case emrBitBlt:
    case emrStretchBlt:
    case emrMaskBlt:
    case emrAlphaBlend:
    case emrTransparentBlt: {
        // The five blits share their layout up to offset 100, the end of the fields that locate
        // the source bitmap.
        if (!r.Fits(8, 92))
            return false;
        const int x = r.Coord(24), y = r.Coord(28), cx = r.Coord(32), cy = r.Coord(36);
        // The meaning of this field depends on the record: a raster operation for the plain blits,
        // the blend function for ALPHABLEND and the transparent colour for TRANSPARENTBLT. The
        // blend function 0x01800000 means per-pixel alpha with a constant alpha of 128.
        const std::uint32_t rop = r.U32(40);
        const int xs = r.Coord(44), ys = r.Coord(48);
        // ALPHABLEND with per-pixel alpha carries premultiplied pixels; every other blit copies colour.
        const bool pixelAlpha = r.Type() == emrAlphaBlend && (rop >> 24) & 1;
        const QImage img = Bitmap(r, 84, 88, 92, 96, pixelAlpha);
        // MASKBLT goes on with the mask's origin at 100 and its bitmap fields from 112 to 127. If
        // the mask is missing or cannot be decoded, the source is copied whole further down.
        if (r.Type() == emrMaskBlt && !img.isNull() && r.Fits(100, 28)) {
            // The usual transparent copy: the source where the mask is set, the page elsewhere.
            const QImage mask = Bitmap(r, 112, 116, 120, 124);
            if (!mask.isNull()) {
                // The source is cut to the part that exists in the image. Mask origin and
                // destination below move by the same amount, so the three stay aligned: with xs -5
                // the cut starts at 0, and both move 5 to the right.
                const QRect src = QRect(xs, ys, cx, cy).intersected(img.rect());
                if (src.isEmpty())
                    return false;
                const int xm = r.Coord(100) + src.x() - xs, ym = r.Coord(104) + src.y() - ys;
                // Needs a format with alpha, because masked-out pixels are marked by writing 0,
                // fully transparent.
                QImage part = img.copy(src).convertToFormat(QImage::Format_ARGB32);
                for (int row = 0; row < part.height(); ++row) {
                    QRgb *line = reinterpret_cast<QRgb *>(part.scanLine(row));
                    for (int col = 0; col < part.width(); ++col) {
                        const QPoint m(xm + col, ym + row);
                        // Pixels beyond the mask's edge count as not set, as do those darker than
                        // mid-grey.
                        if (!mask.rect().contains(m) || qGray(mask.pixel(m)) < 128)
                            line[col] = 0;
                    }
                }
                // The part is drawn at its own size, and constant alpha 255 leaves the decision to
                // the alpha of each pixel.
                return dc.AlphaBlend(x + src.x() - xs, y + src.y() - ys, src.width(), src.height(), part, 0, 0,
                                     part.width(), part.height(), 255);
            }
        }
        if (r.Type() == emrBitBlt || r.Type() == emrMaskBlt) {
            // A null image has two meanings. With a header size of 0 at offset 88 the record has
            // no source and fills with the brush; with another size a bitmap was there but was
            // refused, and the record fails.
            if (img.isNull())
                return r.U32(88) == 0 && dc.PatBlt(x, y, cx, cy, rop);
            // These two records have no source size, so the destination size is used for both and
            // nothing is stretched.
            return dc.StretchDIBits(x, y, cx, cy, xs, ys, cx, cy, img, r.Type() == emrMaskBlt ? ropSrcCopy : rop);
        }
        // Source width and height exist just in the three stretching records. In MASKBLT the same
        // bytes hold the mask's origin, so the branch above has to return first.
        const int cxs = r.Coord(100), cys = r.Coord(104);
        if (img.isNull())
            return r.Type() == emrStretchBlt && r.U32(88) == 0 && dc.PatBlt(x, y, cx, cy, rop);
        if (r.Type() == emrStretchBlt)
            return dc.StretchDIBits(x, y, cx, cy, xs, ys, cxs, cys, img, rop);
        if (r.Type() == emrAlphaBlend)
            return dc.AlphaBlend(x, y, cx, cy, img, xs, ys, cxs, cys, int((rop >> 16) & 0xFF));
        return dc.TransparentBlt(x, y, cx, cy, img, xs, ys, cxs, cys, rop);
    }
    case emrSetDIBitsToDevice: {
        if (!r.Fits(8, 68))
            return false;
        const QImage img = Bitmap(r, 48, 52, 56, 60);
        if (img.isNull())
            return false;
        const int cx = r.Coord(40), cy = r.Coord(44);
        // Source y counts from the bottom row of the bitmap.
        const int ys = img.height() - r.Coord(36) - cy;
        // For a bitmap of 100 rows, a source y of 10 and a height of 30, ys is 60: image rows 60
        // to 89 are rows 10 to 39 counted from the bottom.
        return dc.StretchDIBits(r.Coord(24), r.Coord(28), cx, cy, r.Coord(32), ys, cx, cy, img, ropSrcCopy);
    }
    case emrStretchDIBits: {
        if (!r.Fits(8, 72))
            return false;
        const QImage img = Bitmap(r, 48, 52, 56, 60);
        if (img.isNull())
            return false;
        const int cys = r.Coord(44);
        // The height field lies 8 bytes into the bitmap header. A positive one means that rows are
        // stored from the bottom up, and the source y must be turned round; otherwise it is used
        // as stored.
        const bool bottomUp = r.Coord(r.U32(48) + 8) > 0;
        const int ys = bottomUp ? img.height() - r.Coord(36) - cys : r.Coord(36);
        return dc.StretchDIBits(r.Coord(24), r.Coord(28), r.Coord(72), r.Coord(76), r.Coord(32), ys, r.Coord(40), cys, img,
                                r.U32(68));
    }
    default: return false; // parallelogram blits are not drawn
    }
}

bool TEmfPlayback::PlayText(const TEmfRecord &r)
{
    if (!r.Fits(8, 68))
        return false;
    const int x = r.Coord(36), y = r.Coord(40);
    const std::uint32_t n = r.U32(44), options = r.U32(52);
    // The record's right and bottom are exclusive while QRect's are inclusive, hence the -1: 10 to
    // 50 becomes a rectangle of width 40. An empty one gets no positive width and is ignored
    // further down.
    const QRect rect(QPoint(r.Coord(56), r.Coord(60)), QPoint(r.Coord(64) - 1, r.Coord(68) - 1));
    const std::uint32_t offDx = r.U32(72);
    // 8-bit text is decoded by the character set of the font selected at this moment, so font
    // records must have been played before it.
    const std::optional<QString> text = ReadEmfText(r, FDc->Font().CharSet);
    if (!text)
        return false;
    QVector<int> dx;
    // With etoPdy the array holds an x and a y step for each character. Just the x steps are kept,
    // so the third character's step is read at offDx + 16, and the flag is removed before drawing.
    const int dxStep = (options & etoPdy) ? 2 : 1;
    // An array that is absent or does not fit is left out, and the text is drawn with the font's
    // own spacing. ReadEmfText has already limited n.
    if (offDx != 0 && r.Fits(offDx, qint64(n) * 4 * dxStep)) {
        dx.reserve(int(n));
        for (std::uint32_t i = 0; i < n; ++i)
            dx.append(r.Coord(offDx + qint64(i) * 4 * dxStep));
    }
    const bool hasRect = rect.width() > 0 && rect.height() > 0;
    // Writers mark text drawn in the advanced mode; all other text is drawn as in the compatible mode.
    const TGraphicsMode mode = r.U32(24) == gmAdvanced ? gmAdvanced : gmCompatible;
    FDc->ExtTextOut(x, y, options & ~etoPdy, hasRect ? &rect : nullptr, *text, dx.isEmpty() ? nullptr : &dx, mode);
    return true;
}

bool TEmfPlayback::PlaySmallText(const TEmfRecord &r)
{
    constexpr std::uint32_t etoNoRect = 0x0100, etoSmallChars = 0x0200;
    if (!r.Fits(8, 28))
        return false;
    const int x = r.Coord(8), y = r.Coord(12);
    const std::uint32_t n = r.U32(16), options = r.U32(20);
    const bool hasRect = !(options & etoNoRect);
    // The rectangle's 16 bytes are present just when the flag does not exclude them, and the text
    // moves forward from 52 to 36 without them.
    const qint64 textAt = hasRect ? 52 : 36;
    const bool small = options & etoSmallChars;
    if (n > 65536 || !r.Fits(textAt, qint64(n) * (small ? 1 : 2)))
        return false;
    QString text;
    text.reserve(int(n));
    for (std::uint32_t i = 0; i < n; ++i)
        text.append(small ? QChar(std::uint8_t(r.Bytes()[textAt + i])) : QChar(r.U16(textAt + 2 * i)));
    // Without a rectangle these offsets already belong to the text, so the result is used only if
    // hasRect is set.
    const QRect rect(QPoint(r.Coord(36), r.Coord(40)), QPoint(r.Coord(44) - 1, r.Coord(48) - 1));
    const bool useRect = hasRect && rect.width() > 0 && rect.height() > 0;
    const TGraphicsMode mode = r.U32(24) == gmAdvanced ? gmAdvanced : gmCompatible;
    // The two flags that describe the record's layout are stripped with the rest; they mean
    // nothing to the text output. This record carries no spacing array.
    FDc->ExtTextOut(x, y, options & (etoOpaque | etoClipped), useRect ? &rect : nullptr, text, nullptr, mode);
    return true;
}

std::optional<TFont> ReadEmfFont(const TEmfRecord &r)
{
    // The font description starts at 12, behind the handle: five 32-bit numbers and then eight
    // style bytes up to 39.
    if (!r.Fits(12, 28))
        return std::nullopt;
    TFont font;
    font.Height = r.Coord(12);
    font.Width = r.Coord(16);
    font.Escapement = r.Coord(20);
    font.Orientation = r.Coord(24);
    font.Weight = r.Coord(28);
    const QByteArray style = r.Slice(32, 8);
    if (style.size() == 8) {
        font.Italic = style[0] != 0;
        font.Underline = style[1] != 0;
        font.StrikeOut = style[2] != 0;
        font.CharSet = std::uint8_t(style[3]);
        font.OutPrecision = std::uint8_t(style[4]);
        font.ClipPrecision = std::uint8_t(style[5]);
        font.Quality = std::uint8_t(style[6]);
        font.PitchAndFamily = std::uint8_t(style[7]);
    }
    QString face;
    // The name has at most 32 characters and ends at a zero or at the record's end, so a shortened
    // record still yields the part it has.
    for (int i = 0; i < 32 && r.Fits(40 + 2 * i, 2); ++i) {
        // The whole character: taking only its low byte would garble non-Latin face names.
        const std::uint16_t ch = r.U16(40 + 2 * i);
        if (ch == 0)
            break;
        face.append(QChar(ch));
    }
    font.FaceName = face;
    return font;
}

std::optional<QString> ReadEmfText(const TEmfRecord &r, std::uint8_t charSet)
{
    const bool wide = r.Type() == emrExtTextOutW;
    const std::uint32_t n = r.U32(44), offString = r.U32(48);
    // The limit on characters applies before any text is allocated, and PlayText relies on it for
    // its loop over the spacing array.
    if (n > 65536 || !r.Fits(offString, qint64(n) * (wide ? 2 : 1)))
        return std::nullopt;
    if (!wide) {
        const QByteArray bytes = r.Slice(offString, n);
        // 204 is the Russian character set. Other sets are read as Latin-1, where a byte is its
        // own Unicode number.
        return charSet == 204 ? DecodeCp1251(bytes) : QString::fromLatin1(bytes);
    }
    QString text;
    text.reserve(int(n));
    for (std::uint32_t i = 0; i < n; ++i)
        text.append(QChar(r.U16(offString + 2 * i)));
    return text;
}

bool IsPolyPointsRecord(std::uint32_t type)
{
    // Relies on the record numbers being consecutive: 2 to 6 for 32-bit points and 85 to 89 for
    // 16-bit ones.
    return (type >= emrPolyBezier && type <= emrPolylineTo) || (type >= emrPolyBezier16 && type <= emrPolylineTo16);
}

void DrawPolyRecordPoints(TDc &dc, std::uint32_t type, const QPolygon &points)
{
    // The 16-bit types stand in the same order as the 32-bit ones, so a shift maps one onto the
    // other: 87 - 85 + 2 = 4, POLYLINE.
    switch (type >= emrPolyBezier16 ? type - emrPolyBezier16 + emrPolyBezier : type) {
    case emrPolyBezier: dc.PolyBezier(points); break;
    case emrPolygon: dc.Polygon(points); break;
    case emrPolyline: dc.Polyline(points); break;
    case emrPolyBezierTo: dc.PolyBezierTo(points); break;
    case emrPolylineTo: dc.PolylineTo(points); break;
    default: break;
    }
}
