// The template download window against a publisher on 127.0.0.1: reading a hostile template
// list of 10 million names that are all dropped, ticking and unticking a category of 100,000
// templates (a double click on it, with the shown tree view's work), and fetching batches of 50
// and 200 packages out of that category. After the run the cost per package of the larger
// batch must stay within 1.5 times that of the smaller one, else the run fails.
#include "exchange/FormDownloadElements.h"
#include "exchange/TemplateCatalogue.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tests/common/LocalHttpServer.h"

#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int CategorySize = 100000;
// The number of packages the server holds and also the larger batch. It must not exceed
// CategorySize, because a batch takes its templates from the front of the category.
constexpr int MostPackages = 200;

// Makes the missing parent folders first. If the file can't be opened, nothing is written and
// nothing is reported.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Members are destroyed in reverse order, so the window goes first, while the dialog service, the
// server and the program folder still exist. Many points into the window's tree and owns nothing.
struct TFixture {
    QTemporaryDir Program;
    TLocalHttpServer Server;
    TScriptedDialogService Dialogs;
    std::unique_ptr<TDialogServiceScope> Scope;
    std::unique_ptr<TFormDownloadElements> Dialog;
    TDownloadItem *Many = nullptr;

    // The settings, the ini files and the served lists must all be in place before the window is
    // made and its tree expanded.
    TFixture()
    {
        // Keeps a proxy set in the environment from taking the loopback requests. Both spellings
        // are set because libraries differ in which one they read.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        Server.Start();
        TTessaroParam &param = TessaroGlobals().Param;
        const QString root = Program.path() + u'/';
        param.ProgramFolder = root;
        param.InterfaceFolder = root + QStringLiteral("Interf/");
        param.WorkFolder = root + QStringLiteral("work/");
        QDir().mkpath(param.WorkFolder);
        for (int n = 0; n <= 300; ++n) {
            TessaroGlobals().MessageList.append(QStringLiteral("M%1").arg(n));
            TessaroGlobals().CaptionList.append(QStringLiteral("C%1").arg(n));
        }
        // The 23 and the name Many return, the latter in lower case, in the served paths under
        // /pub/readyforms/23/many/, so they must change together.
        WriteFile(param.InterfaceFolder + QStringLiteral("FrameParam.ini"),
                  "[main_gallery]\nGreeting Cards=23;general;x.jpg;1;;\n[Greeting Cards]\nMany=Many;x;\nFew=Few;x;\n");
        WriteFile(param.InterfaceFolder + QStringLiteral("inet.ini"),
                  "[Publishers]\n1=" + Server.BaseUrl().toUtf8() + "pub/;Local publisher;-;\n[Servers]\nCGIServer=" +
                      Server.BaseUrl().toUtf8() + "cgi-bin/report?\n");
        QByteArray list;
        // For i = 7 the line is "t7/Template 7/2000/100"; 2000 is also the byte length of each
        // package served below.
        for (int i = 0; i < CategorySize; ++i)
            list += "t" + QByteArray::number(i) + "/Template " + QByteArray::number(i) + "/2000/100\n";
        Server.Serve("/pub/readyforms/23/many/fileslist.eng", list);
        // Only the first 200 templates have a package behind them, enough for the larger batch.
        // Number 27 is 2000 times the letter b.
        for (int i = 0; i < MostPackages; ++i)
            Server.Serve("/pub/readyforms/23/many/t" + QByteArray::number(i) + ".sha", QByteArray(2000, char('a' + i % 26)));
        Dialogs.SetUnexpectedHandler([](const QString &) {});
        Scope = std::make_unique<TDialogServiceScope>(Dialogs);

        Dialog = std::make_unique<TFormDownloadElements>();
        Dialog->show();
        // The tree is opened level by level, publisher, cards, category, and each child is asked
        // for only after its parent was expanded.
        TDownloadItem *publisher = Dialog->Tree->TopNode(0);
        Dialog->TreeView->expand(Dialog->Tree->indexFromItem(publisher));
        TDownloadItem *cards = publisher->ChildNode(0);
        // Many stays null here, which the benchmarks that use the window check and report as an
        // error.
        if (!cards)
            return;
        Dialog->TreeView->expand(Dialog->Tree->indexFromItem(cards));
        Many = cards->ChildNode(0);
        if (Many)
            Dialog->TreeView->expand(Dialog->Tree->indexFromItem(Many));
        // Work still queued from showing and expanding is done now and does not fall into the
        // first timed round.
        QApplication::processEvents();
    }
};

