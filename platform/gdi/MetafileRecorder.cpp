/*
 * Turns drawing on a device context into a list of EMF records. The writer owns a context that
 * holds the current drawing state and remembers the state it last recorded; BeforeDrawing compares
 * the two and writes records for the differences. The shape, text, image and region methods then
 * append their own records, which rely on that state being in place, so BeforeDrawing has to come
 * first. Records pass through Write, which keeps the byte budget. Finish adds a header built from
 * the page size, the noted bounds and the handle table.
 */
#include "platform/gdi/MetafileRecorder.h"
#include "platform/gdi/DibCodec.h"
#include "platform/gdi/RecordBytes.h"

#include <QFontMetricsF>
#include <cmath>

namespace {

// One coordinate outside the signed 16-bit range rules out the short form for the whole set; an
// empty set passes.
bool Fits16(const QPolygon &points)
{
    for (const QPoint &p : points)
        if (p.x() < -32768 || p.x() > 32767 || p.y() < -32768 || p.y() > 32767)
            return false;
    return true;
}

// QRect keeps its corners inclusive, so points (0,0) and (10,5) give right 10 and bottom 5, though
// width() is 11.
QRect InclusiveBounds(const QPolygon &points)
{
    const QRect b = points.boundingRect();
    return QRect(b.topLeft(), b.bottomRight());
}

// Pixels at 96 per inch to hundredths of a millimetre: 96 gives 2540, and 1 gives 26 after
// rounding.
int MulDiv96(int v) { return int(std::lround(v * 2540.0 / 96.0)); }

} // namespace

// The header and the end record.
constexpr qint64 kFrameBytes = 108 + 20;

// The limit covers the finished file, so the frame is taken off first: 1000 bytes leave 872 for
// records. A limit of 128 or less leaves nothing, and the first record then marks the writer full.
TEmfWriter::TEmfWriter(int widthPixels, int heightPixels, qint64 maxBytes)
    : FDc(new TDc(this, 96)), FSize(std::max(0, widthPixels), std::max(0, heightPixels)),
      FMaxBytes(std::max<qint64>(0, maxBytes - kFrameBytes))
{
    // Index 0 stays taken, because EMF reserves it for the metafile itself and the code below
    // reads handle 0 as "no object".
    FHandleUsed.assign(1, true);
}

TEmfWriter::~TEmfWriter() = default;

// The size counts 8 bytes for type and length plus the parameters rounded up to four: 5 parameter
// bytes cost 16.
void TEmfWriter::Write(std::uint32_t type, const QByteArray &parameters)
{
    // Once full, later records are dropped too, so that none refers to an object left out.
    const qint64 size = 8 + ((parameters.size() + 3) & ~qint64(3));
    // FBytes never exceeds FMaxBytes, so the subtraction cannot go negative. A record that exactly
    // fills the rest is still accepted.
    if (FFull || size > FMaxBytes - FBytes) {
        FFull = true;
        return;
    }
    FBytes += size;
    FRecords.push_back(TEmfRecord::Make(type, parameters));
}

void TEmfWriter::NoteBounds(const QRectF &deviceBounds)
{
    // A box without area adds nothing, so a thin line counts only if its caller passes bounds that
    // include some thickness.
    if (deviceBounds.width() <= 0 || deviceBounds.height() <= 0)
        return;
    FBounds = FHasBounds ? FBounds.united(deviceBounds) : deviceBounds;
    FHasBounds = true;
}

