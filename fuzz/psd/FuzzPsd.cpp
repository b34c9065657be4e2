// fuzz_psd: the Photoshop flat image, both layouts decoder on arbitrary bytes. A decoded picture is
// also converted and written again, as loading and saving a picture would.
#include "fuzz/common/FuzzDecode.h"
#include "platform/imaging/PsdReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzFormat(data, size, LFormatPsd);
    FuzzDecode(data, size, [](const uint8_t *d, size_t n, LBitmap &b) {
        return LDecodePsd(d, n, b, LPsdLayout::FourChannels);
    });
    return 0;
}
