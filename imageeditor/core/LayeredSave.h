#pragma once
// Saving a document: all layers are flattened into one picture, which is written in the format
// the file name's extension selects; a Photoshop document (".psd") is written with its layers,
// and ".emf" / ".wmf" names get an enhanced metafile holding the picture.
//
// Every file is written to a temporary name beside the target and renamed over it only when
// complete, so a failed save never replaces a good file. A target whose read-only attribute
// is set is refused before anything is written.
#include "imageeditor/core/ConnectorObject.h"
#include "platform/imaging/LBitmap.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <vector>

// Flattens every layer (hidden ones too) into the context's stroke buffer with the plain
// blend at each layer's opacity.
bool FlattenLayers(TConnectorObject &Context);

// 1 = saved. On failure the context's Status is 8, or 9 when the file exists and is read-only.
int SaveComposite(const QString &FileName, TConnectorObject &Context);
// The layered Photoshop file of the flattened stroke buffer and the context's layers.
int SaveLayeredPsd(const QString &FileName, TConnectorObject &Context);

// Encodes a bitmap in a file format and writes it through the safe writer.
int SaveBitmapSafely(const QString &FileName, const LBitmap &Bitmap, int Format, int BitsPerPixel, int Quality);
// Writes a 32-bit (or 24-bit) picture as an enhanced metafile holding it at its own size.
int SaveBitmapAsEmf(const QString &FileName, const LBitmap &Bitmap);

// True when the file exists and its owner may not write it.
bool IsReadOnlyFile(const QString &FileName);

// One layer of a layered Photoshop file.
struct TPsdLayer {
    const LBitmap *Bitmap = nullptr; // 32 bits per pixel, top-down
    QPoint TopLeft;                  // position in the document
    int Opacity = 255;               // 0..255
    QString Name;
};
// The bytes of a Photoshop file (version 1, RGB, 8 bits per channel, no compression): the
// composite (24-bit, from a 32-bit picture whose alpha is dropped) and the layers bottom first.
QByteArray BuildLayeredPsd(const LBitmap &Composite, const std::vector<TPsdLayer> &Layers);