// Takes the lowest free index, so deleted numbers are reused and the table grows only to the peak
// number of live objects. The index is marked used even if Write drops the record.
std::uint32_t TEmfWriter::CreateObjectRecord(const TGdiObject &object)
{
    std::uint32_t index = 1;
    while (index < FHandleUsed.size() && FHandleUsed[index])
        ++index;
    if (index >= FHandleUsed.size())
        FHandleUsed.resize(index + 1, false);
    FHandleUsed[index] = true;
    TRecordBytes p;
    if (const TPen *pen = std::get_if<TPen>(&object)) {
        // The plain pen record has no room for caps, joins or dash lengths, so a pen that departs
        // from the round defaults needs the extended one.
        if (pen->Geometric || pen->Cosmetic || pen->Style == psUserStyle || pen->EndCap != pcRound || pen->Join != pjRound) {
            // Round cap and round join are the zero bits. A geometric pen with flat cap and miter
            // join adds 0x10000, 0x200 and 0x2000, which is 0x12200 on top of its style.
            const std::uint32_t style = std::uint32_t(pen->Style) | (pen->Geometric ? 0x10000 : 0) |
                                        (pen->EndCap == pcSquare ? 0x100 : pen->EndCap == pcFlat ? 0x200 : 0) |
                                        (pen->Join == pjBevel ? 0x1000 : pen->Join == pjMiter ? 0x2000 : 0);
            // The four zeros after the index are the offsets and sizes of a pattern bitmap, which
            // these pens do not carry.
            p.U32(index).U32(0).U32(0).U32(0).U32(0).U32(style).U32(std::uint32_t(pen->Width)).U32(0).U32(pen->Color)
                .U32(0);
            // Other styles write a count of zero, even if the pen still holds dash lengths.
            const QList<qreal> dashes = pen->Style == psUserStyle ? pen->UserDashes : QList<qreal>();
            p.U32(std::uint32_t(dashes.size()));
            for (qreal d : dashes)
                p.U32(std::uint32_t(std::lround(d)));
            Write(emrExtCreatePen, p.Data());
        } else {
            // The width is stored as a point, of which only x matters; y is written as zero.
            p.U32(index).U32(std::uint32_t(pen->Style)).I32(pen->Width).I32(0).U32(pen->Color);
            Write(emrCreatePen, p.Data());
        }
    } else if (const TBrush *brush = std::get_if<TBrush>(&object)) {
        // A pattern brush whose image is null falls to the branch below and is recorded as a solid
        // brush in its colour.
        if ((brush->Style == bsPattern || brush->Style == bsDibPattern || brush->Style == bsDibPatternPt) &&
            !brush->Pattern.isNull()) {
            const TEncodedDib dib = EncodeDib32(brush->Pattern);
            // Offsets count from the start of the record: 8 bytes of type and length plus six
            // 4-byte fields make 32. The bits follow the info block, so both sizes must match what
            // is appended.
            p.U32(index).U32(0).U32(32).U32(std::uint32_t(dib.Info.size()));
            p.U32(std::uint32_t(32 + dib.Info.size())).U32(std::uint32_t(dib.Bits.size()));
            p.Bytes(dib.Info).Bytes(dib.Bits);
            Write(emrCreateDibPatternBrushPt, p.Data());
        } else {
            const std::uint32_t style = brush->Style == bsNull ? 1 : brush->Style == bsHatched ? 2 : 0;
            p.U32(index).U32(style).U32(brush->Color).U32(std::uint32_t(brush->Hatch));
            Write(emrCreateBrushIndirect, p.Data());
        }
    } else if (const TFont *font = std::get_if<TFont>(&object)) {
        p.U32(index).I32(font->Height).I32(font->Width).I32(font->Escapement).I32(font->Orientation).I32(font->Weight);
        QByteArray style(8, '\0');
        style[0] = char(font->Italic);
        style[1] = char(font->Underline);
        style[2] = char(font->StrikeOut);
        style[3] = char(font->CharSet);
        style[4] = char(font->OutPrecision);
        style[5] = char(font->ClipPrecision);
        style[6] = char(font->Quality);
        style[7] = char(font->PitchAndFamily);
        p.Bytes(style);
        // The face name fills exactly 32 UTF-16 units. A longer name is cut at 31, so the last
        // unit is always a terminating zero.
        for (int i = 0; i < 32; ++i)
            p.U16(i < font->FaceName.size() && i < 31 ? font->FaceName[i].unicode() : 0);
        Write(emrExtCreateFontIndirectW, p.Data());
    }
    return index;
}

