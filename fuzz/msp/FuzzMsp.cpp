// fuzz_msp: the Microsoft Paint decoder (versions 1 and 2) on arbitrary bytes. A decoded
// picture is also converted and written again, as loading and saving a picture would.
#include "fuzz/common/FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LBitmap b;
    if (LCodecOf(LFormatMsp)->Decode(data, size, b) == LSuccess) {
        ExerciseDecoded(b);
        QByteArray out;
        LSaveBitmapMemory(out, b, LFormatMsp, 0, 0);
    }
    return 0;
}
