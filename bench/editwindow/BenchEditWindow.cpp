// An edit window over an item of 200 regions, 10 of them pictures, at 100 %: one repaint of the
// whole view, and a scroll by one line (one millimetre, both ways in turn), against the item
// rendered as design-render renders it (the frame into a white 24-bit raster at one design pixel
// per pixel) in the same run; and a zoom step with its new layout. A repaint may cost at most
// 1.5 times the rendering, a one-line scroll at most a tenth of a repaint, else the run fails.
#include "bench/common/FastestReporter.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/WorkFrame.h"
#include "document/objects/QvImageObject.h"
#include "document/regions/RegionGlobals.h"
#include "editor/FormEditWin.h"
#include "foundation/DesignUnits.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/imaging/BitmapDc.h"
#include "platform/rt/Numbers.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int ItemWidth = 900, ItemHeight = 560;
constexpr int Regions = 200, Pictures = 10;

struct TPictureFiles {
    TPictureFiles()
    {
        for (int k = 0; k < Pictures; ++k) {
            QImage image(400, 300, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb((x * 3 + k * 25) & 255, (y * 5) & 255, ((x ^ y) + k * 17) & 255));
            Files[k] = Folder.path() + QStringLiteral("/photo%1.png").arg(k);
            image.save(Files[k]);
        }
    }
    QTemporaryDir Folder;
    QString Files[Pictures];
};

void AddRegion(TQvCustomFrame &frame, const QRect &r, int index)
{
    frame.AddRegionOfKind(TShapeSpec::FromRect(index % 3 == 1 ? skEllipse : skRectangle, r), okImage,
                          QStringLiteral("Region%1").arg(index))
        ->SetFillColors(0, (index * 2654435761u) & 0xFFFFFF, -1);
}

// The item: 190 coloured regions in a 19 x 10 grid, over them 10 stretched pictures.
struct TItem {
    TItem() : Doc(true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); })
    {
        Doc.PageWidthMm = 210;
        Doc.PageHeightMm = 297;
        Doc.SetZoom(1.0);
        TQvCustomFrame &frame = *Doc.Frames[0];
        for (int i = 0; i < Regions - Pictures; ++i)
            AddRegion(frame, QRect(10 + (i % 19) * 46, 10 + (i / 19) * 54, 40, 48), i);
        for (int k = 0; k < Pictures; ++k) {
            AddRegion(frame, QRect(30 + (k % 5) * 170, 60 + (k / 5) * 250, 150, 110), k);
            auto &picture = static_cast<TQvImageObject &>(*frame.Objects.back());
            picture.SetPictureFile(Files.Files[k], true);
            picture.SetStretchMode(stStretch);
        }
        Doc.CurrentFrame = 0;
    }
    TPictureFiles Files;
    TQvCustomForm Doc;
};

TItem &Item()
{
    static TItem item;
    return item;
}

// As design-render draws the item.
void DesignRender(benchmark::State &state)
{
    TQvCustomForm &doc = Item().Doc;
    auto &frame = static_cast<TWorkFrame &>(*doc.Frames[0]);
    TBitmapSmart raster;
    raster.Allocate(ItemWidth, ItemHeight, 24);
    for (auto _ : state) {
        raster.Fill(0xFFFFFF);
        doc.SetZoom(1.0);
        doc.SetFrameOrigin(0, 0, 0);
        doc.SetFrameOffset(0, 0, 0);
        TRenderContext context = TRenderContext::Output(false, &raster, ItemWidth + 1, ItemHeight + 1);
        {
            std::unique_ptr<LBitmapDc> lead = raster.CreateDC();
            frame.RenderToDC(lead->Dc(), context, 0, 0, 0, ItemWidth, ItemHeight);
        }
    }
}

// An edit window that shows the whole item at 100 %.
struct TWindow {
    TWindow()
    {
        TTessaroGlobals &g = TessaroGlobals();
        g.PlacingMode = 0;
        g.Param.EditView = 1;
        g.Param.FrameWidth = ItemWidth;
        g.Param.FrameHeight = ItemHeight;
        g.UpdateRect.Clear();
        Settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm);
        Settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm);
        Item().Doc.SetZoom(1.0);
        Window = std::make_unique<TFormEditWin>(Settings, false, nullptr);
        Window->SetDocument(&Item().Doc, nullptr);
        Window->resize(ItemWidth + 120, ItemHeight + 120);
        Window->ShowScreen();
    }
    TEditViewSettings Settings;
    std::unique_ptr<TFormEditWin> Window;
};

void EditWindowRepaint(benchmark::State &state)
{
    TWindow w;
    for (auto _ : state)
        w.Window->RenderView();
}

// The frame's own drawing in edit mode (objects, region outlines) into a raster of the item's
// size, without the window around it: the part of a repaint that the window does not add.
void FrameDrawEditMode(benchmark::State &state)
{
    TWindow w;
    TQvCustomForm &doc = Item().Doc;
    TBitmapSmart raster;
    raster.Allocate(ItemWidth, ItemHeight, 24);
    doc.SetOrigin(0, 0);
    doc.SetOffset(0, 0);
    for (auto _ : state) {
        raster.Fill(0xFFFFFF);
        TRenderContext context = ProgramRenderContext();
        context.FrameClip = TRegion::FromRect(0, 0, ItemWidth + 1, ItemHeight + 1);
        context.Background = &raster;
        {
            std::unique_ptr<LBitmapDc> lead = raster.CreateDC();
            doc.DrawFrame(lead->Dc(), context, false, 0, 0);
        }
    }
}

void EditWindowScrollLine(benchmark::State &state)
{
    TWindow w;
    int step = 0;
    for (auto _ : state) {
        ++step;
        w.Window->ScrollTo(0, step % 2);
    }
}

void EditWindowZoom(benchmark::State &state)
{
    TWindow w;
    int step = 0;
    for (auto _ : state) {
        const double zoom = ++step % 2 ? 1.25 : 1.0;
        w.Settings.Zoom = zoom;
        w.Settings.PageWidthZ = RoundInt(210 * DesignPixelsPerMm * zoom);
        w.Settings.PageHeightZ = RoundInt(297 * DesignPixelsPerMm * zoom);
        Item().Doc.SetZoom(zoom);
        w.Window->ShowScreen();
    }
}

BENCHMARK(DesignRender)->Repetitions(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditWindowRepaint)->Repetitions(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(FrameDrawEditMode)->Repetitions(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditWindowScrollLine)->Repetitions(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EditWindowZoom)->Repetitions(3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ReportLimit(reporter.CpuRatio("EditWindowRepaint", "DesignRender"), 1.5,
                         "a repaint costs %.2f times design-render's rendering (limit 1.5)\n");
    if (const auto ratio = reporter.CpuRatio("FrameDrawEditMode", "DesignRender"))
        std::printf("the frame's own drawing in edit mode costs %.2f times design-render's rendering\n", *ratio);
    reporter.ReportLimit(reporter.CpuRatio("EditWindowScrollLine", "EditWindowRepaint"), 0.1,
                         "a one-line scroll costs %.3f of a repaint (limit 0.1)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
