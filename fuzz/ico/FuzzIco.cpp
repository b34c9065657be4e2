// fuzz_ico: the Windows icons and cursors decoder on arbitrary bytes, through the format
// detection as a loaded file goes. A decoded picture is also converted and written again as an
// icon and a cursor, as loading and saving one would.
#include "fuzz/common/FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    LBitmap b;
    if (LCodecOf(LFormatIco)->Decode(data, size, b) == LSuccess) {
        ExerciseDecoded(b);
        if (b.Width <= 256 && b.Height <= 256) {
            QByteArray out;
            LSaveBitmapMemory(out, b, LFormatIco, 0, 0);
            LSaveBitmapMemory(out, b, LFormatCur, 0, 0);
        }
    }
    LBitmap loaded;
    LLoadBitmapMemory(data, size, loaded, 0, LFormatIco);
    return 0;
}
