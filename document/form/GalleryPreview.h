#pragma once
// The picture of one gallery entry in its cell, as the gallery window shows it: the entry's
// picture (".jpg", ".jpeg" or ".bmp"; the placeholder when the entry has no picture file) fitted
// and centred into a square 24-bit cell of the level's size on the list's colour, with a
// one-pixel frame round it at the template level. A picture that cannot be read gives no cell.
#include <QColor>
#include <QImage>
#include <QString>

QImage GalleryPreviewCell(const QString &picturePath, const QImage &placeholder, int cellSize, const QColor &background,
                          bool framed);
