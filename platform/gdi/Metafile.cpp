#include "platform/gdi/Metafile.h"
#include "platform/gdi/Dc.h"

#include <QFile>
#include <QtEndian>

TEmfRecord TEmfRecord::Make(std::uint32_t type, const QByteArray &parameters)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<std::uint32_t>(type, bytes.data());
    bytes += parameters;
    while (bytes.size() % 4)
        bytes.append('\0');
    qToLittleEndian<std::uint32_t>(std::uint32_t(bytes.size()), bytes.data() + 4);
    return TEmfRecord(bytes);
}

std::uint32_t TEmfRecord::U32(qint64 offset) const
{
    return Fits(offset, 4) ? qFromLittleEndian<std::uint32_t>(FBytes.constData() + offset) : 0;
}
std::uint16_t TEmfRecord::U16(qint64 offset) const
{
    return Fits(offset, 2) ? qFromLittleEndian<std::uint16_t>(FBytes.constData() + offset) : 0;
}
float TEmfRecord::F32(qint64 offset) const
{
    return Fits(offset, 4) ? qFromLittleEndian<float>(FBytes.constData() + offset) : 0.0f;
}
QRect TEmfRecord::RectL(qint64 offset) const
{
    return QRect(QPoint(I32(offset), I32(offset + 4)), QPoint(I32(offset + 8), I32(offset + 12)));
}
QByteArray TEmfRecord::Slice(qint64 offset, qint64 length) const
{
    return Fits(offset, length) ? FBytes.mid(offset, length) : QByteArray();
}

TEmfPlayback::TEmfPlayback(TDc *dc, const TEnhMetafile &metafile) : FDc(dc), FMetafile(metafile) {}
TEmfPlayback::~TEmfPlayback() = default;
bool TEmfPlayback::PlayRecord(const TEmfRecord &) { return false; }
const TGdiObject *TEmfPlayback::Object(std::uint32_t index) const
{
    return index < FObjects.size() ? &FObjects[index] : nullptr;
}
bool TEmfPlayback::SetObject(std::uint32_t index, TGdiObject object)
{
    if (index == 0 || index >= FObjects.size())
        return false;
    FObjects[index] = std::move(object);
    return true;
}
void TEmfPlayback::Begin(const QRect &) {}
void TEmfPlayback::End() {}

bool TEnhMetafile::LoadFromBytes(const QByteArray &, QString *) { return false; }
bool TEnhMetafile::LoadFromFile(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return LoadFromBytes(f.read(kMaxMetafileBytes + 1), error);
}
QByteArray TEnhMetafile::SaveToBytes() const { return {}; }
bool TEnhMetafile::SaveToFile(const QString &) const { return false; }
TEnhMetafile TEnhMetafile::FromRecords(const TEmfHeader &header, std::vector<TEmfRecord> records)
{
    TEnhMetafile m;
    m.FHeader = header;
    m.FRecords = std::move(records);
    return m;
}
void TEnhMetafile::Clear() { *this = TEnhMetafile(); }
int TEnhMetafile::Width() const { return 0; }
int TEnhMetafile::Height() const { return 0; }
QRectF TEnhMetafile::FramePixels() const { return {}; }
bool TEnhMetafile::Play(TDc &, const QRect &) const { return false; }
bool TEnhMetafile::Enumerate(TDc *, const QRect &, const TRecordCallback &) const { return false; }
bool TEnhMetafile::LoadEmf(const QByteArray &, QString *) { return false; }
