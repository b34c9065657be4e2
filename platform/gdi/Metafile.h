#pragma once
// Enhanced metafiles: a list of EMF records with their header. Windows metafiles (placeable or
// plain) are converted into the same record model when loaded, so that playing, enumerating and
// saving treat both alike. Saving always writes an EMF file.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/PictureLimits.h"
#include "platform/gdi/Region.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QVector>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <tuple>
#include <optional>
#include <variant>
#include <vector>

class TDc;

// EMF record types used by name in the program.
enum TEmfRecordType : std::uint32_t {
    emrHeader = 1,
    emrPolyBezier = 2,
    emrPolygon = 3,
    emrPolyline = 4,
    emrPolyBezierTo = 5,
    emrPolylineTo = 6,
    emrPolyPolyline = 7,
    emrPolyPolygon = 8,
    emrSetWindowExtEx = 9,
    emrSetWindowOrgEx = 10,
    emrSetViewportExtEx = 11,
    emrSetViewportOrgEx = 12,
    emrSetBrushOrgEx = 13,
    emrEof = 14,
    emrSetPixelV = 15,
    emrSetMapperFlags = 16,
    emrSetMapMode = 17,
    emrSetBkMode = 18,
    emrSetPolyFillMode = 19,
    emrSetRop2 = 20,
    emrSetStretchBltMode = 21,
    emrSetTextAlign = 22,
    emrSetColorAdjustment = 23,
    emrSetTextColor = 24,
    emrSetBkColor = 25,
    emrOffsetClipRgn = 26,
    emrMoveToEx = 27,
    emrSetMetaRgn = 28,
    emrExcludeClipRect = 29,
    emrIntersectClipRect = 30,
    emrScaleViewportExtEx = 31,
    emrScaleWindowExtEx = 32,
    emrSaveDc = 33,
    emrRestoreDc = 34,
    emrSetWorldTransform = 35,
    emrModifyWorldTransform = 36,
    emrSelectObject = 37,
    emrCreatePen = 38,
    emrCreateBrushIndirect = 39,
    emrDeleteObject = 40,
    emrAngleArc = 41,
    emrEllipse = 42,
    emrRectangle = 43,
    emrRoundRect = 44,
    emrArc = 45,
    emrChord = 46,
    emrPie = 47,
    emrSelectPalette = 48,
    emrCreatePalette = 49,
    emrSetPaletteEntries = 50,
    emrResizePalette = 51,
    emrRealizePalette = 52,
    emrExtFloodFill = 53,
    emrLineTo = 54,
    emrArcTo = 55,
    emrPolyDraw = 56,
    emrSetArcDirection = 57,
    emrSetMiterLimit = 58,
    emrBeginPath = 59,
    emrEndPath = 60,
    emrCloseFigure = 61,
    emrFillPath = 62,
    emrStrokeAndFillPath = 63,
    emrStrokePath = 64,
    emrFlattenPath = 65,
    emrWidenPath = 66,
    emrSelectClipPath = 67,
    emrAbortPath = 68,
    emrGdiComment = 70,
    emrFillRgn = 71,
    emrFrameRgn = 72,
    emrInvertRgn = 73,
    emrPaintRgn = 74,
    emrExtSelectClipRgn = 75,
    emrBitBlt = 76,
    emrStretchBlt = 77,
    emrMaskBlt = 78,
    emrPlgBlt = 79,
    emrSetDIBitsToDevice = 80,
    emrStretchDIBits = 81,
    emrExtCreateFontIndirectW = 82,
    emrExtTextOutA = 83,
    emrExtTextOutW = 84,
    emrPolyBezier16 = 85,
    emrPolygon16 = 86,
    emrPolyline16 = 87,
    emrPolyBezierTo16 = 88,
    emrPolylineTo16 = 89,
    emrPolyPolyline16 = 90,
    emrPolyPolygon16 = 91,
    emrPolyDraw16 = 92,
    emrCreateMonoBrush = 93,
    emrCreateDibPatternBrushPt = 94,
    emrExtCreatePen = 95,
    emrPolyTextOutA = 96,
    emrPolyTextOutW = 97,
    emrSetIcmMode = 98,
    emrSmallTextOut = 108,
    emrSetLayout = 115,
    emrAlphaBlend = 114,
    emrTransparentBlt = 116,
    emrReserved117 = 117,
    emrGradientFill = 118,
    emrSetTextJustification = 120,
};

