/*
 * Moves little-endian values and counted strings between a QIODevice and memory. The typed calls
 * all end in Bytes, where a short transfer becomes an EObjectRecordError, so they need no checks
 * of their own.
 */
#include "document/objects/ObjectRecord.h"

#include "platform/rt/TextCodec.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <limits>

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

void TObjectReader::Bytes(char *to, qint64 size)
{
    qint64 done = 0;
    // QIODevice::read may deliver less than asked, so it is repeated until the size is reached; 0
    // or a negative result means that no more will come.
    while (done < size) {
        const qint64 got = FFile.read(to + done, size - done);
        if (got <= 0)
            throw EObjectRecordError("object record: unexpected end of the design file");
        done += got;
    }
}

QByteArray TObjectReader::CountedBytes()
{
    const int32_t n = Int32();
    if (n < 0)
        throw EObjectRecordError("object record: negative string length");
    // A random-access file tells how much it still holds; a stream is read in pieces, so that
    // a huge length in a short stream allocates no more than what actually arrives.
    if (!FFile.isSequential() && n > FFile.size() - FFile.pos())
        throw EObjectRecordError("object record: string longer than the rest of the design file");
    QByteArray bytes;
    constexpr qint64 piece = 1 << 16;
    while (bytes.size() < n) {
        const qint64 at = bytes.size();
        // A length of 150000 arrives in steps of 65536, 65536 and 18928 bytes.
        const qint64 step = std::min<qint64>(piece, n - at);
        bytes.resize(at + step);
        Bytes(bytes.data() + at, step);
    }
    return bytes;
}

QString TObjectReader::CountedString()
{
    return DecodeText8(CountedBytes());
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

void TObjectWriter::Bytes(const char *from, qint64 size)
{
    if (size > 0 && FFile.write(from, size) != size)
        throw EObjectRecordError("object record: the design file could not be written");
}

void TObjectWriter::CountedBytes(const QByteArray &bytes)
{
    // Checked before the count goes out, so a string that is too long leaves nothing behind in the
    // file.
    if (bytes.size() > std::numeric_limits<int32_t>::max())
        throw EObjectRecordError("object record: string too long for the design file");
    Int32(static_cast<int32_t>(bytes.size()));
    Bytes(bytes.constData(), bytes.size());
}

// The count written is that of the encoded bytes, not of the characters: a Cyrillic letter counts
// as two.
void TObjectWriter::CountedString(const QString &text)
{
    CountedBytes(EncodeText8(text));
}
