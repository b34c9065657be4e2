#pragma once
// Looking at what a metafile draws: played onto a white raster, read back pixel by pixel.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"

#include <QImage>

// The metafile played over the whole of a white w x h raster.
inline QImage RenderMetafile(const TEnhMetafile &m, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    TDc dc(&img);
    m.Play(dc, QRect(0, 0, w, h));
    return img;
}

// The pixel's colour without its alpha byte.
inline QRgb RgbAt(const QImage &img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

// Bounding box of the dark pixels: where text or lines were drawn on a white page.
inline QRect InkBounds(const QImage &img)
{
    QRect ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

#include <QtEndian>
#include <initializer_list>
#include <utility>
#include <vector>

// Parameters of one hand-built record, little-endian.
class TRecordParams {
public:
    TRecordParams() = default;
    TRecordParams(std::initializer_list<std::int32_t> values)
    {
        for (std::int32_t v : values)
            I32(v);
    }
    TRecordParams &I32(std::int32_t v)
    {
        FBytes.append(4, '\0');
        qToLittleEndian<std::int32_t>(v, FBytes.data() + FBytes.size() - 4);
        return *this;
    }
    TRecordParams &I16(std::int16_t v)
    {
        FBytes.append(2, '\0');
        qToLittleEndian<std::int16_t>(v, FBytes.data() + FBytes.size() - 2);
        return *this;
    }
    TRecordParams &F32(float v)
    {
        FBytes.append(4, '\0');
        qToLittleEndian<float>(v, FBytes.data() + FBytes.size() - 4);
        return *this;
    }
    TRecordParams &Bytes(const QByteArray &b)
    {
        FBytes.append(b);
        return *this;
    }
    // Text as 16-bit characters, padded to whole 32-bit words.
    TRecordParams &Utf16(const QString &text)
    {
        for (const QChar ch : text)
            I16(std::int16_t(ch.unicode()));
        if (text.size() % 2)
            I16(0);
        return *this;
    }
    const QByteArray &Data() const { return FBytes; }
    qsizetype Size() const { return FBytes.size(); }

private:
    QByteArray FBytes;
};

// An EMF font record (EXTCREATEFONTINDIRECTW) for the slot.
inline TEmfRecord EmfFont(std::uint32_t slot, int height, const QString &face, int escapement = 0)
{
    TRecordParams p{std::int32_t(slot), height, 0, escapement, escapement, 400};
    p.Bytes(QByteArray(8, '\0'));
    for (int i = 0; i < 32; ++i)
        p.I16(std::int16_t(i < face.size() ? face[i].unicode() : 0));
    return TEmfRecord::Make(emrExtCreateFontIndirectW, p.Data());
}

// An EXTTEXTOUTW record of the text at (x, y) in the graphics mode, without spacing or rectangle.
inline TEmfRecord EmfText(int x, int y, const QString &text, std::int32_t graphicsMode)
{
    TRecordParams p{0, 0, -1, -1, graphicsMode};
    p.F32(1).F32(1);
    p.I32(x).I32(y).I32(std::int32_t(text.size())).I32(76).I32(0);
    p.I32(0).I32(0).I32(-1).I32(-1).I32(0);
    p.Utf16(text);
    return TEmfRecord::Make(emrExtTextOutW, p.Data());
}

// A picture of w x h pixels at 96 dpi made of the records.
inline TEnhMetafile EmfPicture(int w, int h, std::vector<TEmfRecord> records)
{
    TEmfHeader header;
    header.Frame = QRect(QPoint(0, 0), QPoint(int(w * 2540.0 / 96 + 0.5), int(h * 2540.0 / 96 + 0.5)));
    header.Handles = 16;
    return TEnhMetafile::FromRecords(header, std::move(records));
}

// One record of a Windows metafile: its function number and 16-bit parameters.
struct TWmfRecordSpec {
    std::uint16_t Function;
    std::vector<std::int16_t> Params;
};

// A plain Windows metafile of the records; with a placeable header when box is given (units of
// unitsPerInch).
inline QByteArray WmfFile(const std::vector<TWmfRecordSpec> &records, const QRect *box = nullptr,
                          int unitsPerInch = 1440)
{
    TRecordParams body;
    for (const TWmfRecordSpec &r : records) {
        body.I32(std::int32_t(3 + r.Params.size())).I16(std::int16_t(r.Function));
        for (std::int16_t v : r.Params)
            body.I16(v);
    }
    body.I32(3).I16(0);
    TRecordParams file;
    if (box) {
        file.I32(std::int32_t(0x9AC6CDD7)).I16(0);
        file.I16(std::int16_t(box->left())).I16(std::int16_t(box->top()));
        file.I16(std::int16_t(box->right())).I16(std::int16_t(box->bottom()));
        file.I16(std::int16_t(unitsPerInch)).I32(0).I16(0); // checksum not checked by the reader
    }
    file.I16(1).I16(9).I16(0x300).I32(std::int32_t((18 + body.Size()) / 2)).I16(0).I32(8).I16(0);
    return file.Data() + body.Data();
}
