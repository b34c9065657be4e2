// Device context: construction, state, coordinate spaces, clipping and saved states.
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

// Settled once, in the image constructor, so a context keeps to one way of drawing for its whole
// life: straight into the image, or through a 32-bit copy for the formats refused here.
static bool PainterCanDrawOn(QImage::Format format)
{
    switch (format) {
    case QImage::Format_Invalid:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        return false;
    default:
        return true;
    }
}

TDc::TDc(QImage *image) : FTarget(dtRaster), FImage(image)
{
    // A null or empty image gets no copy. BeginPainter() finds no device for it either, so
    // BeginPaint() answers false instead of failing later.
    if (FImage && !FImage->isNull() && !PainterCanDrawOn(FImage->format())) {
        FWorkImage = FImage->convertToFormat(QImage::Format_RGB32);
        FUsesWorkImage = true;
    }
}

TDc::TDc(QPaintDevice *device) : FTarget(dtDevice), FDevice(device)
{
    // Without a device the resolution stays at the default of 96 in both directions.
    if (FDevice) {
        FLogPixelsX = FDevice->logicalDpiX();
        FLogPixelsY = FDevice->logicalDpiY();
    }
}

// Neither image nor device is set, so BeginPainter() finds nothing to paint on and FPainter stays
// null; PixelCount() asks the recorder for the picture's size instead.
TDc::TDc(TEmfWriter *recorder, int logPixels)
    : FTarget(dtMetafile), FRecorder(recorder), FLogPixelsX(logPixels), FLogPixelsY(logPixels)
{
}

// Flush() may write the work copy into the borrowed image here, so the image has to outlive the
// context.
TDc::~TDc() { Flush(); }

QSize TDc::DeviceSize() const
{
    // A turn on a paint device has no Target, and the size is then that of the unturned view. A
    // turn that has a Target falls through to FImage.
    if (FTurn && !FTurn->Target)
        return FTurn->ViewSize;
    if (FImage)
        return FImage->size();
    if (FDevice)
        return QSize(FDevice->width(), FDevice->height());
    return QSize();
}

void TDc::Flush()
{
    // The painter has to end before its target is read or replaced below. BeginPainter() makes a
    // new one when it is next called.
    if (FPainter) {
        FPainter->end();
        FPainter.reset();
    }
    if (FUsesWorkImage && FImage) {
        // Converting with the image's own colour table keeps its palette as it was, and threshold
        // dithering decides each pixel by itself, so no error spreads to its neighbours.
        const QImage back = FWorkImage.convertToFormat(FImage->format(), FImage->colorTable(),
                                                       Qt::ThresholdDither | Qt::AvoidDither);
        *FImage = back;
    }
}

bool TDc::BeginPaint()
{
    BeginPainter();
    return FPainter != nullptr;
}

// Does nothing while a painter is active. After a failure FPainter is null, which is how the other
// methods know that the target cannot be painted, and the next call tries again.
void TDc::BeginPainter()
{
    if (FPainter)
        return;
    QPaintDevice *device = nullptr;
    if (FUsesWorkImage && FImage) // the image may have changed since the last Flush()
        FWorkImage = FImage->convertToFormat(QImage::Format_RGB32);
    if (FTarget == dtRaster && FImage && !FImage->isNull())
        device = FUsesWorkImage ? static_cast<QPaintDevice *>(&FWorkImage) : static_cast<QPaintDevice *>(FImage);
    else if (FTarget == dtDevice)
        device = FDevice;
    if (!device)
        return;
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(device)) {
        FPainter.reset();
        return;
    }
    FPainter->setRenderHint(QPainter::Antialiasing, false);
    // Shapes reach the painter already mapped by ToDevice(), so it gets just the base for device
    // coordinates. Giving it the logical map as well would apply that map twice.
    FPainter->setTransform(PainterBase());
    // A new painter has no clip yet, so the clip held in the state must be handed over again even
    // if it has not changed.
    FClipDirty = true;
}

// ---------------------------------------------------------------- objects and modes

