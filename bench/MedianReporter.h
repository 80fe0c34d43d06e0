#pragma once
// The median row of each benchmark, kept for the ratio lines the programs
// print after the table. Needs --benchmark_repetitions > 1 for a median row;
// with a single run the measured row stands in for it.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace RcBench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median;      // CPU time, in the row's own time unit
    std::map<std::string, double> medianNs;    // CPU time, nanoseconds per iteration
    std::map<std::string, double> medianReal;  // wall time, in the row's own time unit

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const std::string& name = r.run_name.function_name;
            const bool isMedian = r.aggregate_name == "median";
            if (!isMedian && (r.run_type != Run::RT_Iteration || median.contains(name))) continue;
            median[name] = r.GetAdjustedCPUTime();
            medianNs[name] = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
            medianReal[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Initialises the library with argv plus a default repetition count.
inline void InitializeWithRepetitions(int argc, char** argv, const char* repetitions) {
    static std::string reps;
    reps = std::string("--benchmark_repetitions=") + repetitions;
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.push_back(reps.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
}

}  // namespace RcBench
