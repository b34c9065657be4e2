// fuzz_xpm: the X PixMap decoder on arbitrary bytes. A decoded picture is
// also converted and written again, as loading and saving a picture would.
#include "fuzz/common/FuzzDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFormat(data, size, LFormatXpm);
    return 0;
}