TPen TDc::SelectPen(const TPen &pen) { return std::exchange(FState.Pen, pen); }
TBrush TDc::SelectBrush(const TBrush &brush) { return std::exchange(FState.Brush, brush); }
TFont TDc::SelectFont(const TFont &font) { return std::exchange(FState.Font, font); }
// Keeps the low 24 bits, the three colour bytes, and drops whatever the top byte held: 0x01FF8040
// is stored as 0xFF8040.
TColorRef TDc::SetTextColor(TColorRef color) { return std::exchange(FState.TextColor, color & 0xFFFFFF); }
TColorRef TDc::SetBkColor(TColorRef color) { return std::exchange(FState.BkColor, color & 0xFFFFFF); }
TBkMode TDc::SetBkMode(TBkMode mode)
{
    // A value that is not one of the modes changes nothing and the current mode is answered, so
    // the state never holds a mode outside the enum. The other mode setters below check in the
    // same way.
    return mode == bmTransparent || mode == bmOpaque ? std::exchange(FState.BkMode, mode) : FState.BkMode;
}
int TDc::SetTextAlign(int flags) { return std::exchange(FState.TextAlign, flags); }
TRop2 TDc::SetROP2(TRop2 mix) { return mix >= r2Black && mix <= r2White ? std::exchange(FState.Rop2, mix) : FState.Rop2; }
TPolyFillMode TDc::SetPolyFillMode(TPolyFillMode mode)
{
    return mode == pfAlternate || mode == pfWinding ? std::exchange(FState.FillMode, mode) : FState.FillMode;
}
TStretchMode TDc::SetStretchBltMode(TStretchMode mode)
{
    return mode >= smBlackOnWhite && mode <= smHalftone ? std::exchange(FState.StretchMode, mode) : FState.StretchMode;
}
TArcDirection TDc::SetArcDirection(TArcDirection direction)
{
    return direction == adClockwise || direction == adCounterClockwise ? std::exchange(FState.ArcDir, direction)
                                                                       : FState.ArcDir;
}
QPoint TDc::SetBrushOrg(int x, int y) { return std::exchange(FState.BrushOrg, QPoint(x, y)); }
float TDc::SetMiterLimit(float limit) { return std::exchange(FState.MiterLimit, limit); }
int TDc::SetTextCharacterExtra(int extra) { return std::exchange(FState.CharExtra, extra); }

void TDc::SetTextJustification(int breakExtra, int breakCount)
{
    // Counts and sizes come from files: bounded so that sums of advances cannot overflow.
    FState.BreakCount = std::clamp(breakCount, 0, 1 << 16);
    // With no spaces to share it among, the extra is dropped, so a zero count also means a zero
    // extra.
    FState.BreakExtra = FState.BreakCount == 0 ? 0 : std::clamp(breakExtra, -(1 << 26), 1 << 26);
}

// ---------------------------------------------------------------- coordinate spaces

TGraphicsMode TDc::SetGraphicsMode(TGraphicsMode mode)
{
    if (mode != gmCompatible && mode != gmAdvanced)
        return FState.GraphicsMode;
    if (mode == gmCompatible && !FState.World.isIdentity())
        return FState.GraphicsMode; // as GDI: the world transform must be reset first
    return std::exchange(FState.GraphicsMode, mode);
}

// Keeps NaN, infinite, projective and flattening maps out of the state. Two scales of 1e-7 give a
// determinant of 1e-14 and are refused; two of 1e-5 give 1e-10 and pass.
static bool UsableTransform(const QTransform &t)
{
    return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
           std::isfinite(t.dx()) && std::isfinite(t.dy()) && t.isAffine() && std::abs(t.determinant()) > 1e-12;
}

bool TDc::SetWorldTransform(const QTransform &transform)
{
    if (FState.GraphicsMode != gmAdvanced || !UsableTransform(transform))
        return false;
    FState.World = transform;
    return true;
}

