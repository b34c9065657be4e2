// Loads arbitrary bytes as a metafile and, when they load, plays them into a small and a
// page-sized raster, enumerates them without a device context, tests them for raster records
// and turns them by records, which reads every drawing record a second way.
#include "foundation/pictures/QvMetafile.h"
#include "fuzz/common/FuzzGuiApplication.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"

#include <QImage>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    TEnhMetafile metafile;
    if (!metafile.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    (void)metafile.Width();
    (void)metafile.Height();
    // A thumbnail, and a page-sized raster where faults of memory and time show.
    for (const QSize size : {QSize(64, 48), QSize(2000, 2000)}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        TDc dc(&image);
        metafile.Play(dc, QRect(QPoint(0, 0), size));
    }
    metafile.Enumerate(nullptr, QRect(), [](TEmfPlayback &playback, const TEmfRecord &record) {
        playback.PlayRecord(record);
        return true;
    });
    (void)HasRasterRecords(metafile);
    if (const auto turned = RotateMetafileByRecords(metafile, 64, 48, 90, true)) {
        QImage small(48, 64, QImage::Format_RGB32);
        TDc dc(&small);
        turned->Play(dc, QRect(0, 0, 48, 64));
    }
    TEnhMetafile again;
    again.LoadFromBytes(metafile.SaveToBytes());
    return 0;
}

// Qt and fontconfig keep their font caches until the process ends; those are not leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