// Compares pen, brush and font by value with the copies last recorded, so setting an equal object
// again writes nothing.
void TEmfWriter::SyncObjects()
{
    const TDc &dc = *FDc;
    // The new object is created and selected before the old one is deleted, so a selected object
    // is never deleted. With pen 1, brush 2 and font 3 in use, a changed pen takes 4 and frees 1,
    // which the next new object gets. On first use the old handle is 0 and nothing is deleted.
    auto replace = [&](std::uint32_t &handle, const TGdiObject &object) {
        const std::uint32_t old = handle;
        handle = CreateObjectRecord(object);
        Write(emrSelectObject, TRecordBytes().U32(handle).Data());
        if (old) {
            Write(emrDeleteObject, TRecordBytes().U32(old).Data());
            FHandleUsed[old] = false;
        }
    };
    if (!FPen || !(*FPen == dc.Pen())) {
        FPen = dc.Pen();
        replace(FPenHandle, *FPen);
    }
    if (!FBrush || !(*FBrush == dc.Brush())) {
        FBrush = dc.Brush();
        replace(FBrushHandle, *FBrush);
    }
    if (!FFont || !(*FFont == dc.Font())) {
        FFont = dc.Font();
        replace(FFontHandle, *FFont);
    }
}

void TEmfWriter::SyncClip()
{
    const std::optional<TRegion> clip = FDc->VisibleRegion();
    if (FClip && *FClip == clip)
        return;
    FClip = clip;
    // A reset followed by an intersection: some readers take the region of an RGN_COPY record
    // as a reset, while every reader intersects with RGN_AND.
    Write(emrExtSelectClipRgn, TRecordBytes().U32(0).U32(rcCopy).Data());
    // With no clip region the reset alone says everything.
    if (!clip)
        return;
    const QByteArray data = clip->RegionData();
    Write(emrExtSelectClipRgn, TRecordBytes().U32(std::uint32_t(data.size())).U32(rcAnd).Bytes(data).Data());
}

// FTransform mirrors what a reader has in force at this point of the stream. Transform records
// must go through here, or the comparison would skip one that is needed.
void TEmfWriter::WriteWorldTransform(const QTransform &t)
{
    if (FTransform && *FTransform == t)
        return;
    FTransform = t;
    Write(emrSetWorldTransform, TRecordBytes()
                                    .F32(float(t.m11()))
                                    .F32(float(t.m12()))
                                    .F32(float(t.m21()))
                                    .F32(float(t.m22()))
                                    .F32(float(t.dx()))
                                    .F32(float(t.dy()))
                                    .Data());
}

// Brings the recorded state level with the context. The transform is compared again here, which
// also undoes one that WriteText set for a single string.
void TEmfWriter::BeforeDrawing()
{
    const TDc &dc = *FDc;
    FStarted = true;
    WriteWorldTransform(dc.LogicalToDevice());
    SyncObjects();
    // An unset value counts as changed, so the first drawing writes each mode even where it equals
    // a reader's default.
    auto mode = [&](std::optional<int> &known, int value, std::uint32_t type) {
        if (!known || *known != value) {
            known = value;
            Write(type, TRecordBytes().U32(std::uint32_t(value)).Data());
        }
    };
    if (!FTextColor || *FTextColor != dc.TextColor()) {
        FTextColor = dc.TextColor();
        Write(emrSetTextColor, TRecordBytes().U32(*FTextColor).Data());
    }
    if (!FBkColor || *FBkColor != dc.BkColor()) {
        FBkColor = dc.BkColor();
        Write(emrSetBkColor, TRecordBytes().U32(*FBkColor).Data());
    }
    mode(FBkMode, dc.BkMode(), emrSetBkMode);
    mode(FTextAlign, dc.TextAlign(), emrSetTextAlign);
    mode(FRop2, dc.ROP2(), emrSetRop2);
    mode(FFillMode, dc.PolyFillMode(), emrSetPolyFillMode);
    mode(FStretchMode, dc.StretchBltMode(), emrSetStretchBltMode);
    mode(FArcDir, dc.ArcDirection(), emrSetArcDirection);
    SyncClip();
}

// The short form takes 4 bytes a point instead of 8. The same flag picks the coordinate size and
// the record type, which must agree or a reader would misread the points.
void TEmfWriter::WritePoints(std::uint32_t type32, std::uint32_t type16, const QPolygon &points)
{
    TRecordBytes p;
    p.Rect(InclusiveBounds(points)).U32(std::uint32_t(points.size()));
    const bool small = Fits16(points);
    for (const QPoint &pt : points) {
        if (small)
            p.U16(std::uint16_t(pt.x())).U16(std::uint16_t(pt.y()));
        else
            p.I32(pt.x()).I32(pt.y());
    }
    Write(small ? type16 : type32, p.Data());
}

