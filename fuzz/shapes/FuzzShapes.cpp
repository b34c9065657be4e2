// Feeds arbitrary bytes to the shapes-block reader. A block is either refused with
// EShapesBlockError or read whole; a block read whole writes back the same bytes (apart from
// the selection bytes, which reading clears) and can be flattened, hit-tested and analysed.
#include "document/regions/BezierShapes.h"
#include "document/regions/PrintSpace.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzGuiApplication.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResetTessaroGlobals();
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TBezierShapes shapes;
    shapes.FrameWidth = 500;
    shapes.FrameHeight = 400;
    try {
        shapes.LoadShapes(in);
    } catch (const EShapesBlockError &) {
        if (shapes.Count != 0 || !shapes.Points.empty())
            std::abort();
        return 0;
    }

    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    shapes.SaveShapes(out);
    QByteArray expected = bytes.left(written.size());
    for (int i = 0; i < shapes.Count; ++i)
        expected[8 + 16 * i] = 0;
    if (written != expected)
        std::abort();

    // Exercise the geometry on frames of a few regions, whatever their extent: outlines,
    // bounds and the contour analysis are bounded for any points a block can hold.
    if (shapes.Count > 16)
        return 0;
    for (int i = 0; i < shapes.Count; ++i) {
        shapes.FlattenShape(i, 1.0);
        shapes.Scratch.clear();
        shapes.MakeRegion(nullptr, i, false);
        shapes.CurveBounds(i);
        shapes.StartPointOrMin(i, i % 2 == 0);
        shapes.EndPointOrMax(i, i % 2 == 1);
        if (shapes.Shapes[i].ShapeKind == skLine)
            shapes.HitLine(50, 50, i);
        shapes.Shapes[i].LineWidth = static_cast<int32_t>(shapes.Points[shapes.Shapes[i].FirstPoint].x) * 65536;
    }
    shapes.FrameContentBounds(true);
    shapes.HitTestRegions(50, 50, true);
    shapes.SelectInRect(0, 0, 300, 300);
    shapes.PrepareForSave();
    shapes.RestoreAfterSave();
    shapes.UpgradeShapes(1.0);
    TPrintSpace space;
    space.SetShapes(&shapes, 500, 400);
    space.BuildLinks();
    return 0;
}
