#pragma once
// TDc: a device context with the drawing state and pixel rules of the Windows GDI, over QPainter.
//
// Targets: a raster image (every raster operation), any paint device such as a printer (copy
// only), and a metafile recorder (see MetafileRecorder.h), which writes the calls as EMF records.
//
// Coordinates go logical -> world transform -> page (map mode, window and viewport) -> base
// transform (set by the metafile player) -> device pixels. Device coordinates are rounded to whole
// pixels before drawing, so that the GDI pixel rules hold:
//  - a line leaves out its last pixel;
//  - Rectangle, Ellipse, RoundRect, FillRect and regions leave out their right and bottom edge;
//  - a pen of width 0 (or an extended cosmetic pen) is one device pixel wide whatever the
//    transform; wider pens scale with it;
//  - polygons fill by the alternate or winding rule.
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Region.h"

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QTransform>
#include <QVector>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;
class TEmfWriter;

enum TBkMode : int { bmTransparent = 1, bmOpaque = 2 };
// Mix modes of pens and brushes (the binary raster operations).
enum TRop2 : int {
    r2Black = 1,
    r2NotMergePen = 2,
    r2MaskNotPen = 3,
    r2NotCopyPen = 4,
    r2MaskPenNot = 5,
    r2Not = 6,
    r2XorPen = 7,
    r2NotMaskPen = 8,
    r2MaskPen = 9,
    r2NotXorPen = 10,
    r2Nop = 11,
    r2MergeNotPen = 12,
    r2CopyPen = 13,
    r2MergePenNot = 14,
    r2MergePen = 15,
    r2White = 16,
};
enum TStretchMode : int { smBlackOnWhite = 1, smWhiteOnBlack = 2, smColorOnColor = 3, smHalftone = 4 };
enum TGraphicsMode : int { gmCompatible = 1, gmAdvanced = 2 };
enum TMapMode : int {
    mmText = 1,
    mmLoMetric = 2,
    mmHiMetric = 3,
    mmLoEnglish = 4,
    mmHiEnglish = 5,
    mmTwips = 6,
    mmIsotropic = 7,
    mmAnisotropic = 8,
};
enum TArcDirection : int { adCounterClockwise = 1, adClockwise = 2 };
enum TWorldTransformMode : int { mwtIdentity = 1, mwtLeftMultiply = 2, mwtRightMultiply = 3, mwtSet = 4 };
enum TFloodFillType : int { ffBorder = 0, ffSurface = 1 };

// Text alignment flags.
constexpr int taNoUpdateCP = 0;
constexpr int taUpdateCP = 1;
constexpr int taLeft = 0;
constexpr int taRight = 2;
constexpr int taCenter = 6;
constexpr int taTop = 0;
constexpr int taBottom = 8;
constexpr int taBaseline = 24;
constexpr int taRtlReading = 256;
// ExtTextOut options.
constexpr std::uint32_t etoOpaque = 0x0002;
constexpr std::uint32_t etoClipped = 0x0004;
constexpr std::uint32_t etoGlyphIndex = 0x0010;
constexpr std::uint32_t etoPdy = 0x2000;

// Ternary raster operations of the blits (the usual named ones).
constexpr std::uint32_t ropSrcCopy = 0x00CC0020;
constexpr std::uint32_t ropSrcPaint = 0x00EE0086;
constexpr std::uint32_t ropSrcAnd = 0x008800C6;
constexpr std::uint32_t ropSrcInvert = 0x00660046;
constexpr std::uint32_t ropSrcErase = 0x00440328;
constexpr std::uint32_t ropNotSrcCopy = 0x00330008;
constexpr std::uint32_t ropNotSrcErase = 0x001100A6;
constexpr std::uint32_t ropMergeCopy = 0x00C000CA;
constexpr std::uint32_t ropMergePaint = 0x00BB0226;
constexpr std::uint32_t ropPatCopy = 0x00F00021;
constexpr std::uint32_t ropPatPaint = 0x00FB0A09;
constexpr std::uint32_t ropPatInvert = 0x005A0049;
constexpr std::uint32_t ropDstInvert = 0x00550009;
constexpr std::uint32_t ropBlackness = 0x00000042;
constexpr std::uint32_t ropWhiteness = 0x00FF0062;