bool TDc::ModifyWorldTransform(const QTransform &transform, TWorldTransformMode mode)
{
    switch (mode) {
    // Ignores the argument and works in either graphics mode. This is the way back to the
    // compatible mode, which SetGraphicsMode() refuses while a world transform is set.
    case mwtIdentity: FState.World = QTransform(); return true;
    case mwtLeftMultiply:
        if (!UsableTransform(transform))
            return false;
        // In Qt the left factor of a product acts first. With a world that doubles and a transform
        // that moves by 10, the point 0 goes to 10 and then 20 here, but to 0 and then 10 under
        // the right multiply.
        FState.World = transform * FState.World;
        return true;
    case mwtRightMultiply:
        if (!UsableTransform(transform))
            return false;
        FState.World = FState.World * transform;
        return true;
    case mwtSet: return SetWorldTransform(transform);
    }
    return false;
}

TMapMode TDc::SetMapMode(TMapMode mode)
{
    if (mode < mmText || mode > mmAnisotropic)
        return FState.MapMode;
    // The new mode must be stored before the extents are set up, because SetupMapModeExtents()
    // reads it from the state.
    const TMapMode old = std::exchange(FState.MapMode, mode);
    SetupMapModeExtents();
    return old;
}

// Sets the extents so that perInch logical units span one inch of the device. At 96 pixels per
// inch mmLoMetric gets a window of 2540 and a viewport of 960 by -960, so 254 units cover 96
// pixels; the negative height makes y grow upwards.
void TDc::SetupMapModeExtents()
{
    // Extents in tenths, so that reference devices of fractional resolution keep their scale.
    const double dx = FState.MetricDpiX > 0 ? FState.MetricDpiX : FLogPixelsX;
    const double dy = FState.MetricDpiY > 0 ? FState.MetricDpiY : FLogPixelsY;
    auto metric = [&](int perInch) {
        FState.WindowExt = QSize(perInch * 10, perInch * 10);
        FState.ViewportExt = QSize(int(std::lround(dx * 10)), -int(std::lround(dy * 10)));
    };
    switch (FState.MapMode) {
    case mmText:
        FState.WindowExt = QSize(1, 1);
        FState.ViewportExt = QSize(1, 1);
        break;
    case mmLoMetric: metric(254); break;
    case mmHiMetric: metric(2540); break;
    case mmLoEnglish: metric(100); break;
    case mmHiEnglish: metric(1000); break;
    case mmTwips: metric(1440); break;
    // These two modes keep the extents of the mode before them until the caller sets others, so a
    // switch from mmLoMetric starts out at the metric scale.
    case mmIsotropic:
    case mmAnisotropic: break;
    }
}

// Cuts the viewport down on the axis with the larger scale until both scales match, keeping the
// signs and so any mirrored axis. A 100 by 100 window on a 200 by 50 viewport has scales 2 and
// 0.5, and the viewport becomes 50 by 50.
static void FitIsotropic(const QSize &window, QSize &viewport)
{
    if (window.width() == 0 || window.height() == 0 || viewport.width() == 0 || viewport.height() == 0)
        return;
    const double sx = double(viewport.width()) / window.width();
    const double sy = double(viewport.height()) / window.height();
    if (std::abs(sx) < std::abs(sy))
        viewport.setHeight(int(std::lround(window.height() * std::abs(sx) * (sy < 0 ? -1 : 1))));
    else
        viewport.setWidth(int(std::lround(window.width() * std::abs(sy) * (sx < 0 ? -1 : 1))));
}

QPoint TDc::SetWindowOrg(int x, int y) { return std::exchange(FState.WindowOrg, QPoint(x, y)); }
QPoint TDc::SetViewportOrg(int x, int y) { return std::exchange(FState.ViewportOrg, QPoint(x, y)); }
QPoint TDc::OffsetWindowOrg(int dx, int dy) { return std::exchange(FState.WindowOrg, FState.WindowOrg + QPoint(dx, dy)); }
QPoint TDc::OffsetViewportOrg(int dx, int dy)
{
    return std::exchange(FState.ViewportOrg, FState.ViewportOrg + QPoint(dx, dy));
}

