// Feeds arbitrary bytes to the object-record readers of contours, lines, texts and calendars
// (pictures have their own target). The first byte picks the object kind, the second the shape
// of the region the object belongs to; the rest is the record. A record is either refused with
// EObjectRecordError or read whole; a record read whole writes a record that reads back whole and
// writes the same bytes again, and the object draws. Records are read in the count-only mode
// beside a design file that does not exist, so no picture name copies files.
#include "document/RenderContext.h"
#include "document/objects/ObjectFactory.h"
#include "document/objects/QvObject.h"
#include "document/objects/QvTextObject.h"
#include "document/regions/BezierShapes.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzGuiApplication.h"
#include "platform/gdi/Dc.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>

// Qt and fontconfig keep their font caches until the process ends; those are not leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

namespace {

const QString DesignPath = QStringLiteral("/nonexistent/Card.shp");

void AddRegion(TBezierShapes &shapes, uint8_t shapeKind, uint8_t objectKind)
{
    if (shapeKind >= skLine && shapeKind <= skRoundRect) {
        TShapeSpec spec;
        spec.Kind = shapeKind;
        spec.Left = 20;
        spec.Top = 30;
        spec.Width = 200;
        spec.Height = 120;
        shapes.AddShapeFromSpec(spec);
    } else {
        for (const auto &[x, y] : {std::pair{20, 20}, {80, 10}, {150, 90}, {220, 40}, {10, 10}, {230, 100}})
            shapes.AddPoint(x, y);
        TShapeRecord r;
        r.ShapeKind = skCurve;
        shapes.Shapes.push_back(r);
        shapes.Outsets.push_back(0);
        shapes.Count = 1;
    }
    shapes.Shapes.back().ObjectKind = objectKind;
}

QByteArray Write(TQvObject &object)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    object.SaveToFile(out, DesignPath, smArchiveCopy, 0);
    return bytes;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    ResetTessaroGlobals();
    const uint8_t kinds[] = {okContour, okLine, okText, okLine2, okText2, okCalendar, okCalendar2};
    const uint8_t kind = kinds[data[0] % 7];
    const uint8_t shapeKind = uint8_t(data[1] % 5 + 1);
    TBezierShapes shapes;
    shapes.FrameWidth = 300;
    shapes.FrameHeight = 200;
    AddRegion(shapes, shapeKind, kind);
    shapes.CurrentShape = 0;

    QByteArray bytes(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    std::unique_ptr<TQvObject> object = CreateObjectForKind(kind, &shapes);
    try {
        object->LoadFromFile(in, DesignPath, lmCountOnly, 0);
    } catch (const EObjectRecordError &) {
        return 0;
    }
    const QByteArray written = Write(*object);
    QBuffer again(const_cast<QByteArray *>(&written));
    again.open(QIODevice::ReadOnly);
    std::unique_ptr<TQvObject> reread = CreateObjectForKind(kind, &shapes);
    reread->LoadFromFile(again, DesignPath, lmCountOnly, 0);
    if (!again.atEnd() || Write(*reread) != written)
        std::abort();

    // Drawing costs the fuzzer time in proportion to the text; long texts reach no new branches.
    if (const auto *text = dynamic_cast<const TQvTextObject *>(object.get());
        text && (text->Info.Text.size() > 200 || std::abs(text->Info.Size) > 200))
        return 0;
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    TDc dc(&image);
    dc.SetBkMode(bmTransparent);
    TessaroGlobals().SecondSideShown = IsSecondSideKind(kind) ? 1 : 0;
    object->Draw(dc, ProgramRenderContext(), 0, 0, data[1] % 4);
    return 0;
}
