#include "imageeditor/core/TextToBitmap.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/gdi/Dc.h"

#include <QPainter>
#include <cstring>

namespace {

// One pass of the layer into a transparent premultiplied image of the layer's size.
QImage RenderPass(const TTextDrawObject &Layer, int W, int H, int Pass)
{
    QImage Image(W, H, QImage::Format_ARGB32_Premultiplied);
    if (Image.isNull())
        return Image;
    Image.fill(Qt::transparent);
    TDc Dc(&Image);
    Dc.SetBkMode(bmTransparent);
    Layer.RenderAtOrigin(Dc, Pass);
    Dc.Flush();
    return Image;
}

} // namespace

std::unique_ptr<TBitmapObject> TextToBitmap(const TTextDrawObject &TextLayer)
{
    const QRect &R = TextLayer.Rect;
    if (!TextLayerFitsImaging(R))
        return nullptr;
    const int W = R.right() - R.left() + 1, H = R.bottom() - R.top() + 1;
    // Text and outline are drawn over the shadow of every letter, so the shadow keeps its own
    // alpha only where no text covers it.
    QImage Result = TextLayer.ShadowVisible ? RenderPass(TextLayer, W, H, TTextDrawObject::ppShadow) : QImage();
    if (TextLayer.ShadowVisible) {
        if (Result.isNull())
            return nullptr;
        // The shadow pass is opaque where it is drawn: its alpha becomes the shadow's, the
        // smoothed edges in proportion.
        for (int Y = 0; Y < H; ++Y) {
            auto *Row = reinterpret_cast<QRgb *>(Result.scanLine(Y));
            for (int X = 0; X < W; ++X)
                if (const QRgb P = Row[X])
                    Row[X] = qRgba(qRed(P) * TextShadowAlpha / 255, qGreen(P) * TextShadowAlpha / 255,
                                   qBlue(P) * TextShadowAlpha / 255, qAlpha(P) * TextShadowAlpha / 255);
        }
    }
    const QImage Text = RenderPass(TextLayer, W, H, TTextDrawObject::ppTextAndOutline);
    if (Text.isNull())
        return nullptr;
    if (Result.isNull()) {
        Result = Text;
    } else {
        QPainter P(&Result);
        P.drawImage(0, 0, Text);
    }
    Result.convertTo(QImage::Format_ARGB32);
    auto Layer = std::make_unique<TBitmapObject>();
    if (Result.isNull() || !CreateBitmap32(Layer->LeadBitmap, W, H, 0))
        return nullptr;
    for (int Y = 0; Y < H; ++Y)
        std::memcpy(Layer->LeadBitmap.Row(Y), Result.constScanLine(Y), size_t(W) * 4);
    Layer->Rect = RectOf(R.left(), R.top(), R.left() + W - 1, R.top() + H - 1);
    return Layer;
}
