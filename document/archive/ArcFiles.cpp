/*
 * Unpacks a download archive entry by entry, in the order of its lines. The stored bytes lie back
 * to back behind the offset and carry no positions of their own, so each entry must be read in
 * full before the next one can be found. An entry passes the name, method and size checks before
 * its bytes are read; it is then taken as stored, inflated, or inflated and rebuilt as a bitmap,
 * and handed to the output. One budget of unpacked bytes runs through the whole loop.
 */
#include "document/archive/ArcFiles.h"

#include "platform/imaging/ImageCodecs.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

namespace {

// Returns False in every case, so a caller can report and leave in one statement; a null error
// just drops the text.
bool SetError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

}  // namespace

TArec ParseArec(const QString &line)
{
    const QStringList f = ArchiveFields(line, 4);
    return {f[0], f[1], f[2], f[3]};
}

std::unique_ptr<LBitmap> LoadJpegFromStream(QIODevice &stream, qint64 n)
{
    QByteArray bytes;
    // The size is tested first, so a zero or negative n moves nothing in the stream.
    if (n <= 0 || !ReadExactly(stream, n, bytes))
        return nullptr;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (LDetectFormat(data, size_t(bytes.size())) != LFormatJpeg)
        return nullptr;
    auto picture = std::make_unique<LBitmap>();
    // 24 bits asks for three bytes a pixel, which the copy loop in DecodeJpegWithAlpha counts on
    // when it steps through a row.
    if (LLoadBitmapMemory(data, size_t(bytes.size()), *picture, 24, LFormatJpeg) != LSuccess)
        return nullptr;
    return picture;
}

std::optional<QByteArray> DecodeJpegWithAlpha(const QByteArray &data, QString *error)
{
    if (data.size() < 8) {
        SetError(error, QStringLiteral("the picture entry holds no sizes"));
        return std::nullopt;
    }
    const qint64 jpegSize = qFromLittleEndian<qint32>(data.constData());
    const qint64 alphaSize = qFromLittleEndian<qint32>(data.constData() + 4);
    // The sum is made in 64 bits, so two large int32 sizes cannot wrap round. With 20 bytes of
    // data, J = 10 and A = 2 just fit (8 + 10 + 2); A = 3 is refused.
    if (jpegSize < 0 || alphaSize < 0 || 8 + jpegSize + alphaSize > data.size()) {
        SetError(error, QStringLiteral("the picture entry's sizes exceed its data"));
        return std::nullopt;
    }
    QBuffer in;
    in.setData(data);
    in.open(QIODevice::ReadOnly);
    in.seek(8);
    const std::unique_ptr<LBitmap> jpeg = LoadJpegFromStream(in, jpegSize);
    LBitmap bitmap;
    if (!jpeg || LCreateBitmap(bitmap, jpeg->Width, jpeg->Height, 32, false) != LSuccess) {
        SetError(error, QStringLiteral("the picture entry's JPEG is damaged"));
        return std::nullopt;
    }
    const auto *alpha = reinterpret_cast<const uchar *>(data.constData()) + 8 + jpegSize;
    // Pixels past the transparency bytes repeat the last one; without any they are opaque.
    uchar last = 255;
    // Runs on across the rows, not per row. With the bytes 10 and 200 for four pixels the alphas
    // become 10, 200, 200, 200.
    qint64 next = 0;
    for (int y = 0; y < bitmap.Height; ++y) {
        const uchar *from = jpeg->Row(y);
        uchar *to = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width; ++x, from += 3, to += 4) {
            if (next < alphaSize)
                last = alpha[next++];
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = last;
        }
    }
    QByteArray out;
    if (LSaveBitmapMemory(out, bitmap, LFormatBmp, 32, 0) != LSuccess) {
        SetError(error, QStringLiteral("the picture cannot be stored as a bitmap"));
        return std::nullopt;
    }
    return out;
}

bool UnpackDownloadArchiveFrom(QIODevice &in, TArchiveOutput &out, QString *error)
{
    TArchiveFrame frame;
    if (!ReadArchiveFrame(in, frame, error))
        return false;
    if (!in.seek(frame.Offset))
        return SetError(error, QStringLiteral("cannot reach the data"));
    qint64 budget = ArchiveLimits::MaxArchiveSize;
    QString why;
    for (const QString &line : frame.Entries) {
        const TArec rec = ParseArec(line);
        QStringList folders;
        if (!SplitEntryFolder(rec.Folder, folders))
            return SetError(error, QStringLiteral("the folder \"%1\" is refused").arg(rec.Folder));
        if (!IsSafeEntryName(rec.Name))
            return SetError(error, QStringLiteral("the entry name \"%1\" is refused").arg(rec.Name));
        if (rec.Method != u"0" && rec.Method != u"1" && rec.Method != u"2")
            return SetError(error, QStringLiteral("the entry %1 has the unknown method \"%2\"").arg(rec.Name, rec.Method));
        // A method "2" entry is stored as it will be written, so its size is held to the budget
        // here. For the other methods this bounds only the compressed bytes; the unpacked limit is
        // applied by InflateZlib.
        const qint64 limit = rec.Method == u"2" ? std::min(budget, ArchiveLimits::MaxEntrySize)
                                                : ArchiveLimits::MaxStoredEntrySize;
        qint64 size = 0;
        if (!ParseEntrySize(rec.Size, limit, size))
            return SetError(error, QStringLiteral("the entry \"%1\" has no valid size").arg(line));
        if (!out.MakeFolder(folders, why))
            return SetError(error, why);
        QByteArray stored;
        if (!ReadExactly(in, size, stored))
            return SetError(error, QStringLiteral("the archive ends inside the entry %1").arg(rec.Name));
        std::optional<QByteArray> bytes;
        if (rec.Method == u"2") {
            bytes = std::move(stored);
        } else {
            bytes = InflateZlib(stored, std::min(budget, ArchiveLimits::MaxEntrySize));
            if (!bytes)
                return SetError(error, QStringLiteral("the entry %1 is damaged or too large").arg(rec.Name));
            if (rec.Method == u"1") {
                // DecodeJpegWithAlpha has already filled error, so the failure is passed on
                // without a new text.
                bytes = DecodeJpegWithAlpha(*bytes, error);
                if (!bytes)
                    return false;
            }
        }
        // The finished bitmap can be larger than the inflated data that was checked against the
        // budget, so the difference may fall below zero; it is held at 0 to remain a valid limit
        // for the next entry.
        budget = std::max<qint64>(0, budget - bytes->size());
        QString written;
        if (!out.WriteEntry(folders, rec.Name, *bytes, written, why))
            return SetError(error, why);
    }
    return true;
}

bool UnpackDownloadArchive(const QString &archive, const QString &target, QString *error)
{
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return SetError(error, QStringLiteral("%1: %2").arg(archive, file.errorString()));
    TArchiveFolderOutput out(target);
    return UnpackDownloadArchiveFrom(file, out, error);
}
