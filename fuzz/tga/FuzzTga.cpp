// fuzz_tga: the TARGA decoder on arbitrary bytes. A decoded picture is
// also converted and written again, as loading and saving a picture would.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/CodecSupport.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/PsdReader.h"

#include <cstdint>

static void Exercise(const LBitmap &b)
{
    if (int64_t(b.Width) * b.Height > 1 << 20)
        return;
    LBitmap wide;
    LColorResBitmap(b, wide, 24);
    QByteArray out;
    LSaveBitmapMemory(out, b, LFormatBmp, 0, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        LBitmap b;
        if (DecodeTga(data, size, b) == LSuccess)
            Exercise(b);
    }
    return 0;
}
