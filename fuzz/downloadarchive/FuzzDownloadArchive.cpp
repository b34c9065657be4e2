// Feeds arbitrary bytes to the download archive reader, in memory: the text frame, the entry
// lines, stored and deflated entries and the JPEG-plus-transparency pictures. Every entry it lets
// through must have a plain name and plain folders.
#include "document/archive/ArcFiles.h"
#include "fuzz/common/ArchiveFuzzOutput.h"
#include "fuzz/common/FuzzGuiApplication.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TFuzzArchiveOutput out;
    QString error;
    if (!UnpackDownloadArchiveFrom(in, out, &error) && error.isEmpty())
        std::abort();
    // The picture decoder on its own, with the bytes as an inflated picture entry.
    DecodeJpegWithAlpha(bytes);
    return 0;
}
