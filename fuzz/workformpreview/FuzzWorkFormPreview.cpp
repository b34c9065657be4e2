// Feeds arbitrary bytes, as a design file, to the open document's reading and to the preview
// drawing. The first byte picks the path: the names from the page list followed by the preview
// of every frame onto a small canvas (the open-design dialogs and the preview graphic), or the
// open mode into the open document with a sheet layout that renders every placement, followed by
// inserting frame 0 of the same file. Either way the document holds as many frames as it counts
// and the sheet as many placements as the document frames after an open.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzDesignSetup.h"
#include "fuzz/common/FuzzInputFile.h"
#include "platform/gdi/Dc.h"

#include <QImage>

#include <cstdint>
#include <cstdlib>

// Qt and fontconfig keep their font caches until the process ends; those are not leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

class TSheetWindow : public TSheetLayoutWindow {
public:
    TQvCustomBitmapForm &Layout() override { return Sheet; }
    void PreparePaste() override {}
    void CopySelectedPlacements() override {}
    void AppendClipboardPlacements() override {}
    void DeleteSelectedFrames() override {}
    TQvCustomBitmapForm Sheet;
};

// A design may hold no frame; a failed load always leaves the empty document of one frame.
void CheckConsistent(const TWorkForm &doc, bool loaded)
{
    if ((!loaded && doc.FrameCount() != 1) || doc.CurrentFrame >= doc.FrameCount())
        std::abort();
    CheckRegionsConsistent(doc);
}

void Preview(const QString &path)
{
    TWorkForm doc(false);
    CheckConsistent(doc, doc.LoadDocument(nullptr, path, lmPageNames));
    // About 64 pixels for a page of 210 mm.
    doc.SetZoom(0.05);
    QImage canvas(64, 96, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    TDc dc(&canvas);
    try {
        doc.DrawFramesToCanvas(0, 0, -1, dc);
    } catch (const std::exception &) {
        // The preview graphic swallows a failed drawing.
    }
}

void OpenAndInsert(const QString &path)
{
    static TSheetWindow window;
    window.Sheet.Clear();
    const TSheetLayoutWindowScope sheet(window);
    TWorkForm &doc = ProvideOpenDocument();
    const bool opened = doc.LoadFromFile(path, lmOpen);
    CheckConsistent(doc, opened);
    if (opened && window.Sheet.PlacementCount() != doc.FrameCount())
        std::abort();
    const int frames = doc.FrameCount();
    doc.FrameToInsert = 0;
    const bool inserted = doc.LoadFromFile(path, lmInsertFrame);
    if (doc.FrameCount() != frames + (inserted ? 1 : 0))
        std::abort();
    CheckConsistent(doc, true);
    CloseOpenDocument();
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
    TessaroGlobals().Param.WorkFolder = FuzzScratchFolder().path() + QStringLiteral("/work/");
    const QString path = WriteFuzzInputFile(data + 1, size - 1, QStringLiteral("Card.shp"));
    if (path.isEmpty())
        return 0;
    if (data[0] % 2 == 0)
        Preview(path);
    else
        OpenAndInsert(path);
    return 0;
}
