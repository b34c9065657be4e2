// Device context: paths (begin, end, flatten, widen, stroke, fill, clip and region of a path).
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtEndian>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <span>

// ---------------------------------------------------------------- paths

bool TDc::BeginPath()
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->Write(emrBeginPath, {});
    }
    FPath = QPainterPath();
    // While this is set, shapes such as Arc and Polygon hand their figures to AddToPath instead of
    // painting them.
    FPathOpen = true;
    FPathClosedFigure = true;
    return true;
}

// Leaves the finished figures in FPath for one later call to stroke, fill or turn into a region.
// Without an open path it fails before anything is recorded.
bool TDc::EndPath()
{
    if (!FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrEndPath, {});
    FPathOpen = false;
    return true;
}

// Unlike EndPath, this succeeds whether or not a path is open, and it also drops a finished one.
bool TDc::AbortPath()
{
    if (FRecorder)
        FRecorder->Write(emrAbortPath, {});
    FPath = QPainterPath();
    FPathOpen = false;
    return true;
}

bool TDc::CloseFigure()
{
    if (!FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrCloseFigure, {});
    FPath.closeSubpath();
    FPathClosedFigure = true;
    return true;
}

bool TDc::FlattenPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrFlattenPath, {});
    QPainterPath flat;
    // Each subpath comes back as a polygon with its curves already split into straight segments,
    // so the rebuilt path holds lines only.
    for (const QPolygonF &poly : FPath.toSubpathPolygons())
        flat.addPolygon(poly);
    FPath = flat;
    return true;
}

bool TDc::WidenPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder)
        FRecorder->Write(emrWidenPath, {});
    QPainterPathStroker stroker;
    stroker.setWidth(DevicePenWidth());
    // The path becomes the outline of the area the pen would cover, so a later FillPath paints the
    // stroke itself.
    FPath = stroker.createStroke(FPath);
    return true;
}

bool TDc::StrokePath()
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(16, '\0');
        FRecorder->Write(emrStrokePath, p);
    }
    StrokeDevicePath(FPath);
    // Using the path consumes it: a second StrokePath finds an empty path and still returns true.
    FPath = QPainterPath();
    return true;
}

bool TDc::FillPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->Write(emrFillPath, QByteArray(16, '\0'));
    }
    QPainterPath p = FPath;
    // The rule is read now, not at BeginPath, so a fill mode changed after EndPath still counts.
    p.setFillRule(FState.FillMode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill);
    FillDevicePath(p, FState.Brush);
    FPath = QPainterPath();
    return true;
}

bool TDc::StrokeAndFillPath()
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->Write(emrStrokeAndFillPath, QByteArray(16, '\0'));
    }
    StrokeAndFill(FPath, true);
    FPath = QPainterPath();
    return true;
}

bool TDc::SelectClipPath(TRegionCombine mode)
{
    if (FPathOpen)
        return false;
    if (FRecorder) {
        QByteArray p(4, '\0');
        qToLittleEndian<std::uint32_t>(std::uint32_t(mode), p.data());
        FRecorder->Write(emrSelectClipPath, p);
    }
    // This empties FPath, so the path is gone even when combining the region with the clip fails.
    const std::optional<TRegion> r = PathToRegion();
    if (!r)
        return false;
    return ExtSelectClipRgn(&*r, mode) != rkError;
}

std::optional<TRegion> TDc::PathToRegion()
{
    if (FPathOpen)
        return std::nullopt;
    QPainterPath p = FPath;
    p.setFillRule(FState.FillMode == pfWinding ? Qt::WindingFill : Qt::OddEvenFill);
    // Cleared before the work is charged, so a refused conversion loses the path too.
    FPath = QPainterPath();
    TRegionBuild build = RegionBuild(false);
    std::optional<TRegion> region = TRegion::FromPath(p, build);
    // The cost is known only once FromPath has counted it in build.Work; if the charge is refused,
    // the finished region is discarded.
    if (!SpendWork(build.Work))
        return std::nullopt;
    return region;
}
