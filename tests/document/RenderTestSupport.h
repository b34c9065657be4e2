#pragma once
// Documents of editor frames with coloured picture regions, and the measures the rendering
// tests take of the pictures they give.
#include "DesignTestSupport.h"

#include "document/form/QvCustomBitmapForm.h"
#include "document/frame/WorkFrame.h"

#include <QColor>
#include <QRect>

inline TFrameMaker WorkFrameMaker()
{
    return [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); };
}

// A document of one editor frame on an A4 page at zoom 1.
class TRenderDocument : public TQvCustomForm {
public:
    explicit TRenderDocument(bool twoSided = false) : TQvCustomForm(true, WorkFrameMaker())
    {
        PageWidthMm = 210;
        PageHeightMm = 297;
        TwoSided = twoSided;
        SetZoom(1.0);
    }
    TWorkFrame &Work(int index = 0) { return static_cast<TWorkFrame &>(*Frames[size_t(index)]); }
};

// A rectangle region of the object kind spanning [left, right] x [top, bottom] (inclusive
// points, design pixels); a picture object there is filled with the colour (0xBBGGRR).
inline TQvObject *AddRect(TQvCustomFrame &frame, uint8_t objectKind, int left, int top, int right, int bottom,
                          uint32_t colour = 0, const QString &name = QString())
{
    const int index = frame.Shapes->Count;
    // Adding a shape shows the side it lies on; the tests keep the side they chose.
    const uint8_t side = TessaroGlobals().SecondSideShown;
    TQvObject *object = frame.AddRegionOfKind(TShapeSpec::FromRect(skRectangle, QRect(QPoint(left, top), QPoint(right, bottom))),
                                              objectKind, name.isEmpty() ? QStringLiteral("r%1").arg(index) : name);
    TessaroGlobals().SecondSideShown = side;
    if (dynamic_cast<TQvImageObject *>(object))
        object->SetFillColors(index, int32_t(colour), -1);
    return object;
}

// The smallest rectangle holding every pixel of the colour (null when none).
inline QRect ColourBounds(const QImage &image, QRgb colour)
{
    QRect box;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}