QSize TDc::SetWindowExt(int cx, int cy)
{
    const QSize old = FState.WindowExt;
    if (FState.MapMode != mmIsotropic && FState.MapMode != mmAnisotropic)
        return old;
    // PageTransform() divides by the window extent, so a zero must never be stored in it.
    if (cx == 0 || cy == 0)
        return old;
    FState.WindowExt = QSize(cx, cy);
    // The fitted viewport replaces the one that was asked for, so a later window is fitted to the
    // reduced size. After 200 by 50 became 50 by 50, a window of 100 by 50 gives 50 by 25, not the
    // 100 by 50 that the first request would allow.
    if (FState.MapMode == mmIsotropic)
        FitIsotropic(FState.WindowExt, FState.ViewportExt);
    return old;
}

QSize TDc::SetViewportExt(int cx, int cy)
{
    const QSize old = FState.ViewportExt;
    if (FState.MapMode != mmIsotropic && FState.MapMode != mmAnisotropic)
        return old;
    if (cx == 0 || cy == 0)
        return old;
    FState.ViewportExt = QSize(cx, cy);
    if (FState.MapMode == mmIsotropic)
        FitIsotropic(FState.WindowExt, FState.ViewportExt);
    return old;
}

// Multiplies in 64 bits before dividing and cuts off the fraction: 100 scaled by 3/8 gives 37. A
// zero denominator, or a result of zero on either axis, leaves both extents as they were.
static QSize ScaleExt(const QSize &e, int xNum, int xDenom, int yNum, int yDenom)
{
    if (xDenom == 0 || yDenom == 0)
        return e;
    const QSize s(int(qint64(e.width()) * xNum / xDenom), int(qint64(e.height()) * yNum / yDenom));
    return s.width() == 0 || s.height() == 0 ? e : s;
}

QSize TDc::ScaleWindowExt(int xNum, int xDenom, int yNum, int yDenom)
{
    const QSize s = ScaleExt(FState.WindowExt, xNum, xDenom, yNum, yDenom);
    // Goes through the setter, so the fixed map modes ignore the scaling, the isotropic fit is
    // redone and the old extents are answered.
    return SetWindowExt(s.width(), s.height());
}

QSize TDc::ScaleViewportExt(int xNum, int xDenom, int yNum, int yDenom)
{
    const QSize s = ScaleExt(FState.ViewportExt, xNum, xDenom, yNum, yDenom);
    return SetViewportExt(s.width(), s.height());
}

// Takes the window origin to the viewport origin. With window origin 10, window extent 100,
// viewport origin 5 and viewport extent 200 the scale is 2 and the offset 5 - 20 = -15, so logical
// 10 lands on 5.
QTransform TDc::PageTransform() const
{
    const double sx = double(FState.ViewportExt.width()) / FState.WindowExt.width();
    const double sy = double(FState.ViewportExt.height()) / FState.WindowExt.height();
    return QTransform(sx, 0, 0, sy, FState.ViewportOrg.x() - FState.WindowOrg.x() * sx,
                      FState.ViewportOrg.y() - FState.WindowOrg.y() * sy);
}

QTransform TDc::LogicalToDevice() const
{
    QTransform product;
    return LogicalToDevice(product);
}

// The result refers either to the state's base transform or to product, so use it before the state
// changes and while product still exists.
const QTransform &TDc::LogicalToDevice(QTransform &product) const
{
    // Most drawing happens without a world transform on a one-to-one page: then only the base
    // transform is left, and nothing needs multiplying or copying.
    if (FState.WindowExt == FState.ViewportExt && FState.WindowOrg == FState.ViewportOrg && FState.World.isIdentity())
        return FState.Base;
    product = FState.World * PageTransform() * FState.Base;
    return product;
}

static int RoundCoord(double v)
{
    constexpr double kLimit = 1 << 27;
    // The test is negated so that NaN is caught here as well and gives the lower limit. Both
    // limits lie well inside int, so the difference of two rounded coordinates cannot overflow.
    if (!(v > -kLimit))
        return -int(kLimit);
    if (!(v < kLimit))
        return int(kLimit);
    return int(std::lround(v));
}

