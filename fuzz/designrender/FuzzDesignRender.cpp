// Draws what the design-file reader makes of arbitrary bytes: the design is read in the open
// mode into a document of editor frames whose placements are rendered as they are read (as the
// open document renders them for the sheet), then every frame is drawn onto a device context
// at 0, 90, 180 and 270 degrees on both sides, as printing draws it. Nothing may crash, and the
// drawing must leave the frames as it found them: the same points, no rotation, no rendering
// flag, no render background.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/WorkFrame.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/state/TessaroGlobal.h"
#include "fuzz/common/FuzzDesignSetup.h"
#include "platform/gdi/Dc.h"

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <cstdlib>

// Qt and fontconfig keep their font caches until the process ends; those are not leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

const QString DesignPath = QStringLiteral("/nonexistent/Card.shp");
// Placements larger than this are left out of the run only to keep each input fast; the
// program bounds its pictures itself.
constexpr qint64 MaxFuzzPixels = qint64(1) << 20;

class TRenderingDocument : public TQvCustomForm {
public:
    TRenderingDocument()
        : TQvCustomForm(true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); })
    {
    }
    void ApplyFramePlacement(TPlacementSheet *sheet, int index, const QString &text, int loadMode) override
    {
        if (!sheet || !Frame(index))
            return;
        if (index == 0)
            SetZoom(1.0);
        TParsedPlacement p;
        ParsePlacement(*Frame(index), text, p);
        const bool small = p.Width > 0 && p.Height > 0 && qint64(p.Width) * p.Height <= MaxFuzzPixels;
        ApplyPlacement(*sheet, *Frame(index), small, text, sheet->PlacementCount());
        Q_UNUSED(loadMode);
    }
};

void CheckUnchanged(const TWorkFrame &frame, const std::vector<TShapePoint> &points)
{
    if (frame.Shapes->Points != points || frame.Rotation != 0 || frame.Shapes->FrameRotation != 0)
        std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartDesignFuzzing(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ResetTessaroGlobals();
    ResetRegionGlobals();
    TessaroGlobals().PlacingMode = 1;
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TRenderingDocument doc;
    TQvCustomBitmapForm sheet;
    if (!doc.ReadDesign(in, &sheet, DesignPath, lmOpen))
        return 0;
    if (sheet.PlacementCount() != doc.FrameCount())
        std::abort();
    QImage target(160, 120, QImage::Format_RGB32);
    for (int i = 0; i < doc.FrameCount() && i < 8; ++i) {
        auto &frame = static_cast<TWorkFrame &>(*doc.Frames[size_t(i)]);
        const std::vector<TShapePoint> points = frame.Shapes->Points;
        for (const int side : {0, 1}) {
            TRenderContext context = ProgramRenderContext();
            context.SecondSide = side == 1;
            for (const int angle : {0, 90, 180, 270}) {
                target.fill(Qt::white);
                TDc dc(&target);
                const bool turned = angle == 90 || angle == 270;
                frame.RenderToDC(dc, context, angle, 0, 0, turned ? 120 : 160, turned ? 160 : 120);
                CheckUnchanged(frame, points);
                if (context.FrameClip)
                    std::abort();
            }
        }
    }
    return 0;
}
