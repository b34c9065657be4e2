// Windows metafiles (placeable or plain) converted into EMF records, so that one player serves
// both. Object slots of the WMF become EMF handles (slot + 1); coordinates stay 16-bit logical
// units under an anisotropic map mode that maps the picture onto the 96-dpi reference device.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/RecordBytes.h"
#include "platform/rt/TextCodec.h"

#include <QFontMetricsF>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <set>

namespace {

// Loading runs in two passes over a 16-bit metafile. The first checks the headers and record sizes
// and finds the picture's size; the second feeds the same records, in file order, to one converter
// that appends EMF records. The converter mirrors the state that later records depend on: the
// mapping, the object slots, the selected font and the character spacing. Order matters, because a
// slot number means whatever object the earlier records left there, and a region is mapped by the
// mapping in force when it is used. A record that cannot be converted is skipped and the rest
// still go through.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// One WMF record's parameter words.
class TWmfRecord {
public:
    TWmfRecord(const QByteArray &bytes, qint64 offset, qint64 words)
        : FBytes(bytes), FStart(offset + 6), FLength(words * 2 - 6)
    {
    }
    qint64 Length() const { return FLength; }
    bool Has(qint64 offset, qint64 length) const { return offset >= 0 && length >= 0 && offset + length <= FLength; }
    // A read past the record's end gives 0 instead of touching the next record, so a short record
    // yields zero parameters. Code that must tell a missing value from a zero asks Has first.
    std::uint16_t U16(qint64 o) const
    {
        return Has(o, 2) ? qFromLittleEndian<std::uint16_t>(FBytes.constData() + FStart + o) : 0;
    }
    std::int16_t I16(qint64 o) const { return std::int16_t(U16(o)); }
    std::uint32_t U32(qint64 o) const
    {
        return Has(o, 4) ? qFromLittleEndian<std::uint32_t>(FBytes.constData() + FStart + o) : 0;
    }
    QByteArray Slice(qint64 o, qint64 length) const
    {
        return Has(o, length) ? FBytes.mid(FStart + o, length) : QByteArray();
    }
    QByteArray Rest(qint64 o) const { return o <= FLength ? FBytes.mid(FStart + o, FLength - o) : QByteArray(); }

private:
    // A reference, not a copy: the file's bytes must outlive the record.
    const QByteArray &FBytes;
    qint64 FStart, FLength;
};

// A packed DIB (header, colours, bits) split into its info block and its bits.
bool SplitPackedDib(const QByteArray &dib, QByteArray &info, QByteArray &bits)
{
    if (dib.size() < 12)
        return false;
    const std::uint32_t headerSize = qFromLittleEndian<std::uint32_t>(dib.constData());
    if (headerSize < 12 || headerSize > std::uint32_t(dib.size()))
        return false;
    int bitCount, colors = 0;
    std::uint32_t compression = 0;
    // The 12-byte header keeps its bit count at byte 10 and has 3-byte colours; the longer ones
    // keep it at byte 14, may state a colour count, and have 4-byte colours.
    if (headerSize == 12) {
        bitCount = qFromLittleEndian<std::uint16_t>(dib.constData() + 10);
    } else {
        if (dib.size() < 40)
            return false;
        bitCount = qFromLittleEndian<std::uint16_t>(dib.constData() + 14);
        compression = qFromLittleEndian<std::uint32_t>(dib.constData() + 16);
        // The stated count is capped at 256 while still unsigned, so a huge value can neither turn
        // negative in the int nor inflate the table size.
        colors = int(std::min<std::uint32_t>(qFromLittleEndian<std::uint32_t>(dib.constData() + 32), 256));
    }
    // A zero count means a full table at 8 bits or fewer. With a 40-byte header and 8 bits that is
    // 256 colours, so the info block is 40 + 256 * 4 = 1064 bytes.
    if (bitCount <= 8 && colors == 0)
        colors = 1 << std::clamp(bitCount, 1, 8);
    qint64 infoSize = headerSize + qint64(colors) * (headerSize == 12 ? 3 : 4);
    // With this compression a 40-byte header is followed by three 4-byte channel masks. They
    // belong to the info block; left out, the bits would start 12 bytes early.
    if (compression == 3 && headerSize == 40)
        infoSize += 12;
    if (infoSize > dib.size())
        return false;
    info = dib.left(infoSize);
    bits = dib.mid(infoSize);
    return true;
}

// Right and bottom are the largest coordinates themselves, not one past them: points (0,0) and
// (10,5) give right 10 and bottom 5.
QRect BoundsOf(const QPolygon &points)
{
    const QRect b = points.boundingRect();
    return QRect(b.topLeft(), b.bottomRight());
}

// The picture's mapping as the records so far leave it, so that records which EMF has no form
// for (offsets of origins, regions in logical units) can be written in absolute terms.
struct TWmfMapping {
    int MapMode = mmText;
    QPoint WindowOrg, ViewportOrg;
    QSize WindowExt{1, 1}, ViewportExt{1, 1};

    // Logical units -> reference-device pixels, as the player's context maps them.
    QPointF ToDevice(QPointF p) const
    {
        double sx = 1, sy = 1;
        switch (MapMode) {
        case mmIsotropic:
        case mmAnisotropic:
            // Divides by the window extent, so neither side may ever be zero. The loader starts
            // with at least 1 and ConvertMapping refuses zero extents.
            sx = double(ViewportExt.width()) / WindowExt.width();
            sy = double(ViewportExt.height()) / WindowExt.height();
            break;
        case mmLoMetric: sx = 96 / 254.0; break;
        case mmHiMetric: sx = 96 / 2540.0; break;
        case mmLoEnglish: sx = 96 / 100.0; break;
        case mmHiEnglish: sx = 96 / 1000.0; break;
        case mmTwips: sx = 96 / 1440.0; break;
        default: break;
        }
        // In the fixed-unit modes y grows upwards, hence the sign: in mmHiMetric the point (2540,
        // 2540) with zero origins lands at (96, -96). The test relies on these modes having
        // consecutive codes.
        if (MapMode >= mmLoMetric && MapMode <= mmTwips)
            sy = -sx;
        return QPointF((p.x() - WindowOrg.x()) * sx + ViewportOrg.x(), (p.y() - WindowOrg.y()) * sy + ViewportOrg.y());
    }
};

// Holds the state of one file's conversion, so a new file needs a new converter. SlotRegions,
// SlotFonts and SlotCharset run parallel to Slots and are indexed by slot, while emitted records
// carry slot + 1. Mapping has to change in step with the emitted mapping records, or regions would
// land elsewhere than the drawing around them.
class TWmfConverter {
public:
    std::vector<TEmfRecord> Records;
    TWmfMapping Mapping;
    std::vector<TWmfMapping> SavedMappings;
    std::vector<std::optional<QVector<QRect>>> SlotRegions; // logical rectangles of region slots
    std::vector<std::optional<TFont>> SlotFonts;
    std::optional<TFont> Font; // the selected one
    // Metrics of the fonts last measured: a file of many texts in a few fonts must not build a
    // font for every text.
    std::vector<std::pair<TFont, QFontMetricsF>> Metrics;
    // No record is emitted for this spacing; Text folds it into the advances of the strings that
    // follow.
    int CharExtra = 0;
    std::vector<bool> Slots;
    std::set<size_t> FreeSlots; // the slots below Slots.size() that are not taken
    std::vector<int> SlotCharset; // the character set of a font slot, -1 for other objects
    int Charset = 0;              // of the selected font
    // One more than the highest handle given out, because handle 0 counts too but stands for no
    // object: slot 0 becomes handle 1 and makes this 2.
    std::uint32_t MaxHandle = 1;
    QString Error;

