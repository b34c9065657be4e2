// Sorting a merge database of 100,000 records of 8 fields by one column, against
// std::stable_sort of the same column's values with the same comparison (CompareUpper). After
// the run the database sort must cost at most 2 times the plain sort, else the run fails.
#include "document/database/PrintDataBase.h"

#include <QCoreApplication>
#include "bench/common/FastestReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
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
        db.Records.detach();
        state.ResumeTiming();
        db.Sort(SortColumn, ascending);
        benchmark::DoNotOptimize(db.Records.constData());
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

// Arg 1 ascending, 0 descending; five repetitions each, the check takes the fastest.
BENCHMARK(DatabaseSort)->Arg(1)->Arg(0)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(StdStableSort)->Arg(1)->Arg(0)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(StdStableSortUpperKeys)->Repetitions(5)->Unit(benchmark::kMillisecond);

}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *order : {"1", "0"})
        reporter.ReportLimit(reporter.Ratio(std::string("DatabaseSort/") + order, std::string("StdStableSort/") + order),
                             2.0, "%s: the database sort costs %.2f times std::stable_sort (limit 2)\n",
                             *order == '1' ? "ascending" : "descending");
    if (const auto ratio = reporter.Ratio("DatabaseSort/1", "StdStableSortUpperKeys"))
        std::printf("ascending: the database sort costs %.2f times std::stable_sort of upper-cased keys"
                    " (for comparison)\n", *ratio);
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
