// Device context: lines and curves (MoveTo, LineTo, polylines, Bezier curves).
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

// ---------------------------------------------------------------- lines and curves

QPoint TDc::MoveTo(int x, int y)
{
    // The record holds logical coordinates; the mapping to device space is applied only to what is
    // added to the path.
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(8, '\0');
        qToLittleEndian<std::int32_t>(x, p.data());
        qToLittleEndian<std::int32_t>(y, p.data() + 4);
        FRecorder->Write(emrMoveToEx, p);
    }
    const QPoint old = std::exchange(FState.Position, QPoint(x, y));
    // In an open path a move starts a new subpath, so the closed-figure mark of the previous one
    // no longer applies.
    if (FPathOpen) {
        FPath.moveTo(ToDevice(x, y));
        FPathClosedFigure = false;
    }
    return old;
}

void TDc::LineTo(int x, int y)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        QByteArray p(8, '\0');
        qToLittleEndian<std::int32_t>(x, p.data());
        qToLittleEndian<std::int32_t>(y, p.data() + 4);
        FRecorder->Write(emrLineTo, p);
    }
    // The start point must be mapped before the next statement overwrites the current position.
    const QPoint a = ToDevice(FState.Position.x(), FState.Position.y()), b = ToDevice(x, y);
    FState.Position = QPoint(x, y);
    if (FPathOpen) {
        QPainterPath seg(a);
        seg.lineTo(b);
        // The second argument is true in the methods that continue from the current position and
        // false in those that bring their own start point.
        AddToPath(seg, true);
        return;
    }
    StrokeDevicePolyline(QPolygon({a, b}), false);
}

void TDc::Polyline(const QPolygon &points)
{
    // Too short a list is dropped before recording, so neither a record nor a line results. The
    // current position is not changed here.
    if (points.size() < 2)
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolyline, emrPolyline16, points);
    }
    const QPolygon d = ToDevice(points);
    if (FPathOpen) {
        QPainterPath p;
        p.addPolygon(QPolygonF(d));
        AddToPath(p, false);
        return;
    }
    StrokeDevicePolyline(d, false);
}

void TDc::PolylineTo(const QPolygon &points)
{
    // One point is enough, since the current position supplies the start.
    if (points.isEmpty())
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolylineTo, emrPolylineTo16, points);
    }
    QPolygon all;
    all.reserve(points.size() + 1);
    // The start point is added for drawing only; the record above holds just the caller's points.
    all.append(FState.Position);
    all += points;
    FState.Position = points.last();
    const QPolygon d = ToDevice(all);
    if (FPathOpen) {
        QPainterPath p;
        p.addPolygon(QPolygonF(d));
        AddToPath(p, true);
        return;
    }
    StrokeDevicePolyline(d, false);
}

void TDc::PolyPolyline(const QVector<QPolygon> &polylines)
{
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        // The whole set goes into one record, including polylines of fewer than two points, which
        // the loop below skips when drawing.
        FRecorder->WritePolyPoints(emrPolyPolyline, emrPolyPolyline16, polylines);
    }
    for (const QPolygon &poly : polylines) {
        if (poly.size() < 2)
            continue;
        const QPolygon d = ToDevice(poly);
        if (FPathOpen) {
            QPainterPath p;
            p.addPolygon(QPolygonF(d));
            AddToPath(p, false);
        } else {
            StrokeDevicePolyline(d, false);
        }
    }
}

static QPainterPath BezierPath(const QPolygonF &pts, int start)
{
    QPainterPath path(pts[start]);
    // Each curve takes two control points and an end point, and starts where the previous one
    // ended. With 8 points from index 0, the curves use 1 to 3 and 4 to 6, and point 7 is ignored.
    for (int i = start + 1; i + 2 < pts.size(); i += 3) {
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    }
    return path;
}

void TDc::PolyBezier(const QPolygon &points)
{
    // The smallest input is a start point plus one group of three.
    if (points.size() < 4)
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolyBezier, emrPolyBezier16, points);
    }
    const QPainterPath path = BezierPath(QPolygonF(ToDevice(points)), 0);
    if (FPathOpen) {
        AddToPath(path, false);
        return;
    }
    StrokeDevicePath(path);
}

void TDc::PolyBezierTo(const QPolygon &points)
{
    if (points.size() < 3)
        return;
    if (FRecorder) {
        FRecorder->BeforeDrawing();
        FRecorder->WritePoints(emrPolyBezierTo, emrPolyBezierTo16, points);
    }
    QPolygon all;
    all.append(FState.Position);
    // Leftover points are cut off so that the current position lands on the end of the last drawn
    // curve: of 7 points, 6 are used and the sixth becomes the position.
    all += points.mid(0, points.size() / 3 * 3);
    FState.Position = all.last();
    const QPainterPath path = BezierPath(QPolygonF(ToDevice(all)), 0);
    if (FPathOpen) {
        AddToPath(path, true);
        return;
    }
    StrokeDevicePath(path);
}