enum TDcTarget : int { dtRaster, dtDevice, dtMetafile };

// The extra advance of each character of a text under a justification: the breakExtra units
// are shared out among its first breakCount spaces, the rounding spread over them.
QVector<int> JustificationExtras(const QString &text, int breakExtra, int breakCount);

class TDc {
public:
    // Draws into a borrowed image. Images that QPainter cannot paint on (1-bit, 8-bit indexed)
    // are drawn in a 32-bit copy and written back by Flush() and the destructor.
    explicit TDc(QImage *image);
    // Draws onto a borrowed paint device (a printer, a widget's backing store); copy mix only.
    explicit TDc(QPaintDevice *device);
    ~TDc();
    TDc(const TDc &) = delete;
    TDc &operator=(const TDc &) = delete;

    TDcTarget Target() const { return FTarget; }
    bool IsRaster() const { return FTarget == dtRaster; }
    QImage *Image() const { return FImage; }
    QSize DeviceSize() const;
    int LogPixelsX() const { return FLogPixelsX; }
    int LogPixelsY() const { return FLogPixelsY; }
    // Ends painting for now, so that the target may be read or changed directly, and writes the
    // pixels of a non-paintable image back; the next drawing call starts painting again.
    void Flush();
    // Starts painting now instead of at the first drawing call: a printer starts its job then,
    // so a refusal shows before anything is drawn. False when the target cannot be painted.
    bool BeginPaint();

    // Objects: each call answers the previous value.
    TPen SelectPen(const TPen &pen);
    TBrush SelectBrush(const TBrush &brush);
    TFont SelectFont(const TFont &font);
    const TPen &Pen() const { return FState.Pen; }
    const TBrush &Brush() const { return FState.Brush; }
    const TFont &Font() const { return FState.Font; }

    TColorRef SetTextColor(TColorRef color);
    TColorRef TextColor() const { return FState.TextColor; }
    TColorRef SetBkColor(TColorRef color);
    TColorRef BkColor() const { return FState.BkColor; }
    TBkMode SetBkMode(TBkMode mode);
    TBkMode BkMode() const { return FState.BkMode; }
    int SetTextAlign(int flags);
    int TextAlign() const { return FState.TextAlign; }
    TRop2 SetROP2(TRop2 mix);
    TRop2 ROP2() const { return FState.Rop2; }
    TPolyFillMode SetPolyFillMode(TPolyFillMode mode);
    TPolyFillMode PolyFillMode() const { return FState.FillMode; }
    TStretchMode SetStretchBltMode(TStretchMode mode);
    TStretchMode StretchBltMode() const { return FState.StretchMode; }
    TArcDirection SetArcDirection(TArcDirection direction);
    TArcDirection ArcDirection() const { return FState.ArcDir; }
    QPoint SetBrushOrg(int x, int y);
    QPoint BrushOrg() const { return FState.BrushOrg; }
    float SetMiterLimit(float limit);
    int SetTextCharacterExtra(int extra);
    int TextCharacterExtra() const { return FState.CharExtra; }
    // Extra space (logical units) shared out among the first breakCount spaces of each text.
    void SetTextJustification(int breakExtra, int breakCount);
    int TextBreakExtra() const { return FState.BreakExtra; }
    int TextBreakCount() const { return FState.BreakCount; }

