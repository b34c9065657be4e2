// Feeds arbitrary bytes to the frame-mask filter's readers: the input is the frame list (up to
// the first zero byte) and a picture file (the rest), both written into a library folder as
// TransformBound/TransformBound.shp and TransformBound/frame.png. The list is read as the
// dialog reads it, and every entry it yields is made into a mask for a small layer and laid on
// the layer's alpha, as the filter does. A list or picture the readers refuse leaves the layer
// as it was; nothing may crash, hang or grow without bound.
#include "fuzz/common/FuzzGuiApplication.h"
#include "fuzz/common/FuzzInputFile.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/filters/EffectFilters.h"
#include "platform/imaging/EffectFilters.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t *Split = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const size_t ListSize = Split ? size_t(Split - data) : size;
    const QString Folder = FuzzScratchFolder().path() + QStringLiteral("/library/");
    QDir().mkpath(Folder + QStringLiteral("TransformBound"));
    if (WriteFuzzInputFile(data, ListSize, QStringLiteral("library/TransformBound/TransformBound.shp")).isEmpty())
        return 0;
    const uint8_t *Picture = Split ? Split + 1 : data + size;
    if (WriteFuzzInputFile(Picture, size_t(data + size - Picture), QStringLiteral("library/TransformBound/frame.png")).isEmpty())
        return 0;
    CoreGlobals().PluginFolder = Folder;
    ReloadTransformBoundList();
    const TASelInfo &List = CoreGlobals().TransformBoundList;
    for (int I = 0; I < std::min<int>(int(List.size()), 4); ++I) {
        LBitmap Layer;
        LCreateBitmap(Layer, 37, 23, 32);
        LBitmap Mask;
        if (MakeFrameMask(Mask, List[I].FileName, Layer.Width, Layer.Height, I % 2 == 1) != LSuccess)
            continue;
        if (Mask.Width != Layer.Width || Mask.Height != Layer.Height || Mask.BitsPerPixel != 32)
            std::abort();   // a mask must fit the layer it is laid on
        if (LAlphaFromMask(Layer, Mask) != LSuccess)
            std::abort();
    }
    CoreGlobals().Reset();
    return 0;
}
