// The open document's undo history on a frame of 200 regions, 20 of them pictures of 640 x 480:
// taking a snapshot and undoing it again must cost at most 2 times one serialisation of that
// frame (its frame section written in memory), else the run fails. Both copies share the decoded
// pictures, so neither reads a picture file.
#include "document/form/WorkForm.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "foundation/state/TessaroGlobal.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include "bench/common/DesignBuilders.h"
#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Only a name handed to SaveFrameSection(); the bytes themselves go to a QBuffer.
const QString DesignPath = QStringLiteral("/nonexistent/Bench.shp");

// One folder for the whole run, made on the first call and removed with its pictures at program
// exit.
QTemporaryDir &PictureFolder()
{
    static QTemporaryDir folder;
    return folder;
}

void FillFrame(TQvCustomFrame &frame)
{
    for (int i = 0; i < 200; ++i) {
        // Multiples of 10 give 20 pictures and i % 4 == 1 gives 50 texts, which leaves 130
        // contours: 20 is a picture, 21 a text, 22 a contour. The two tests never meet, since i %
        // 4 == 1 is always odd.
        TQvObject &object = AddRegion(frame, GridShape(i), i % 10 == 0 ? okImage : i % 4 == 1 ? okText : okContour);
        if (auto *text = dynamic_cast<TQvTextObject *>(&object))
            text->SetText(QStringLiteral("Text %1").arg(i));
        if (auto *image = dynamic_cast<TQvImageObject *>(&object)) {
            const QString file = PictureFolder().path() + QStringLiteral("/picture%1.png").arg(i);
            // Document() runs again for each benchmark run, so the files of an earlier one are
            // used again.
            if (!QFileInfo::exists(file)) {
                QImage picture(640, 480, QImage::Format_RGB32);
                picture.fill(QColor::fromHsv(i, 200, 200));
                picture.save(file);
            }
            image->SetPictureFile(file, true);
        }
    }
}

std::unique_ptr<TWorkForm> Document()
{
    auto doc = std::make_unique<TWorkForm>();
    doc->PageWidthMm = 210;
    doc->PageHeightMm = 297;
    doc->SetZoom(1.0);
    doc->CurrentFrame = 0;
    FillFrame(*doc->Frame(0));
    // The history needs this first state beneath the snapshots that the timed loop takes and
    // undoes.
    TWorkForm::TakeSnapshot(*doc);
    return doc;
}

void SerialiseFrame(benchmark::State &state)
{
    // Built before the loop, so neither drawing the pictures nor filling the frame is timed.
    std::unique_ptr<TWorkForm> doc = Document();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        doc->Frame(0)->SaveFrameSection(out, DesignPath, smArchiveCopy);
        benchmark::DoNotOptimize(bytes.constData());
    }
}

void SnapshotAndUndo(benchmark::State &state)
{
    std::unique_ptr<TWorkForm> doc = Document();
    for (auto _ : state) {
        TWorkForm::TakeSnapshot(*doc);
        TWorkForm::UndoLastChange(*doc);
    }
    // The counts must not depend on the number of rounds: each snapshot has to take the place of
    // the one undone before it. A history that grew would make the measured cost meaningless, so
    // the run is marked as an error.
    if (doc->UndoCount != 2 || doc->UndoPosition != 2)
        state.SkipWithError("the history did not step as expected");
}

BENCHMARK(SerialiseFrame)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnapshotAndUndo)->Repetitions(5)->Unit(benchmark::kMicrosecond);

}   // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions. For example, 300 us against 200 us gives 1.5
    // and passes.
    reporter.ReportLimit(reporter.Ratio("SnapshotAndUndo", "SerialiseFrame"), 2.0,
                         "a snapshot and an undo cost %.2f times one serialisation of the frame (limit 2)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
