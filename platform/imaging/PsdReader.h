#pragma once
// The composite (flat) image of a Photoshop file, read from memory.
#include "platform/imaging/LBitmap.h"

struct LPsdHeader {
    int Channels = 0;
    int Height = 0;
    int Width = 0;
    int Depth = 0;
    int Mode = 0;
    int Compression = 0;
};

enum class LPsdLayout {
    // The file's own form: grey and indexed as 8 bits, RGB as 24, a fourth channel as 32-bit alpha.
    Native,
    // Always 32 bits: channels 0..3 go to red, green, blue, alpha; missing channels stay 0.
    // Only RGB (3) and multichannel (7) files of 8 bits per channel are accepted.
    FourChannels,
};

// Returns LErrorFormat when the signature, version, depth or colour mode is not accepted,
// LErrorDamaged when the data end early or run past their rows, LErrorTooLarge for sizes
// beyond the bounds. Compression 0 is raw, every other value PackBits.
int LDecodePsd(const uchar *data, size_t size, LBitmap &bitmap, LPsdLayout layout, LPsdHeader *header = nullptr);