    // Coordinate spaces.
    TGraphicsMode SetGraphicsMode(TGraphicsMode mode);
    TGraphicsMode GraphicsMode() const { return FState.GraphicsMode; }
    bool SetWorldTransform(const QTransform &transform); // fails in the compatible mode
    bool ModifyWorldTransform(const QTransform &transform, TWorldTransformMode mode);
    QTransform WorldTransform() const { return FState.World; }
    TMapMode SetMapMode(TMapMode mode);
    TMapMode MapMode() const { return FState.MapMode; }
    QPoint SetWindowOrg(int x, int y);
    QSize SetWindowExt(int cx, int cy);
    QPoint SetViewportOrg(int x, int y);
    QSize SetViewportExt(int cx, int cy);
    QPoint OffsetWindowOrg(int dx, int dy);
    QPoint OffsetViewportOrg(int dx, int dy);
    QSize ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    QSize ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    QPoint WindowOrg() const { return FState.WindowOrg; }
    QSize WindowExt() const { return FState.WindowExt; }
    QPoint ViewportOrg() const { return FState.ViewportOrg; }
    QSize ViewportExt() const { return FState.ViewportExt; }
    // The whole map from logical to device coordinates.
    QTransform LogicalToDevice() const;
    QPoint LPtoDP(const QPoint &p) const;
    QPoint DPtoLP(const QPoint &p) const;
    // A transform applied after all others; the metafile player maps a picture with it.
    void SetBaseTransform(const QTransform &transform);
    // The device resolution the metric map modes assume (0: the device's own); a picture being
    // played measures in its reference device's pixels.
    void SetMetricResolution(double dpiX, double dpiY);
    QTransform BaseTransform() const { return FState.Base; }

    // Clipping. Regions are in device pixels; rectangles in logical units.
    TRegionKind SelectClipRgn(const TRegion *region); // nullptr removes the clip region
    TRegionKind ExtSelectClipRgn(const TRegion *region, TRegionCombine mode);
    TRegionKind IntersectClipRect(int left, int top, int right, int bottom);
    TRegionKind ExcludeClipRect(int left, int top, int right, int bottom);
    TRegionKind OffsetClipRgn(int dx, int dy);
    std::optional<TRegion> ClipRegion() const { return FState.Clip; }
    // Limits all clipping from now on (the metafile player confines a picture with it).
    void SetMetaRegion(const std::optional<TRegion> &region);
    QRect ClipBox() const; // logical units
    // The clip region and the meta region together; empty optional when nothing clips.
    std::optional<TRegion> VisibleRegion() const { return EffectiveClip(); }
    // Back to the state of a fresh context (objects, colours, modes, transforms, clipping),
    // keeping the saved states; the metafile player starts a picture from here.
    void ResetToDefaults();

    // Saved states: SaveDC answers the new depth; RestoreDC takes a depth or a negative step.
    int SaveDC();
    bool RestoreDC(int level);
    int SavedDepth() const { return int(FSaved.size()); }

    // Lines and curves (current pen).
    QPoint MoveTo(int x, int y);
    QPoint CurrentPosition() const { return FState.Position; }
    void LineTo(int x, int y);
    void Polyline(const QPolygon &points);
    void PolylineTo(const QPolygon &points);
    void PolyPolyline(const QVector<QPolygon> &polylines);
    void PolyBezier(const QPolygon &points);
    void PolyBezierTo(const QPolygon &points);
    void Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    void ArcTo(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

    // Filled shapes (current brush inside, current pen around).
    void Polygon(const QPolygon &points);
    void PolyPolygon(const QVector<QPolygon> &polygons);
    void Rectangle(int left, int top, int right, int bottom);
    void RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
    void Ellipse(int left, int top, int right, int bottom);
    void Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
    void Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);

    // Rectangles and regions (no pen; rectangle edges right/bottom exclusive).
    void FillRect(const QRect &rect, const TBrush &brush); // the pixels QRect names (logical)
    void FillRect(int left, int top, int right, int bottom, const TBrush &brush);
    void FrameRect(int left, int top, int right, int bottom, const TBrush &brush);
    void InvertRect(int left, int top, int right, int bottom);
    void DrawFocusRect(int left, int top, int right, int bottom);
    bool PatBlt(int left, int top, int width, int height, std::uint32_t rop);
    void FillRgn(const TRegion &region, const TBrush &brush); // device pixels
    void PaintRgn(const TRegion &region);
    void FrameRgn(const TRegion &region, const TBrush &brush, int width, int height);
    void InvertRgn(const TRegion &region);

