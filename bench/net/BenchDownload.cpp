// Downloads a 200 MB package from a server on 127.0.0.1 three ways in one run: with the
// curl command, with the transfer session on this thread, and through the download manager
// (worker thread, progress to the GUI thread) as the download dialog does. Reports the
// throughput of each, the ratio to curl, and how much the process grew during the transfer.
//
// TESSARO_BENCH_NET_FOLDER picks the folder the files are written to (default: a temporary
// folder below /tmp); TESSARO_BENCH_NET_MB the package size in MB (default 200).
#include "bench/common/ProcessStatus.h"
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
#include <string>
#include <thread>

namespace {

struct TFixture {
    std::unique_ptr<QTemporaryDir> Dir;
    QString Package;
    qint64 Size = 0;
    TLocalHttpServer Server;
    QString Url;
    double BestMBs[3] = {0, 0, 0};   // mean MB/s of curl, session, manager
    double WorstGrowthMB[3] = {0, 0, 0};
};

TFixture *Fixture = nullptr;

qint64 ResidentKB() { return ProcessStatusBytes("VmRSS:") / 1024; }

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

void CheckSize(benchmark::State &state, const QString &file)
{
    if (QFile(file).size() != Fixture->Size)
        state.SkipWithError("the downloaded file has the wrong size");
    QFile::remove(file);
}

struct TRun {
    double Seconds = 0;
    double GrowthMB = 0;
};

TRun RunCurl(benchmark::State &state, const QString &out)
{
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, Fixture->Url});
    TRun run{timer.nsecsElapsed() / 1e9, 0};
    if (rc != 0)
        state.SkipWithError("curl failed");
    CheckSize(state, out);
    return run;
}

TRun RunSession(benchmark::State &state, THttpSession &session, const QString &out)
{
    std::atomic<bool> cancel{false};
    THttpRequest request;
    request.Url = Fixture->Url;
    request.TargetFile = out;
    request.ReplyKind = THttpReplyKind::Binary;
    TRssSampler sampler;
    QElapsedTimer timer;
    timer.start();
    const THttpOutcome outcome = session.Get(request, {}, cancel);
    TRun run{timer.nsecsElapsed() / 1e9, sampler.StopGrowthMB()};
    if (outcome.Status != THttpOutcome::Done)
        state.SkipWithError(outcome.ErrorText.toUtf8().constData());
    CheckSize(state, out);
    return run;
}

// Curl, the session and the manager take turns within each iteration, so that the load of a
// shared machine falls on all three alike.
void BM_PackageDownload(benchmark::State &state)
{
    const QString out = Fixture->Dir->filePath(QStringLiteral("out.sha"));
    THttpSession session;
    TDownloadProgressView view;
    qint64 updates = 0;
    QElapsedTimer sinceLast;
    double shortestGapMs = 1e9;
    TDownloadManager manager(view, [&](qint64, qint64, bool, bool &) {
        if (updates++ > 0)
            shortestGapMs = std::min(shortestGapMs, sinceLast.nsecsElapsed() / 1e6);
        sinceLast.start();
    });
    manager.SetBaseAddress(Fixture->Server.BaseUrl());
    double seconds[3] = {0, 0, 0};
    double growth[3] = {0, 0, 0};
    double total = 0;
    for (auto _ : state) {
        const TRun curl = RunCurl(state, out);
        const TRun direct = RunSession(state, session, out);

        QString path = QStringLiteral("package.sha");
        TRssSampler sampler;
        QElapsedTimer timer;
        timer.start();
        if (!manager.Download(path, out, THttpReplyKind::Binary))
            state.SkipWithError(manager.LastOutcome().ErrorText.toUtf8().constData());
        const TRun managed{timer.nsecsElapsed() / 1e9, sampler.StopGrowthMB()};
        CheckSize(state, out);

        const TRun runs[3] = {curl, direct, managed};
        for (int i = 0; i < 3; ++i) {
            seconds[i] += runs[i].Seconds;
            growth[i] = std::max(growth[i], runs[i].GrowthMB);
        }
        total += curl.Seconds + direct.Seconds + managed.Seconds;
        state.SetIterationTime(curl.Seconds + direct.Seconds + managed.Seconds);
    }
    const double mb = double(Fixture->Size) / (1024.0 * 1024.0) * double(state.iterations());
    for (int i = 0; i < 3; ++i) {
        Fixture->BestMBs[i] = mb / seconds[i];   // mean throughput over the iterations
        Fixture->WorstGrowthMB[i] = growth[i];
    }
    state.counters["curl_MB_s"] = Fixture->BestMBs[0];
    state.counters["session_MB_s"] = Fixture->BestMBs[1];
    state.counters["manager_MB_s"] = Fixture->BestMBs[2];
    state.counters["session_x_curl"] = Fixture->BestMBs[1] / Fixture->BestMBs[0];
    state.counters["manager_x_curl"] = Fixture->BestMBs[2] / Fixture->BestMBs[0];
    state.counters["manager_growth_MB"] = growth[2];
    state.counters["progress_shortest_gap_ms"] = shortestGapMs;
    (void)total;
}

} // namespace

BENCHMARK(BM_PackageDownload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qputenv("no_proxy", "127.0.0.1,localhost");   // curl and the session talk to the local server directly
    qputenv("NO_PROXY", "127.0.0.1,localhost");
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
    std::printf("package %lld MB; mean MB/s: curl %.0f, session %.0f (%.2f x curl), manager %.0f (%.2f x curl); "
                "largest growth during a transfer: session %.1f MB, manager %.1f MB\n",
                static_cast<long long>(megabytes), fixture.BestMBs[0], fixture.BestMBs[1],
                fixture.BestMBs[1] / std::max(fixture.BestMBs[0], 1e-9), fixture.BestMBs[2],
                fixture.BestMBs[2] / std::max(fixture.BestMBs[0], 1e-9), fixture.WorstGrowthMB[1], fixture.WorstGrowthMB[2]);
    return 0;
}
