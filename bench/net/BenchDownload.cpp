// Downloads a 200 MB package from a server on 127.0.0.1 three ways in one run: with the
// curl command, with the transfer session on this thread, and through the download manager
// (worker thread, progress to the GUI thread) as the download dialog does. Reports the
// throughput of each, the ratio to curl, and how much the process grew during the transfer.
//
// TESSARO_BENCH_NET_FOLDER picks the folder the files are written to (default: a temporary
// folder below /tmp); TESSARO_BENCH_NET_MB the package size in MB (default 200).
#include "exchange/DownloadManager.h"
#include "platform/net/HttpSession.h"
#include "tests/common/LocalHttpServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

struct TFixture {
    std::unique_ptr<QTemporaryDir> Dir;
    QString Package;
    qint64 Size = 0;
    TLocalHttpServer Server;
    QString Url;
    double BestMBs[3] = {0, 0, 0};   // curl, session, manager
    double WorstGrowthMB[3] = {0, 0, 0};
};

TFixture *Fixture = nullptr;

qint64 ResidentKB()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            qint64 kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Samples the resident size every few milliseconds while a transfer runs.
class TRssSampler {
public:
    TRssSampler() : FBase(ResidentKB()), FPeak(FBase)
    {
        FThread = std::thread([this] {
            while (!FStop) {
                FPeak = std::max<qint64>(FPeak, ResidentKB());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    double StopGrowthMB()
    {
        FStop = true;
        FThread.join();
        FPeak = std::max<qint64>(FPeak, ResidentKB());
        return double(FPeak - FBase) / 1024.0;
    }

private:
    qint64 FBase;
    std::atomic<qint64> FPeak;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

void Record(benchmark::State &state, int which, double seconds, double growthMB)
{
    const double mbs = double(Fixture->Size) / (1024.0 * 1024.0) / seconds;
    Fixture->BestMBs[which] = std::max(Fixture->BestMBs[which], mbs);
    Fixture->WorstGrowthMB[which] = std::max(Fixture->WorstGrowthMB[which], growthMB);
    state.SetIterationTime(seconds);
    state.counters["MB_per_s"] = mbs;
    state.counters["rss_growth_MB"] = growthMB;
}

void CheckSize(benchmark::State &state, const QString &file)
{
    if (QFile(file).size() != Fixture->Size)
        state.SkipWithError("the downloaded file has the wrong size");
    QFile::remove(file);
}

void BM_CurlCommand(benchmark::State &state)
{
    const QString out = Fixture->Dir->filePath(QStringLiteral("curl.sha"));
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const int rc = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, Fixture->Url});
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (rc != 0)
            state.SkipWithError("curl failed");
        Record(state, 0, seconds, 0);
        CheckSize(state, out);
    }
}

void BM_HttpSession(benchmark::State &state)
{
    const QString out = Fixture->Dir->filePath(QStringLiteral("session.sha"));
    THttpSession session;
    std::atomic<bool> cancel{false};
    for (auto _ : state) {
        THttpRequest request;
        request.Url = Fixture->Url;
        request.TargetFile = out;
        request.ReplyKind = THttpReplyKind::Binary;
        request.MaxBodySize = Fixture->Size + 1;
        qint64 updates = 0;
        TRssSampler sampler;
        QElapsedTimer timer;
        timer.start();
        const THttpOutcome outcome = session.Get(request, [&](qint64, qint64) { ++updates; }, cancel);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double growth = sampler.StopGrowthMB();
        if (outcome.Status != THttpOutcome::Done)
            state.SkipWithError(outcome.ErrorText.toUtf8().constData());
        Record(state, 1, seconds, growth);
        state.counters["progress_per_s"] = double(updates) / seconds;
        CheckSize(state, out);
    }
}

void BM_DownloadManager(benchmark::State &state)
{
    const QString out = Fixture->Dir->filePath(QStringLiteral("manager.sha"));
    TDownloadProgressView view;
    qint64 updates = 0;
    TDownloadManager manager(view, [&](qint64, qint64, bool, bool &) { ++updates; });
    manager.SetBaseAddress(Fixture->Server.BaseUrl());
    for (auto _ : state) {
        QString path = QStringLiteral("package.sha");
        updates = 0;
        TRssSampler sampler;
        QElapsedTimer timer;
        timer.start();
        const bool ok = manager.Download(path, out, THttpReplyKind::Binary);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double growth = sampler.StopGrowthMB();
        if (!ok)
            state.SkipWithError(manager.LastOutcome().ErrorText.toUtf8().constData());
        Record(state, 2, seconds, growth);
        state.counters["progress_per_s"] = double(updates) / seconds;
        CheckSize(state, out);
    }
}

} // namespace

BENCHMARK(BM_CurlCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HttpSession)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DownloadManager)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TFixture fixture;
    Fixture = &fixture;
    const QString base = qEnvironmentVariable("TESSARO_BENCH_NET_FOLDER", QStringLiteral("/tmp"));
    fixture.Dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tessaro-bench-net-XXXXXX"));
    fixture.Package = fixture.Dir->filePath(QStringLiteral("package.sha"));
    const qint64 megabytes = qEnvironmentVariableIntValue("TESSARO_BENCH_NET_MB") > 0 ? qEnvironmentVariableIntValue("TESSARO_BENCH_NET_MB") : 200;
    {
        QFile file(fixture.Package);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray block(1 << 20, '\0');
        QRandomGenerator random(7);
        for (qint64 i = 0; i < megabytes; ++i) {
            random.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            file.write(block);
        }
        fixture.Size = file.size();
    }
    TLocalReply reply;
    reply.File = fixture.Package;
    fixture.Server.Serve("/package.sha", reply);
    if (!fixture.Server.Start())
        return 1;
    fixture.Url = fixture.Server.BaseUrl() + QStringLiteral("package.sha");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("package %lld MB; best MB/s: curl %.0f, session %.0f (%.2f x curl), manager %.0f (%.2f x curl); "
                "largest growth during a transfer: session %.1f MB, manager %.1f MB\n",
                static_cast<long long>(megabytes), fixture.BestMBs[0], fixture.BestMBs[1],
                fixture.BestMBs[1] / std::max(fixture.BestMBs[0], 1e-9), fixture.BestMBs[2],
                fixture.BestMBs[2] / std::max(fixture.BestMBs[0], 1e-9), fixture.WorstGrowthMB[1], fixture.WorstGrowthMB[2]);
    return 0;
}
