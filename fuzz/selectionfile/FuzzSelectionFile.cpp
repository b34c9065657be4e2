// Feeds arbitrary bytes to the reader of the selection's undo files. A file is either refused
// or gives a region; that region is put on a document's selection as undo puts it back, and
// written again in the form the selection would choose, which reads back to the same pixels.
#include "fuzz/common/FuzzGuiApplication.h"
#include "imageeditor/core/ConnectorObject.h"
#include "imageeditor/core/SelectionObject.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr int DocumentWidth = 64;
constexpr int DocumentHeight = 48;

TRegion WithinDocument(const std::optional<TRegion> &Region)
{
    const TRegion Document = TRegion::FromRect(0, 0, DocumentWidth, DocumentHeight);
    return Region ? Region->Combined(Document, rcAnd) : TRegion();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    std::optional<TRegion> region;
    if (SelectionFromFileContent(bytes, region) != rfOk)
        return 0;

    TConnectorObject context;
    TSelectionObject selection(context);
    selection.ResizeMask(DocumentWidth, DocumentHeight);
    selection.SetRegion(region);
    if (selection.IsEmpty != !region.has_value())
        std::abort();
    int selected = 0;
    for (int y = 0; y < DocumentHeight; ++y)
        for (int x = 0; x < DocumentWidth; ++x)
            selected += selection.IsSelected(x, y) ? 1 : 0;
    int expected = 0;
    for (const QRect &r : WithinDocument(region).Rects())
        expected += r.width() * r.height();
    if (selected != expected)
        std::abort();

    const QByteArray again = SelectionFileContent(region, DocumentWidth, DocumentHeight);
    std::optional<TRegion> back;
    if (again.isEmpty() || SelectionFromFileContent(again, back) != rfOk)
        std::abort();
    if (WithinDocument(back) != WithinDocument(region))
        std::abort();
    return 0;
}
