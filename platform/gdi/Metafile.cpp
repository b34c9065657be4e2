/*
 * Turns the bytes of an enhanced metafile into a header, a list of records and a palette, writes
 * them back, and plays the records onto a device context. Loading clears the object, tells the two
 * metafile formats apart by the first four bytes, and clears again on failure, so a refused
 * picture leaves nothing half read. Records keep their raw little-endian bytes and are read
 * through bounds-checked accessors. The header's frame and device sizes give the picture's size,
 * and playback runs the stored records in order between Begin and End.
 */
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Dc.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

// Builds a record as type, size, parameters. The size goes in last because it counts the eight
// leading bytes and the zero padding: 5 bytes of parameters make 13, padded to 16, and 16 is
// stored.
TEmfRecord TEmfRecord::Make(std::uint32_t type, const QByteArray &parameters)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<std::uint32_t>(type, bytes.data());
    bytes += parameters;
    while (bytes.size() % 4)
        bytes.append('\0');
    qToLittleEndian<std::uint32_t>(std::uint32_t(bytes.size()), bytes.data() + 4);
    return TEmfRecord(bytes);
}

// A field that does not lie wholly inside the record reads as 0, so callers can read optional
// fields without checking the length first.
std::uint32_t TEmfRecord::U32(qint64 offset) const
{
    return Fits(offset, 4) ? qFromLittleEndian<std::uint32_t>(FBytes.constData() + offset) : 0;
}
std::uint16_t TEmfRecord::U16(qint64 offset) const
{
    return Fits(offset, 2) ? qFromLittleEndian<std::uint16_t>(FBytes.constData() + offset) : 0;
}
float TEmfRecord::F32(qint64 offset) const
{
    return Fits(offset, 4) ? qFromLittleEndian<float>(FBytes.constData() + offset) : 0.0f;
}
QRect TEmfRecord::RectL(qint64 offset) const
{
    // A rectangle cut off by the record's end is read one coordinate at a time, so those still
    // present keep their values.
    if (!Fits(offset, 16))
        return QRect(QPoint(Coord(offset), Coord(offset + 4)), QPoint(Coord(offset + 8), Coord(offset + 12)));
    // Read at once: rectangles are the most frequent parameters of all.
    const char *p = FBytes.constData() + offset;
    // Limiting coordinates to 2^26 either way keeps the difference of two of them within 2^27,
    // which an int holds.
    auto coord = [p](int k) { return std::clamp(qFromLittleEndian<std::int32_t>(p + 4 * k), -(1 << 26), 1 << 26); };
    return QRect(QPoint(coord(0), coord(1)), QPoint(coord(2), coord(3)));
}
// All or nothing: a range that runs past the record gives an empty array, not a shortened one.
QByteArray TEmfRecord::Slice(qint64 offset, qint64 length) const
{
    return Fits(offset, length) ? FBytes.mid(offset, length) : QByteArray();
}


// ---------------------------------------------------------------- loading and saving

static constexpr std::uint32_t kEmfSignature = 0x464D4520;

bool TEnhMetafile::LoadFromBytes(const QByteArray &bytes, QString *error)
{
    Clear();
    auto fail = [&](const QString &message) {
        Clear();
        if (error)
            *error = message;
        return false;
    };
    if (bytes.size() > kMaxMetafileBytes)
        return fail(QStringLiteral("The metafile is too large."));
    // The first record of an enhanced metafile is its header, whose type is 1. LoadEmf fills the
    // fields as it goes, so its failure has to pass through fail to clear them.
    if (bytes.size() >= 4 && qFromLittleEndian<std::uint32_t>(bytes.constData()) == 1)
        return LoadEmf(bytes, error) || fail(error ? *error : QString());
    if (LoadWmf(bytes, error))
        return true;
    return fail(error && !error->isEmpty() ? *error : QStringLiteral("The file is not a metafile."));
}

bool TEnhMetafile::LoadFromFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Checked before reading, so an oversized file never reaches memory. On this and the open
    // failure the metafile keeps its earlier contents; LoadFromBytes is what clears them.
    if (f.size() > kMaxMetafileBytes) {
        if (error)
            *error = QStringLiteral("The metafile is too large.");
        return false;
    }
    return LoadFromBytes(f.readAll(), error);
}

