// Device context: drawing onto a quarter-turned view of a device rectangle.
#include "platform/gdi/Dc.h"

#include <QPainter>
#include <cstring>

QTransform TDc::QuarterTurn(int quarters, const QRect &area)
{
    // The view's pixel squares onto the area's: whole pixels go to whole pixels.
    const int q = ((quarters % 4) + 4) % 4;
    const qreal x = area.left(), y = area.top(), w = area.width(), h = area.height();
    switch (q) {
    case 1: return QTransform(0, 1, -1, 0, x + w, y);
    case 2: return QTransform(-1, 0, 0, -1, x + w, y + h);
    case 3: return QTransform(0, -1, 1, 0, x, y + h);
    default: return QTransform::fromTranslate(x, y);
    }
}

QTransform TDc::PainterBase() const
{
    return FTurn && !FTurn->Target ? FTurn->ToDevice : QTransform();
}

TDc::TStrokeTurn::TStrokeTurn(TDc &dc) : FDc(dc)
{
    if (!FDc.FTurn || FDc.FTurn->Target || !FDc.FPainter)
        return;
    const QTransform centres = QTransform::fromTranslate(0.5, 0.5) * FDc.FTurn->ToDevice * QTransform::fromTranslate(-0.5, -0.5);
    FDc.FPainter->setTransform(centres);
    FSet = true;
}

TDc::TStrokeTurn::~TStrokeTurn()
{
    if (FSet && FDc.FPainter)
        FDc.FPainter->setTransform(FDc.PainterBase());
}

void TDc::CarryRegions(const QTransform &map)
{
    if (FState.Clip)
        FState.Clip = FState.Clip->Transformed(map);
    if (FState.MetaClip)
        FState.MetaClip = FState.MetaClip->Transformed(map);
    FClipDirty = true;
}

namespace {

// The pixels of a rectangle of the image (zero outside it), turned clockwise by quarters.
QImage TurnedPart(const QImage &image, const QRect &part, int quarters)
{
    const QImage piece = image.copy(part);
    return quarters % 4 == 0 ? piece : piece.transformed(QTransform().rotate(90.0 * quarters));
}

// Writes the picture into the image with its top-left corner at the point, as it stands.
void PutPixels(QImage &image, const QImage &picture, const QPoint &at)
{
    const QRect target = QRect(at, picture.size()) & image.rect();
    if (target.isEmpty())
        return;
    const QImage source = picture.format() == image.format() ? picture : picture.convertToFormat(image.format());
    if (image.depth() >= 8) {
        const int bytes = image.depth() / 8;
        for (int y = target.top(); y <= target.bottom(); ++y)
            std::memcpy(image.scanLine(y) + qsizetype(target.left()) * bytes,
                        source.constScanLine(y - at.y()) + qsizetype(target.left() - at.x()) * bytes,
                        size_t(target.width()) * size_t(bytes));
        return;
    }
    for (int y = target.top(); y <= target.bottom(); ++y)
        for (int x = target.left(); x <= target.right(); ++x)
            image.setPixel(x, y, uint(source.pixelIndex(x - at.x(), y - at.y())));
}

} // namespace

bool TDc::BeginTurn(int quarters, const QRect &area)
{
    if (FTurn || FRecorder || FPathOpen || !area.isValid())
        return false;
    const int q = ((quarters % 4) + 4) % 4;
    TTurn turn;
    turn.Area = area;
    turn.Quarters = q;
    turn.ViewSize = q % 2 ? area.size().transposed() : area.size();
    turn.ToDevice = QuarterTurn(q, area);
    turn.ToView = turn.ToDevice.inverted();
    if (FTarget == dtRaster) {
        if (!FImage || FImage->isNull())
            return false;
        // The view holds the whole area: one that shows nothing, or far larger than the picture
        // it lands on, is refused rather than allocated.
        const qint64 imagePixels = qint64(FImage->width()) * FImage->height();
        if (!area.intersects(FImage->rect()) || qint64(area.width()) * area.height() > 4 * imagePixels + (1 << 20))
            return false;
        Flush();
        turn.Target = FImage;
        turn.View = TurnedPart(*FImage, area, 4 - q);
    }
    FTurn = std::move(turn);
    if (FTurn->Target) {
        FImage = &FTurn->View;
    } else if (FPainter) {
        FPainter->setTransform(PainterBase());
    }
    CarryRegions(FTurn->ToView);
    return true;
}

void TDc::EndTurn()
{
    if (!FTurn)
        return;
    CarryRegions(FTurn->ToDevice);
    if (FTurn->Target) {
        Flush();
        FImage = FTurn->Target;
        PutPixels(*FImage, TurnedPart(FTurn->View, FTurn->View.rect(), FTurn->Quarters), FTurn->Area.topLeft());
        FTurn.reset();
        return;
    }
    FTurn.reset();
    if (FPainter)
        FPainter->setTransform(QTransform());
}
