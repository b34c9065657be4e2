#pragma once
// Benchmarks that check a ratio between two of their cases keep the fastest repetition of
// each: on a shared machine it is the one least disturbed by other work.

#include <benchmark/benchmark.h>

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

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            if (r.run_type != Run::RT_Iteration || r.iterations <= 0)
                continue;
            std::string name = r.benchmark_name();
            name = name.substr(0, name.find("/repeats"));
            const double t = r.real_accumulated_time / double(r.iterations);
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
