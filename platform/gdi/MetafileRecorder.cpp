#include "platform/gdi/MetafileRecorder.h"

TEmfWriter::TEmfWriter(int widthPixels, int heightPixels)
    : FDc(new TDc(this, 96)), FSize(widthPixels, heightPixels)
{
}
TEmfWriter::~TEmfWriter() = default;
TEnhMetafile TEmfWriter::Finish() { return {}; }
void TEmfWriter::BeforeDrawing() {}
void TEmfWriter::Write(std::uint32_t, const QByteArray &) {}
void TEmfWriter::WritePoints(std::uint32_t, std::uint32_t, const QPolygon &) {}
void TEmfWriter::WritePolyPoints(std::uint32_t, std::uint32_t, const QVector<QPolygon> &) {}
void TEmfWriter::WriteRect(std::uint32_t, int, int, int, int) {}
void TEmfWriter::WriteArc(std::uint32_t, int, int, int, int, int, int, int, int) {}
void TEmfWriter::WriteText(int, int, std::uint32_t, const QRect *, const QString &, const QVector<int> *) {}
void TEmfWriter::WriteImage(const QRect &, const QImage &, const QRect &, std::uint32_t) {}
void TEmfWriter::WriteRegion(std::uint32_t, const TRegion &, const TBrush *, int, int) {}
void TEmfWriter::NoteBounds(const QRectF &) {}
