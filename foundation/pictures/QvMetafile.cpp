/*
 * Draws, unscrambles and turns enhanced metafiles. Clip art is read whole, XORed back in memory
 * and then parsed. The two rotations share the angle rule and the output size, but one replays the
 * source under a world transform, while the other goes through the records and maps their
 * coordinates one by one. The record form plays into a working metafile first and then replays
 * that into the result, where it can be shifted by its bounds.
 */
#include "foundation/pictures/QvMetafile.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/imaging/InvalidGraphic.h"

#include <QFile>
#include <QFileInfo>

// Only the size shrinks, not the corner: a 100 x 50 rect at (10, 10) plays as 99 x 49 at (10, 10).
void TQvMetafile::DrawMetaFile(TDc &dc, const QRect &rect) const
{
    if (IsEmpty())
        return;
    // A palette needs no selecting on the true-colour targets drawn here.
    Play(dc, QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1));
}

// ---------------------------------------------------------------- scrambled clip art

void ScrambleMetafileBytes(QByteArray &bytes)
{
    char *data = bytes.data();
    // The key depends on the position counted from the start of the buffer, so a piece handled
    // alone must begin at a multiple of three. Bytes 00 00 00 become 00 5A C3, and a second pass
    // restores them.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        switch (i % 3) {
        case 1: data[i] = char(std::uint8_t(data[i]) ^ kZvmfKey1); break;
        case 2: data[i] = char(std::uint8_t(data[i]) ^ kZvmfKey2); break;
        default: break;
        }
    }
}

std::optional<QByteArray> UnscrambleMetafileStream(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Checked before reading, so an oversized file is never brought into memory.
    if (file.size() > kMaxMetafileBytes)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    ScrambleMetafileBytes(bytes);
    return bytes;
}

std::unique_ptr<TQvMetafile> LoadScrambledMetafile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.suffix().toLower() != QLatin1String("zvmf"))
        return nullptr;
    const std::optional<QByteArray> bytes = UnscrambleMetafileStream(path);
    if (!bytes)
        return nullptr;
    auto metafile = std::make_unique<TQvMetafile>();
    QString error;
    // Failures up to here return null; only contents that were read but do not parse raise an
    // exception.
    if (!metafile->LoadFromBytes(*bytes, &error))
        throw EInvalidGraphic(error);
    return metafile;
}

bool HasRasterRecords(const TEnhMetafile &metafile)
{
    bool found = false;
    // No target is given because the records are only inspected. Returning false ends the
    // enumeration at the first match.
    metafile.Enumerate(nullptr, QRect(), [&found](TEmfPlayback &, const TEmfRecord &record) {
        switch (record.Type()) {
        case emrBitBlt:
        case emrStretchBlt:
        case emrMaskBlt:
        case emrPlgBlt:
        case emrSetDIBitsToDevice:
        case emrStretchDIBits:
        case emrTransparentBlt:
        case emrReserved117: // a reserved record number the test has always counted; ALPHABLEND (114) is not
            found = true;
            return false;
        default: return true;
        }
    });
    return found;
}

// ---------------------------------------------------------------- rotation

namespace {

int NormalAngle(int angle) { return angle == 90 || angle == 180 ? angle : 270; }

QSize RotatedSize(int w, int h, int angle) { return angle == 180 ? QSize(w, h) : QSize(h, w); }

} // namespace

std::unique_ptr<TQvMetafile> RotateMetafileByTransform(const TEnhMetafile &source, int w, int h, int angle)
{
    angle = NormalAngle(angle);
    const QSize size = RotatedSize(w, h, angle);
    TEmfWriter writer(size.width(), size.height());
    TDc &dc = writer.Dc();
    // Windows accepts a world transform only in advanced graphics mode, so this must come before
    // SetWorldTransform.
    dc.SetGraphicsMode(gmAdvanced);
    if (angle == 90) {
        // Maps (x, y) to (h - y, x). In a 200 x 100 picture the top left corner goes to (100, 0),
        // the top right corner of the 100 x 200 result.
        dc.SetWorldTransform(QTransform(0, 1, -1, 0, h, 0));
        source.Play(dc, QRect(0, 0, w, h));
    } else if (angle == 180) {
        dc.SetWorldTransform(QTransform(-1, 0, 0, -1, w, h));
        source.Play(dc, QRect(0, 0, w, h));
    } else {
        // The swap of axes and a mirrored destination together give the 270 mapping.
        dc.SetWorldTransform(QTransform(0, 1, 1, 0, 0, 0));
        // The negative width turns x into w - x before the axes are swapped, so (x, y) ends at (y,
        // w - x). For 200 x 100 the top left corner goes to (0, 200).
        source.Play(dc, QRect(w, 0, -w, h));
    }
    return std::make_unique<TQvMetafile>(writer.Finish());
}

