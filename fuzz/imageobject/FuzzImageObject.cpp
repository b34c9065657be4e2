// Feeds arbitrary bytes to the picture object's record reader. The first byte picks the side
// and the shape of the region; the rest is the record. A record is refused with
// EObjectRecordError or read whole; a record read whole writes a record that reads back whole,
// and from then on reading and writing give the same bytes (the first writing may drop what a
// name held that this program cannot use, such as a drive); the object draws its background,
// content and outline. Names are read in the count-only mode, which keeps them as stored, so no input
// copies files.
#include "document/RenderContext.h"
#include "document/objects/QvImageObject.h"
#include "document/regions/BezierShapes.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzGuiApplication.h"
#include "platform/gdi/Dc.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdlib>

extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    // Names holding NUL make Qt's file functions warn on every input; the warnings only slow the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

namespace {

QByteArray Write(TQvImageObject &object)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    object.SaveToFile(out, QStringLiteral("/nonexistent/Card.shp"), smArchiveCopy, 0);
    return bytes;
}

bool Read(TQvImageObject &object, QByteArray bytes)
{
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    object.LoadFromFile(in, QStringLiteral("/nonexistent/Card.shp"), lmCountOnly, 0);
    return in.atEnd();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    ResetTessaroGlobals();
    const bool second = data[0] & 1;
    const uint8_t kind = second ? okImage2 : okImage;
    TBezierShapes shapes;
    shapes.FrameWidth = 300;
    shapes.FrameHeight = 200;
    TShapeSpec spec;
    spec.Kind = uint8_t((data[0] >> 1) % 4 + 1);   // line, rectangle, ellipse, rounded rectangle
    spec.Left = 20;
    spec.Top = 30;
    spec.Width = 200;
    spec.Height = 120;
    shapes.AddShapeFromSpec(spec);
    shapes.Shapes.back().ObjectKind = kind;
    shapes.CurrentShape = 0;

    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    TQvImageObject object(&shapes);
    try {
        Read(object, bytes);
    } catch (const EObjectRecordError &) {
        return 0;
    }
    const QByteArray first = Write(object);
    TQvImageObject reread(&shapes);
    if (!Read(reread, first))
        std::abort();
    const QByteArray written = Write(reread);
    TQvImageObject again(&shapes);
    if (!Read(again, written) || Write(again) != written)
        std::abort();

    // Very wide outlines cost the fuzzer time without reaching new branches.
    if (object.Outline->LineWidth > 200)
        object.Outline->LineWidth = 200;
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    TDc dc(&image);
    TessaroGlobals().SecondSideShown = second ? 1 : 0;
    for (const int rotation : {0, 90})
        object.Draw(dc, ProgramRenderContext(), 0, rotation, 0);
    object.MarkOutlinePass(0, true);
    object.MarkOutlinePass(0, false);
    return 0;
}
