// Feeds arbitrary bytes to the reader of region files. A file is either refused or gives a
// region that writes back to a file of the same region, and that can be moved into a layer's
// coordinates and combined as the commands that keep the selection do.
#include "fuzz/common/FuzzGuiApplication.h"
#include "imageeditor/core/CoreFunctions.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<TRegion> region = RegionFromFileContent(bytes);
    if (!region)
        return 0;
    const std::optional<TRegion> back = RegionFromFileContent(RegionFileContent(*region));
    if (!back || *back != *region)
        std::abort();

    const TRegion layer = TRegion::FromRect(-20, -10, 300, 200);
    TRegion inLayer = region->Combined(layer, rcAnd);
    inLayer.Offset(20, 10);
    (void)inLayer.Bounds();
    (void)inLayer.ContainsPoint(5, 5);
    (void)region->Combined(layer, rcDiff).Rects();
    return 0;
}
