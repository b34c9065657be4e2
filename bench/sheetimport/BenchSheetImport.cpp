// The spreadsheet import of a sheet of 100,000 rows and 8 columns (65,000 in .xls, its format's
// limit) up to the filled merge database, against the libraries doing the least of the same work
// in the same run: liborcus loading the .xlsx and .ods into its own document, libfreexl reading
// every cell of the .xls, liborcus's CSV parser copying every cell into a std::string. Each case
// runs once a round, beside its peer, from where the peer starts (the .xls from the file on disk,
// the others from its bytes in memory), and each ratio is the median over the rounds of the paired
// runs; it must stay within its limit (1.0, 1.0, 1.1, 1.5), else the run fails. Then the peak
// memory of one import of each workbook (the most the program and its reading child hold at one
// moment) is measured in a process of its own against liborcus's load of the same file into its
// document, which it must not exceed. The sheets are written first by make_sheets.py.
// GCC 12 at -O3 warns of overlapping copies inside std::string's constructor (a known misfire).
#pragma GCC diagnostic ignored "-Wrestrict"

#include "document/database/PrintDataBase.h"
#include "document/database/SheetImport.h"
#include "document/database/SheetReader.h"

#include "bench/common/FastestReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <freexl.h>
#include <orcus/csv_parser.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/document.hpp>
#include <orcus/spreadsheet/factory.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <thread>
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

void FillFrom(benchmark::State &state, const TSheetRegion &region)
{
    TPrintDB db;
    ImportSheetRegion(region, OfferedHeaders(region), QStringLiteral("people"), db);
    benchmark::DoNotOptimize(db.RecordCount());
    if (db.FieldCount() != 8 || db.RecordCount() < 65000)
        state.SkipWithError("the import did not read the sheet");
}

// From the file's bytes in memory, where liborcus's load and CSV parser start too.
void Import(benchmark::State &state, const char *name)
{
    const QByteArray bytes = SheetBytes(name);
    for (auto _ : state)
        FillFrom(state, ReadSheetRegion(bytes));
}

