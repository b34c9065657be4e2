// Reading every value of one section of an ini file that holds 4,000, 40,000 and 400,000 keys
// there (a damaged FrameParam.ini): the time per key must stay flat as the section grows, and
// writing one value back costs one pass over the file.
#include "platform/rt/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QString WriteSection(const QTemporaryDir &dir, int keys)
{
    QByteArray bytes = "[other]\na=1\n[main_info]\n";
    for (int i = 0; i < keys; ++i)
        bytes += "key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    const QString path = dir.path() + "/FrameParam.ini";
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

void ReadSectionValues(benchmark::State &state)
{
    QTemporaryDir dir;
    const TIniFile ini(WriteSection(dir, int(state.range(0))));
    QStringList lines;
    for (auto _ : state) {
        ini.ReadSectionValues(QStringLiteral("main_info"), lines);
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void WriteOneValue(benchmark::State &state)
{
    QTemporaryDir dir;
    TIniFile ini(WriteSection(dir, int(state.range(0))));
    int n = 0;
    for (auto _ : state)
        ini.WriteInteger(QStringLiteral("main_info"), QStringLiteral("unit"), ++n % 3 + 1);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(ReadSectionValues)->ArgName("keys")->Arg(4000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOneValue)->ArgName("keys")->Arg(4000)->Arg(40000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
