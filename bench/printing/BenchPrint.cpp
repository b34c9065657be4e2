// Printing an A4 sheet of 10 items (2 columns of 5), each with a 24-bit picture of 1200 x 800
// pixels and a line of text, through the printer driver to a PDF file at 300 dots per inch,
// against QPdfWriter drawing the same pictures and texts into the same places directly, in the
// same run. The driver's print also measures how much the process's memory grows while it
// prints (peak resident size over the resident size before).
// Goals: at most 1.2 times the direct drawing; growth at most the pictures' decoded size plus one
// band of a megapixel.
#include "bench/common/DesignBuilders.h"
#include "bench/common/FastestReporter.h"
#include "bench/common/ProcessStatus.h"

#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/WorkFrame.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/DesignUnits.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "printing/PrintPrinter.h"
#include "printing/QtPrinterDevice.h"
#include "printing/SheetPrintSource.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Builds one sheet in a shared fixture, then times two routes from it to a PDF file. Fixture()
// creates the temporary folder, the pictures, the document and the rendered placements once, and
// both benchmarks take their input from it. PrintDriver leaves its memory figures in PeakGrowth
// and GrowthLimit, which main reads after the run. Main combines the time ratio kept by the
// reporter with the memory check into one exit status.
constexpr int Items = 10;
constexpr int PictureWidth = 1200, PictureHeight = 800;
constexpr int Dpi = 300;
// Layout sizes are in design units, about 150 to the inch: 90 mm / 25.4 x 150 is 531.
constexpr int ItemWidth = 531, ItemHeight = 295;   // 90 x 50 mm
constexpr int PictureLeft = 20, PictureTop = 20, PictureBoxWidth = 300, PictureBoxHeight = 200;
constexpr int TextLeft = 330, TextTop = 40, TextWidth = 190, TextHeight = 60;

// The seed shifts the wave and starts the noise, so each picture differs from the others yet is
// the same on every run. Shade stays within 0 to 1 and the noise within -4 to 4, so a dark pixel
// can fall below zero; the clamp keeps the conversion to uchar in range.
void PhotoLike(TBitmapSmart &picture, quint32 seed)
{
    picture.Allocate(PictureWidth, PictureHeight, 24);
    QRandomGenerator random(seed);
    for (int y = 0; y < PictureHeight; ++y) {
        uchar *row = picture.Bitmap.Row(y);
        for (int x = 0; x < PictureWidth; ++x) {
            const double shade = 0.5 + 0.25 * std::sin(x / 37.0 + seed) + 0.25 * std::cos(y / 53.0);
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = uchar(std::clamp(shade * (150 + 40 * c) + int(random.bounded(9)) - 4, 0.0, 255.0));
        }
    }
}

QString ItemText(int i)
{
    return QStringLiteral("Card %1").arg(i + 1);
}

// Items fill the sheet row by row with gaps of 30. Item 3 is in column 1 of row 1, at x = 60 + 561
// = 621 and y = 60 + 325 = 385.
QPoint ItemPosition(int i)
{
    return QPoint(60 + (i % 2) * (ItemWidth + 30), 60 + (i / 2) * (ItemHeight + 30));
}

struct TSheetFixture {
    // Declared first so that it is destroyed last: the picture files outlive the document that
    // uses them.
    QTemporaryDir Folder;
    TQvCustomForm Document{true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); }};
    TQvCustomBitmapForm Sheet;
    std::vector<QString> PictureFiles;
    qint64 DecodedBytes = 0;

    TSheetFixture()
    {
        TTessaroGlobals &g = TessaroGlobals();
        g.PlacingMode = 1;
        g.Param.WorkFolder = Folder.path() + "/work/";
        Document.PageWidthMm = 210;
        Document.PageHeightMm = 297;
        Document.SetZoom(1.0);
        for (int i = 0; i < Items; ++i) {
            TBitmapSmart picture;
            PhotoLike(picture, quint32(i + 1));
            PictureFiles.push_back(Folder.path() + QStringLiteral("/picture%1.bmp").arg(i));
            picture.SaveFile(PictureFiles.back(), 24, 0);
            // At three bytes a pixel a picture takes 1200 x 800 x 3 = 2,880,000 bytes, about 28.8
            // MB for all ten.
            DecodedBytes += qint64(picture.Bitmap.DataSize());
            // The document already has its first frame, so only items 1 to 9 add one.
            if (i > 0)
                Document.Frames.push_back(Document.NewFrame());
            TQvCustomFrame &frame = *Document.Frames[size_t(i)];
            const QRect pictureBox(PictureLeft, PictureTop, PictureBoxWidth, PictureBoxHeight);
            // The picture is added before the text because DrawDirect expects it at Objects[0].
            auto &image = static_cast<TQvImageObject &>(AddRegion(frame, RectangleShape(pictureBox), okImage));
            image.SetPictureFile(PictureFiles.back(), true);
            image.SetStretchMode(stStretch);
            const QRect textBox(TextLeft, TextTop, TextWidth, TextHeight);
            static_cast<TQvTextObject &>(AddRegion(frame, RectangleShape(textBox), okText)).SetText(ItemText(i));
            Sheet.AddPlacement();
            const QPoint at = ItemPosition(i);
            Sheet.SetPlacementPosition(i, at.x(), at.y(), 0);
            Sheet.RenderPlacement(i, ItemWidth, ItemHeight, 1.0, Document);
        }
    }
};

