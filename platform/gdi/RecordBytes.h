#pragma once
// The parameter bytes of a metafile record as they are written: little-endian values appended
// one after another, as the recorder writes its records and the Windows metafile reader makes
// its EMF records.
#include <QByteArray>
#include <QRect>
#include <QtEndian>

#include <cstdint>
#include <utility>

class TRecordBytes {
public:
    TRecordBytes &U32(std::uint32_t v) { return Append<std::uint32_t>(v); }
    TRecordBytes &I32(std::int32_t v) { return U32(std::uint32_t(v)); }
    TRecordBytes &U16(std::uint16_t v) { return Append<std::uint16_t>(v); }
    TRecordBytes &F32(float v) { return Append<float>(v); }
    // Inclusive: left, top, right(), bottom().
    TRecordBytes &Rect(const QRect &r) { return I32(r.left()).I32(r.top()).I32(r.right()).I32(r.bottom()); }
    TRecordBytes &Bytes(const QByteArray &b)
    {
        FBytes.append(b);
        return *this;
    }
    // Zeros up to a whole number of 32-bit words.
    TRecordBytes &Pad()
    {
        while (FBytes.size() % 4)
            FBytes.append('\0');
        return *this;
    }
    qsizetype Size() const { return FBytes.size(); }
    const QByteArray &Data() const { return FBytes; }
    QByteArray Take() { return std::exchange(FBytes, QByteArray()); }

private:
    template <typename T>
    TRecordBytes &Append(T v)
    {
        char b[sizeof(T)];
        qToLittleEndian<T>(v, b);
        FBytes.append(b, sizeof(T));
        return *this;
    }

    QByteArray FBytes;
};
