#pragma once
// Drawing objects of the device context as plain values: colours, pens, brushes, fonts.
// The numeric codes are those stored in metafiles and design files, so they stay fixed.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>

// A colour as stored in files: 0x00BBGGRR.
using TColorRef = std::uint32_t;

constexpr TColorRef MakeColorRef(int r, int g, int b)
{
    return TColorRef(r & 0xFF) | (TColorRef(g & 0xFF) << 8) | (TColorRef(b & 0xFF) << 16);
}
constexpr int ColorRefRed(TColorRef c) { return int(c & 0xFF); }
constexpr int ColorRefGreen(TColorRef c) { return int((c >> 8) & 0xFF); }
constexpr int ColorRefBlue(TColorRef c) { return int((c >> 16) & 0xFF); }
inline QColor ColorRefToQColor(TColorRef c) { return QColor(ColorRefRed(c), ColorRefGreen(c), ColorRefBlue(c)); }
inline TColorRef QColorToColorRef(const QColor &c) { return MakeColorRef(c.red(), c.green(), c.blue()); }
inline TColorRef QRgbToColorRef(QRgb c) { return MakeColorRef(qRed(c), qGreen(c), qBlue(c)); }

enum TPenStyle : int {
    psSolid = 0,
    psDash = 1,
    psDot = 2,
    psDashDot = 3,
    psDashDotDot = 4,
    psNull = 5,
    psInsideFrame = 6,
    psUserStyle = 7,
    psAlternate = 8,
};
enum TPenEndCap : int { pcRound = 0, pcSquare = 1, pcFlat = 2 };
enum TPenJoin : int { pjRound = 0, pjBevel = 1, pjMiter = 2 };

// Width 0 and extended cosmetic pens are one device pixel whatever the transform; any other
// width is in logical units and scales with the transform (at least one pixel).
struct TPen {
    TPenStyle Style = psSolid;
    int Width = 0;
    TColorRef Color = 0;
    bool Geometric = false; // an extended geometric pen: width scales, caps and joins apply
    bool Cosmetic = false;  // an extended cosmetic pen: one pixel whatever its width
    TPenEndCap EndCap = pcRound;
    TPenJoin Join = pjRound;
    QList<qreal> UserDashes; // psUserStyle, in logical units

    TPen() = default;
    TPen(TPenStyle style, int width, TColorRef color) : Style(style), Width(width), Color(color) {}
    bool IsNull() const { return Style == psNull; }
    bool IsCosmetic() const { return Cosmetic || Width <= 0; }
    bool operator==(const TPen &) const = default;
};

enum TBrushStyle : int { bsSolid = 0, bsNull = 1, bsHatched = 2, bsPattern = 3, bsDibPattern = 5, bsDibPatternPt = 6 };
enum THatchStyle : int {
    hsHorizontal = 0,
    hsVertical = 1,
    hsFDiagonal = 2,
    hsBDiagonal = 3,
    hsCross = 4,
    hsDiagCross = 5,
};

struct TBrush {
    TBrushStyle Style = bsSolid;
    TColorRef Color = 0xFFFFFF;
    THatchStyle Hatch = hsHorizontal;
    QImage Pattern; // bsPattern / bsDibPattern: the tile, painted from the brush origin

    TBrush() = default;
    explicit TBrush(TColorRef color) : Color(color) {}
    static TBrush Hollow()
    {
        TBrush b;
        b.Style = bsNull;
        return b;
    }
    static TBrush Hatched(THatchStyle hatch, TColorRef color)
    {
        TBrush b(color);
        b.Style = bsHatched;
        b.Hatch = hatch;
        return b;
    }
    static TBrush FromPattern(const QImage &tile)
    {
        TBrush b;
        b.Style = bsDibPattern;
        b.Pattern = tile;
        return b;
    }
    bool IsNull() const { return Style == bsNull; }
    bool operator==(const TBrush &o) const
    {
        return Style == o.Style && Color == o.Color && Hatch == o.Hatch && Pattern == o.Pattern;
    }
};

// A logical font. Height < 0 is the character height (em), > 0 the cell height (ascent + descent),
// 0 the default. Escapement and Orientation are in tenths of a degree, counter-clockwise.
struct TFont {
    QString FaceName = QStringLiteral("Arial");
    int Height = 0;
    int Width = 0; // average character width; 0 keeps the face's own proportions
    int Escapement = 0;
    int Orientation = 0;
    int Weight = 400;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::uint8_t CharSet = 1; // default charset
    std::uint8_t OutPrecision = 0;
    std::uint8_t ClipPrecision = 0;
    std::uint8_t Quality = 0;
    std::uint8_t PitchAndFamily = 0;

    bool operator==(const TFont &) const = default;
};

// The one face map of the program: the installed font family that stands in for a face name
// that pictures and designs use. Faces with a metric-compatible font map to it (Times New Roman ->
// Liberation Serif, Arial -> Liberation Sans, Courier New -> Liberation Mono, Calibri -> Carlito,
// Cambria -> Caladea), the script variants ("Arial Cyr", "Times New Roman CE"...) to their base
// face's font, faces without one to the closest installed face. A face that is neither known nor
// installed is chosen by the pitch-and-family byte (fixed pitch or modern: mono, roman or
// script: serif, otherwise sans). Compare faces case-insensitively; the answer is never empty.
QString MapFaceName(const QString &face, std::uint8_t pitchAndFamily = 0);

// The Qt font for a logical font whose sizes are taken as pixels (of the caller's unit).
// Escapement is not applied here; the device context turns the text itself.
QFont ToQFont(const TFont &font);

// Height of the character cell and internal leading as the font will draw them, in the same unit.
struct TTextMetric {
    int Height = 0;
    int Ascent = 0;
    int Descent = 0;
    int InternalLeading = 0;
    int ExternalLeading = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
};
TTextMetric MeasureFont(const TFont &font);