QPoint TDc::LPtoDP(const QPoint &p) const { return ToDevice(p.x(), p.y()); }

QPoint TDc::DPtoLP(const QPoint &p) const
{
    bool invertible = false;
    const QTransform inv = LogicalToDevice().inverted(&invertible);
    // When the map has no inverse, inverted() gives the identity and the device point comes back
    // unchanged.
    const QPointF q = inv.map(QPointF(p));
    return QPoint(RoundCoord(q.x()), RoundCoord(q.y()));
}

void TDc::SetMetricResolution(double dpiX, double dpiY)
{
    // Written so that NaN fails too; one bad value rejects both. Accepted values take effect at
    // the next SetMapMode(), which is where the extents are computed.
    if (!(dpiX >= 0 && dpiX < 1e6 && dpiY >= 0 && dpiY < 1e6))
        return;
    FState.MetricDpiX = dpiX;
    FState.MetricDpiY = dpiY;
}

void TDc::SetBaseTransform(const QTransform &transform)
{
    if (UsableTransform(transform))
        FState.Base = transform;
}

// True for moves, scales, mirrorings and half turns; a quarter turn puts its factors into m12 and
// m21 and gives false.
bool TDc::IsAxisAligned() const
{
    const QTransform t = LogicalToDevice();
    return std::abs(t.m12()) < 1e-9 && std::abs(t.m21()) < 1e-9;
}

QPoint TDc::ToDevice(int x, int y) const
{
    const QPointF p = LogicalToDevice().map(QPointF(x, y));
    return QPoint(RoundCoord(p.x()), RoundCoord(p.y()));
}

QPointF TDc::ToDeviceF(qreal x, qreal y) const { return LogicalToDevice().map(QPointF(x, y)); }

QPolygon TDc::ToDevice(const QPolygon &points) const
{
    const QTransform t = LogicalToDevice();
    QPolygon out(points.size());
    for (int i = 0; i < points.size(); ++i) {
        const QPointF p = t.map(QPointF(points[i]));
        out[i] = QPoint(RoundCoord(p.x()), RoundCoord(p.y()));
    }
    return out;
}

QRect TDc::ToDeviceRect(int left, int top, int right, int bottom) const
{
    return ToDeviceRect(LogicalToDevice(), left, top, right, bottom);
}

// The whole-pixel offset of a map that only moves by whole pixels, the map of a picture played
// at its own size: such a map needs no floating point to be applied.
static std::optional<QPoint> WholePixelMove(const QTransform &map)
{
    constexpr double kReach = 1 << 26;
    // The entries compared exactly, not the map's own fuzzy kind: then x + dx is exactly what
    // mapping a point gives.
    if (map.m11() != 1 || map.m22() != 1 || map.m12() != 0 || map.m21() != 0 || map.m13() != 0 || map.m23() != 0 ||
        map.m33() != 1 || !(std::abs(map.dx()) <= kReach && std::abs(map.dy()) <= kReach))
        return std::nullopt;
    const int dx = int(map.dx()), dy = int(map.dy());
    // A fractional move is left to the general way: 0.5 becomes 0 as an int and no longer equals
    // the original.
    if (dx != map.dx() || dy != map.dy())
        return std::nullopt;
    return QPoint(dx, dy);
}