// The polygons are joined into one run of points, with their counts in front so that a reader can
// split it. Polygons of 3 and 4 points write 2, 7, 3, 4 and then seven points.
void TEmfWriter::WritePolyPoints(std::uint32_t type32, std::uint32_t type16, const QVector<QPolygon> &polys)
{
    QPolygon all;
    for (const QPolygon &poly : polys)
        all += poly;
    TRecordBytes p;
    p.Rect(InclusiveBounds(all)).U32(std::uint32_t(polys.size())).U32(std::uint32_t(all.size()));
    for (const QPolygon &poly : polys)
        p.U32(std::uint32_t(poly.size()));
    // The choice holds for the joined run: one far point in one polygon makes them all 32-bit.
    const bool small = Fits16(all);
    for (const QPoint &pt : all) {
        if (small)
            p.U16(std::uint16_t(pt.x())).U16(std::uint16_t(pt.y()));
        else
            p.I32(pt.x()).I32(pt.y());
    }
    Write(small ? type16 : type32, p.Data());
}

void TEmfWriter::WriteRect(std::uint32_t type, int left, int top, int right, int bottom)
{
    Write(type, TRecordBytes().I32(left).I32(top).I32(right).I32(bottom).Data());
}

// The box comes first, then the start and end points. Which way the arc runs between them is set
// by the direction record from BeforeDrawing.
void TEmfWriter::WriteArc(std::uint32_t type, int left, int top, int right, int bottom, int xs, int ys, int xe,
                          int ye)
{
    Write(type, TRecordBytes().I32(left).I32(top).I32(right).I32(bottom).I32(xs).I32(ys).I32(xe).I32(ye).Data());
}

void TEmfWriter::WriteText(int x, int y, std::uint32_t options, const QRect *rect, const QString &text,
                           const QVector<int> *dx, TGraphicsMode mode)
{
    // Text is written in the advanced mode. Where the context draws it otherwise (upright text
    // of the compatible mode on flipped axes), the record gets a world transform of its own:
    // the glyphs' map, moved so that the reference point and the rectangle land where they did.
    const QTransform logical = FDc->LogicalToDevice();
    const QTransform glyphs = FDc->TextLinear(mode);
    std::optional<QRect> movedRect;
    // Only the linear parts are compared, hence the zero offsets; the translation is worked out
    // below.
    if (!qFuzzyCompare(glyphs, QTransform(logical.m11(), logical.m12(), logical.m21(), logical.m22(), 0, 0))) {
        const QPointF reference((FDc->TextAlign() & taUpdateCP) ? FDc->CurrentPosition() : QPoint(x, y));
        // Chosen so that the new transform sends the reference point where the logical one does.
        // If y maps to 100 - y and the glyphs stay upright, reference (10,30) lands on (10,70), so
        // the offset is (0,40).
        const QPointF at = logical.map(reference) - glyphs.map(reference);
        const QTransform own(glyphs.m11(), glyphs.m12(), glyphs.m21(), glyphs.m22(), at.x(), at.y());
        bool invertible = false;
        const QTransform back = own.inverted(&invertible);
        // Without an inverse the rectangle could not be carried over, so the text keeps the
        // transform already in force.
        if (invertible) {
            WriteWorldTransform(own);
            if (rect) {
                // To device space by the old map, then back through the new one. In the example
                // above, a rectangle from y 30 to 50 covers 50 to 70 on the device and becomes 10
                // to 30.
                const QRectF r = back.mapRect(logical.mapRect(QRectF(*rect)));
                // QRectF's right and bottom are exclusive while QRect's corners are inclusive,
                // hence the step back by one.
                movedRect = QRect(QPoint(qRound(r.left()), qRound(r.top())), QPoint(qRound(r.right()), qRound(r.bottom())) - QPoint(1, 1));
                // The pointer now refers to movedRect, which is declared outside this block so
                // that it lives until the record is written.
                rect = &*movedRect;
            }
        }
    }
    QVector<int> widths;
    // Given advances are used only if there is one for each character; a shorter list is ignored
    // as a whole.
    if (dx && dx->size() >= text.size()) {
        widths = dx->mid(0, text.size());
    } else {
        // Readers want the advance of every character; they come from the font as drawn here.
        const QFontMetricsF m(ToQFont(FDc->Font()));
        const QVector<int> breaks = JustificationExtras(text, FDc->TextBreakExtra(), FDc->TextBreakCount());
        // Rounds the running position, not each advance, so errors do not add up. Three advances
        // of 5.4 give 5, 6 and 5, which ends at 16 where separate rounding would end at 15.
        qreal acc = 0;
        int placed = 0;
        for (int i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            acc += m.horizontalAdvance(ch) + FDc->TextCharacterExtra() + breaks[i];
            const int next = int(std::lround(acc));
            widths.append(next - placed);
            placed = next;
        }
    }
    const int n = int(text.size());
    // The fixed fields with type and length take 76 bytes. The string is padded to four bytes
    // before the advances: 3 characters take 6 bytes, rounded to 8, so the advances start at 84.
    const std::uint32_t offString = 76;
    const std::uint32_t offDx = offString + std::uint32_t((n * 2 + 3) / 4 * 4);
    TRecordBytes p;
    p.Rect(QRect(0, 0, 0, 0)).U32(gmAdvanced).F32(0).F32(0);
    p.I32(x).I32(y).U32(std::uint32_t(n)).U32(offString).U32(options);
    // The edges are written exclusive, as left plus width, because QRect::right() would be one
    // short. With no rectangle an empty one is written.
    if (rect)
        p.I32(rect->left()).I32(rect->top()).I32(rect->left() + rect->width()).I32(rect->top() + rect->height());
    else
        p.I32(0).I32(0).I32(-1).I32(-1);
    p.U32(offDx);
    for (const QChar ch : text)
        p.U16(ch.unicode());
    // Has to pad just as offDx assumes, which matters when the number of characters is odd.
    p.Pad();
    for (int w : widths)
        p.I32(w);
    Write(emrExtTextOutW, p.Data());
}