// Expects a cleared metafile, since records and palette entries are appended. On failure it leaves
// partial contents for LoadFromBytes to drop.
bool TEnhMetafile::LoadEmf(const QByteArray &bytes, QString *error)
{
    auto fail = [&](const char *message) {
        if (error)
            *error = QString::fromLatin1(message);
        return false;
    };
    if (bytes.size() < 88)
        return fail("The metafile header is truncated.");
    // Holding just the header record makes later reads stop at its end instead of running on into
    // the next record.
    const TEmfRecord head(bytes.left(qsizetype(std::min<std::uint32_t>(
        qFromLittleEndian<std::uint32_t>(bytes.constData() + 4), std::uint32_t(bytes.size())))));
    const std::uint32_t headSize = qFromLittleEndian<std::uint32_t>(bytes.constData() + 4);
    if (headSize < 88 || headSize > std::uint32_t(bytes.size()) || headSize % 4 != 0)
        return fail("The metafile header has a wrong size.");
    if (head.U32(40) != kEmfSignature)
        return fail("The file is not an enhanced metafile.");
    FHeader.Bounds = head.RectL(8);
    FHeader.Frame = head.RectL(24);
    FHeader.Handles = std::clamp<std::uint32_t>(head.U16(56), 1, kMaxMetafileHandles);
    const std::uint32_t nDescription = head.U32(60), offDescription = head.U32(64);
    // The count is in UTF-16 units, hence twice as many bytes. A description that is too long or
    // lies outside the header is left out without refusing the file.
    if (nDescription > 0 && nDescription < 4096 && head.Fits(offDescription, qint64(nDescription) * 2)) {
        QString d;
        for (std::uint32_t i = 0; i < nDescription; ++i)
            d.append(QChar(head.U16(offDescription + 2 * i)));
        FHeader.Description = d;
    }
    FHeader.DevicePixels = QSize(head.I32(72), head.I32(76));
    FHeader.DeviceMillimeters = QSize(head.I32(80), head.I32(84));
    // The micrometre size sits at bytes 100 to 107. A shorter header lacks it, and a description
    // starting before 108 would occupy the same bytes.
    if (headSize >= 108 && (offDescription == 0 || offDescription >= 108))
        FHeader.DeviceMicrometers = QSize(head.I32(100), head.I32(104));
    auto sane = [](const QSize &s, int limit) {
        return s.width() > 0 && s.height() > 0 && s.width() <= limit && s.height() <= limit;
    };
    // Unusable device sizes would spoil the scale in FramePixels, even dividing by zero. The
    // replacement is 96 pixels per inch: 2400 / 635 mm * 25.4 = 96.
    if (!sane(FHeader.DevicePixels, 1 << 20) || !sane(FHeader.DeviceMillimeters, 1 << 20)) {
        FHeader.DevicePixels = QSize(2400, 1920);
        FHeader.DeviceMillimeters = QSize(635, 508);
    }
    if (!sane(FHeader.DeviceMicrometers, 1 << 30))
        FHeader.DeviceMicrometers = QSize();
    qint64 offset = headSize;
    bool ended = false;
    while (offset + 8 <= bytes.size()) {
        const std::uint32_t type = qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
        const std::uint32_t size = qFromLittleEndian<std::uint32_t>(bytes.constData() + offset + 4);
        // The minimum of 8 also guarantees that the loop advances; a size of 0 would repeat the
        // same record forever.
        if (size < 8 || size % 4 != 0 || size > bytes.size() - offset)
            return fail("A metafile record runs past the end of the file.");
        if (type == emrEof) {
            const TEmfRecord eof(bytes.mid(offset, size));
            const std::uint32_t n = eof.U32(8), off = eof.U32(12);
            // The palette's offset counts from the start of the end record. Entries are four
            // bytes, of which the first three are red, green and blue.
            if (n > 0 && n <= 65536 && eof.Fits(off, qint64(n) * 4))
                for (std::uint32_t i = 0; i < n; ++i) {
                    const qint64 o = off + 4 * i;
                    FPalette.append(MakeColorRef(std::uint8_t(eof.Bytes()[o]), std::uint8_t(eof.Bytes()[o + 1]),
                                                 std::uint8_t(eof.Bytes()[o + 2])));
                }
            ended = true;
            break;
        }
        if (qint64(FRecords.size()) >= kMaxMetafileRecords)
            return fail("The metafile has too many records.");
        // Header records are not kept, because SaveToBytes writes its own from FHeader.
        if (type != emrHeader)
            FRecords.emplace_back(bytes.mid(offset, size));
        offset += size;
    }
    // A missing end record is accepted when the last record finishes exactly at the end of the
    // data; 1 to 7 bytes left over mean truncation.
    if (!ended && offset != bytes.size())
        return fail("The metafile is truncated.");
    return true;
}