QRect TDc::ToDeviceRect(const QTransform &map, int left, int top, int right, int bottom)
{
    // Exactly what mapping and rounding gives, limits included: a whole-pixel move is exact.
    auto coord = [](qint64 v) { return int(std::clamp<qint64>(v, -(1 << 27), 1 << 27)); };
    // The corners may come in either order. With left 10 and right 4 the result starts at 4 and is
    // 6 wide, covering pixels 4 to 9, so the larger edge stays excluded.
    if (map.type() == QTransform::TxNone) { // mapping leaves the points as they are
        const int ax = coord(left), bx = coord(right), ay = coord(top), by = coord(bottom);
        return QRect(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay));
    }
    if (const std::optional<QPoint> move = WholePixelMove(map)) {
        // Added in 64 bits, because an edge near the end of the int range plus the move could wrap
        // before coord() limits it.
        const int ax = coord(qint64(left) + move->x()), bx = coord(qint64(right) + move->x());
        const int ay = coord(qint64(top) + move->y()), by = coord(qint64(bottom) + move->y());
        return QRect(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay));
    }
    const QPointF fa = map.map(QPointF(left, top)), fb = map.map(QPointF(right, bottom));
    const QPoint a(RoundCoord(fa.x()), RoundCoord(fa.y())), b(RoundCoord(fb.x()), RoundCoord(fb.y()));
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bo = std::max(a.y(), b.y());
    return QRect(l, t, r - l, bo - t);
}

QPainterPath TDc::ToDevice(const QPainterPath &logicalPath) const { return LogicalToDevice().map(logicalPath); }

qreal TDc::DevicePenWidth() const
{
    if (FState.Pen.IsCosmetic())
        return 1;
    const QTransform t = LogicalToDevice();
    // The square root of the determinant is the mean scale of the two axes. A stretch of 4 by 1
    // has determinant 4 and scale 2, so a pen of width 3 comes out 6 pixels wide.
    const double scale = std::sqrt(std::abs(t.determinant()));
    return std::max(1.0, FState.Pen.Width * scale);
}

// A pen that comes out one device pixel wide draws by the one-pixel line rules, whatever its
// logical width; extended geometric pens keep their caps and joins.
bool TDc::PenIsOnePixel() const
{
    // The limit is where rounding would reach two pixels: a plain pen that comes out 1.4 pixels
    // wide still follows the one-pixel rules, one of 1.5 does not.
    return FState.Pen.IsCosmetic() || (!FState.Pen.Geometric && DevicePenWidth() < 1.5);
}

// ---------------------------------------------------------------- clipping

std::optional<TRegion> TDc::EffectiveClip() const
{
    // An empty optional means that nothing clips, whereas a region without pixels hides
    // everything; callers must keep the two apart.
    if (FState.Clip && FState.MetaClip)
        return FState.Clip->Combined(*FState.MetaClip, rcAnd);
    return FState.Clip ? FState.Clip : FState.MetaClip;
}

// The raster engine turns a clip region into spans for every row of the region's height times
// every rectangle of the region, whatever each row holds, and counts them in an int: a few thousand
// rectangles on a tall picture ask for gigabytes, a few hundred thousand overrun its buffer. Such a
// region clips as a path of its rectangles instead, which costs only the spans it covers; whole
// pixel edges keep the clip exact.
static void SetPainterClip(QPainter &painter, const QRegion &region)
{
    constexpr qint64 maxRegionClipSpans = qint64(1) << 22;
    // The product is taken in 64 bits and compared with 4194304. On a region 3000 rows high, 1000
    // rectangles make 3000000 and stay a region, while 2000 make 6000000 and go by path.
    if (qint64(region.rectCount()) * region.boundingRect().height() <= maxRegionClipSpans) {
        painter.setClipRegion(region);
        return;
    }
    QPainterPath path;
    path.addRegion(region);
    painter.setClipPath(path);
}

void TDc::ApplyClip()
{
    // The flag stays set while there is no painter, so the clip is applied once one exists. Code
    // that changes Clip or MetaClip in the state has to set FClipDirty, or the painter keeps the
    // old clip.
    if (!FPainter || !FClipDirty)
        return;
    const std::optional<TRegion> clip = EffectiveClip();
    if (clip)
        SetPainterClip(*FPainter, clip->ToQRegion());
    else
        // Not setClipping(false): the raster engine can keep a clip disabled that way switched
        // off when a later region is set, and draw unclipped.
        FPainter->setClipRegion(QRegion(), Qt::NoClip);
    FClipDirty = false;
}

static TRegionKind KindOf(const std::optional<TRegion> &r)
{
    return r ? r->Kind() : rkSimple;
}

