#pragma once
// What every image fuzz target does with the bytes it is given: decode them, and carry a picture
// that decodes on through a depth conversion and a save, as loading and saving a picture would.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ImageCodecs.h"

#include <cstddef>
#include <cstdint>

inline void ExerciseDecoded(const LBitmap &b)
{
    // Larger pictures cost the fuzzer time without reaching more of the converters.
    if (int64_t(b.Width) * b.Height > 1 << 20)
        return;
    LBitmap wide;
    LColorResBitmap(b, wide, 24);
    QByteArray out;
    LSaveBitmapMemory(out, b, LFormatBmp, 0, 0);
}

// decode(data, size, bitmap) returns LSuccess when it made a picture.
template <typename TDecode>
void FuzzDecode(const uint8_t *data, size_t size, TDecode decode)
{
    LBitmap b;
    if (decode(data, size, b) == LSuccess)
        ExerciseDecoded(b);
}

// Decodes with the codec-table row of a format, as loading a file of that format does.
inline void FuzzFormat(const uint8_t *data, size_t size, int format)
{
    if (const LCodec *codec = LCodecOf(format))
        FuzzDecode(data, size, codec->Decode);
}