// A negative source width or height means mirroring. Only the part of the source inside the image
// is stored, and no overlap means no record.
void TEmfWriter::WriteImage(const QRect &dest, const QImage &source, const QRect &sourceRect, std::uint32_t rop)
{
    const QRect src = sourceRect.normalized().intersected(source.rect());
    if (src.isEmpty())
        return;
    const TEncodedDib dib = EncodeDib32(source.copy(src));
    // Mirroring starts at the far edge and runs back: a source width of -10 gives start 10 and
    // extent -10. The origin is that of the cut-out copy, not of the full image.
    const int sx = sourceRect.width() < 0 ? src.width() : 0;
    const int sw = sourceRect.width() < 0 ? -src.width() : src.width();
    const int sh = sourceRect.height() < 0 ? -src.height() : src.height();
    const int sy = sourceRect.height() < 0 ? src.height() : 0;
    TRecordBytes p;
    p.Rect(QRect(QPoint(dest.left(), dest.top()), QPoint(dest.left() + dest.width(), dest.top() + dest.height())));
    p.I32(dest.left()).I32(dest.top()).I32(sx).I32(sy).I32(sw).I32(sh);
    // 80 is the length of the fixed part, so the info block starts there and the bits right after
    // it.
    p.U32(80).U32(std::uint32_t(dib.Info.size())).U32(std::uint32_t(80 + dib.Info.size()));
    p.U32(std::uint32_t(dib.Bits.size())).U32(0).U32(rop).I32(dest.width()).I32(dest.height());
    p.Bytes(dib.Info).Bytes(dib.Bits);
    Write(emrStretchDIBits, p.Data());
}