// Writes a 108-byte header with the description behind it, then the records, then a 20-byte end
// record. The total size and record count are worked out beforehand, as the header comes first.
QByteArray TEnhMetafile::SaveToBytes() const
{
    const QString description = FHeader.Description;
    QByteArray head(108, '\0');
    auto put = [&head](int o, std::uint32_t v) { qToLittleEndian<std::uint32_t>(v, head.data() + o); };
    auto putRect = [&](int o, const QRect &r) {
        put(o, std::uint32_t(r.left()));
        put(o + 4, std::uint32_t(r.top()));
        put(o + 8, std::uint32_t(r.right()));
        put(o + 12, std::uint32_t(r.bottom()));
    };
    QByteArray desc;
    for (const QChar ch : description)
        desc.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    // The terminating null is counted in the header, the padding is not: "AB" takes 4 bytes, 6
    // with its null, 8 padded, giving a header of 116 bytes and a count of 3.
    if (!desc.isEmpty())
        desc.append(2, '\0');
    while (desc.size() % 4)
        desc.append('\0');
    const int headSize = 108 + int(desc.size());
    qint64 total = headSize + 20;
    for (const TEmfRecord &r : FRecords)
        total += r.Size();
    put(0, emrHeader);
    put(4, std::uint32_t(headSize));
    putRect(8, FHeader.Bounds);
    putRect(24, FHeader.Frame);
    put(40, kEmfSignature);
    put(44, 0x10000);
    put(48, std::uint32_t(total));
    // The two extra records are the header and the end record, which FRecords does not hold.
    put(52, std::uint32_t(FRecords.size() + 2));
    qToLittleEndian<std::uint16_t>(std::uint16_t(std::min<std::uint32_t>(FHeader.Handles, 65535)), head.data() + 56);
    put(60, desc.isEmpty() ? 0 : std::uint32_t(description.size() + 1));
    put(64, desc.isEmpty() ? 0 : 108);
    put(68, 0);
    put(72, std::uint32_t(FHeader.DevicePixels.width()));
    put(76, std::uint32_t(FHeader.DevicePixels.height()));
    put(80, std::uint32_t(FHeader.DeviceMillimeters.width()));
    put(84, std::uint32_t(FHeader.DeviceMillimeters.height()));
    const QSize micro = FHeader.DeviceMicrometers.isEmpty() ? FHeader.DeviceMillimeters * 1000 : FHeader.DeviceMicrometers;
    put(100, std::uint32_t(micro.width()));
    put(104, std::uint32_t(micro.height()));
    QByteArray out = head + desc;
    out.reserve(total);
    for (const TEmfRecord &r : FRecords)
        out += r.Bytes();
    // The end record has no palette entries: the count at 8 stays 0, and the last four bytes
    // repeat the record's size.
    QByteArray eof(20, '\0');
    qToLittleEndian<std::uint32_t>(emrEof, eof.data());
    qToLittleEndian<std::uint32_t>(20, eof.data() + 4);
    qToLittleEndian<std::uint32_t>(16, eof.data() + 12);
    qToLittleEndian<std::uint32_t>(20, eof.data() + 16);
    return out + eof;
}

// QSaveFile replaces the target at commit, so a failed write leaves an existing file as it was.
bool TEnhMetafile::SaveToFile(const QString &path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = SaveToBytes();
    if (f.write(bytes) != bytes.size())
        return false;
    return f.commit();
}

// The header is taken unchecked, unlike in LoadEmf. The records should include neither header nor
// end record, since saving adds both.
TEnhMetafile TEnhMetafile::FromRecords(const TEmfHeader &header, std::vector<TEmfRecord> records)
{
    TEnhMetafile m;
    m.FHeader = header;
    m.FRecords = std::move(records);
    return m;
}

void TEnhMetafile::Clear() { *this = TEnhMetafile(); }

// A bitmap is identified by the address of its record's bytes, not by their content, so entries
// hold good just as long as the records keep their buffers. The cache owns the returned image.
const QImage *TEnhMetafile::CachedBitmap(const TEmfRecord &record, std::uint32_t offBmi, bool premultiplied) const
{
    const auto it = FBitmaps.find({record.Bytes().constData(), offBmi, premultiplied});
    return it == FBitmaps.end() ? nullptr : &it->second;
}