    // Gradient fills: the colour runs from c1 at the left (top when vertical) edge to c2 at the
    // right (bottom) edge; a triangle is shaded from the colours at its three corners.
    void GradientFillRect(int left, int top, int right, int bottom, TColorRef c1, TColorRef c2, bool vertical);
    void GradientFillTriangle(const QPolygon &corners, TColorRef c0, TColorRef c1, TColorRef c2);

    TColorRef SetPixel(int x, int y, TColorRef color);
    TColorRef GetPixel(int x, int y) const; // 0xFFFFFFFF outside the image or without pixels
    bool ExtFloodFill(int x, int y, TColorRef color, TFloodFillType type);

    // Paths: between BeginPath and EndPath the drawing calls add figures instead of drawing.
    bool BeginPath();
    bool EndPath();
    bool AbortPath();
    bool CloseFigure();
    bool FlattenPath();
    bool WidenPath();
    bool StrokePath();
    bool FillPath();
    bool StrokeAndFillPath();
    bool SelectClipPath(TRegionCombine mode);
    std::optional<TRegion> PathToRegion();
    QPainterPath Path() const { return FPath; } // device coordinates
    bool InPathBracket() const { return FPathOpen; }

    // Text with the current font, colours, background mode and alignment.
    void TextOut(int x, int y, const QString &text);
    void ExtTextOut(int x, int y, std::uint32_t options, const QRect *rect, const QString &text,
                    const QVector<int> *dx = nullptr);
    // The same in the given graphics mode instead of the context's (a metafile's text records
    // carry their own): in the compatible mode text stays upright and runs left to right however
    // the page or world transform turns the axes; only its size follows them.
    void ExtTextOut(int x, int y, std::uint32_t options, const QRect *rect, const QString &text,
                    const QVector<int> *dx, TGraphicsMode mode);
    // The map of text space (x along the baseline, y down the glyphs) onto the device, without
    // the escapement and the move to the reference point.
    QTransform TextLinear(TGraphicsMode mode) const;
    QSize TextExtent(const QString &text) const; // logical units
    // TextExtent(QString(c)).width() of each character c of the text, the font resolved once.
    QVector<int> CharWidths(const QString &text) const;
    TTextMetric TextMetrics() const;
    // The outline of the text as TextOut would place it, in logical coordinates.
    QPainterPath TextPath(int x, int y, const QString &text) const;
    // How many fonts the text routines of every context have built from logical fonts so far.
    // A font is built once per face, size and style and reused at every escapement; single
    // characters drawn turned add one raw font per escapement of that font, also built once.
    static qint64 FontsMade();

    // Blits. Source rectangles are counted from the top row of the source image.
    bool BitBlt(int x, int y, int width, int height, const TDc &source, int xSrc, int ySrc, std::uint32_t rop);
    bool StretchBlt(int x, int y, int width, int height, const TDc &source, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, std::uint32_t rop);
    bool StretchDIBits(int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                       const QImage &bits, std::uint32_t rop);
    // Per-pixel alpha blending (the source's alpha times constAlpha / 255) over the destination.
    bool AlphaBlend(int x, int y, int width, int height, const QImage &bits, int xSrc, int ySrc, int srcWidth,
                    int srcHeight, int constAlpha);
    // Copies the source except the pixels of colour transparent.
    bool TransparentBlt(int x, int y, int width, int height, const QImage &bits, int xSrc, int ySrc, int srcWidth,
                        int srcHeight, TColorRef transparent);

    TEmfWriter *Recorder() const { return FRecorder; }

