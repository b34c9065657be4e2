// Writing and reading a design of 10 and of 100 frames with 200 regions each (150 contours and
// 50 texts), in memory. The time must grow no faster than the number of frames: after the run
// the 100-frame case must cost at most 12 times the 10-frame case, else the run fails.
#include "document/form/QvCustomForm.h"
#include "document/objects/QvTextObject.h"
#include "foundation/state/TessaroGlobal.h"

#include <QBuffer>
#include <QGuiApplication>
#include "bench/common/DesignBuilders.h"
#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const QString DesignPath = QStringLiteral("/nonexistent/Bench.shp");

void AddRegions(TQvCustomFrame &frame)
{
    for (int i = 0; i < 200; ++i) {
        TQvObject &object = AddRegion(frame, GridShape(i), i % 4 == 0 ? okText : okContour);
        if (auto *text = dynamic_cast<TQvTextObject *>(&object))
            text->SetText(QStringLiteral("Text %1").arg(i));
    }
}

QByteArray DesignOf(int frames)
{
    TQvCustomForm doc;
    doc.PageWidthMm = 210;
    doc.PageHeightMm = 297;
    for (int f = 0; f < frames; ++f) {
        if (f > 0)
            doc.Frames.push_back(doc.NewFrame());
        doc.Frames[size_t(f)]->Caption = QString::number(f);
        AddRegions(*doc.Frames[size_t(f)]);
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    doc.WriteDesign(out, nullptr, DesignPath, smArchiveCopy);
    return bytes;
}

void LoadAndSave(benchmark::State &state)
{
    QByteArray bytes = DesignOf(int(state.range(0)));
    for (auto _ : state) {
        TQvCustomForm doc;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        if (!doc.ReadDesign(in, nullptr, DesignPath, lmOpen))
            state.SkipWithError("the design did not read");
        QByteArray written;
        QBuffer out(&written);
        out.open(QIODevice::WriteOnly);
        doc.WriteDesign(out, nullptr, DesignPath, smArchiveCopy);
        benchmark::DoNotOptimize(written.constData());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

constexpr int Rounds = 7;

// Both sizes once a round, so each 100-frame run is set against the 10-frame run beside it.
void RegisterRound()
{
    benchmark::RegisterBenchmark("LoadAndSave", LoadAndSave)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
}

}   // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterRound);
    reporter.ReportLimit(reporter.PairedRatio("LoadAndSave/100", "LoadAndSave/10"), 12.0,
                         "100 frames cost %.2f times 10 frames (limit 12; median of the paired runs)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
