// Drawing a frame of texts at 150 dots per inch (design pixels at zoom 1): the twenty texts in
// lines in rectangles, the same twenty letter by letter around ellipses, along lines, and all
// sixty. After the run the outline layout is compared with the rectangle layout of the same
// texts: it must cost at most 5 times as much, else the run fails. A single rectangle text of
// 1 and 4 MiB is drawn as well: its cost per character must stay flat within 1.5 times. Each
// case runs once a round; the ratios are medians over the rounds of the paired runs.
#include "TextFrameFixture.h"

#include "foundation/state/TessaroGlobal.h"

#include <QGuiApplication>
#include <QImage>
#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

void DrawFrame(benchmark::State &state)
{
    ResetTessaroGlobals();
    const std::unique_ptr<TTextFrame> frame = MakeTextFrame(int(state.range(0)));
    QImage image(frame->Shapes.FrameWidth, frame->Shapes.FrameHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    TDc dc(&image);
    dc.SetBkMode(bmTransparent);
    frame->Draw(dc);   // fonts built once, as in a running program
    for (auto _ : state)
        frame->Draw(dc);
    state.SetItemsProcessed(state.iterations() * int64_t(frame->Objects.size()));
}


// Words and blanks with a line end now and then, about the given number of characters.
QString LongText(qsizetype characters)
{
    QString text;
    text.reserve(characters + 64);
    for (int i = 0; text.size() < characters; ++i) {
        text += TextFrameText(i);
        text += i % 40 == 39 ? QStringLiteral("\r\n") : QStringLiteral(" ");
    }
    return text;
}

void DrawLongRectangleText(benchmark::State &state)
{
    ResetTessaroGlobals();
    const std::unique_ptr<TTextFrame> frame = MakeTextFrame(tfRectangle);
    frame->Objects.resize(1);
    frame->Objects[0]->Info.Text = LongText(qsizetype(state.range(0)) << 10);
    QImage image(frame->Shapes.FrameWidth, frame->Shapes.FrameHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    TDc dc(&image);
    dc.SetBkMode(bmTransparent);
    frame->Draw(dc);
    for (auto _ : state)
        frame->Draw(dc);
    state.SetItemsProcessed(state.iterations() * int64_t(frame->Objects[0]->Info.Text.size()));
}

constexpr int Rounds = 5;

// Every case once a round, so each ratio sets runs made side by side under the same load.
void RegisterRound()
{
    benchmark::RegisterBenchmark("DrawFrame", DrawFrame)
        ->ArgName("layouts")
        ->Arg(tfRectangle)
        ->Arg(tfOutline)
        ->Arg(tfLine)
        ->Arg(tfAll)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("DrawLongRectangleText", DrawLongRectangleText)
        ->ArgName("kib")
        ->Arg(1024)
        ->Arg(4096)
        ->Unit(benchmark::kMillisecond);
}

}   // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterRound);
    reporter.ReportLimit(reporter.PairedRatio("DrawFrame/layouts:" + std::to_string(tfOutline),
                                              "DrawFrame/layouts:" + std::to_string(tfRectangle)),
                         5.0, "outline layout costs %.2f times the rectangle layout of the same texts (limit 5; "
                              "median of the paired runs)\n");
    if (const auto ratio = reporter.PairedRatio("DrawLongRectangleText/kib:4096", "DrawLongRectangleText/kib:1024"))
        reporter.ReportLimit(std::optional<double>(*ratio / 4), 1.5,
                             "a 4 MiB rectangle text costs %.2f times per character what a 1 MiB one costs (limit 1.5; "
                             "median of the paired runs)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