namespace {

// The record form: the angle and source size live for the duration of one call.
struct TRecordRotation {
    int Angle = 270;
    int W = 0;
    int H = 0;

    // Gives the same mapping as the world transforms above. In a 200 x 100 picture the point (10,
    // 20) goes to (80, 10) for 90, (190, 80) for 180 and (20, 190) for 270.
    QPoint Map(int x, int y) const
    {
        switch (Angle) {
        case 90: return QPoint(H - y, x);
        case 180: return QPoint(W - x, H - y);
        default: return QPoint(y, W - x);
        }
    }
    // Left, top, right, bottom mapped corner by corner, not reordered.
    QRect MapRect(int l, int t, int r, int b) const
    {
        // Left may exceed right afterwards: with H = 100 and a turn of 90, the rectangle 10, 20,
        // 50, 60 becomes 80, 10, 40, 50. The two-point QRect constructor makes right() and
        // bottom() return exactly these values, so callers read the edges and not width() or
        // height(), which are one larger than the difference.
        const QPoint a = Map(l, t), c = Map(r, b);
        return QRect(QPoint(a.x(), a.y()), QPoint(c.x(), c.y()));
    }
    // A displacement has no origin, so W and H stay out of it. At 90 the offset (5, 0) becomes (0,
    // 5).
    QPoint MapOffset(int dx, int dy) const
    {
        switch (Angle) {
        case 90: return QPoint(-dy, dx);
        case 180: return QPoint(-dx, -dy);
        default: return QPoint(dy, -dx);
        }
    }
};

constexpr int kMaxPointsPerRecord = 3000;
constexpr int kMaxPointsPerPolygon16 = 6000;

std::optional<QPolygon> RecordPoints(const TEmfRecord &r, qint64 at, std::uint32_t count, bool small, int limit,
                                     const TRecordRotation &rot)
{
    // Points beyond the limit are dropped. The minimum is taken unsigned, so a huge count cannot
    // turn negative in the conversion to int.
    const int n = int(std::min<std::uint32_t>(count, std::uint32_t(limit)));
    const qint64 size = small ? 4 : 8;
    // The whole point range is checked once here, before the loop reads from it. A point takes 4
    // bytes with 16-bit coordinates and 8 with 32-bit ones.
    if (!r.Fits(at, qint64(n) * size))
        return std::nullopt;
    QPolygon points(n);
    for (int i = 0; i < n; ++i) {
        const qint64 o = at + i * size;
        points[i] = small ? rot.Map(r.I16(o), r.I16(o + 2)) : rot.Map(r.Coord(o), r.Coord(o + 4));
    }
    return points;
}

// Draws one polygon record turned; false when the record is malformed.
bool RotatePolyRecord(TDc &dc, const TEmfRecord &r, const TRecordRotation &rot)
{
    const std::uint32_t type = r.Type();
    // This comparison relies on the caller having let in only the poly point records, whose 16-bit
    // forms have the higher type numbers. The count lies at offset 24, after the bounds, and the
    // points start at 28.
    const bool small = type >= emrPolyBezier16;
    const std::optional<QPolygon> pts = RecordPoints(r, 28, r.U32(24), small, kMaxPointsPerRecord, rot);
    if (!pts)
        return false;
    DrawPolyRecordPoints(dc, type, *pts);
    return true;
}

bool RotatePolyPolyRecord(TDc &dc, const TEmfRecord &r, const TRecordRotation &rot)
{
    const std::uint32_t type = r.Type();
    const bool small = type == emrPolyPolyline16 || type == emrPolyPolygon16;
    const bool polygon = type == emrPolyPolygon || type == emrPolyPolygon16;
    const std::uint32_t nPolys = r.U32(24), total = r.U32(28);
    // The array of counts must lie inside the record before the loop reads it.
    if (!r.Fits(32, qint64(nPolys) * 4))
        return false;
    const qint64 size = small ? 4 : 8;
    // The points follow the counts, so with three polygons they start at 32 + 12 = 44.
    qint64 at = 32 + qint64(nPolys) * 4;
    if (!r.Fits(at, qint64(total) * size))
        return false;
    qint64 used = 0;
    for (std::uint32_t i = 0; i < nPolys; ++i) {
        const std::uint32_t n = r.U32(32 + 4 * qint64(i));
        // The counts together may not exceed the total checked above. The sum is 64-bit and cannot
        // wrap. Polygons already drawn stay drawn when a later one fails.
        if (used + n > total)
            return false;
        const std::optional<QPolygon> pts =
            RecordPoints(r, at, n, small, small ? kMaxPointsPerPolygon16 : kMaxPointsPerRecord, rot);
        if (!pts)
            return false;
        polygon ? dc.Polygon(*pts) : dc.Polyline(*pts);
        // Advances by the full count even when RecordPoints cut the polygon short, so the next one
        // still starts at its own points. A 16-bit polygon of 7000 points draws 6000 and moves on
        // by 28000 bytes.
        at += qint64(n) * size;
        used += n;
    }
    return true;
}

// Replays one record with its coordinates turned. A malformed polygon record is given up without
// stopping the playback, since the results of the two polygon helpers are not used.
void RotateRecord(TEmfPlayback &playback, const TEmfRecord &r, const TRecordRotation &rot)
{
    TDc &dc = *playback.Dc();
    const std::uint32_t type = r.Type();
    if (IsPolyPointsRecord(type)) {
        RotatePolyRecord(dc, r, rot);
        return;
    }
    switch (type) {
    case emrPolyPolyline:
    case emrPolyPolygon:
    case emrPolyPolyline16:
    case emrPolyPolygon16: RotatePolyPolyRecord(dc, r, rot); return;
    case emrSetBrushOrgEx: {
        const QPoint p = rot.Map(r.Coord(8), r.Coord(12));
        dc.SetBrushOrg(p.x(), p.y());
        return;
    }
    case emrSetPixelV: {
        const QPoint p = rot.Map(r.Coord(8), r.Coord(12));
        dc.SetPixel(p.x(), p.y(), r.U32(16));
        return;
    }
    // The region moves by a distance, so this takes MapOffset; Map would add the picture size to
    // it.
    case emrOffsetClipRgn: {
        const QPoint d = rot.MapOffset(r.Coord(8), r.Coord(12));
        dc.OffsetClipRgn(d.x(), d.y());
        return;
    }
    case emrMoveToEx: {
        const QPoint p = rot.Map(r.Coord(8), r.Coord(12));
        dc.MoveTo(p.x(), p.y());
        return;
    }
    case emrLineTo: {
        const QPoint p = rot.Map(r.Coord(8), r.Coord(12));
        dc.LineTo(p.x(), p.y());
        return;
    }
    case emrExcludeClipRect:
    case emrIntersectClipRect: {
        const QRect m = rot.MapRect(r.Coord(8), r.Coord(12), r.Coord(16), r.Coord(20));
        if (type == emrExcludeClipRect)
            dc.ExcludeClipRect(m.left(), m.top(), m.right(), m.bottom());
        else
            dc.IntersectClipRect(m.left(), m.top(), m.right(), m.bottom());
        return;
    }
    case emrEllipse:
    case emrRectangle:
    case emrRoundRect: {
        const QRect m = rot.MapRect(r.Coord(8), r.Coord(12), r.Coord(16), r.Coord(20));
        if (type == emrEllipse) {
            dc.Ellipse(m.left(), m.top(), m.right(), m.bottom());
        } else if (type == emrRectangle) {
            dc.Rectangle(m.left(), m.top(), m.right(), m.bottom());
        } else {
            // A quarter turn exchanges the axes of the corner ellipse, so 20 x 10 corners become
            // 10 x 20. A half turn keeps them.
            const bool swap = rot.Angle != 180;
            const int cw = r.Coord(24), ch = r.Coord(28);
            dc.RoundRect(m.left(), m.top(), m.right(), m.bottom(), swap ? ch : cw, swap ? cw : ch);
        }
        return;
    }
    case emrArc:
    case emrChord:
    case emrPie: {
        const QRect m = rot.MapRect(r.Coord(8), r.Coord(12), r.Coord(16), r.Coord(20));
        // A turn, unlike a mirror image, keeps the drawing direction, so the start and end points
        // are not exchanged.
        const QPoint s = rot.Map(r.Coord(24), r.Coord(28)), e = rot.Map(r.Coord(32), r.Coord(36));
        if (type == emrArc)
            dc.Arc(m.left(), m.top(), m.right(), m.bottom(), s.x(), s.y(), e.x(), e.y());
        else if (type == emrChord)
            dc.Chord(m.left(), m.top(), m.right(), m.bottom(), s.x(), s.y(), e.x(), e.y());
        else
            dc.Pie(m.left(), m.top(), m.right(), m.bottom(), s.x(), s.y(), e.x(), e.y());
        return;
    }
    case emrExtFloodFill: {
        const QPoint p = rot.Map(r.Coord(8), r.Coord(12));
        // The mask limits the fill type to 0 or 1, whatever the record holds.
        dc.ExtFloodFill(p.x(), p.y(), r.U32(16), TFloodFillType(r.U32(20) & 1));
        return;
    }
    case emrExtSelectClipRgn: {
        const std::uint32_t cb = r.U32(8);
        const TRegionCombine mode = TRegionCombine(r.U32(12));
        if (cb < 32 || !r.Fits(16, 32)) {
            // A record without region data resets the clipping.
            dc.SelectClipRgn(nullptr);
            return;
        }
        // Only the bounding rectangle in the region header is turned and used; the single
        // rectangles after the header are not read.
        const QRect b = rot.MapRect(r.Coord(32), r.Coord(36), r.Coord(40), r.Coord(44));
        const TRegion rgn = TRegion::FromRect(b.left(), b.top(), b.right(), b.bottom());
        dc.ExtSelectClipRgn(&rgn, mode); // errors are ignored
        return;
    }
    case emrExtCreateFontIndirectW: {
        // Only a complete logical font is turned; a shorter record creates nothing.
        std::optional<TFont> font = r.Fits(12, 92) ? ReadEmfFont(r) : std::nullopt;
        if (!font)
            return;
        // Escapement counts tenths of a degree counterclockwise, so a clockwise turn of 90 adds
        // 2700 and one of 270 adds 900.
        font->Escapement += rot.Angle == 90 ? 2700 : rot.Angle == 180 ? 1800 : 900;
        // Windows needs both angles equal in the compatible graphics mode, so the characters turn
        // with their baseline.
        font->Orientation = font->Escapement;
        // Stored under the record's own object number, so that later records selecting that number
        // get the turned font.
        playback.SetObject(r.U32(8), *font);
        return;
    }
    case emrExtTextOutA:
    case emrExtTextOutW: {
        const std::optional<QString> text = ReadEmfText(r, dc.Font().CharSet);
        if (!text)
            return;
        // Only the reference point is mapped here; the slant of the text comes from the font
        // turned when it was created.
        const QPoint p = rot.Map(r.Coord(36), r.Coord(40));
        dc.TextOut(p.x(), p.y(), *text);
        return;
    }
    // Records without a case above, bitmap transfers among them, play with their stored
    // coordinates.
    default: playback.PlayRecord(r); return;
    }
}

} // namespace