    void Emit(std::uint32_t type, TRecordBytes &out) { Records.push_back(TEmfRecord::Make(type, out.Take())); }
    void Emit(std::uint32_t type, std::initializer_list<std::int32_t> values)
    {
        TRecordBytes out;
        for (std::int32_t v : values)
            out.I32(v);
        Emit(type, out);
    }

    // The lowest free slot, as Windows assigns them; answers the EMF handle. Freed slots are kept
    // in order, so a file of many objects is not searched slot by slot for each one.
    std::uint32_t TakeSlot()
    {
        size_t i;
        if (!FreeSlots.empty()) {
            // The set is ordered, so its first element is the lowest free slot. With slots 0, 1
            // and 2 taken and 1 then deleted, the next object gets slot 1 and handle 2.
            i = *FreeSlots.begin();
            FreeSlots.erase(FreeSlots.begin());
        } else {
            // Answers 0 when the table is full, which is never a valid handle, so callers test for
            // it. The limit is one short of the maximum because handle 0 takes a place in the
            // count.
            if (Slots.size() >= kMaxMetafileHandles - 1)
                return 0;
            i = Slots.size();
            Slots.push_back(false);
        }
        Slots[i] = true;
        if (SlotCharset.size() < Slots.size()) {
            SlotCharset.resize(Slots.size(), -1);
            SlotRegions.resize(Slots.size());
            SlotFonts.resize(Slots.size());
        }
        // Deleting an object leaves its entries behind, so they are cleared on reuse. Otherwise
        // selecting a pen in a former font slot would change the font and character set.
        SlotCharset[i] = -1;
        SlotRegions[i].reset();
        SlotFonts[i].reset();
        MaxHandle = std::max<std::uint32_t>(MaxHandle, std::uint32_t(i) + 2);
        return std::uint32_t(i) + 1;
    }

    // The coordinates were read as 16-bit values, so narrowing them again loses nothing; negative
    // ones keep their bit pattern.
    void Points16(std::uint32_t type, const QPolygon &points)
    {
        TRecordBytes out;
        const QRect b = BoundsOf(points);
        out.Rect(b).U32(std::uint32_t(points.size()));
        for (const QPoint &p : points)
            out.U16(std::uint16_t(p.x())).U16(std::uint16_t(p.y()));
        Emit(type, out);
    }

    // Keeps at most eight fonts and drops the one added first. The returned reference lasts until
    // the next call, which may erase an entry or move the vector's storage.
    const QFontMetricsF &MetricsOf(const TFont &font)
    {
        const auto known = std::find_if(Metrics.begin(), Metrics.end(), [&](const auto &m) { return m.first == font; });
        if (known != Metrics.end())
            return known->second;
        if (Metrics.size() >= 8)
            Metrics.erase(Metrics.begin());
        Metrics.emplace_back(font, QFontMetricsF(ToQFont(font)));
        return Metrics.back().second;
    }

    // An empty dx means the record gave no advances. Advances that were given win over CharExtra
    // and are written unchanged.
    void Text(int x, int y, std::uint32_t options, const QRect *rect, const QByteArray &text, QVector<int> dx)
    {
        const int n = int(text.size());
        // 8-bit text is in the code page of the font's character set; Cyrillic is the one the
        // program's own pictures use.
        const QString decoded = Charset == 204 ? DecodeCp1251(text) : QString::fromLatin1(text);
        // The advances are differences of rounded running positions, so rounding errors do not add
        // up. Three glyphs 5.4 wide with a spacing of 1 reach 6.4, 12.8 and 19.2, which gives
        // advances 6, 7 and 6: 19 in total, where rounding one by one would give 18.
        if (CharExtra != 0 && dx.isEmpty() && Font) {
            // EMF keeps no character spacing: the spacing goes into the advances, as GDI records it.
            const QFontMetricsF &m = MetricsOf(*Font);
            qreal at = 0;
            int placed = 0;
            for (const QChar ch : decoded) {
                at += m.horizontalAdvance(ch) + CharExtra;
                // The clamp keeps the running position within what an int can hold before it is
                // rounded.
                const int next = int(std::lround(std::clamp<qreal>(at, -(1 << 26), 1 << 26)));
                dx.append(next - placed);
                placed = next;
            }
        }
        // Offsets count from the start of the record, including the 8 bytes of type and size
        // before the fields written here: 8 + 68 = 76. The string is padded to 4 bytes, so 3
        // characters take 6 + 2 bytes and the advances start at 84. Offset 0 stands for no
        // advances.
        const std::uint32_t offString = 76, offDx = dx.isEmpty() ? 0 : offString + std::uint32_t((n * 2 + 3) / 4 * 4);
        TRecordBytes out;
        out.I32(0).I32(0).I32(-1).I32(-1).U32(1).U32(0).U32(0);
        out.I32(x).I32(y).U32(std::uint32_t(n)).U32(offString).U32(options);
        if (rect)
            out.I32(rect->left()).I32(rect->top()).I32(rect->right()).I32(rect->bottom());
        else
            out.I32(0).I32(0).I32(-1).I32(-1);
        out.U32(offDx);
        for (const QChar ch : decoded)
            out.U16(ch.unicode());
        if (n % 2)
            out.U16(0);
        for (int w : dx)
            out.I32(w);
        Emit(emrExtTextOutW, out);
    }