// Windows metafile record functions (the 16-bit function word of each record).
enum TWmfRecordType : std::uint16_t {
    metaEof = 0x0000,
    metaSaveDc = 0x001E,
    metaRealizePalette = 0x0035,
    metaCreatePalette = 0x00F7,
    metaSetBkMode = 0x0102,
    metaSetMapMode = 0x0103,
    metaSetRop2 = 0x0104,
    metaSetRelAbs = 0x0105,
    metaSetPolyFillMode = 0x0106,
    metaSetStretchBltMode = 0x0107,
    metaSetTextCharExtra = 0x0108,
    metaRestoreDc = 0x0127,
    metaInvertRegion = 0x012A,
    metaPaintRegion = 0x012B,
    metaSelectClipRegion = 0x012C,
    metaSelectObject = 0x012D,
    metaSetTextAlign = 0x012E,
    metaDibCreatePatternBrush = 0x0142,
    metaDeleteObject = 0x01F0,
    metaCreatePatternBrush = 0x01F9,
    metaSetBkColor = 0x0201,
    metaSetTextColor = 0x0209,
    metaSetTextJustification = 0x020A,
    metaSetWindowOrg = 0x020B,
    metaSetWindowExt = 0x020C,
    metaSetViewportOrg = 0x020D,
    metaSetViewportExt = 0x020E,
    metaOffsetWindowOrg = 0x020F,
    metaOffsetViewportOrg = 0x0211,
    metaLineTo = 0x0213,
    metaMoveTo = 0x0214,
    metaOffsetClipRgn = 0x0220,
    metaFillRegion = 0x0228,
    metaSelectPalette = 0x0234,
    metaCreatePenIndirect = 0x02FA,
    metaCreateFontIndirect = 0x02FB,
    metaCreateBrushIndirect = 0x02FC,
    metaPolygon = 0x0324,
    metaPolyline = 0x0325,
    metaScaleWindowExt = 0x0410,
    metaScaleViewportExt = 0x0412,
    metaExcludeClipRect = 0x0415,
    metaIntersectClipRect = 0x0416,
    metaEllipse = 0x0418,
    metaFloodFill = 0x0419,
    metaRectangle = 0x041B,
    metaSetPixel = 0x041F,
    metaFrameRegion = 0x0429,
    metaTextOut = 0x0521,
    metaPolyPolygon = 0x0538,
    metaExtFloodFill = 0x0548,
    metaRoundRect = 0x061C,
    metaPatBlt = 0x061D,
    metaEscape = 0x0626,
    metaCreateRegion = 0x06FF,
    metaArc = 0x0817,
    metaPie = 0x081A,
    metaChord = 0x0830,
    metaBitBlt = 0x0922,
    metaDibBitBlt = 0x0940,
    metaExtTextOut = 0x0A32,
    metaStretchBlt = 0x0B23,
    metaDibStretchBlt = 0x0B41,
    metaSetDibToDev = 0x0D33,
    metaStretchDib = 0x0F43,
};

// One record as stored: type, size and parameters, little-endian. Reading past the record's
// end answers 0 and sets the record's fault flag through Fits(), so handlers test before use.
class TEmfRecord {
public:
    TEmfRecord() = default;
    explicit TEmfRecord(QByteArray bytes) : FBytes(std::move(bytes)), FType(U32(0)) {}
    static TEmfRecord Make(std::uint32_t type, const QByteArray &parameters);

    std::uint32_t Type() const { return FType; } // read once: the player asks for it several times
    std::uint32_t Size() const { return std::uint32_t(FBytes.size()); }
    const QByteArray &Bytes() const { return FBytes; }
    // Offsets count from the record's start (the type is at 0, the size at 4).
    bool Fits(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= FBytes.size() && length <= FBytes.size() - offset;
    }
    std::uint32_t U32(qint64 offset) const;
    std::int32_t I32(qint64 offset) const { return std::int32_t(U32(offset)); }
    // A coordinate: I32 limited to the 27-bit range that drawing accepts, so that sums and
    // differences of coordinates cannot overflow.
    std::int32_t Coord(qint64 offset) const { return std::clamp(I32(offset), -(1 << 26), 1 << 26); }
    std::uint16_t U16(qint64 offset) const;
    std::int16_t I16(qint64 offset) const { return std::int16_t(U16(offset)); }
    float F32(qint64 offset) const;
    QRect RectL(qint64 offset) const; // left, top, right, bottom int32 -> QRect(QPoint(l,t), QPoint(r,b))
    QByteArray Slice(qint64 offset, qint64 length) const;

private:
    QByteArray FBytes;
    std::uint32_t FType = 0;
};

