#include "document/form/GalleryPreview.h"

#include "foundation/pictures/ImageRoutines.h"

#include <QPainter>

QImage GalleryPreviewCell(const QString &picturePath, const QImage &placeholder, int cellSize, const QColor &background,
                          bool framed)
{
    QImage picture;
    if (picturePath.isEmpty())
        picture = placeholder;
    else
        LoadPreviewPicture(picture, &placeholder, picturePath);
    if (picture.isNull() || cellSize <= 0)
        return {};
    QImage cell(cellSize, cellSize, QImage::Format_RGB888);
    cell.fill(background);
    // Placed as DrawBitmapFitted places it; a page of previews is shrunk by Qt's smooth scaling,
    // which keeps a page as quick as reading the pictures at cell size.
    const QRect fitted = FittedRect(cellSize, cellSize, picture.width(), picture.height());
    if (fitted.isEmpty())
        return cell;
    QPainter p(&cell);
    p.drawImage(fitted.topLeft(), picture.size() == fitted.size()
                                      ? picture
                                      : picture.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (framed) {
        // $FF0000 of the original's colour order: blue.
        p.setPen(QColor(0, 0, 0xFF));
        p.drawRect(fitted.adjusted(0, 0, -1, -1));
    }
    return cell;
}
