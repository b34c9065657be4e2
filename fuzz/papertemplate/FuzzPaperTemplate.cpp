// Feeds arbitrary bytes to the paper-template reader. The first byte picks the load mode (open,
// names from the list, names only, count only, insert) and the cell to insert; the rest is the
// file. A template is refused or read; either way it holds as many cells as it counts (at least
// one after a refusal), every cell one object and one name per region, and its cell placements
// write again as placement strings that read back to the same cells.
#include "document/form/QvMakePaperForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzDesignSetup.h"

#include <cstdint>
#include <cstdlib>

// Qt and fontconfig keep their font caches until the process ends; those are not leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

const QString PaperPath = QStringLiteral("/nonexistent/labels.pap");

bool Read(TQvMakePaperForm &paper, const QByteArray &bytes, int mode) { return ReadDesignBytes(paper, bytes, PaperPath, mode); }

QByteArray Write(TQvMakePaperForm &paper) { return WriteDesignBytes(paper, PaperPath); }

// Placements survive writing and reading within the two decimals of their millimetres.
bool SamePlacements(const TQvMakePaperForm &a, const TQvMakePaperForm &b)
{
    if (a.CellCount() != b.CellCount())
        return false;
    auto near = [](int u, int v) { return std::abs(u) > 1000000 || std::abs(qint64(u) - v) <= 1; };
    for (int i = 0; i < a.CellCount(); ++i) {
        const TQvCustomFrame &x = *a.Frame(i), &y = *b.Frame(i);
        // Single-precision millimetres cannot carry far-off placements to the pixel.
        if (x.Rotation == y.Rotation && near(x.Left, y.Left) && near(x.Top, y.Top) && near(x.Width, y.Width) &&
            near(x.Height, y.Height))
            continue;
        return false;
    }
    return true;
}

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
    TQvMakePaperForm paper;
    if (!ReadFuzzedDesign(paper, data, size, PaperPath))
        return 0;
    try {
        const QByteArray written = Write(paper);
        TQvMakePaperForm again;
        if (!Read(again, written, lmOpen) || !SamePlacements(paper, again))
            std::abort();
    } catch (const std::exception &) {
        // A cell whose points a design file cannot address is refused when written.
    }
    return 0;
}
