/*
 * Turns the little-endian bytes of a device into values and back. Values pass through Bytes on
 * either side, where a short read or write becomes an EObjectRecordError, so the typed methods
 * need no checks of their own. A string is a 32-bit count followed by its bytes, and in a
 * random-access file that count is tested against what is left before memory is taken for it.
 */
#include "document/records/ObjectRecord.h"

#include "platform/rt/TextCodec.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <string>

uint8_t TObjectReader::Byte()
{
    char b = 0;
    Bytes(&b, 1);
    return static_cast<uint8_t>(b);
}

int16_t TObjectReader::Int16()
{
    char b[2];
    Bytes(b, 2);
    return qFromLittleEndian<int16_t>(b);
}

TObjectReader::TObjectReader(QIODevice &file) : FFile(file), FSize(file.isSequential() ? -1 : file.size()) {}

int32_t TObjectReader::Int32()
{
    char b[4];
    Bytes(b, 4);
    return qFromLittleEndian<int32_t>(b);
}

uint32_t TObjectReader::UInt32()
{
    return static_cast<uint32_t>(Int32());
}

double TObjectReader::Double()
{
    char b[8];
    Bytes(b, 8);
    return qFromLittleEndian<double>(b);
}

void TObjectReader::RequireRoom(qint64 count, qint64 bytesEach, const char *what) const
{
    if (count < 0)
        throw EObjectRecordError(std::string("negative ") + what);
    // Dividing the rest avoids the overflow that count * bytesEach could give. With 10 bytes left
    // and 4 bytes each, 10 / 4 = 2, so a count of 3 is refused. A stream has no known size and is
    // not tested here.
    if (!FFile.isSequential() && bytesEach > 0 && count > (FSize - FFile.pos()) / bytesEach)
        throw EObjectRecordError(std::string(what) + " larger than the rest of the file can hold");
}

void TObjectReader::Bytes(char *to, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        // A device may hand over less than was asked, so the loop goes on behind the bytes it has.
        // A size of 0 reads nothing.
        const qint64 got = FFile.read(to + done, size - done);
        if (got <= 0)
            throw EObjectRecordError("unexpected end of the file");
        done += got;
    }
}

namespace {

QString DecodeRecordText(const QByteArray &bytes)
{
    if (!IsValidUtf8(bytes))
        return DecodeCp1251(bytes);
    // ConvertInitialBom keeps a leading mark in the text; by default the decoder would drop it.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8(bytes);
}

}   // namespace

QByteArray TObjectReader::CountedBytes()
{
    const int32_t n = Int32();
    if (n < 0)
        throw EObjectRecordError("negative string length");
    return BytesOfLength(n);
}

QByteArray TObjectReader::BytesOfLength(int32_t n)
{
    // A random-access file tells how much it still holds; a stream is read in pieces, so that
    // a huge length in a short stream allocates no more than what actually arrives.
    if (!FFile.isSequential() && n > FSize - FFile.pos())
        throw EObjectRecordError("string longer than the rest of the file");
    QByteArray bytes;
    constexpr qint64 piece = 1 << 16;
    while (bytes.size() < n) {
        const qint64 at = bytes.size();
        // A length of 150000 is read as 65536, 65536 and 18928 bytes.
        const qint64 step = std::min<qint64>(piece, n - at);
        bytes.resize(at + step);
        Bytes(bytes.data() + at, step);
    }
    return bytes;
}

QString TObjectReader::CountedString()
{
    return DecodeRecordText(CountedBytes());
}

QString TObjectReader::CountedStringOrEmpty()
{
    const int32_t n = Int32();
    return n <= 0 ? QString() : DecodeRecordText(BytesOfLength(n));
}

void TObjectWriter::Byte(uint8_t v)
{
    const char b = static_cast<char>(v);
    Bytes(&b, 1);
}

void TObjectWriter::Int16(int16_t v)
{
    char b[2];
    qToLittleEndian<int16_t>(v, b);
    Bytes(b, 2);
}

void TObjectWriter::Int32(int32_t v)
{
    char b[4];
    qToLittleEndian<int32_t>(v, b);
    Bytes(b, 4);
}

void TObjectWriter::UInt32(uint32_t v)
{
    Int32(static_cast<int32_t>(v));
}

void TObjectWriter::Double(double v)
{
    char b[8];
    qToLittleEndian<double>(v, b);
    Bytes(b, 8);
}

void TObjectWriter::Bytes(const char *from, qint64 size)
{
    if (size > 0 && FFile.write(from, size) != size)
        throw EObjectRecordError("the file could not be written");
}

void TObjectWriter::CountedBytes(const QByteArray &bytes)
{
    // Tested before the count goes out, so a refusal leaves the device untouched.
    if (bytes.size() > std::numeric_limits<int32_t>::max())
        throw EObjectRecordError("string too long for the file");
    Int32(static_cast<int32_t>(bytes.size()));
    Bytes(bytes.constData(), bytes.size());
}

void TObjectWriter::CountedString(const QString &text)
{
    CountedBytes(EncodeText8(text));
}
