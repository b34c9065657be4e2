#pragma once
// Benchmarks that check a ratio between two of their cases keep the fastest repetition of
// each: on a shared machine it is the one least disturbed by other work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TFastestReporter : public benchmark::ConsoleReporter {
public:
    // Fastest seconds per iteration by benchmark name, without the "/repeats:N" suffix.
    std::map<std::string, double> PerIteration;
    // The same for processor time (of the process, for cases that measure it).
    std::map<std::string, double> CpuPerIteration;
    // Every run's seconds per iteration by name, in the order they ran. A benchmark that
    // registers its cases round by round (each once a round) pairs each case's k-th run with
    // its peer's k-th, taken under the same load.
    std::map<std::string, std::vector<double>> Runs;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find("/repeats"));
            const double t = r.real_accumulated_time / double(r.iterations);
            Runs[name].push_back(t);
            const auto it = PerIteration.find(name);
            if (it == PerIteration.end() || t < it->second)
                PerIteration[name] = t;
            const double c = r.cpu_accumulated_time / double(r.iterations);
            const auto cpu = CpuPerIteration.find(name);
            if (cpu == CpuPerIteration.end() || c < cpu->second)
                CpuPerIteration[name] = c;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Time of one case over another, when both ran (a filter may have left one out).
    std::optional<double> Ratio(const std::string &numerator, const std::string &denominator) const
    {
        return RatioIn(PerIteration, numerator, denominator);
    }
    // The median over the pairs of one case's run over its peer's run of the same round.
    std::optional<double> PairedRatio(const std::string &numerator, const std::string &denominator) const
    {
        const auto num = Runs.find(numerator);
        const auto den = Runs.find(denominator);
        if (num == Runs.end() || den == Runs.end())
            return std::nullopt;
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(num->second.size(), den->second.size()); ++i)
            if (den->second[i] > 0)
                ratios.push_back(num->second[i] / den->second[i]);
        if (ratios.empty())
            return std::nullopt;
        std::sort(ratios.begin(), ratios.end());
        const size_t half = ratios.size() / 2;
        return ratios.size() % 2 ? ratios[half] : (ratios[half - 1] + ratios[half]) / 2;
    }
    std::optional<double> CpuRatio(const std::string &numerator, const std::string &denominator) const
    {
        return RatioIn(CpuPerIteration, numerator, denominator);
    }

    // Prints a ratio through its printf format (the ratio comes after the other arguments) and
    // notes one above its limit; a run that missed a limit exits with 1.
    template <typename... TArgs>
    void ReportLimit(std::optional<double> ratio, double limit, const char *format, TArgs... args)
    {
        if (!ratio)
            return;
        std::printf(format, args..., *ratio);
        if (*ratio > limit)
            FMissedLimit = true;
    }
    int ExitStatus() const { return FMissedLimit ? 1 : 0; }

private:
    bool FMissedLimit = false;

    static std::optional<double> RatioIn(const std::map<std::string, double> &times, const std::string &numerator,
                                         const std::string &denominator)
    {
        const auto num = times.find(numerator);
        const auto den = times.find(denominator);
        if (num == times.end() || den == times.end() || den->second <= 0)
            return std::nullopt;
        return num->second / den->second;
    }
};

// Registers the cases of a round, rounds times over, so each case runs beside its peer once a
// round, and runs them all into the reporter.
inline void RunRounds(TFastestReporter &reporter, int rounds, void (*registerRound)())
{
    for (int round = 0; round < rounds; ++round)
        registerRound();
    benchmark::RunSpecifiedBenchmarks(&reporter);
}
