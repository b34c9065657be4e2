// Sorting a merge database of 100,000 records of 8 fields by one column, against
// std::stable_sort of the same column's values with the same comparison (CompareUpper), once a
// round beside each other. After the run the database sort must cost at most 2 times the plain
// sort (median of the paired runs), else the run fails.
//
// Loading a database file of 500,000 records of 8 short values, against reading the same file
// into one QByteArray: time and growth of the peak resident size. The load must stay within 3
// times the file in memory (plus 16 MB for the process's own allocations), else the run fails.
#include "document/database/PrintDataBase.h"
#include "foundation/state/TessaroGlobal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include "bench/common/FastestReporter.h"
#include "bench/common/ProcessStatus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int RecordCount = 100000;
constexpr int FieldCount = 8;
constexpr int SortColumn = 2;

// Names of mixed case from a small alphabet, so that many values differ only in case or are
// equal and the sort's stability matters.
QString RandomValue(std::mt19937 &random)
{
    static const char letters[] = "abcdeKLMNOxyz ";
    std::uniform_int_distribution<int> length(3, 12), letter(0, int(sizeof letters) - 2), upper(0, 3);
    QString value;
    for (int i = length(random); i > 0; --i) {
        const QChar c = QChar::fromLatin1(letters[letter(random)]);
        value.append(upper(random) == 0 ? c.toUpper() : c);
    }
    return value;
}

const TPrintDB &Database()
{
    static TPrintDB db;
    if (db.RecordCount() == 0) {
        std::mt19937 random(1234);
        for (int f = 0; f < FieldCount; ++f) {
            db.AddField();
            db.Fields[f].FieldName = QStringLiteral("Field %1").arg(f);
        }
        for (int r = 0; r < RecordCount; ++r) {
            db.AppendRecord();
            for (int f = 0; f < FieldCount; ++f)
                db.Records[r][f] = RandomValue(random);
        }
    }
    return db;
}

void DatabaseSort(benchmark::State &state)
{
    const bool ascending = state.range(0) != 0;
    TPrintDB db;
    db.Fields = Database().Fields;
    for (auto _ : state) {
        state.PauseTiming();
        db.Records = Database().Records;
        state.ResumeTiming();
        db.Sort(SortColumn, ascending);
        benchmark::DoNotOptimize(db.Records.size());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

void StdStableSort(benchmark::State &state)
{
    const bool ascending = state.range(0) != 0;
    std::vector<QString> column;
    for (const Tfieldcols &record : Database().Records)
        column.push_back(record[SortColumn]);
    std::vector<QString> keys;
    for (auto _ : state) {
        state.PauseTiming();
        keys = column;
        state.ResumeTiming();
        if (ascending)
            std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return CompareUpper(a, b) < 0; });
        else
            std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) { return CompareUpper(b, a) < 0; });
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

// For comparison only: the plain sort of keys upper-cased beforehand, with the code-unit order.
void StdStableSortUpperKeys(benchmark::State &state)
{
    std::vector<QString> column;
    for (const Tfieldcols &record : Database().Records)
        column.push_back(UpperKey(record[SortColumn]));
    std::vector<QString> keys;
    for (auto _ : state) {
        state.PauseTiming();
        keys = column;
        state.ResumeTiming();
        std::stable_sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
    state.SetItemsProcessed(state.iterations() * RecordCount);
}

constexpr int LoadRecords = 500000;

// The file of 500,000 x 8 short values (3 to 12 characters), written once.
const QString &LoadFile()
{
    static QTemporaryDir folder;
    static QString path;
    if (path.isEmpty()) {
        TessaroGlobals().DatabaseFolder = folder.path();
        TPrintDB db;
        db.Name = QStringLiteral("load.pdb");
        std::mt19937 random(99);
        for (int f = 0; f < FieldCount; ++f)
            db.AddField();
        for (int r = 0; r < LoadRecords; ++r) {
            db.AppendRecord();
            Tfieldcols values;
            for (int f = 0; f < FieldCount; ++f)
                values.append(RandomValue(random));
            db.Records.last() = values;
        }
        db.SaveToFile();
        path = TPrintDB::FilePathOf(db.Name);
    }
    return path;
}

qint64 LoadGrowth = 0, ReadGrowth = 0, FileBytes = 0;

void DatabaseLoad(benchmark::State &state)
{
    const QString &path = LoadFile();
    FileBytes = QFileInfo(path).size();
    for (auto _ : state) {
        TPrintDB db;
        db.Name = QStringLiteral("load.pdb");
        const qint64 before = ProcessStatusBytes("VmRSS:");
        ResetProcessPeak();
        if (!db.Open(true) || db.RecordCount() != LoadRecords)
            state.SkipWithError("the database did not load");
        LoadGrowth = std::max(LoadGrowth, ProcessStatusBytes("VmHWM:") - before);
    }
    state.counters["file_MB"] = double(FileBytes) / 1e6;
    state.counters["growth_MB"] = double(LoadGrowth) / 1e6;
}

void ReadIntoByteArray(benchmark::State &state)
{
    const QString &path = LoadFile();
    for (auto _ : state) {
        const qint64 before = ProcessStatusBytes("VmRSS:");
        ResetProcessPeak();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("the file did not open");
        const QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.constData());
        ReadGrowth = std::max(ReadGrowth, ProcessStatusBytes("VmHWM:") - before);
    }
    state.counters["growth_MB"] = double(ReadGrowth) / 1e6;
}

// Arg 1 ascending, 0 descending; five repetitions each, the check takes the fastest.
constexpr int Rounds = 7;

// The sorts once a round, each beside its peer, so each ratio pairs runs made under the same load.
void RegisterSortRound()
{
    for (const int order : {1, 0}) {
        benchmark::RegisterBenchmark("DatabaseSort", DatabaseSort)->Arg(order)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("StdStableSort", StdStableSort)->Arg(order)->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("StdStableSortUpperKeys", StdStableSortUpperKeys)->Unit(benchmark::kMillisecond);
}

BENCHMARK(DatabaseLoad)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadIntoByteArray)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterSortRound);
    for (const char *order : {"1", "0"})
        reporter.ReportLimit(reporter.PairedRatio(std::string("DatabaseSort/") + order, std::string("StdStableSort/") + order),
                             2.0, "%s: the database sort costs %.2f times std::stable_sort (limit 2; median of the paired runs)\n",
                             *order == '1' ? "ascending" : "descending");
    if (const auto ratio = reporter.PairedRatio("DatabaseSort/1", "StdStableSortUpperKeys"))
        std::printf("ascending: the database sort costs %.2f times std::stable_sort of upper-cased keys"
                    " (for comparison)\n", *ratio);
    if (const auto ratio = reporter.Ratio("DatabaseLoad/iterations:1", "ReadIntoByteArray/iterations:1"))
        std::printf("loading 500,000 x 8 values costs %.2f times reading the file into one QByteArray\n", *ratio);
    if (FileBytes > 0) {
        std::printf("peak growth: load %.1f MB, one QByteArray %.1f MB, file %.1f MB\n", LoadGrowth / 1e6,
                    ReadGrowth / 1e6, FileBytes / 1e6);
        reporter.ReportLimit(std::optional<double>(double(LoadGrowth - (qint64(16) << 20)) / double(FileBytes)), 3.0,
                             "the load grows the process by %.2f times the file beyond 16 MB (limit 3)\n");
    }
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
