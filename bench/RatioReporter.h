#pragma once

// Prints, after the usual table, ratios between benchmarks of the same run: "decode against
// simdjson's DOM parse of the same bytes" is only meaningful when both ran on the same machine
// at the same moment. CPU time: the machine may be shared, and waiting for a core is no
// part of either figure. Of repeated runs the fastest counts: on a shared machine the
// others' work only ever adds to a figure (cache and memory taken), never takes from it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    struct Ratio
    {
        std::string label, numerator, denominator;
        double target = 0.0; // 0: no target, just the figure
    };

    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(OO_None), m_ratios(std::move(ratios))
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            // By function and arguments: "BM_Decode/100000", however often it was repeated.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            const auto [it, fresh] = m_times.try_emplace(name, run.GetAdjustedCPUTime());
            if (!fresh && run.GetAdjustedCPUTime() < it->second)
                it->second = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio &r : m_ratios) {
            const auto n = m_times.find(r.numerator), d = m_times.find(r.denominator);
            if (n == m_times.end() || d == m_times.end() || d->second <= 0)
                continue;
            const double ratio = n->second / d->second;
            if (r.target > 0)
                printf("%-58s %6.2fx  (target <= %.1fx: %s)\n", r.label.c_str(), ratio, r.target,
                       ratio <= r.target ? "met" : "NOT met");
            else
                printf("%-58s %6.2fx\n", r.label.c_str(), ratio);
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
};