struct TEmfHeader {
    QRect Bounds; // device units of the reference device, inclusive (QRect(QPoint(l,t), QPoint(r,b)))
    QRect Frame;  // 0.01 mm, inclusive
    QSize DevicePixels{2400, 1920};
    QSize DeviceMillimeters{635, 508};
    QSize DeviceMicrometers; // 0x0 when the header has none
    std::uint32_t Handles = 1;
    QString Description;
};

// Palette entries as stored (peRed, peGreen, peBlue, peFlags) -> TColorRef with flags dropped.
using TEmfPalette = QVector<TColorRef>;
// A pattern brush kept with its bitmap as a QImage.
using TGdiObject = std::variant<std::monostate, TPen, TBrush, TFont, TEmfPalette>;

// Readers of record parameters for every code that takes records apart, the player and the
// record-by-record transforms alike.
// The logical font of an EXTCREATEFONTINDIRECTW record; empty when the record is too short for
// its sizes and weight. Style bytes and face name are read as far as the record holds them.
std::optional<TFont> ReadEmfFont(const TEmfRecord &r);
// The string of an EXTTEXTOUTA or EXTTEXTOUTW record; empty when it does not fit the record.
// 8-bit text is in the code page of charSet (Cyrillic or Western here).
std::optional<QString> ReadEmfText(const TEmfRecord &r, std::uint8_t charSet);
// POLYBEZIER, POLYGON, POLYLINE, POLYBEZIERTO, POLYLINETO and their 16-bit forms: one count and
// one run of points.
bool IsPolyPointsRecord(std::uint32_t type);
// Draws points the way a single-polygon record of this type draws them (POLYBEZIER to
// POLYLINETO and their 16-bit forms).
void DrawPolyRecordPoints(TDc &dc, std::uint32_t type, const QPolygon &points);

class TEnhMetafile;

// The running state of one playback, handed to enumeration callbacks.
class TEmfPlayback {
public:
    TEmfPlayback(TDc *dc, const TEnhMetafile &metafile);
    ~TEmfPlayback();
    TEmfPlayback(const TEmfPlayback &) = delete;
    TEmfPlayback &operator=(const TEmfPlayback &) = delete;

    TDc *Dc() const { return FDc; }
    const TEnhMetafile &Metafile() const { return FMetafile; }
    // Plays one record onto the device context (PlayEnhMetaFileRecord); false when it is
    // malformed or refers to a missing object. Without a device context only objects are kept.
    bool PlayRecord(const TEmfRecord &record);
    // The handle table: slot 0 is the metafile itself; out-of-range slots are refused.
    const TGdiObject *Object(std::uint32_t index) const;
    bool SetObject(std::uint32_t index, TGdiObject object);
    std::uint32_t HandleCount() const { return std::uint32_t(FObjects.size()); }

    // Called by TEnhMetafile: maps the picture frame onto dest, saves the context's state and
    // gives the picture its work budget.
    void Begin(const QRect &dest);
    void End();
    // The picture has spent its work budget: playback stops there and reports failure.
    bool Exhausted() const;

private:
    bool PlayDrawing(const TEmfRecord &r);
    bool PlayRectangle(const TEmfRecord &r);
    bool PlayState(const TEmfRecord &r);
    bool PlayObject(const TEmfRecord &r);
    bool PlayBitmap(const TEmfRecord &r);
    bool PlayText(const TEmfRecord &r);
    bool PlaySmallText(const TEmfRecord &r);
    bool PlayClip(const TEmfRecord &r);
    bool SelectStockObject(std::uint32_t index);
    TGdiObject *Slot(std::uint32_t index); // null for slot 0 and slots out of range
    QTransform FrameToDest(const QRect &dest) const;
    // A record's bitmap, decoded within the playback's budget of decoded pixels; null when it
    // is malformed or the budget is spent.
    QImage Bitmap(const TEmfRecord &r, qint64 offBmiAt, qint64 cbBmiAt, qint64 offBitsAt, qint64 cbBitsAt,
                  bool premultiplied = false);