std::unique_ptr<TQvMetafile> RotateMetafileByRecords(const TEnhMetafile &source, int w, int h, int angle,
                                                     bool offsetByBounds)
{
    TRecordRotation rot;
    rot.Angle = NormalAngle(angle);
    rot.W = w;
    rot.H = h;
    const QSize size = RotatedSize(w, h, rot.Angle);
    TEmfWriter working(size.width(), size.height());
    // The callback returns true for every record, so one that cannot be turned does not end the
    // enumeration.
    source.Enumerate(&working.Dc(), QRect(0, 0, w, h), [&rot](TEmfPlayback &playback, const TEmfRecord &record) {
        RotateRecord(playback, record, rot);
        return true;
    });
    const TEnhMetafile turned = working.Finish();
    TEmfWriter result(size.width(), size.height());
    // The bounds are known only once the working metafile is finished, which is why the shift
    // needs a second playback. Bounds starting at (12, 7) give an offset of (-12, -7).
    const QRect bounds = turned.Header().Bounds;
    const QPoint at = offsetByBounds ? QPoint(-bounds.left(), -bounds.top()) : QPoint(0, 0);
    turned.Play(result.Dc(), QRect(at, QSize(turned.Width(), turned.Height())));
    return std::make_unique<TQvMetafile>(result.Finish());
}
