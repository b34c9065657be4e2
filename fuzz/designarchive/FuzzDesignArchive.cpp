// Feeds arbitrary bytes to the design archive reader, in memory: the text frame, the entry lines
// and their zlib streams. Every entry it lets through must have a plain name.
#include "document/archive/DesignArchive.h"
#include "fuzz/common/ArchiveFuzzOutput.h"

#include <QBuffer>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TFuzzArchiveOutput out;
    QString design, document, error;
    if (!UnpackDesignArchiveFrom(in, out, design, document, &error) && error.isEmpty())
        std::abort();   // every False says why
    return 0;
}