TRegionKind TDc::SelectClipRgn(const TRegion *region)
{
    return ExtSelectClipRgn(region, rcCopy);
}

TRegionKind TDc::ExtSelectClipRgn(const TRegion *region, TRegionCombine mode)
{
    // Set before the mode is checked; a refused call merely has the same clip applied again.
    FClipDirty = true;
    if (!region) {
        if (mode != rcCopy)
            return rkError;
        FState.Clip.reset();
        return KindOf(EffectiveClip());
    }
    if (mode == rcCopy || !FState.Clip) {
        if (mode == rcCopy || mode == rcAnd || mode == rcOr || mode == rcXor) {
            FState.Clip = *region;
        } else if (mode == rcDiff) {
            // Without a clip region the whole device is visible.
            const QSize size = DeviceSize();
            // A target without a size has no box to subtract from, so a very large square around
            // the origin takes the place of the whole device.
            const TRegion all = size.isEmpty() ? TRegion::FromRect(-(1 << 26), -(1 << 26), 1 << 26, 1 << 26)
                                               : TRegion::FromRect(0, 0, size.width(), size.height());
            FState.Clip = all.Combined(*region, rcDiff);
        } else {
            return rkError;
        }
    } else {
        if (mode < rcAnd || mode > rcCopy)
            return rkError;
        FState.Clip = FState.Clip->Combined(*region, mode);
    }
    return KindOf(EffectiveClip());
}

TRegionKind TDc::IntersectClipRect(int left, int top, int right, int bottom)
{
    // The rectangle becomes device pixels at once, so later changes of map mode or transform do
    // not move the clip.
    const TRegion r = TRegion::FromRect(ToDeviceRect(left, top, right, bottom));
    return ExtSelectClipRgn(&r, rcAnd);
}

TRegionKind TDc::ExcludeClipRect(int left, int top, int right, int bottom)
{
    const TRegion r = TRegion::FromRect(ToDeviceRect(left, top, right, bottom));
    return ExtSelectClipRgn(&r, rcDiff);
}

TRegionKind TDc::OffsetClipRgn(int dx, int dy)
{
    if (!FState.Clip)
        return KindOf(EffectiveClip());
    // Subtracting the mapped origin leaves the scale and turn but removes the offsets. At scale 2
    // with viewport origin 5, a dx of 3 maps 0 to 5 and 3 to 11, so the region moves 6 pixels. The
    // meta region stays where it is.
    const QPoint o = ToDevice(0, 0), d = ToDevice(dx, dy);
    FState.Clip->Offset(d.x() - o.x(), d.y() - o.y());
    FClipDirty = true;
    return KindOf(EffectiveClip());
}

// The region is part of the saved state, so RestoreDC() also brings back the meta region that was
// in force at the matching SaveDC().
void TDc::SetMetaRegion(const std::optional<TRegion> &region)
{
    FState.MetaClip = region;
    FClipDirty = true;
}

QRect TDc::ClipBox() const
{
    const std::optional<TRegion> clip = EffectiveClip();
    QRect device = clip ? clip->Bounds() : QRect(QPoint(0, 0), DeviceSize());
    bool invertible = false;
    const QTransform inv = LogicalToDevice().inverted(&invertible);
    // Rounded outwards, so the logical box covers every pixel of the device box. If the map has no
    // inverse, the box is answered in device pixels.
    return invertible ? inv.mapRect(QRectF(device)).toAlignedRect() : device;
}

// ---------------------------------------------------------------- work counting

bool TDc::SpendWork(qint64 units)
{
    if (FWorkExhausted)
        return false;
    units = std::max<qint64>(units, 0);
    // Compared by subtraction, because FWork + units could overflow when the limit is the largest
    // qint64. With a limit of 100 and 90 spent, a request for 20 is refused and FWork stays at 90,
    // yet a later request for 5 fails too, as the exhausted flag remains set.
    if (units > FWorkLimit - FWork) {
        FWorkExhausted = true;
        return false;
    }
    FWork += units;
    return true;
}