qint64 PeakGrowth = 0;
qint64 GrowthLimit = 0;

// Built on the first call, which main makes after creating the QApplication and before the
// benchmarks, so the setup is in neither timing.
TSheetFixture &Fixture()
{
    static TSheetFixture fixture;
    return fixture;
}

// Answers the printer's questions with constants, so a run never waits for a user.
class TUnattendedChoices : public TPrintChoices {
public:
    bool PrintDialog(TPrinterDevice &) override { return true; }
    bool OversizeCheckOn() override { return false; }
    int OversizeChoice() override { return 1; }
    int SecondSide(int &shift) override
    {
        shift = 0;
        return IDOK;
    }
};

void PrintDriver(benchmark::State &state)
{
    TSheetFixture &f = Fixture();
    const QString path = f.Folder.path() + "/driver.pdf";
    TUnattendedChoices choices;
    TSheetPrintSource source(f.Document, f.Sheet);
    qint64 growth = 0;
    for (auto _ : state) {
        const qint64 before = ProcessStatusBytes("VmRSS:");
        // The peak is reset after the resident size is read and before the device exists;
        // otherwise the high-water mark could still be that of the fixture's setup.
        ResetProcessPeak();
        auto pdf = TQtPrinterDevice::PdfFile(path, Dpi);
        TPrintPrinter printer(pdf.get(), &choices);
        printer.SetSource(&source);
        bool split = false;
        // Finish() is called only when the passes succeeded, and within the timed loop, so
        // completing the PDF counts towards the driver's cost.
        if (printer.PrintPasses(false, split) != 1 || !pdf->Finish())
            state.SkipWithError("the print failed");
        growth = std::max(growth, ProcessStatusBytes("VmHWM:") - before);
    }
    // A band of a megapixel is held at most twice: as 32-bit colour for the printer engine and
    // as the engine's own copy of it.
    GrowthLimit = f.DecodedBytes + qint64(TPrintPrinter::BandPixels) * 8;
    // Each repetition calls this function anew, so the global keeps the worst growth of them all,
    // while the time comparison takes the fastest.
    PeakGrowth = std::max(PeakGrowth, growth);
    state.counters["growth_MB"] = double(growth) / 1e6;
    state.counters["limit_MB"] = double(GrowthLimit) / 1e6;
    state.counters["pdf_MB"] = double(QFile(path).size()) / 1e6;
}

void DrawDirect(benchmark::State &state)
{
    TSheetFixture &f = Fixture();
    const QString path = f.Folder.path() + "/direct.pdf";
    std::vector<QImage> pictures;
    for (int i = 0; i < Items; ++i) {
        // The cast is unchecked and relies on the order in which the fixture adds its regions.
        // Collecting the images here keeps that work out of the timed loop.
        auto *image = static_cast<TQvImageObject *>(f.Document.Frames[size_t(i)]->Objects[0].get());
        pictures.push_back(image->Info.Raster->Bitmap.WrapImage());
    }
    // Converts design units to printer dots. With 150 units to the inch the scale is 2, so the
    // first picture starts at (60 + 20) x 2 = 160 dots.
    const double scale = Dpi / double(DesignResolution);
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setResolution(Dpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the painter's origin is the corner of the page, as the item positions
        // assume.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(int(12 * scale));
        painter.setFont(font);
        for (int i = 0; i < Items; ++i) {
            const QPoint at = ItemPosition(i);
            const QRectF box((at.x() + PictureLeft) * scale, (at.y() + PictureTop) * scale, PictureBoxWidth * scale,
                             PictureBoxHeight * scale);
            painter.drawImage(box, pictures[size_t(i)]);
            painter.drawText(QRectF((at.x() + TextLeft) * scale, (at.y() + TextTop) * scale, TextWidth * scale,
                                    TextHeight * scale),
                             ItemText(i));
        }
        // Completes the document inside the timed loop, as Finish() does in PrintDriver.
        painter.end();
    }
    state.counters["pdf_MB"] = double(QFile(path).size()) / 1e6;
}

// Iterations(1) adds "/iterations:1" to the reported names, and main looks the results up by those
// full names, so the two must change together.
BENCHMARK(PrintDriver)->Repetitions(5)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(DrawDirect)->Repetitions(5)->Unit(benchmark::kMillisecond)->Iterations(1);

}   // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is created, so it must be set first. A
    // platform already chosen in the environment is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture();   // pictures decoded before anything is measured
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ReportLimit(reporter.Ratio("PrintDriver/iterations:1", "DrawDirect/iterations:1"), 1.2,
                         "the driver's print costs %.2f times the direct drawing (limit 1.2)\n");
    int status = reporter.ExitStatus();
    // GrowthLimit is still zero when a benchmark filter left PrintDriver out, and then there is no
    // growth to judge.
    if (GrowthLimit > 0) {
        std::printf("memory grew by %.1f MB while printing (limit %.1f MB: the pictures' %.1f MB and one band)\n",
                    PeakGrowth / 1e6, GrowthLimit / 1e6, Fixture().DecodedBytes / 1e6);
        // Growth equal to the limit passes. A failure already recorded for the time ratio is kept,
        // since status is only ever raised here.
        if (PeakGrowth > GrowthLimit)
            status = 1;
    }
    benchmark::Shutdown();
    return status;
}