    // A bitmap that cannot be split emits nothing, and the caller is not told.
    void StretchDib(std::uint32_t type, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                    std::uint32_t rop, const QByteArray &dib)
    {
        QByteArray info, bits;
        if (SplitPackedDib(dib, info, bits))
            StretchBits(type, xd, yd, wd, hd, xs, ys, ws, hs, rop, info, bits);
    }

    // The two record types order the same values differently and have fixed parts of 80 and 108
    // bytes, type and size included. The info block follows directly and the bits come after it,
    // so both offsets depend on the fields written before them: adding or removing one means
    // changing the constants.
    void StretchBits(std::uint32_t type, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs,
                     std::uint32_t rop, const QByteArray &info, const QByteArray &bits)
    {
        TRecordBytes out;
        out.I32(xd).I32(yd).I32(xd + wd).I32(yd + hd);
        if (type == emrStretchDIBits) {
            const std::uint32_t offBmi = 80, offBits = 80 + std::uint32_t(info.size());
            out.I32(xd).I32(yd).I32(xs).I32(ys).I32(ws).I32(hs);
            out.U32(offBmi).U32(std::uint32_t(info.size())).U32(offBits).U32(std::uint32_t(bits.size()));
            out.U32(0).U32(rop).I32(wd).I32(hd);
        } else {
            const std::uint32_t offBmi = 108, offBits = 108 + std::uint32_t(info.size());
            out.I32(xd).I32(yd).I32(wd).I32(hd).U32(rop).I32(xs).I32(ys);
            out.U32(0x3F800000).U32(0).U32(0).U32(0x3F800000).U32(0).U32(0); // identity source transform
            out.U32(0xFFFFFF).U32(0).U32(offBmi).U32(std::uint32_t(info.size())).U32(offBits);
            out.U32(std::uint32_t(bits.size())).I32(ws).I32(hs);
        }
        out.Bytes(info).Bytes(bits);
        Emit(type, out);
    }

    void PatBlt(int x, int y, int w, int h, std::uint32_t rop)
    {
        // The fixed part of a bit blit with the offsets and sizes of its bitmap left zero, which
        // makes it a blit without a source. The destination is given twice, first as a bounding
        // box with far corners, then as position and size.
        Emit(emrBitBlt, {x, y, x + w, y + h, x, y, w, h, std::int32_t(rop), 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0,
                         0, 0, 0, 0, 0});
    }