// Made on first use and gone before the application object is.
std::unique_ptr<TFixture> TheFixture;

// Built on demand, so a run filtered to the list parsing alone starts no server and no window.
// Later callers get the same window, with whatever ticks the earlier ones left.
TFixture &Fixture()
{
    if (!TheFixture)
        TheFixture = std::make_unique<TFixture>();
    return *TheFixture;
}

void HostileListOfDroppedNames(benchmark::State &state)
{
    // Each line has 16 bytes and a backslash in its name, so the list takes 160 MB, built once
    // outside the timing.
    QByteArray bytes = QByteArray("a\\b/Dropped/1/1\n").repeated(10000000);
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const auto entries = ParseFilesList(buffer);
        benchmark::DoNotOptimize(entries.size());
    }
}

void TickCategory(benchmark::State &state)
{
    TFixture &f = Fixture();
    // The row count shows that the whole list arrived; with fewer rows the figures would describe
    // a smaller category.
    if (!f.Many || f.Many->rowCount() != CategorySize) {
        state.SkipWithError("the category did not load");
        return;
    }
    for (auto _ : state) {
        f.Dialog->TreeViewDblClick(f.Many);   // ticks every template, the next round unticks them
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * CategorySize);
}

void BatchOfPackages(benchmark::State &state)
{
    TFixture &f = Fixture();
    const int n = int(state.range(0));
    if (!f.Many || f.Many->rowCount() != CategorySize) {
        state.SkipWithError("the category did not load");
        return;
    }
    QTemporaryDir target;
    f.Dialog->EditDstDir->setText(target.path());
    for (auto _ : state) {
        // Ticking the batch is preparation and is kept out of the time.
        state.PauseTiming();
        // A double click toggles, so a category still ticked is cleared before the batch is
        // chosen.
        if (f.Many->Info()->Selected)
            f.Dialog->TreeViewDblClick(f.Many);   // untick the category
        for (int i = 0; i < n; ++i)
            f.Dialog->TreeViewDblClick(f.Many->ChildNode(i));
        state.ResumeTiming();
        f.Dialog->ButtonStartDownloadClick();
        state.PauseTiming();
        // Empties the target folder, so that each round downloads into the same starting state.
        for (const QString &name : QDir(target.path()).entryList(QDir::Files))
            QFile::remove(target.path() + u'/' + name);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(HostileListOfDroppedNames)->Repetitions(3)->Unit(benchmark::kMillisecond);
// An even number of rounds ticks and unticks equally often and leaves the category as it was
// found.
BENCHMARK(TickCategory)->Iterations(4)->Repetitions(3)->Unit(benchmark::kMillisecond);
// The fixed iteration count becomes part of the benchmark's name, which main() must spell the same
// way.
BENCHMARK(BatchOfPackages)->Arg(50)->Arg(MostPackages)->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Turns the ratio of whole batches into one per package: a batch of 200 that takes 4 times as
    // long as one of 50 gives 4 * 50 / 200 = 1.0, and 8 times as long gives 2.0, over the limit.
    // Without a ratio no limit is reported.
    if (const auto ratio = reporter.Ratio("BatchOfPackages/" + std::to_string(MostPackages) + "/iterations:2",
                                          "BatchOfPackages/50/iterations:2"))
        reporter.ReportLimit(std::optional<double>(*ratio * 50 / MostPackages), 1.5,
                             "a batch of 200 packages costs %.2f times per package what one of 50 costs (limit 1.5)\n");
    // The window must be destroyed while the application object is alive; left to static
    // destruction it would outlive it.
    TheFixture.reset();
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
