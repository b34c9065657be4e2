// Feeds arbitrary bytes to the design-file reader. The first byte picks the load mode (open,
// names from the list, names only, count only, insert); the rest is the file. A file is refused
// or read; either way the document holds as many frames as it counts (at least one after a
// refusal), every frame one object and one name per region. A design read whole in the open mode writes bytes that read again; from
// the second writing on (the first may still move regions stored by name, rename duplicates or
// drop bindings) reading and writing give the same bytes.
#include "document/form/QvCustomForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzDesignSetup.h"

#include <cstdint>
#include <cstdlib>

// Qt and fontconfig keep their font caches until the process ends; those are not leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

const QString DesignPath = QStringLiteral("/nonexistent/Card.shp");

QByteArray Write(TQvCustomForm &doc) { return WriteDesignBytes(doc, DesignPath); }

bool Read(TQvCustomForm &doc, const QByteArray &bytes, int mode) { return ReadDesignBytes(doc, bytes, DesignPath, mode); }

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartDesignFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    ResetTessaroGlobals();
    TQvCustomForm doc;
    if (!ReadFuzzedDesign(doc, data, size, DesignPath))
        return 0;
    try {
        TQvCustomForm second, third;
        if (!Read(second, Write(doc), lmOpen))
            std::abort();
        const QByteArray written = Write(second);
        if (!Read(third, written, lmOpen) || Write(third) != written)
            std::abort();
    } catch (const std::exception &) {
        // A frame whose points a design file cannot address is refused when written.
    }
    return 0;
}