    TDc *FDc;
    const TEnhMetafile &FMetafile;
    std::vector<TGdiObject> FObjects;
    int FSavedDepth = 0;
    bool FStarted = false;
    bool FMuted = false; // an empty destination: objects are kept, nothing is drawn
    qint64 FDecodedPixels = 0;
    qint64 FPatternPixels = 0; // of the pattern brushes created, which the handle table may hold
    qint64 FOuterWorkLimit = 0;
    QTransform FPictureTransform;
    std::optional<TRegion> FOuterClip;
};

class TEnhMetafile {
public:
    TEnhMetafile() = default;

    // Reads an EMF, a placeable WMF or a plain WMF. A damaged file gives false and an error text
    // and leaves the metafile empty.
    bool LoadFromBytes(const QByteArray &bytes, QString *error = nullptr);
    bool LoadFromFile(const QString &path, QString *error = nullptr);
    QByteArray SaveToBytes() const; // an EMF file
    bool SaveToFile(const QString &path) const;

    static TEnhMetafile FromRecords(const TEmfHeader &header, std::vector<TEmfRecord> records);

    bool IsEmpty() const { return FRecords.empty(); }
    void Clear();
    const TEmfHeader &Header() const { return FHeader; }
    // Drawing records, without the header and the end record.
    const std::vector<TEmfRecord> &Records() const { return FRecords; }
    // The picture size in pixels at 96 dpi, from the frame.
    int Width() const;
    int Height() const;
    // Width() x Height() when a picture of that size may be made (PictureSizeAcceptable);
    // nothing for an empty metafile or a frame past the picture limits.
    std::optional<QSize> RasterSize() const;
    // The frame in reference-device pixels (exclusive right and bottom).
    QRectF FramePixels() const;
    bool HasPalette() const { return !FPalette.isEmpty(); }
    const TEmfPalette &Palette() const { return FPalette; }
    bool LoadedFromWmf() const { return FFromWmf; }

    // Bitmaps of the records as decoded by an earlier playback: a picture is played again on
    // every repaint, and decoding its bitmaps each time would cost more than drawing them.
    // Keyed by the record's bytes and the bitmap's offset; at most kMaxCachedBitmapPixels.
    const QImage *CachedBitmap(const TEmfRecord &record, std::uint32_t offBmi, bool premultiplied) const;
    void CacheBitmap(const TEmfRecord &record, std::uint32_t offBmi, bool premultiplied, const QImage &image) const;

    // PlayEnhMetaFile: the picture's frame is mapped onto dest, whose right edge is
    // left() + width() and bottom edge top() + height() (the GDI rectangle's right and bottom).
    // Answers false when the metafile is empty, and when playback stopped because the picture
    // spent its work budget (kMetafileWorkPerPixel units for every pixel of the target).
    bool Play(TDc &dc, const QRect &dest) const;

    // EnumEnhMetaFile: the callback sees every drawing record in order (header and end record
    // excluded) and answers false to stop. dc may be nullptr: then records are only walked.
    using TRecordCallback = std::function<bool(TEmfPlayback &playback, const TEmfRecord &record)>;
    bool Enumerate(TDc *dc, const QRect &dest, const TRecordCallback &callback) const;

private:
    bool LoadEmf(const QByteArray &bytes, QString *error);
    bool LoadWmf(const QByteArray &bytes, QString *error); // WmfReader.cpp
    TEmfHeader FHeader;
    std::vector<TEmfRecord> FRecords;
    TEmfPalette FPalette;
    bool FFromWmf = false;
    mutable std::map<std::tuple<const char *, std::uint32_t, bool>, QImage> FBitmaps;
    mutable qint64 FBitmapPixels = 0;
};

// Limits that keep hostile files bounded.
constexpr qint64 kMaxMetafileBytes = 256LL * 1024 * 1024;
constexpr qint64 kMaxMetafileRecords = 4'000'000;
constexpr std::uint32_t kMaxMetafileHandles = 65535;
constexpr qint64 kMaxMetafileBitmapPixels = 16LL * 1024 * 1024;
// All bitmaps one playback decodes together: a compressed bitmap of a few bytes may declare the
// full pixel limit, so the file size alone does not bound the work.
constexpr qint64 kMaxMetafileDecodedPixels = 4 * kMaxMetafileBitmapPixels;
constexpr qint64 kMaxCachedBitmapPixels = kMaxMetafileBitmapPixels;
constexpr int kMaxMetafileSavedStates = 65535;
// The work one playback may do, in units of TDc work per pixel of the target: a picture may
// cover its target this many times over before it is taken as hostile and stopped.
constexpr qint64 kMetafileWorkPerPixel = 64;
