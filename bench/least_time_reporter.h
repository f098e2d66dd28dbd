// What the benchmark programs print their tables from: each benchmark's CPU
// time per iteration, in the benchmark's own unit.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace mv::bench {

// Keeps the CPU time per iteration of every run beside the usual console
// output; with repetitions, the least of them. Other programs running at the
// same time inflate a time, never shrink it, so the least is the fairest.
class LeastTimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times; // by the benchmark's function name

    LeastTimeReporter()
        : ConsoleReporter(OO_None)
    {
    } // plain text, also when saved to a file

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool least = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
            if ((run.run_type != Run::RT_Iteration && !least) || run.error_occurred) continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedCPUTime();
            const auto known = Times.find(name);
            if (known == Times.end() || time < known->second) Times[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace mv::bench
