// The spreadsheet import of a sheet of 100,000 rows and 8 columns (65,000 in .xls, its format's
// limit) up to the filled merge database, against the libraries doing the least of the same work
// in the same run: liborcus loading the .xlsx and .ods into its own document, libfreexl reading
// every cell of the .xls, liborcus's CSV parser copying every cell into a std::string. After the
// run each ratio of the fastest repetitions must stay within its limit (1.0, 1.0, 1.1, 1.5), else
// the run fails. The sheets are written first by make_sheets.py.
// GCC 12 at -O3 warns of overlapping copies inside std::string's constructor (a known misfire).
#pragma GCC diagnostic ignored "-Wrestrict"

#include "document/database/PrintDataBase.h"
#include "document/database/SheetImport.h"
#include "document/database/SheetReader.h"

#include "bench/common/FastestReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <freexl.h>
#include <orcus/csv_parser.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int Rows = 100000;

const QString &SheetFolder()
{
    static QTemporaryDir folder;
    static bool made = false;
    if (!made) {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TESSARO_BENCH_SOURCE_DIR "/make_sheets.py"), folder.path(), QString::number(Rows)});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            std::fprintf(stderr, "the sheets could not be written: %s\n", python.readAllStandardError().constData());
            std::exit(2);
        }
        made = true;
    }
    static const QString path = folder.path() + u'/';
    return path;
}

QByteArray SheetBytes(const char *name)
{
    QFile file(SheetFolder() + QLatin1String(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void Import(benchmark::State &state, const char *name)
{
    const QByteArray bytes = SheetBytes(name);
    for (auto _ : state) {
        const TSheetRegion region = ReadSheetRegion(bytes);
        TPrintDB db;
        ImportSheetRegion(region, OfferedHeaders(region), QStringLiteral("people"), db);
        benchmark::DoNotOptimize(db.RecordCount());
        if (db.FieldCount() != 8 || db.RecordCount() < 65000)
            state.SkipWithError("the import did not read the sheet");
    }
}

template <class Filter>
void OrcusDocument(benchmark::State &state, const char *name)
{
    const QByteArray bytes = SheetBytes(name);
    for (auto _ : state) {
        orcus::spreadsheet::document doc({1048576, 16384});
        orcus::spreadsheet::import_factory factory(doc);
        Filter filter(&factory);
        filter.read_stream(std::string_view(bytes.constData(), size_t(bytes.size())));
        benchmark::DoNotOptimize(doc.get_sheet_count());
    }
}

void OrcusXlsxDocument(benchmark::State &state) { OrcusDocument<orcus::orcus_xlsx>(state, "people.xlsx"); }
void OrcusOdsDocument(benchmark::State &state) { OrcusDocument<orcus::orcus_ods>(state, "people.ods"); }

void FreexlEveryCell(benchmark::State &state)
{
    const std::string path = (SheetFolder() + QStringLiteral("people.xls")).toStdString();
    for (auto _ : state) {
        const void *book = nullptr;
        freexl_open(path.c_str(), &book);
        freexl_select_active_worksheet(book, 0);
        unsigned int rows = 0;
        unsigned short columns = 0;
        freexl_worksheet_dimensions(book, &rows, &columns);
        std::vector<std::string> texts;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue cell;
                freexl_get_cell_value(book, r, c, &cell);
                if (cell.type == FREEXL_CELL_TEXT || cell.type == FREEXL_CELL_SST_TEXT)
                    texts.emplace_back(cell.value.text_value);
                else if (cell.type == FREEXL_CELL_DOUBLE)
                    texts.push_back(std::to_string(cell.value.double_value));
                else if (cell.type == FREEXL_CELL_INT)
                    texts.push_back(std::to_string(cell.value.int_value));
            }
        freexl_close(book);
        benchmark::DoNotOptimize(texts.size());
    }
}

struct TCopyCells {
    std::vector<std::string> Cells;
    void begin_parse() {}
    void end_parse() {}
    void begin_row() {}
    void end_row() {}
    void cell(const char *p, size_t n, bool) { Cells.emplace_back(p, n); }
};

void OrcusCsvCopy(benchmark::State &state)
{
    const QByteArray bytes = SheetBytes("people.csv");
    for (auto _ : state) {
        orcus::csv::parser_config config;
        config.delimiters = ",";
        config.text_qualifier = '"';
        TCopyCells handler;
        orcus::csv_parser<TCopyCells> parser(bytes.constData(), size_t(bytes.size()), handler, config);
        parser.parse();
        benchmark::DoNotOptimize(handler.Cells.size());
    }
}

constexpr int Repeats = 5;

}   // namespace

BENCHMARK_CAPTURE(Import, xlsx, "people.xlsx")->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);
BENCHMARK(OrcusXlsxDocument)->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);
BENCHMARK_CAPTURE(Import, ods, "people.ods")->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);
BENCHMARK(OrcusOdsDocument)->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);
BENCHMARK_CAPTURE(Import, xls, "people.xls")->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);
BENCHMARK(FreexlEveryCell)->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);
BENCHMARK_CAPTURE(Import, csv, "people.csv")->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);
BENCHMARK(OrcusCsvCopy)->Unit(benchmark::kMillisecond)->Repetitions(Repeats)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SheetFolder();
    TFastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.ReportLimit(reporter.Ratio("Import/xlsx/iterations:1", "OrcusXlsxDocument/iterations:1"), 1.0,
                         "import .xlsx / liborcus document: %.2f (limit 1.0)\n");
    reporter.ReportLimit(reporter.Ratio("Import/ods/iterations:1", "OrcusOdsDocument/iterations:1"), 1.0,
                         "import .ods / liborcus document: %.2f (limit 1.0)\n");
    reporter.ReportLimit(reporter.Ratio("Import/xls/iterations:1", "FreexlEveryCell/iterations:1"), 1.1,
                         "import .xls / libfreexl every cell: %.2f (limit 1.1)\n");
    reporter.ReportLimit(reporter.Ratio("Import/csv/iterations:1", "OrcusCsvCopy/iterations:1"), 1.5,
                         "import .csv / liborcus CSV copy: %.2f (limit 1.5)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
