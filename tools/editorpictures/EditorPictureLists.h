#pragma once
// The picture lists the image editor's filters and colour commands choose from: underlay
// textures ("Textures/Underlays.shp"), gradient maps ("Gradients/GradientMaps.shp", one of
// them the sepia map the Sepia command looks for) and frame masks
// ("TransformBound/TransformBound.shp"). Each list is a sheet of 26 x 26 thumbnails, its .shp
// file and one picture file per entry, all drawn here.
#include <QImage>
#include <QString>
#include <QVector>

struct TListPicture {
    QString Caption;
    QString File;      // file name in the list's folder
    QImage Picture;    // what the command loads
};

QVector<TListPicture> UnderlayTextures();
// 256 x 8 pictures whose first row is the map from grey 0 (left) to 255 (right).
QVector<TListPicture> GradientMaps();
// Grey frame pictures: light keeps the layer opaque, dark makes it transparent.
QVector<TListPicture> FrameMasks();

// Writes Folder/<List>.shp, its thumbnail sheet <List>.bmp and every entry's picture as a
// 24-bit bitmap; false on a write error.
bool WritePictureList(const QString &Folder, const QString &List, const QVector<TListPicture> &Entries);
