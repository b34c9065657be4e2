#pragma once
// Recording device context: drawing calls on its TDc become EMF records. The state a record
// depends on (objects, colours, modes, transform, clip) is written lazily just before the first
// drawing record that needs it, so the output holds no idle state changes.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"

#include <memory>

class TEmfWriter {
public:
    // Picture size in pixels at 96 dpi; the frame is set from it. The recording holds at most
    // maxBytes: state copies written before every drawing record (a complex clip region, say)
    // could otherwise grow without bound while a hostile picture is played into it; records past
    // the limit are dropped, the ones before stay a valid picture.
    TEmfWriter(int widthPixels, int heightPixels, qint64 maxBytes = kMaxMetafileBytes);
    ~TEmfWriter();
    TEmfWriter(const TEmfWriter &) = delete;
    TEmfWriter &operator=(const TEmfWriter &) = delete;

    TDc &Dc() { return *FDc; }
    QSize PictureSize() const { return FSize; }
    // Completes the recording (the context must not be used after it).
    TEnhMetafile Finish();

    // Used by TDc while recording.
    void BeforeDrawing();
    void Write(std::uint32_t type, const QByteArray &parameters);
    void WritePoints(std::uint32_t type32, std::uint32_t type16, const QPolygon &points);
    void WritePolyPoints(std::uint32_t type32, std::uint32_t type16, const QVector<QPolygon> &polys);
    void WriteRect(std::uint32_t type, int left, int top, int right, int bottom);
    void WriteArc(std::uint32_t type, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void WriteText(int x, int y, std::uint32_t options, const QRect *rect, const QString &text,
                   const QVector<int> *dx, TGraphicsMode mode);
    void WriteImage(const QRect &dest, const QImage &source, const QRect &sourceRect, std::uint32_t rop);
    void WriteAlphaImage(const QRect &dest, const QImage &source, const QRect &sourceRect, int constAlpha);
    void WriteRegion(std::uint32_t type, const TRegion &region, const TBrush *brush, int width, int height);
    void NoteBounds(const QRectF &deviceBounds);

private:
    void SyncObjects();
    std::uint32_t CreateObjectRecord(const TGdiObject &object);
    void SyncClip();
    void WriteWorldTransform(const QTransform &transform);

    std::unique_ptr<TDc> FDc;
    QSize FSize;
    std::vector<TEmfRecord> FRecords;
    qint64 FMaxBytes;
    qint64 FBytes = 0;
    bool FFull = false;
    QRectF FBounds;
    bool FHasBounds = false;
    bool FStarted = false;
    // What the output already holds.
    std::optional<TPen> FPen;
    std::optional<TBrush> FBrush;
    std::optional<TFont> FFont;
    std::uint32_t FPenHandle = 0, FBrushHandle = 0, FFontHandle = 0;
    std::vector<bool> FHandleUsed;
    std::optional<TColorRef> FTextColor, FBkColor;
    std::optional<int> FBkMode, FTextAlign, FRop2, FFillMode, FStretchMode, FArcDir;
    std::optional<QTransform> FTransform;
    std::optional<std::optional<TRegion>> FClip;
};