    // Quarter-turned drawing. Between BeginTurn and EndTurn the context draws onto an unturned
    // view of the device rectangle area: a device of area's size (width and height swapped for
    // an odd number of quarters) whose pixels land in area turned clockwise by quarters * 90
    // degrees, pixel for pixel as the unturned drawing turned. Device coordinates, regions, the
    // device size and the clip all refer to the view meanwhile; the clip and meta regions are
    // carried into it and back. A raster target draws into an unturned copy of area's pixels
    // that EndTurn turns back into place (pixels drawn outside the view are lost); a paint device
    // draws through the painter's transform. A metafile recorder, an open path, a turn already
    // begun, and on a raster an area off the picture or many times its size refuse (false).
    bool BeginTurn(int quarters, const QRect &area);
    void EndTurn();
    bool Turned() const { return FTurn.has_value(); }
    // The map of the view's pixels onto the device's: exact on whole pixels.
    static QTransform QuarterTurn(int quarters, const QRect &area);

    // Work counting, which bounds what a hostile picture can cost. Drawing calls add the device
    // pixels they cover inside the visible box (lines their length, text its cell, gradients and
    // flood fills every pixel they shade or visit), region building the rows and spans it makes.
    // A call that would go past the limit does nothing, and every later one neither; the
    // metafile player gives each picture a budget this way.
    qint64 WorkDone() const { return FWork; }
    qint64 WorkLimit() const { return FWorkLimit; }
    qint64 SetWorkLimit(qint64 limit);
    bool WorkExhausted() const { return FWorkExhausted; }
    // Adds units of work; false (and nothing may be drawn) when that goes past the limit.
    bool SpendWork(qint64 units);
    // Pixels of the target: the image or device, or the picture a recorder records.
    qint64 PixelCount() const;
    // How regions for this target are built: inside the device box (and the visible box for
    // regions that are drawn at once), or inside the whole scan band where there is no device.
    TRegionBuild RegionBuild(bool drawnAtOnce) const;

private:
    friend class TEmfWriter;
    explicit TDc(TEmfWriter *recorder, int logPixels);

    struct TState {
        TPen Pen;
        TBrush Brush;
        TFont Font;
        TColorRef TextColor = 0;
        TColorRef BkColor = 0xFFFFFF;
        TBkMode BkMode = bmOpaque;
        int TextAlign = 0;
        TRop2 Rop2 = r2CopyPen;
        TPolyFillMode FillMode = pfAlternate;
        TStretchMode StretchMode = smBlackOnWhite;
        TArcDirection ArcDir = adCounterClockwise;
        QPoint BrushOrg;
        float MiterLimit = 10.0f;
        int CharExtra = 0;
        int BreakExtra = 0, BreakCount = 0;
        TGraphicsMode GraphicsMode = gmCompatible;
        QTransform World;
        TMapMode MapMode = mmText;
        QPoint WindowOrg;
        QSize WindowExt{1, 1};
        QPoint ViewportOrg;
        QSize ViewportExt{1, 1};
        QTransform Base;
        double MetricDpiX = 0, MetricDpiY = 0;
        std::optional<TRegion> Clip;
        std::optional<TRegion> MetaClip;
        QPoint Position;
    };

    void BeginPainter();
    // The painter's transform when drawing in device coordinates: the turn on a paint device.
    QTransform PainterBase() const;
    // While it lives, the painter strokes through the turn of a paint device: the painter puts
    // a line at a whole coordinate into the pixel after it, so a stroke turns about pixel
    // centres where a fill turns about pixel edges.
    class TStrokeTurn {
    public:
        explicit TStrokeTurn(TDc &dc);
        ~TStrokeTurn();
        TStrokeTurn(const TStrokeTurn &) = delete;
        TStrokeTurn &operator=(const TStrokeTurn &) = delete;

    private:
        TDc &FDc;
        bool FSet = false;
    };
    void CarryRegions(const QTransform &map);
    void SetupMapModeExtents();
    std::optional<TRegion> EffectiveClip() const;
    void ApplyClip();
    bool BeginClippedPainter(); // the painter with the clip applied; false when there is none
    bool IsAxisAligned() const;
    // The logical-to-device map: the base transform itself on a plain page, else product.
    const QTransform &LogicalToDevice(QTransform &product) const;
    QPoint ToDevice(int x, int y) const;
    QPointF ToDeviceF(qreal x, qreal y) const;
    QPolygon ToDevice(const QPolygon &points) const;
    QRect ToDeviceRect(int left, int top, int right, int bottom) const; // normalised, exclusive edges
    static QRect ToDeviceRect(const QTransform &map, int left, int top, int right, int bottom);
    QPainterPath ToDevice(const QPainterPath &logicalPath) const;
    qreal DevicePenWidth() const;
    bool PenIsOnePixel() const;