// From the file on disk, which libfreexl opens by its path in the peer: the import window's path.
void ImportFile(benchmark::State &state, const char *name)
{
    const QString path = SheetFolder() + QLatin1String(name);
    for (auto _ : state)
        FillFrom(state, ReadSheetFile(path));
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

constexpr int Rounds = 5;

void RegisterRound()
{
    const auto add = [](const char *name, auto function, auto... args) {
        benchmark::RegisterBenchmark(name, function, args...)->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    add("Import/xlsx", Import, "people.xlsx");
    add("OrcusXlsxDocument", OrcusXlsxDocument);
    add("Import/ods", Import, "people.ods");
    add("OrcusOdsDocument", OrcusOdsDocument);
    add("Import/xls", ImportFile, "people.xls");
    add("FreexlEveryCell", FreexlEveryCell);
    add("Import/csv", Import, "people.csv");
    add("OrcusCsvCopy", OrcusCsvCopy);
}

// ---------------------------------------------------------------- peak memory

// A line of a /proc status file in kilobytes (-1 when it has none).
long KilobytesIn(const QByteArray &text, const char *key)
{
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

QByteArray ProcText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// VmHWM is the peak of this process image (which, unlike the resource usage, does not start
// from the peak of the process that started it).
long StatusKilobytes(const char *key) { return KilobytesIn(ProcText(QStringLiteral("/proc/self/status")), key); }

// The memory this process and its children hold at one moment, in kilobytes: this process's
// resident pages of its own and of the files it maps; its memory files, mapped or not (a child
// that writes one with write() holds its pages in no resident set); and what each child holds
// beside what it shares with this process (pages copied on write since the fork, or new).
long HeldNowKilobytes()
{
    const QByteArray status = ProcText(QStringLiteral("/proc/self/status"));
    long memoryFiles = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString path = fds.filePath(fd);
        struct stat file {};
        if (QFile::symLinkTarget(path).startsWith(QLatin1String("/memfd:")) && stat(path.toLocal8Bit().constData(), &file) == 0)
            memoryFiles += long(file.st_blocks) / 2;
    }
    long children = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QByteArray &pid : ProcText(QStringLiteral("/proc/self/task/%1/children").arg(task)).split(' ')) {
            if (pid.trimmed().isEmpty())
                continue;
            const QByteArray rollup = ProcText(QStringLiteral("/proc/%1/smaps_rollup").arg(QString::fromLatin1(pid.trimmed())));
            children += std::max(0L, KilobytesIn(rollup, "Private_Clean:")) + std::max(0L, KilobytesIn(rollup, "Private_Dirty:"));
        }
    // A memory file this process maps is counted once: as the file while it is open, else mapped.
    return KilobytesIn(status, "RssAnon:") + KilobytesIn(status, "RssFile:") +
           std::max(KilobytesIn(status, "RssShmem:"), memoryFiles) + children;
}

// The most memory HeldNowKilobytes shows while it lives, looked at every millisecond.
class TPeakSampler {
public:
    TPeakSampler()
        : FThread([this] {
              while (!FStop.load()) {
                  FPeak = std::max(FPeak.load(), HeldNowKilobytes());
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~TPeakSampler() { Stop(); }
    long Stop()
    {
        if (FThread.joinable()) {
            FStop = true;
            FThread.join();
        }
        return FPeak.load();
    }

private:
    std::atomic<bool> FStop{false};
    std::atomic<long> FPeak{0};
    std::thread FThread;
};

// Run in a process of its own: one import or one load of a sheet, then the peak. The import's
// is the most this process and its reading child held at one moment, sampled through the import
// until the child is gone, and never below this process's own exact peak.
int MeasurePeak(const std::string &what, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    long held = 0;
    if (what == "import") {
        TPeakSampler sampler;
        {
            const TSheetRegion region = ReadSheetRegion(bytes);
            TPrintDB db;
            ImportSheetRegion(region, OfferedHeaders(region), QStringLiteral("people"), db);
            if (db.RecordCount() < 65000)
                return 2;
        }
        // The reading child is reaped in the background; it is looked at until it is.
        rusage children{};
        for (int k = 0; k < 1000 && (getrusage(RUSAGE_CHILDREN, &children), children.ru_maxrss == 0); ++k)
            QThread::msleep(10);
        held = sampler.Stop();
    } else {
        orcus::spreadsheet::document doc({1048576, 16384});
        orcus::spreadsheet::import_factory factory(doc);
        const std::string_view stream(bytes.constData(), size_t(bytes.size()));
        if (path.endsWith(QLatin1String(".ods"))) {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(stream);
        } else {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(stream);
        }
    }
    std::printf("%ld\n", std::max(StatusKilobytes("VmHWM:"), held));
    return 0;
}

long PeakOf(const char *program, const char *what, const QString &path)
{
    QProcess child;
    child.start(QString::fromLocal8Bit(program), {QStringLiteral("--peak"), QString::fromLatin1(what), path});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toLong();
}

// The peak of our import over liborcus's load, each the median of three processes.
std::optional<double> PeakRatio(const char *program, const char *sheet)
{
    const QString path = SheetFolder() + QLatin1String(sheet);
    std::vector<double> ratios;
    for (int k = 0; k < 3; ++k) {
        const long ours = PeakOf(program, "import", path);
        const long theirs = PeakOf(program, "orcus", path);
        if (ours <= 0 || theirs <= 0)
            return std::nullopt;
        std::printf("peak memory %s: import %ld KiB, liborcus %ld KiB\n", sheet, ours, theirs);
        ratios.push_back(double(ours) / double(theirs));
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios[1];
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--peak")
        return MeasurePeak(argv[2], QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SheetFolder();
    TFastestReporter reporter;
    RunRounds(reporter, Rounds, RegisterRound);
    reporter.ReportLimit(reporter.PairedRatio("Import/xlsx/iterations:1", "OrcusXlsxDocument/iterations:1"), 1.0,
                         "import .xlsx / liborcus document: %.2f (limit 1.0)\n");
    reporter.ReportLimit(reporter.PairedRatio("Import/ods/iterations:1", "OrcusOdsDocument/iterations:1"), 1.0,
                         "import .ods / liborcus document: %.2f (limit 1.0)\n");
    reporter.ReportLimit(reporter.PairedRatio("Import/xls/iterations:1", "FreexlEveryCell/iterations:1"), 1.1,
                         "import .xls / libfreexl every cell: %.2f (limit 1.1)\n");
    reporter.ReportLimit(reporter.PairedRatio("Import/csv/iterations:1", "OrcusCsvCopy/iterations:1"), 1.5,
                         "import .csv / liborcus CSV copy: %.2f (limit 1.5)\n");
    reporter.ReportLimit(PeakRatio(argv[0], "people.xlsx"), 1.0, "peak memory .xlsx import / liborcus load: %.2f (limit 1.0)\n");
    reporter.ReportLimit(PeakRatio(argv[0], "people.ods"), 1.0, "peak memory .ods import / liborcus load: %.2f (limit 1.0)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