void TEnhMetafile::CacheBitmap(const TEmfRecord &record, std::uint32_t offBmi, bool premultiplied,
                               const QImage &image) const
{
    const qint64 pixels = qint64(image.width()) * image.height();
    // An image that would exceed the pixel budget is simply not cached. Look up with CachedBitmap
    // first: storing the same key twice would count its pixels twice.
    if (image.isNull() || pixels > kMaxCachedBitmapPixels - FBitmapPixels)
        return;
    FBitmapPixels += pixels;
    FBitmaps[{record.Bytes().constData(), offBmi, premultiplied}] = image;
}

// Computes a * b / c rounded to nearest, halves away from zero, by rounding magnitudes and
// restoring the sign: 1000 * 96 / 2540 = 37.8 gives 38, and -1000 gives -38. A zero divisor gives
// -1.
static int MulDiv(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return -1;
    const qint64 p = a * b;
    const qint64 q = (std::abs(p) + std::abs(c) / 2) / std::abs(c);
    return int((p < 0) != (c < 0) ? -q : q);
}

int TEnhMetafile::Width() const
{
    if (IsEmpty())
        return 0;
    // The frame is in 0.01 mm, 2540 to the inch, so a frame from 0 to 2540 is 96 pixels wide.
    // QRect::width() would add one to the difference.
    return MulDiv(qint64(FHeader.Frame.right()) - FHeader.Frame.left(), 96, 2540);
}

int TEnhMetafile::Height() const
{
    if (IsEmpty())
        return 0;
    return MulDiv(qint64(FHeader.Frame.bottom()) - FHeader.Frame.top(), 96, 2540);
}

std::optional<QSize> TEnhMetafile::RasterSize() const
{
    const int w = Width(), h = Height();
    if (IsEmpty() || !PictureSizeAcceptable(w, h))
        return std::nullopt;
    return QSize(w, h);
}

// Gives the frame in pixels of the recording device. With 2400 pixels over 635,000 micrometres, sx
// is about 0.0378, so 2540 units become 96 pixels.
QRectF TEnhMetafile::FramePixels() const
{
    const QRect f = FHeader.Frame;
    double sx, sy; // pixels per 0.01 mm
    if (!FHeader.DeviceMicrometers.isEmpty()) {
        sx = FHeader.DevicePixels.width() * 10.0 / FHeader.DeviceMicrometers.width();
        sy = FHeader.DevicePixels.height() * 10.0 / FHeader.DeviceMicrometers.height();
    } else {
        sx = FHeader.DevicePixels.width() / (FHeader.DeviceMillimeters.width() * 100.0);
        sy = FHeader.DevicePixels.height() / (FHeader.DeviceMillimeters.height() * 100.0);
    }
    QRectF r(f.left() * sx, f.top() * sy, (qint64(f.right()) - f.left()) * sx, (qint64(f.bottom()) - f.top()) * sy);
    // An empty or inverted frame falls back to the bounds, which are already in pixels and include
    // their last row and column, hence the + 1.
    if (r.width() <= 0 || r.height() <= 0) {
        const QRect b = FHeader.Bounds;
        r = QRectF(b.left(), b.top(), qint64(b.right()) - b.left() + 1, qint64(b.bottom()) - b.top() + 1);
    }
    return r;
}

// Returns true when the whole list was played within the context's work limit. An early stop still
// reaches End, and what was drawn until then stays.
bool TEnhMetafile::Play(TDc &dc, const QRect &dest) const
{
    if (IsEmpty())
        return false;
    TEmfPlayback playback(&dc, *this);
    playback.Begin(dest);
    bool completed = true;
    for (const TEmfRecord &record : FRecords) {
        playback.PlayRecord(record);
        if (dc.WorkExhausted()) { // what the playback's Exhausted() asks, without a call per record
            completed = false;
            break;
        }
    }
    playback.End();
    return completed;
}

// Leaves playing to the callback, which gets the playback and may play, skip or replace a record.
// A false from it stops the run and makes the result false, even on the last record.
bool TEnhMetafile::Enumerate(TDc *dc, const QRect &dest, const TRecordCallback &callback) const
{
    if (IsEmpty())
        return false;
    TEmfPlayback playback(dc, *this);
    playback.Begin(dest);
    bool completed = true;
    for (const TEmfRecord &record : FRecords) {
        if (!callback(playback, record) || playback.Exhausted()) {
            completed = false;
            break;
        }
    }
    playback.End();
    return completed;
}