    bool PreparePaint(); // false when nothing can be drawn (no painter, mix r2Nop)
    void UsePenForStroke();
    void UseBrushForFill();
    QBrush DeviceBrush(const TBrush &brush) const;
    void ApplyMix(TRop2 mix);
    void StrokeDevicePolyline(const QPolygon &devicePoints, bool closed);
    bool FillAxisAlignedLines(const QVector<QLineF> &lines, const QColor &color);
    void StrokeDevicePath(const QPainterPath &devicePath);
    void FillDevicePath(const QPainterPath &devicePath, const TBrush &brush);
    void FillDeviceRegion(const QRegion &region, const TBrush &brush);
    void FillDeviceRects(const QRect *rects, qsizetype count, const QRect &bounds, const TBrush &brush);
    void FillRectsInColor(const QRect *rects, qsizetype count, const QColor &color);
    bool WriteRectsInColor(const QRect *rects, qsizetype count, const QColor &color);
    void FillDeviceRect(const QRect &rect, const TBrush &brush);
    bool FillPlainSolidRect(int left, int top, int right, int bottom);
    void StrokeAndFill(const QPainterPath &devicePath, bool fill);
    // A closed figure: added to the open path, else filled and outlined.
    QRect DrawingWindow() const;
    bool DrawsPixelShapes() const;
    void DrawPixelShape(const QRegion &pixels, const QPainterPath &outlinePath);
    void DrawArcShape(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, int kind);
    // fill: the area to fill when it differs from the outline's (shapes in a box of pixels).
    void DrawClosedShape(const QPainterPath &devicePath, const QPainterPath *fill = nullptr);
    void AddToPath(const QPainterPath &devicePath, bool continueFigure);
    QPainterPath ArcPath(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, int kind,
                         bool continueFromPosition, QPainterPath *fill = nullptr) const;
    void DrawTextAt(int x, int y, const QString &text, const QVector<int> *dx, std::uint32_t options,
                    const QRect *rect, TGraphicsMode mode);
    QTransform PageTransform() const;
    QVector<int> BreakExtras(const QString &text) const;
    bool BlitImage(const QRect &deviceDest, const QImage &source, const QRect &sourceRect, std::uint32_t rop,
                   bool monoSource, TColorRef sourceBk);
    void NoteBounds(const QRectF &deviceBounds);
    // The device pixels drawing can reach: the device box within the clip and meta regions.
    QRect VisibleBox() const;
    qint64 AreaWithin(const QRectF &deviceBounds) const;
    qint64 AreaWithin(const QRect &deviceBounds) const;

    struct TTurn {
        QTransform ToDevice, ToView;
        QRect Area;
        QSize ViewSize;
        int Quarters = 0;
        QImage *Target = nullptr; // the raster target while its view is drawn on
        QImage View;
    };

    TDcTarget FTarget = dtRaster;
    QImage *FImage = nullptr;
    std::optional<TTurn> FTurn;
    QImage FWorkImage; // 32-bit stand-in for a non-paintable image
    bool FUsesWorkImage = false;
    QPaintDevice *FDevice = nullptr;
    std::unique_ptr<QPainter> FPainter;
    TEmfWriter *FRecorder = nullptr;
    int FLogPixelsX = 96;
    int FLogPixelsY = 96;
    TState FState;
    std::vector<TState> FSaved;
    bool FClipDirty = true;
    bool FPathOpen = false;
    QPainterPath FPath;
    bool FPathClosedFigure = true;
    qint64 FWork = 0;
    qint64 FWorkLimit = std::numeric_limits<qint64>::max();
    bool FWorkExhausted = false;
};
