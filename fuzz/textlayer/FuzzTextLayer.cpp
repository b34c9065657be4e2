// Feeds arbitrary bytes as the Name=Value lines of a text-tool step: the text layer is read from
// them, drawn through a view into a small bitmap, rendered as pixels when its rectangle is
// small, laid out anew, scaled and turned, and the step is replayed on a small document.
#include "fuzz/common/FuzzGuiApplication.h"
#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/TextDrawObject.h"
#include "imageeditor/core/TextToBitmap.h"
#include "imageeditor/core/tools/TextObject.h"
#include "platform/gdi/Dc.h"

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int W = 64, H = 48;

TViewRec SmallView(float Scale)
{
    TViewRec V;
    V.ScaleX = V.ScaleY = Scale;
    UpdateViewInverse(V);
    V.ImageRect = QRect(0, 0, W, H);
    V.ScreenRect = QRect(0, 0, W, H);
    return V;
}

void Draw(TTextDrawObject &Layer)
{
    TBitmap32 Target(W, H);
    Target.Clear(0xFFFFFFFFu);
    Layer.DrawToView(Target, SmallView(1));
    QImage Probe(3, 3, QImage::Format_RGB32);
    Probe.fill(Qt::white);
    TDc Dc(&Probe);
    Layer.SetDrawOffset(-10, -10);
    (void)Layer.HitTest(Dc, SmallView(0.5f), 1, 1);
    Layer.SetDrawOffset(0, 0);
    // Rendering costs the rectangle's area: only small layers are rendered.
    const QRect &R = Layer.Rect;
    if (qint64(R.width()) * R.height() <= 256 * 256)
        (void)TextToBitmap(Layer);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList Lines = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    TTextDrawObject Layer;
    if (!Layer.ReadKeys(Lines))
        return 0;
    Draw(Layer);
    TTextDrawObject Copy;
    Copy.Assign(Layer, true);
    Copy.FitFontToRegion();
    Draw(Copy);
    Copy.ScaleBy(0.5, 2);
    Copy.RotateBy(90);
    Draw(Copy);
    // A fresh layout of the same text, when it is short enough to lay out quickly.
    if (Layer.Text.size() <= 200 && Layer.TextSize <= 200) {
        Layer.BuildRegion(5, 5, false);
        Draw(Layer);
        Layer.FitRegionToText();
        Draw(Layer);
    }

    TConnectorObject C;
    TLayerList Layers;
    auto Background = std::make_unique<TBitmapObject>();
    CreateBitmap32(Background->LeadBitmap, W, H, 0xFFFFFFFFu);
    Background->Rect = QRect(0, 0, W, H);
    Layers.push_back(std::move(Background));
    C.Layers = &Layers;
    C.LayerIndex = 0;
    C.View = SmallView(1);
    TTextObject Step(C);
    try {
        Step.LoadFromStrings(QStringList(Lines) << QStringLiteral("m_operation=0"));
    } catch (const EConvertError &) {
        return 0;
    }
    if (Step.Execute() && Layers.size() == 2)
        if (auto *Made = dynamic_cast<TTextDrawObject *>(Layers[1].get()))
            Draw(*Made);
    return 0;
}

// Qt and fontconfig keep their font caches until the process ends; those are not leaks of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
