// An A4 sheet of 10 items (85 x 55 mm), each with 2 pictures, 4 texts and a cut contour, rendered
// at 150 dots per inch as the sheet layout renders it (every placement drawn into its picture,
// the pictures laid on the page), against the same primitives drawn directly with QPainter in
// the same run, on the same 24-bit pictures. The program's rendering must cost at most 1.3 times
// the direct drawing in processor time, else the run fails.
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/WorkFrame.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/DesignUnits.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/GdiObjects.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include "bench/common/DesignBuilders.h"
#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int ItemWidth = 502, ItemHeight = 325;   // 85 x 55 mm
constexpr int PageWidth = 1240, PageHeight = 1754;  // A4
constexpr int Items = 10;
constexpr int TextPoints = 14;
const QRect PictureRects[2] = {QRect(QPoint(20, 20), QPoint(220, 170)), QRect(QPoint(280, 20), QPoint(480, 170))};
const QRect ContourRect(QPoint(1, 1), QPoint(ItemWidth - 2, ItemHeight - 2));

QRect TextRect(int line) { return QRect(QPoint(20, 190 + 32 * line), QPoint(470, 218 + 32 * line)); }
QString TextOf(int item, int line) { return QStringLiteral("Line %1 of item %2: Tessaro").arg(line + 1).arg(item + 1); }
QPoint PlaceOf(int item) { return QPoint(60 + (item % 2) * 580, 60 + (item / 2) * 335); }

// Two photographs with some structure, kept on disk as the program keeps its pictures.
struct TPictures {
    TPictures()
    {
        for (int k = 0; k < 2; ++k) {
            QImage image(300, 200, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    image.setPixel(x, y, qRgb((x * 7 + k * 90) & 255, (y * 5) & 255, ((x ^ y) + k * 40) & 255));
            Files[k] = Folder.path() + QStringLiteral("/photo%1.png").arg(k);
            image.save(Files[k]);
            Images[k] = image;
        }
    }
    QTemporaryDir Folder;
    QString Files[2];
    QImage Images[2];
};

TPictures &Pictures()
{
    static TPictures pictures;
    return pictures;
}

// The sheet as the program holds it: a document of 10 editor frames.
struct TProgramSheet {
    TProgramSheet()
        : Doc(true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); })
    {
        TTessaroGlobals &g = TessaroGlobals();
        g.PlacingMode = 1;
        g.Param.ShowContour = 0;
        Doc.PageWidthMm = 210;
        Doc.PageHeightMm = 297;
        for (int i = 1; i < Items; ++i)
            Doc.Frames.push_back(Doc.NewFrame());
        Doc.SetZoom(1.0);
        for (int i = 0; i < Items; ++i) {
            TQvCustomFrame &frame = *Doc.Frames[size_t(i)];
            AddRegion(frame, RectangleShape(ContourRect), okContour);
            frame.Shapes->Shapes.back().ContourMark = 1;
            for (int k = 0; k < 2; ++k) {
                auto &image = static_cast<TQvImageObject &>(AddRegion(frame, RectangleShape(PictureRects[k]), okImage));
                image.SetPictureFile(Pictures().Files[k], true);
                image.SetStretchMode(stStretch);
            }
            for (int line = 0; line < 4; ++line) {
                auto &text = static_cast<TQvTextObject &>(AddRegion(frame, RectangleShape(TextRect(line)), okText));
                text.Info.Text = TextOf(i, line);
                text.Info.Alignment = 1;
                text.Info.Size = TextPoints;
            }
            Sheet.AddPlacement();
            Sheet.SetPlacementPosition(i, PlaceOf(i).x(), PlaceOf(i).y(), 0);
        }
        Page.Allocate(PageWidth, PageHeight, 24);
    }

    void Render()
    {
        RenderPlacements();
        Compose();
    }
    void RenderPlacements()
    {
        for (int i = 0; i < Items; ++i)
            Sheet.RenderPlacement(i, ItemWidth, ItemHeight, 1.0, Doc);
    }
    // The placements laid on the page as the sheet lays them: those with a contour by the
    // transparent stretch.
    void Compose()
    {
        Page.Fill(0xFFFFFF);
        std::unique_ptr<LBitmapDc> lead = Page.CreateDC();
        for (int i = 0; i < Items; ++i) {
            TBitmapPlacement &p = Sheet.PlacementAt(i);
            const QRect target(p.Left, p.Top, p.Width, p.Height);
            if (p.HasContour)
                DrawTransparentStretch(lead->Dc(), *p.FirstSide, target, QRect(0, 0, p.Width, p.Height));
            else
                p.FirstSide->PaintTo(lead->Dc(), target);
        }
    }

    TQvCustomForm Doc;
    TQvCustomBitmapForm Sheet;
    TBitmapSmart Page;
};