void TEmfWriter::WriteAlphaImage(const QRect &dest, const QImage &source, const QRect &sourceRect, int constAlpha)
{
    const QRect src = sourceRect.normalized().intersected(source.rect());
    if (src.isEmpty())
        return;
    const bool pixelAlpha = source.hasAlphaChannel();
    // Blending by pixel alpha expects colours already multiplied by it; an image without an alpha
    // channel is stored with alpha ignored.
    const TEncodedDib dib = EncodeDib32(source.copy(src), pixelAlpha ? daPremultiplied : daIgnore);
    // Constant alpha sits in bits 16 to 23 and the pixel alpha flag in bit 24: 128 with an alpha
    // channel gives 0x01800000. The zero low bytes mean plain source-over.
    const std::uint32_t blend = (std::uint32_t(std::clamp(constAlpha, 0, 255)) << 16) | (pixelAlpha ? 1u << 24 : 0);
    TRecordBytes p;
    p.Rect(QRect(QPoint(dest.left(), dest.top()), QPoint(dest.left() + dest.width(), dest.top() + dest.height())));
    p.I32(dest.left()).I32(dest.top()).I32(dest.width()).I32(dest.height()).U32(blend).I32(0).I32(0);
    p.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0); // source transform
    // The fixed part is 108 bytes here, with the same layout of info block and then bits.
    p.U32(0).U32(0).U32(108).U32(std::uint32_t(dib.Info.size())).U32(std::uint32_t(108 + dib.Info.size()));
    p.U32(std::uint32_t(dib.Bits.size())).I32(src.width()).I32(src.height());
    p.Bytes(dib.Info).Bytes(dib.Bits);
    Write(emrAlphaBlend, p.Data());
}

void TEmfWriter::WriteRegion(std::uint32_t type, const TRegion &region, const TBrush *brush, int width, int height)
{
    const QByteArray data = region.RegionData();
    const QRect b = region.Bounds();
    TRecordBytes p;
    p.Rect(b).U32(std::uint32_t(data.size()));
    std::uint32_t handle = 0;
    if (brush) {
        // This writes the brush's own record at once, so it precedes the region record that names
        // it; p is still only in memory.
        handle = CreateObjectRecord(*brush);
        p.U32(handle);
    }
    // Only the frame record has these two fields; in another type they would shift the region
    // data.
    if (type == emrFrameRgn)
        p.I32(width).I32(height);
    p.Bytes(data);
    Write(type, p.Data());
    // The brush lives for this one record. It is never selected, so the brush tracked by
    // SyncObjects stays in force.
    if (handle) {
        Write(emrDeleteObject, TRecordBytes().U32(handle).Data());
        FHandleUsed[handle] = false;
    }
}

// Copies the records into the metafile, so the writer keeps its own list.
TEnhMetafile TEmfWriter::Finish()
{
    TEmfHeader header;
    header.Frame = QRect(QPoint(0, 0), QPoint(MulDiv96(FSize.width()), MulDiv96(FSize.height())));
    if (FHasBounds) {
        // Drawing far off the page can note bounds beyond int: the header keeps them within the
        // coordinate range, so the edges (and their negations) stay representable.
        static constexpr double kLimit = 1 << 26;
        // Infinite or undefined edges become 0, since converting them to int has no defined
        // result.
        const auto edge = [](double v) { return int(std::isfinite(v) ? std::clamp(v, -kLimit, kLimit) : 0.0); };
        const QRectF b = FBounds;
        // Rounds outward to whole pixels, then makes right and bottom inclusive: 2.3 to 10.2
        // becomes 2 to 10.
        header.Bounds = QRect(QPoint(edge(std::floor(b.left())), edge(std::floor(b.top()))),
                              QPoint(edge(std::ceil(b.right())) - 1, edge(std::ceil(b.bottom())) - 1));
    } else {
        header.Bounds = QRect(QPoint(0, 0), QPoint(-1, -1));
    }
    // 2400 pixels over 635 mm, or 25 inches, is 96 per inch, and so is the height. This must agree
    // with the context's resolution and with MulDiv96, or the picture would change size.
    header.DevicePixels = QSize(2400, 1920);
    header.DeviceMillimeters = QSize(635, 508);
    header.DeviceMicrometers = QSize(635000, 508000);
    // Counts the reserved index 0 as well as the highest index ever used.
    header.Handles = std::uint32_t(FHandleUsed.size());
    std::vector<TEmfRecord> records = FRecords;
    return TEnhMetafile::FromRecords(header, std::move(records));
}