    bool Convert(const TWmfRecord &r, std::uint16_t function);
    bool ConvertMapping(const TWmfRecord &r, std::uint16_t function);
    bool ConvertRegion(const TWmfRecord &r, std::uint16_t function);
    bool ConvertBitmap(const TWmfRecord &r, std::uint16_t function);
    // The region of a slot as EMF region data in reference-device pixels; empty when the slot
    // holds no region.
    std::optional<QByteArray> RegionData(std::uint16_t slot) const;
};

// A region object: its scans, each a band of rows with the left and right ends of its runs.
std::optional<QVector<QRect>> ReadWmfRegion(const TWmfRecord &record)
{
    const QByteArray r = record.Rest(0);
    // Reads without a bounds check, so the sizes tested below have to be checked before each use.
    auto i16 = [&r](qint64 o) { return qFromLittleEndian<std::int16_t>(r.constData() + o); };
    if (r.size() < 22)
        return std::nullopt;
    const int scans = i16(10);
    const QRect bounds(QPoint(i16(14), i16(16)), QPoint(i16(18) - 1, i16(20) - 1));
    QVector<QRect> rects;
    // Without scans the bounding box itself is the region.
    if (scans <= 0) {
        if (!bounds.isEmpty())
            rects.append(bounds);
        return rects;
    }
    qint64 at = 22;
    for (int i = 0; i < scans; ++i) {
        if (at + 6 > r.size())
            return std::nullopt;
        const int count = std::uint16_t(i16(at)), top = i16(at + 2), bottom = i16(at + 4);
        const qint64 pairsAt = at + 6;
        // The count is of 16-bit ends, two to a run, so an odd one is malformed. The extra 2 bytes
        // are the count repeated after the runs: a scan with one run takes 6 + 4 + 2 = 12 bytes.
        if (count % 2 || pairsAt + qint64(count) * 2 + 2 > r.size())
            return std::nullopt;
        for (int k = 0; k < count / 2; ++k) {
            const int left = i16(pairsAt + 4 * k), right = i16(pairsAt + 4 * k + 2);
            // Right and bottom are exclusive in the data and inclusive in QRect's corners, hence
            // the - 1. Rows 0 to 10 with the run 5 to 15 become a rectangle of 10 by 10 pixels.
            // Empty or reversed runs are dropped without failing the region.
            if (right > left && bottom > top)
                rects.append(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
        }
        at = pairsAt + qint64(count) * 2 + 2;
    }
    return rects;
}

// A device-dependent bitmap (type, width, height, bytes per row, planes, bits per pixel, bits)
// as a top-down DIB; only the layouts that need no palette of the writer's device.
bool Bitmap16AsDib(const QByteArray &bitmap, QByteArray &info, QByteArray &bits)
{
    if (bitmap.size() < 10)
        return false;
    auto u16 = [&](int o) { return qFromLittleEndian<std::uint16_t>(bitmap.constData() + o); };
    const int width = std::int16_t(u16(2)), height = std::int16_t(u16(4)), rowBytes = std::int16_t(u16(6));
    const int planes = std::uint8_t(bitmap[8]), bitsPerPixel = std::uint8_t(bitmap[9]);
    if (width <= 0 || height <= 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return false;
    // Bytes of a row that hold pixels: 10 pixels of 1 bit need 2. The source may pad its rows
    // differently from a DIB, which rounds them up to 4, so the rows are copied one at a time.
    const qint64 used = (qint64(width) * bitsPerPixel + 7) / 8;
    // This bounds the copy below: a row holds at least the bytes taken from it, and all rows lie
    // inside the data after the 10-byte header.
    if (rowBytes < used || qint64(rowBytes) * height > bitmap.size() - 10)
        return false;
    const qint64 stride = (used + 3) / 4 * 4;
    TRecordBytes header;
    // The negative height marks the rows as running from top to bottom, the order in which they
    // are copied.
    header.U32(40).I32(width).I32(-height).U16(1).U16(std::uint16_t(bitsPerPixel)).U32(0).U32(std::uint32_t(stride * height));
    header.U32(0).U32(0).U32(bitsPerPixel == 1 ? 2 : 0).U32(0);
    // One-bit pixels get a two-entry table, 0 black and 1 white, matching the colour count of 2 in
    // the header.
    if (bitsPerPixel == 1)
        header.U32(0x000000).U32(0xFFFFFF);
    info = header.Take();
    // Filled with zeros, so the padding at the end of a row has a defined value.
    bits = QByteArray(stride * height, '\0');
    for (int y = 0; y < height; ++y)
        std::memcpy(bits.data() + y * stride, bitmap.constData() + 10 + qint64(y) * rowBytes, size_t(used));
    return true;
}

// Updates the mirror and emits the matching record. WMF stores parameters in reverse order, so y
// comes at byte 0 and x at byte 2. The origin cases break out of the switch to share the code at
// the end; the others emit and return on their own.
bool TWmfConverter::ConvertMapping(const TWmfRecord &r, std::uint16_t function)
{
    TWmfMapping &m = Mapping;
    auto setExt = [&](QSize &ext, int cx, int cy) {
        // As the context takes them: only in the scalable modes, never zero.
        if ((m.MapMode == mmIsotropic || m.MapMode == mmAnisotropic) && cx != 0 && cy != 0)
            ext = QSize(cx, cy);
    };
    // Keeps the old extent when a divisor is zero or either side would become zero. A width of 100
    // scaled by 3/2 becomes 150, but 1 scaled by 1/2 would be 0, so the whole extent stays as it
    // was. The product is 64-bit because repeated scaling can make extents large.
    auto scaled = [](const QSize &e, int xNum, int xDenom, int yNum, int yDenom) {
        if (xDenom == 0 || yDenom == 0)
            return e;
        const QSize s(int(qint64(e.width()) * xNum / xDenom), int(qint64(e.height()) * yNum / yDenom));
        return s.width() == 0 || s.height() == 0 ? e : s;
    };
    switch (function) {
    case metaSetMapMode:
        if (r.U16(0) >= mmText && r.U16(0) <= mmAnisotropic) {
            m.MapMode = r.U16(0);
            // The fixed modes drop the extents, so a later switch to a scalable mode starts from
            // 1:1 and not from an older scale.
            if (m.MapMode != mmIsotropic && m.MapMode != mmAnisotropic)
                m.WindowExt = m.ViewportExt = QSize(1, 1);
        }
        Emit(emrSetMapMode, {r.U16(0)});
        return true;
    case metaSetWindowOrg: m.WindowOrg = QPoint(r.I16(2), r.I16(0)); break;
    case metaSetViewportOrg: m.ViewportOrg = QPoint(r.I16(2), r.I16(0)); break;
    case metaOffsetWindowOrg: m.WindowOrg += QPoint(r.I16(2), r.I16(0)); break;
    case metaOffsetViewportOrg: m.ViewportOrg += QPoint(r.I16(2), r.I16(0)); break;
    case metaSetWindowExt: setExt(m.WindowExt, r.I16(2), r.I16(0)); Emit(emrSetWindowExtEx, {r.I16(2), r.I16(0)}); return true;
    case metaSetViewportExt:
        setExt(m.ViewportExt, r.I16(2), r.I16(0));
        Emit(emrSetViewportExtEx, {r.I16(2), r.I16(0)});
        return true;
    case metaScaleWindowExt: {
        const QSize e = scaled(m.WindowExt, r.I16(6), r.I16(4), r.I16(2), r.I16(0));
        setExt(m.WindowExt, e.width(), e.height());
        Emit(emrScaleWindowExtEx, {r.I16(6), r.I16(4), r.I16(2), r.I16(0)});
        return true;
    }
    case metaScaleViewportExt: {
        const QSize e = scaled(m.ViewportExt, r.I16(6), r.I16(4), r.I16(2), r.I16(0));
        setExt(m.ViewportExt, e.width(), e.height());
        Emit(emrScaleViewportExtEx, {r.I16(6), r.I16(4), r.I16(2), r.I16(0)});
        return true;
    }
    case metaSaveDc:
        if (SavedMappings.size() < size_t(kMaxMetafileSavedStates))
            SavedMappings.push_back(m);
        Emit(emrSaveDc, {});
        return true;
    case metaRestoreDc: {
        const int level = r.I16(0);
        const qint64 depth = qint64(SavedMappings.size());
        // A negative level counts back from the newest state, a positive one from the oldest,
        // starting at 1. With three states saved, -1 gives index 2 and 1 gives index 0. Level 0
        // gives -1 and leaves the mirror alone.
        const qint64 target = level < 0 ? depth + level : qint64(level) - 1;
        if (target >= 0 && target < depth) {
            // The copy comes before the resize, which discards the restored state together with
            // those saved after it.
            m = SavedMappings[size_t(target)];
            SavedMappings.resize(size_t(target));
        }
        Emit(emrRestoreDc, {level});
        return true;
    }
    default: return false;
    }
    // The origins, written whole: EMF has no records that move them.
    if (function == metaSetWindowOrg || function == metaOffsetWindowOrg)
        Emit(emrSetWindowOrgEx, {m.WindowOrg.x(), m.WindowOrg.y()});
    else
        Emit(emrSetViewportOrgEx, {m.ViewportOrg.x(), m.ViewportOrg.y()});
    return true;
}

// Uses the mapping at the time of the call, not the one in force when the region was created; the
// slot keeps its rectangles in logical units for this reason.
std::optional<QByteArray> TWmfConverter::RegionData(std::uint16_t slot) const
{
    if (slot >= SlotRegions.size() || !SlotRegions[slot])
        return std::nullopt;
    QVector<QRect> rects;
    rects.reserve(SlotRegions[slot]->size());
    for (const QRect &r : *SlotRegions[slot]) {
        const QPointF a = Mapping.ToDevice(QPointF(r.left(), r.top()));
        // The far corner is mapped as an exclusive edge, so rectangles that share a logical edge
        // also share the rounded pixel edge and leave no gap or overlap between them.
        const QPointF b = Mapping.ToDevice(QPointF(r.left() + r.width(), r.top() + r.height()));
        auto edge = [](double v) { return int(std::lround(std::clamp(v, -double(1 << 26), double(1 << 26)))); };
        // A mapping can mirror an axis, so the edges are sorted after mapping. In mmHiEnglish with
        // zero origins, rows 0 to 1000 map to 0 and -96 and become top -96 with exclusive bottom
        // 0.
        const QRect d(QPoint(edge(std::min(a.x(), b.x())), edge(std::min(a.y(), b.y()))),
                      QPoint(edge(std::max(a.x(), b.x())) - 1, edge(std::max(a.y(), b.y())) - 1));
        if (!d.isEmpty())
            rects.append(d);
    }
    // United pairwise, so that many rectangles cost n log n, not n squared.
    std::vector<QRegion> parts(rects.begin(), rects.end());
    // A round halves the number of parts and carries an odd last one over: 5 parts become 3, then
    // 2, then 1.
    while (parts.size() > 1) {
        std::vector<QRegion> next;
        next.reserve((parts.size() + 1) / 2);
        for (size_t i = 0; i + 1 < parts.size(); i += 2)
            next.push_back(parts[i].united(parts[i + 1]));
        if (parts.size() % 2)
            next.push_back(parts.back());
        parts.swap(next);
    }
    // A region whose rectangles have all shrunk to nothing still gives data, of an empty region,
    // so it is not mistaken for a slot that holds none.
    return TRegion(parts.empty() ? QRegion() : parts.front()).RegionData();
}

// The region's slot is the first parameter in all five functions. Without a region the painting
// ones emit nothing, while selecting a clip still emits a record, with no data.
bool TWmfConverter::ConvertRegion(const TWmfRecord &r, std::uint16_t function)
{
    const std::optional<QByteArray> data = RegionData(r.U16(0));
    if (function == metaSelectClipRegion) {
        // A slot without a region (or none) removes the clipping.
        const QByteArray bytes = data.value_or(QByteArray());
        TRecordBytes out;
        out.U32(std::uint32_t(bytes.size())).U32(rcCopy).Bytes(bytes);
        Emit(emrExtSelectClipRgn, out);
        return true;
    }
    if (!data)
        return false;
    TRecordBytes out;
    out.I32(0).I32(0).I32(-1).I32(-1).U32(std::uint32_t(data->size()));
    switch (function) {
    case metaFillRegion:
    case metaFrameRegion: {
        const std::uint16_t brush = r.U16(2);
        // A brush slot that is out of range or freed drops the record, so the player is not handed
        // a handle without an object.
        if (brush >= Slots.size() || !Slots[brush])
            return false;
        out.U32(brush + 1u);
        if (function == metaFrameRegion) {
            // The frame's width and height are logical units.
            const QPointF unit = Mapping.ToDevice(QPointF(r.I16(6), r.I16(4))) - Mapping.ToDevice(QPointF(0, 0));
            out.I32(std::max(1, int(std::lround(std::min(std::abs(unit.x()), 65535.0)))));
            out.I32(std::max(1, int(std::lround(std::min(std::abs(unit.y()), 65535.0)))));
        }
        out.Bytes(*data);
        Emit(function == metaFillRegion ? emrFillRgn : emrFrameRgn, out);
        return true;
    }
    case metaInvertRegion:
    case metaPaintRegion:
        out.Bytes(*data);
        Emit(function == metaInvertRegion ? emrInvertRgn : emrPaintRgn, out);
        return true;
    default: return false;
    }
}

bool TWmfConverter::ConvertBitmap(const TWmfRecord &r, std::uint16_t function)
{
    switch (function) {
    case metaSetDibToDev: {
        // Usage, scans, first scan, source y and x, height, width, destination y and x, DIB.
        QByteArray info, bits;
        if (!SplitPackedDib(r.Rest(18), info, bits))
            return false;
        const int xd = r.I16(16), yd = r.I16(14), w = r.I16(12), h = r.I16(10), xs = r.I16(8), ys = r.I16(6);
        // The fixed part is 76 bytes: 8 for type and size, 40 for the boxes and coordinates, 16
        // for the offsets and sizes, and 12 for the usage and scan fields.
        const std::uint32_t offBmi = 76, offBits = offBmi + std::uint32_t(info.size());
        TRecordBytes out;
        out.I32(xd).I32(yd).I32(xd + w).I32(yd + h).I32(xd).I32(yd).I32(xs).I32(ys).I32(w).I32(h);
        out.U32(offBmi).U32(std::uint32_t(info.size())).U32(offBits).U32(std::uint32_t(bits.size()));
        // EMF wants the first scan before the number of scans, the reverse of the WMF order, hence
        // offset 4 before 2.
        out.U32(r.U16(0)).U32(r.U16(4)).U32(r.U16(2));
        out.Bytes(info).Bytes(bits);
        Emit(emrSetDIBitsToDevice, out);
        return true;
    }
    case metaBitBlt:
    case metaStretchBlt: {
        // The first forms of the blits: without a bitmap (record of the function's own size) a
        // pattern blit, else a device-dependent bitmap after the coordinates.
        const bool stretch = function == metaStretchBlt;
        // The high byte of the function code gives the parameter words of the plain form. For
        // metaBitBlt, 0x0922, that is 9, so (9 + 3) * 2 - 6 = 18 bytes; a longer record carries a
        // bitmap.
        const qint64 plainLength = ((function >> 8) + 3) * 2 - 6;
        const std::uint32_t rop = r.U32(0);
        if (r.Length() <= plainLength) {
            const qint64 at = stretch ? 12 : 8; // after the source fields and a reserved word
            PatBlt(r.I16(at + 8), r.I16(at + 6), r.I16(at + 4), r.I16(at + 2), rop);
            return true;
        }
        QByteArray info, bits;
        // The form with a bitmap lacks the reserved word, so its destination fields sit 2 bytes
        // earlier than in the plain form and the bitmap starts right after them.
        const qint64 at = stretch ? 20 : 16;
        if (!Bitmap16AsDib(r.Rest(at), info, bits))
            return false;
        // A plain bit blit has a single size, so its width at 10 and height at 8 are passed for
        // both destination and source, which makes the stretch 1:1.
        if (stretch)
            StretchBits(emrStretchBlt, r.I16(18), r.I16(16), r.I16(14), r.I16(12), r.I16(10), r.I16(8), r.I16(6),
                        r.I16(4), rop, info, bits);
        else
            StretchBits(emrStretchBlt, r.I16(14), r.I16(12), r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.I16(10),
                        r.I16(8), rop, info, bits);
        return true;
    }
    default: return false;
    }
}

// Answers false when a record was dropped; the loader goes on regardless. Multi-byte parameters
// such as colours and raster operations are read whole, while coordinates come last to first, so x
// has a higher offset than y. Most cases translate field by field; those that touch shared state
// go through TakeSlot, the slot tables or ConvertMapping.
bool TWmfConverter::Convert(const TWmfRecord &r, std::uint16_t function)
{
    switch (function) {
    case metaSetBkMode: Emit(emrSetBkMode, {r.U16(0)}); return true;
    case metaSetRop2: Emit(emrSetRop2, {r.U16(0)}); return true;
    case metaSetPolyFillMode: Emit(emrSetPolyFillMode, {r.U16(0)}); return true;
    case metaSetStretchBltMode: Emit(emrSetStretchBltMode, {r.U16(0)}); return true;
    case metaSetTextAlign: Emit(emrSetTextAlign, {r.U16(0)}); return true;
    case metaSetBkColor: Emit(emrSetBkColor, {std::int32_t(r.U32(0))}); return true;
    case metaSetTextColor: Emit(emrSetTextColor, {std::int32_t(r.U32(0))}); return true;
    case metaSetMapMode:
    case metaSetWindowOrg:
    case metaSetWindowExt:
    case metaSetViewportOrg:
    case metaSetViewportExt:
    case metaOffsetWindowOrg:
    case metaOffsetViewportOrg:
    case metaScaleWindowExt:
    case metaScaleViewportExt:
    case metaSaveDc:
    case metaRestoreDc: return ConvertMapping(r, function);
    case metaSelectClipRegion:
    case metaFillRegion:
    case metaFrameRegion:
    case metaInvertRegion:
    case metaPaintRegion: return ConvertRegion(r, function);
    case metaSetDibToDev:
    case metaBitBlt:
    case metaStretchBlt: return ConvertBitmap(r, function);
    // Clamped so that the spacing added for each character in Text stays moderate.
    case metaSetTextCharExtra: CharExtra = std::clamp<int>(r.I16(0), -(1 << 14), 1 << 14); return true;
    case metaSetTextJustification: Emit(emrSetTextJustification, {r.I16(2), r.I16(0)}); return true;
    case metaMoveTo: Emit(emrMoveToEx, {r.I16(2), r.I16(0)}); return true;
    case metaLineTo: Emit(emrLineTo, {r.I16(2), r.I16(0)}); return true;
    case metaIntersectClipRect:
    case metaExcludeClipRect:
        Emit(function == metaIntersectClipRect ? emrIntersectClipRect : emrExcludeClipRect, {r.I16(6), r.I16(4), r.I16(2), r.I16(0)});
        return true;
    case metaOffsetClipRgn: Emit(emrOffsetClipRgn, {r.I16(2), r.I16(0)}); return true;
    case metaRectangle:
    case metaEllipse:
        Emit(function == metaRectangle ? emrRectangle : emrEllipse, {r.I16(6), r.I16(4), r.I16(2), r.I16(0)});
        return true;
    case metaRoundRect: Emit(emrRoundRect, {r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.I16(2), r.I16(0)}); return true;
    case metaArc:
    case metaPie:
    case metaChord: {
        const std::uint32_t type = function == metaArc ? emrArc : function == metaPie ? emrPie : emrChord;
        Emit(type, {r.I16(14), r.I16(12), r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.I16(2), r.I16(0)});
        return true;
    }
    case metaSetPixel: Emit(emrSetPixelV, {r.I16(6), r.I16(4), std::int32_t(r.U32(0))}); return true;
    case metaFloodFill: Emit(emrExtFloodFill, {r.I16(6), r.I16(4), std::int32_t(r.U32(0)), 0}); return true;
    case metaExtFloodFill: Emit(emrExtFloodFill, {r.I16(8), r.I16(6), std::int32_t(r.U32(2)), r.U16(0)}); return true;
    case metaPolygon:
    case metaPolyline: {
        const int n = r.I16(0);
        // The length is checked before the polygon is allocated, so the count cannot ask for more
        // points than the record holds: 3 points need 12 bytes after the count. Unlike the
        // parameters of other records, points are stored x first.
        if (n < 0 || !r.Has(2, qint64(n) * 4))
            return false;
        QPolygon points(n);
        for (int i = 0; i < n; ++i)
            points[i] = QPoint(r.I16(2 + 4 * i), r.I16(4 + 4 * i));
        Points16(function == metaPolygon ? emrPolygon16 : emrPolyline16, points);
        return true;
    }
    case metaPolyPolygon: {
        const int polys = r.U16(0);
        if (!r.Has(2, qint64(polys) * 2))
            return false;
        QVector<int> counts;
        // The sum is 64-bit because 65535 polygons of 65535 points would overflow an int. Once the
        // check below has passed, the points are known to lie in the record and the total can be
        // narrowed.
        qint64 total = 0;
        for (int i = 0; i < polys; ++i) {
            counts.append(r.U16(2 + 2 * i));
            total += counts.last();
        }
        const qint64 at = 2 + qint64(polys) * 2;
        if (!r.Has(at, total * 4))
            return false;
        TRecordBytes out;
        QPolygon all(static_cast<int>(total));
        for (qint64 i = 0; i < total; ++i)
            all[int(i)] = QPoint(r.I16(at + 4 * i), r.I16(at + 4 * i + 2));
        const QRect b = BoundsOf(all);
        out.Rect(b).U32(std::uint32_t(polys)).U32(std::uint32_t(total));
        for (int c : counts)
            out.U32(std::uint32_t(c));
        for (const QPoint &p : all)
            out.U16(std::uint16_t(p.x())).U16(std::uint16_t(p.y()));
        Emit(emrPolyPolygon16, out);
        return true;
    }
    case metaTextOut: {
        const int n = r.I16(0);
        // The string is padded to an even length and the position follows it, y before x. With 5
        // characters the padded length is 6, so y is at byte 8 and x at byte 10.
        const qint64 padded = (n + 1) / 2 * 2;
        if (n < 0 || !r.Has(2, padded + 4))
            return false;
        Text(r.I16(2 + padded + 2), r.I16(2 + padded), 0, nullptr, r.Slice(2, n), {});
        return true;
    }
    case metaExtTextOut: {
        const int y = r.I16(0), x = r.I16(2), n = r.I16(4);
        const std::uint16_t options = r.U16(6);
        qint64 at = 8;
        QRect rect;
        const bool hasRect = (options & (etoOpaque | etoClipped)) != 0;
        // The rectangle is present only when an option uses it; otherwise the string starts right
        // after the options. Its corners are kept as stored, so right() and bottom() give back the
        // record's own numbers.
        if (hasRect) {
            rect = QRect(QPoint(r.I16(8), r.I16(10)), QPoint(r.I16(12), r.I16(14)));
            at += 8;
        }
        if (n < 0 || !r.Has(at, n))
            return false;
        const QByteArray text = r.Slice(at, n);
        at += (n + 1) / 2 * 2;
        QVector<int> dx;
        // The advances are optional and no flag announces them: they are taken when enough bytes
        // remain after the padded string. Without them dx stays empty and Text may apply the
        // character spacing.
        if (r.Has(at, qint64(n) * 2))
            for (int i = 0; i < n; ++i)
                dx.append(r.I16(at + 2 * i));
        Text(x, y, options, hasRect ? &rect : nullptr, text, dx);
        return true;
    }
    case metaStretchDib:
        // An extra word after the raster operation puts these fields 2 bytes further on than in
        // metaDibStretchBlt, and the bitmap at 22 instead of 20.
        StretchDib(emrStretchDIBits, r.I16(20), r.I16(18), r.I16(16), r.I16(14), r.I16(12), r.I16(10), r.I16(8),
                   r.I16(6), r.U32(0), r.Rest(22));
        return true;
    case metaDibStretchBlt:
        // A record of at most 22 bytes has no bitmap and becomes a pattern blit. That form has a
        // reserved word before the destination, so the destination is read 2 bytes later than
        // below.
        if (r.Length() <= 22) {
            PatBlt(r.I16(20), r.I16(18), r.I16(16), r.I16(14), r.U32(0));
            return true;
        }
        StretchDib(emrStretchBlt, r.I16(18), r.I16(16), r.I16(14), r.I16(12), r.I16(10), r.I16(8), r.I16(6),
                   r.I16(4), r.U32(0), r.Rest(20));
        return true;
    case metaDibBitBlt:
        if (r.Length() <= 18)
            return false;
        StretchDib(emrStretchBlt, r.I16(14), r.I16(12), r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.I16(10), r.I16(8),
                   r.U32(0), r.Rest(16));
        return true;
    case metaCreatePenIndirect: {
        const std::uint32_t h = TakeSlot();
        if (!h)
            return false;
        Emit(emrCreatePen, {std::int32_t(h), r.U16(0), r.I16(2), 0, std::int32_t(r.U32(6))});
        return true;
    }
    case metaCreateBrushIndirect: {
        const std::uint32_t h = TakeSlot();
        if (!h)
            return false;
        Emit(emrCreateBrushIndirect, {std::int32_t(h), r.U16(0), std::int32_t(r.U32(2)), r.U16(6)});
        return true;
    }
    case metaDibCreatePatternBrush: {
        // The slot is taken before the bitmap is looked at. If it cannot be read, a grey brush
        // fills the slot, so later objects keep the numbers the file refers to.
        const std::uint32_t h = TakeSlot();
        if (!h)
            return false;
        QByteArray info, bits;
        if (!SplitPackedDib(r.Rest(4), info, bits)) {
            Emit(emrCreateBrushIndirect, {std::int32_t(h), 0, 0x808080, 0});
            return true;
        }
        TRecordBytes out;
        out.U32(h).U32(0).U32(32).U32(std::uint32_t(info.size())).U32(32 + std::uint32_t(info.size()));
        out.U32(std::uint32_t(bits.size())).Bytes(info).Bytes(bits);
        Emit(emrCreateDibPatternBrushPt, out);
        return true;
    }
    case metaCreateFontIndirect: {
        const std::uint32_t h = TakeSlot();
        if (!h)
            return false;
        TRecordBytes out;
        out.U32(h).I32(r.I16(0)).I32(r.I16(2)).I32(r.I16(4)).I32(r.I16(6)).I32(r.I16(8));
        // Eight single-byte fields, padded with zeros when the record is cut short so that the
        // face name stays at its place.
        out.Bytes(r.Slice(10, 8).leftJustified(8, '\0', true));
        const QByteArray face = r.Rest(18).left(32);
        // The name is widened byte by byte to 32 units. The last unit is always 0, so even a name
        // that fills its field is terminated.
        for (int i = 0; i < 32; ++i)
            out.U16(i < face.size() && i < 31 ? std::uint8_t(face[i]) : 0);
        Emit(emrExtCreateFontIndirectW, out);
        // The character set is the fourth of the eight single-byte fields, at byte 13. It is kept
        // by slot because text is decoded by the font selected at that time, not by the one
        // created last.
        SlotCharset[h - 1] = r.Slice(13, 1).isEmpty() ? 0 : std::uint8_t(r.Slice(13, 1)[0]);
        // Read back from the record just emitted, so that measuring uses the same font description
        // as the output. Nothing may be emitted between the two.
        SlotFonts[h - 1] = ReadEmfFont(Records.back());
        return true;
    }
    case metaCreatePalette:
    case metaCreateRegion:
    case metaCreatePatternBrush: { // device-dependent: a grey stand-in keeps the slots in step
        const std::uint32_t h = TakeSlot();
        if (!h)
            return false;
        if (function == metaCreatePatternBrush)
            Emit(emrCreateBrushIndirect, {std::int32_t(h), 0, 0x808080, 0});
        // The region stays in the converter, since records that use it carry its data inline.
        // Malformed data leaves the slot taken but without a region.
        if (function == metaCreateRegion)
            SlotRegions[h - 1] = ReadWmfRegion(r);
        return true;
    }
    case metaSelectObject: {
        const std::uint16_t slot = r.U16(0);
        if (slot >= Slots.size() || !Slots[slot])
            return false;
        // A value of -1 marks a slot that is not a font, so selecting a pen or brush leaves the
        // character set and the font as they were.
        if (SlotCharset[slot] >= 0)
            Charset = SlotCharset[slot];
        // The font is copied, so text can still be measured with it after its slot is deleted or
        // reused.
        if (SlotFonts[slot])
            Font = SlotFonts[slot];
        Emit(emrSelectObject, {std::int32_t(slot + 1)});
        return true;
    }
    case metaDeleteObject: {
        const std::uint16_t slot = r.U16(0);
        // The test also refuses a second delete of the same slot, which keeps FreeSlots to slots
        // that are really free.
        if (slot >= Slots.size() || !Slots[slot])
            return false;
        Slots[slot] = false;
        FreeSlots.insert(slot);
        Emit(emrDeleteObject, {std::int32_t(slot + 1)});
        return true;
    }
    case metaPatBlt: {
        PatBlt(r.I16(10), r.I16(8), r.I16(6), r.I16(4), r.U32(0));
        return true;
    }
    default: return true; // escapes, palettes, mapper flags and the rest change nothing we draw
    }
}

} // namespace

// Reads the headers, checks and indexes the records, works out the picture's size, then converts.
// The failure returns all come before the first member is assigned, so a refused file leaves the
// metafile as it was. On success the header, records and handle count describe the converted
// picture.
bool TEnhMetafile::LoadWmf(const QByteArray &bytes, QString *error)
{
    auto fail = [&](const char *message) {
        if (error)
            *error = QString::fromLatin1(message);
        return false;
    };
    qint64 offset = 0;
    bool placeable = false;
    QRect box;
    int inch = 0;
    if (bytes.size() >= 22 && qFromLittleEndian<std::uint32_t>(bytes.constData()) == kPlaceableKey) {
        placeable = true;
        auto s16 = [&](int o) { return qFromLittleEndian<std::int16_t>(bytes.constData() + o); };
        // Built from the corners as stored, so right() and bottom() are the file's own numbers and
        // their differences from left and top are the box's size. The corners may be reversed;
        // only a box without width or height is refused.
        box = QRect(QPoint(s16(6), s16(8)), QPoint(s16(10), s16(12)));
        inch = qFromLittleEndian<std::uint16_t>(bytes.constData() + 14);
        offset = 22;
        if (inch == 0 || box.right() == box.left() || box.bottom() == box.top())
            return fail("The placeable metafile header is damaged.");
    }
    if (bytes.size() - offset < 18)
        return fail("The file is not a metafile.");
    const char *h = bytes.constData() + offset;
    const std::uint16_t type = qFromLittleEndian<std::uint16_t>(h);
    const std::uint16_t headerWords = qFromLittleEndian<std::uint16_t>(h + 2);
    const std::uint16_t version = qFromLittleEndian<std::uint16_t>(h + 4);
    // The header is 9 words long, the 18 bytes skipped next.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x100 && version != 0x300))
        return fail("The file is not a metafile.");
    offset += 18;
    TWmfConverter converter;
    QSize windowExt;
    QPoint windowOrg;
    bool ended = false;
    std::vector<std::pair<std::uint16_t, qint64>> records;
    while (offset + 6 <= bytes.size()) {
        const std::uint32_t words = qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
        const std::uint16_t function = qFromLittleEndian<std::uint16_t>(bytes.constData() + offset + 4);
        // Tested before the size, so an end record with a wrong size still ends the file properly.
        if (function == metaEof) {
            ended = true;
            break;
        }
        // A record needs 3 words for its own size and function. With a size of 0 the loop would
        // never advance, and a larger size than the file has left would make later reads run past
        // its end.
        if (words < 3 || qint64(words) * 2 > bytes.size() - offset)
            return fail("A metafile record runs past the end of the file.");
        if (qint64(records.size()) >= kMaxMetafileRecords)
            return fail("The metafile has too many records.");
        records.emplace_back(function, offset);
        const TWmfRecord r(bytes, offset, words);
        // The first extent with both sides nonzero sets the picture's size; later ones belong to
        // the drawing. Signs are dropped because a negative extent only mirrors an axis.
        if (function == metaSetWindowExt && windowExt.isEmpty())
            windowExt = QSize(std::abs(r.I16(2)), std::abs(r.I16(0)));
        // Follows the origin until an extent is known, so the last origin set before it counts and
        // later moves do not shift the picture.
        if (function == metaSetWindowOrg && windowExt.isEmpty())
            windowOrg = QPoint(r.I16(2), r.I16(0));
        offset += qint64(words) * 2;
    }
    // A missing end record is tolerated as long as at least one record was read.
    if (!ended && records.empty())
        return fail("The metafile is truncated.");

    // The picture: the placeable box at its resolution, else the window at 96 dpi.
    QRect logical;
    double unitsPerInch;
    if (placeable) {
        // Reversed corners are put in order here, so the mapping below starts with positive
        // extents.
        logical = QRect(QPoint(std::min(box.left(), box.right()), std::min(box.top(), box.bottom())),
                        QSize(std::abs(box.right() - box.left()), std::abs(box.bottom() - box.top())));
        unitsPerInch = inch;
    } else {
        const QSize ext = windowExt.isEmpty() ? QSize(100, 100) : windowExt;
        logical = QRect(windowOrg, ext);
        unitsPerInch = 96;
    }
    // A box 2880 units wide at 1440 units per inch gives 192 pixels.
    const double pxW = logical.width() * 96.0 / unitsPerInch, pxH = logical.height() * 96.0 / unitsPerInch;
    FHeader = TEmfHeader();
    // These sizes make the reference device 96 dpi: 635 mm is 25 inches and 2400 / 25 = 96; 508 mm
    // is 20 inches and 1920 / 20 = 96.
    FHeader.DevicePixels = QSize(2400, 1920);
    FHeader.DeviceMillimeters = QSize(635, 508);
    FHeader.DeviceMicrometers = QSize(635000, 508000);
    // The frame is in hundredths of a millimetre, 2540 to the inch, so 192 pixels become 5080. The
    // bounds are in pixels with inclusive edges, so the same width ends at 191.
    FHeader.Frame = QRect(QPoint(0, 0), QPoint(int(std::lround(pxW * 2540 / 96)), int(std::lround(pxH * 2540 / 96))));
    FHeader.Bounds = QRect(QPoint(0, 0), QPoint(int(std::ceil(pxW)) - 1, int(std::ceil(pxH)) - 1));
    // The mirror starts with the same values as the five records emitted below, and the two must
    // be changed together. The lower limit of 1 keeps a tiny picture from giving a zero extent,
    // which ToDevice would divide by.
    converter.Mapping.MapMode = mmAnisotropic;
    converter.Mapping.WindowOrg = logical.topLeft();
    converter.Mapping.WindowExt = QSize(std::max(1, logical.width()), std::max(1, logical.height()));
    converter.Mapping.ViewportExt = QSize(std::max(1, int(std::lround(pxW))), std::max(1, int(std::lround(pxH))));
    converter.Emit(emrSetMapMode, {mmAnisotropic});
    converter.Emit(emrSetWindowOrgEx, {logical.left(), logical.top()});
    converter.Emit(emrSetWindowExtEx, {std::max(1, logical.width()), std::max(1, logical.height())});
    converter.Emit(emrSetViewportOrgEx, {0, 0});
    converter.Emit(emrSetViewportExtEx, {std::max(1, int(std::lround(pxW))), std::max(1, int(std::lround(pxH)))});
    // The first pass has already checked these sizes against the file, so they are read again
    // without a test. The result of Convert is ignored, so one bad record costs its own effect and
    // not the whole picture.
    for (size_t i = 0; i < records.size(); ++i) {
        const qint64 at = records[i].second;
        const std::uint32_t words = qFromLittleEndian<std::uint32_t>(bytes.constData() + at);
        converter.Convert(TWmfRecord(bytes, at, words), records[i].first);
    }
    FRecords = std::move(converter.Records);
    // Taken after the conversion, since the count grows with the slots the records use.
    FHeader.Handles = converter.MaxHandle;
    FFromWmf = true;
    return true;
}