// The same primitives drawn straight with QPainter onto the same 24-bit pictures: each item
// into its own picture (white, two stretched photographs, four lines of text, the outside of the
// contour filled and the contour stroked), then the pictures laid on the page with the key
// colour left out, as the sheet's transparent stretch leaves it out.
struct TDirectSheet {
    TDirectSheet() : Font(QStringLiteral("Liberation Serif"))
    {
        Font.setPixelSize(TextPoints * DesignResolution / 72);
        for (QImage &item : ItemPictures)
            item = QImage(ItemWidth, ItemHeight, QImage::Format_RGB888);
        Page = QImage(PageWidth, PageHeight, QImage::Format_RGB888);
        Keyed = QImage(ItemWidth, ItemHeight, QImage::Format_ARGB32);
        QPainterPath outside;
        outside.addRect(QRect(0, 0, ItemWidth, ItemHeight));
        QPainterPath inside;
        inside.addRect(ContourRect);
        Outside = outside.subtracted(inside);
    }

    void Render()
    {
        RenderItems();
        Compose();
    }
    void RenderItems()
    {
        for (int i = 0; i < Items; ++i) {
            QImage &item = ItemPictures[i];
            item.fill(Qt::white);
            QPainter p(&item);
            p.setClipRect(ContourRect);
            for (int k = 0; k < 2; ++k)
                p.drawImage(PictureRects[k], Pictures().Images[k]);
            p.setFont(Font);
            p.setPen(Qt::black);
            for (int line = 0; line < 4; ++line)
                p.drawText(TextRect(line), Qt::AlignLeft | Qt::AlignTop, TextOf(i, line));
            p.setClipping(false);
            p.fillPath(Outside, QColor(255, 247, 247));
            p.setPen(QColor(255, 247, 247));
            p.drawRect(ContourRect);
        }
    }
    void Compose()
    {
        Page.fill(Qt::white);
        QPainter page(&Page);
        const QRgb key = qRgb(247, 247, 247);
        for (int i = 0; i < Items; ++i) {
            const QImage &item = ItemPictures[i];
            for (int y = 0; y < ItemHeight; ++y) {
                const uchar *in = item.constScanLine(y);
                auto *out = reinterpret_cast<QRgb *>(Keyed.scanLine(y));
                for (int x = 0; x < ItemWidth; ++x, in += 3) {
                    const QRgb c = qRgb(in[0], in[1], in[2]);
                    out[x] = c == key ? 0u : c;
                }
            }
            page.drawImage(PlaceOf(i), Keyed);
        }
    }

    QFont Font;
    QImage ItemPictures[Items];
    QImage Page, Keyed;
    QPainterPath Outside;
};

// The whole sheet, and its two parts: the items drawn into their pictures, the pictures laid on
// the page.
template <typename TSheet>
void Whole(benchmark::State &state)
{
    TSheet sheet;
    for (auto _ : state)
        sheet.Render();
}

void ProgramItems(benchmark::State &state)
{
    TProgramSheet sheet;
    for (auto _ : state)
        sheet.RenderPlacements();
}

void ProgramPage(benchmark::State &state)
{
    TProgramSheet sheet;
    sheet.RenderPlacements();
    for (auto _ : state)
        sheet.Compose();
}

void DirectItems(benchmark::State &state)
{
    TDirectSheet sheet;
    for (auto _ : state)
        sheet.RenderItems();
}

void DirectPage(benchmark::State &state)
{
    TDirectSheet sheet;
    sheet.RenderItems();
    for (auto _ : state)
        sheet.Compose();
}

// Process time: the painter hands large transfers to its thread pool, whose waits on a loaded
// machine would otherwise count as work.
BENCHMARK(Whole<TProgramSheet>)->Name("SheetProgram")->Repetitions(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Whole<TDirectSheet>)->Name("SheetQPainterDirect")->Repetitions(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramItems)->Repetitions(3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DirectItems)->Repetitions(3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ProgramPage)->Repetitions(3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(DirectPage)->Repetitions(3)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ReportLimit(reporter.CpuRatio("SheetProgram", "SheetQPainterDirect"), 1.3,
                         "the program's sheet costs %.2f times the direct drawing in processor time (limit 1.3)\n");
    if (const auto wall = reporter.Ratio("SheetProgram", "SheetQPainterDirect"))
        std::printf("in wall time %.2f times\n", *wall);
    for (const char *part : {"Items", "Page"})
        if (const auto ratio = reporter.CpuRatio(std::string("Program") + part, std::string("Direct") + part))
            std::printf("%s: %.2f times\n", part, *ratio);
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