qint64 TDc::SetWorkLimit(qint64 limit)
{
    FWorkExhausted = false;
    // The limit is a total since the context was made, not an allowance from now on: for a further
    // budget, pass WorkDone() plus that budget. It is never set below the work already done, so
    // the subtraction in SpendWork() cannot go negative.
    return std::exchange(FWorkLimit, std::max(limit, FWork));
}

qint64 TDc::PixelCount() const
{
    const QSize size = FRecorder ? FRecorder->PictureSize() : DeviceSize();
    return size.isEmpty() ? 0 : qint64(size.width()) * size.height();
}

QRect TDc::VisibleBox() const
{
    const QSize size = DeviceSize();
    // Works with bounding boxes alone, so for a ragged clip the answer is an upper bound on the
    // pixels that can be reached.
    QRect box = size.isEmpty() ? TRegionBuild().Within : QRect(QPoint(0, 0), size);
    if (FState.Clip)
        box &= FState.Clip->Bounds();
    if (FState.MetaClip)
        box &= FState.MetaClip->Bounds();
    return box;
}

qint64 TDc::AreaWithin(const QRectF &deviceBounds) const { return AreaWithin(deviceBounds.toAlignedRect()); }

qint64 TDc::AreaWithin(const QRect &deviceBounds) const
{
    const QRect box = VisibleBox();
    // Empty or reversed rectangles are left to QRect's own intersection; the direct sums below
    // hold for proper ones.
    if (!deviceBounds.isValid() || !box.isValid()) {
        const QRect r = deviceBounds & box;
        return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
    }
    // Counted for every rectangle drawn: the overlap of two proper rectangles, without building it.
    const qint64 w = qint64(std::min(deviceBounds.right(), box.right())) - std::max(deviceBounds.left(), box.left()) + 1;
    const qint64 h = qint64(std::min(deviceBounds.bottom(), box.bottom())) - std::max(deviceBounds.top(), box.top()) + 1;
    // QRect's right and bottom are the last pixels inside, hence the + 1 in both sums: columns 5
    // to 14 against a box of 0 to 9 give 9 - 5 + 1 = 5. A result of zero or less means no overlap.
    return w > 0 && h > 0 ? w * h : 0;
}

TRegionBuild TDc::RegionBuild(bool drawnAtOnce) const
{
    TRegionBuild build;
    const QSize size = DeviceSize();
    // A region drawn at once can be cut to the current clip, since nothing outside it would show.
    // One that is kept may be used under another clip, so it is built for the whole device.
    if (drawnAtOnce)
        build.Within = VisibleBox();
    else if (!size.isEmpty())
        build.Within = QRect(QPoint(0, 0), size);
    return build;
}

// ---------------------------------------------------------------- saved states

int TDc::SaveDC()
{
    // Copies everything in TState, clip regions and base transform included. The open path, a turn
    // and the work count are held outside it and are not saved.
    FSaved.push_back(FState);
    return int(FSaved.size());
}

bool TDc::RestoreDC(int level)
{
    const int depth = int(FSaved.size());
    // With three saved states -1 means the third and -3 the first; -4 gives 0 and is refused, as
    // is a level of 0.
    const int target = level < 0 ? depth + level + 1 : level; // the SaveDC call that answered target
    if (target < 1 || target > depth)
        return false;
    FState = FSaved[size_t(target - 1)];
    // Drops the restored state together with all those saved after it: going back to level 1 of 3
    // leaves none. The copy above has to come first, since this destroys its source.
    FSaved.resize(size_t(target - 1));
    FClipDirty = true;
    return true;
}

void TDc::ResetToDefaults()
{
    const QTransform keep; // everything returns to the defaults, including the base transform
    // Also clears the meta region and the metric resolution, so a caller that needs them must set
    // them after this call. The work count and its limit carry on.
    FState = TState();
    FState.Base = keep;
    FPath = QPainterPath();
    FPathOpen = false;
    FClipDirty = true;
}
