#pragma once
// Reading and writing the object records of the design file: little-endian values, counted
// strings (a signed 32-bit byte count, then the bytes) and the negative tags that introduce the
// optional blocks of a record.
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
    explicit TObjectReader(QIODevice &file) : FFile(file) {}

    uint8_t Byte();
    int16_t Int16();
    int32_t Int32();
    uint32_t UInt32();
    void Bytes(char *to, qint64 size);
    // The raw bytes of a counted string.
    QByteArray CountedBytes();
    // A counted string as text (UTF-8 when valid, else Windows-1251).
    QString CountedString();

private:
    QIODevice &FFile;
};

// Writes at the current position; a device that takes fewer bytes than given throws.
class TObjectWriter {
public:
    explicit TObjectWriter(QIODevice &file) : FFile(file) {}

    void Byte(uint8_t v);
    void Int16(int16_t v);
    void Int32(int32_t v);
    void UInt32(uint32_t v);
    void Bytes(const char *from, qint64 size);
    void CountedBytes(const QByteArray &bytes);
    void CountedString(const QString &text);   // written as UTF-8

private:
    QIODevice &FFile;
};
