#pragma once
// Reading and writing the object records of the design file: little-endian values, counted
// strings (a signed 32-bit byte count, then the bytes) and the negative tags that introduce the
// optional blocks of a record. The merge database file is read and written with them too.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

class QIODevice;

// A record that cannot be read or written: short read, write error, a count or length that the
// file cannot hold, or content outside the format.
class EObjectRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Tags of the optional blocks, in the place of the first 32-bit value of a record body.
constexpr int32_t ObjectTagShadow = -1;
constexpr int32_t ObjectTagOutline = -2;
constexpr int32_t ObjectTagTextOutMode = -3;

// Reads at the current position of a design file. Every read either delivers all its bytes or
// throws EObjectRecordError; counted strings longer than the rest of the file are refused before
// anything is allocated for them.
class TObjectReader {
public:
    explicit TObjectReader(QIODevice &file);

    uint8_t Byte();
    int16_t Int16();
    int32_t Int32();
    uint32_t UInt32();
    double Double();
    void Bytes(char *to, qint64 size);
    // The raw bytes of a counted string.
    QByteArray CountedBytes();
    // A counted string as text (UTF-8 when valid, else Windows-1251; a leading byte-order mark
    // is a character of the text, so it is written back as it was read).
    QString CountedString();
    // The same, for files whose older writers could store a negative length for an empty text
    // (the merge database): a negative length gives the empty string.
    QString CountedStringOrEmpty();

    // Throws unless `count` items of at least `bytesEach` bytes each still fit in the rest of a
    // random-access file (a negative count never fits); `what` names the count in the message.
    // Readers call it before they allocate for a count read from the file.
    void RequireRoom(qint64 count, qint64 bytesEach, const char *what) const;

private:
    QByteArray BytesOfLength(int32_t n);

    QIODevice &FFile;
    // The size of a random-access device, asked once (a file asks the system every time).
    qint64 FSize;
};

// Writes at the current position; a device that takes fewer bytes than given throws.
class TObjectWriter {
public:
    explicit TObjectWriter(QIODevice &file) : FFile(file) {}

    void Byte(uint8_t v);
    void Int16(int16_t v);
    void Int32(int32_t v);
    void UInt32(uint32_t v);
    void Double(double v);
    void Bytes(const char *from, qint64 size);
    void CountedBytes(const QByteArray &bytes);
    void CountedString(const QString &text);   // written as UTF-8

private:
    QIODevice &FFile;
};
