#pragma once
// Per-repetition times of each benchmark row, for summaries that print a
// median with its range. Only measured rows count (the library's sizing
// calls never reach a reporter as iteration rows); run the program with
// repetitions interleaved (RowSummary.h's WithDefaults) so that the machine's drift
// spreads over every row alike.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/RowSummary.h"

namespace RcBench {

class RepetitionTimes : public benchmark::ConsoleReporter {
public:
    struct Summary {
        double median = 0, low = 0, high = 0;  // CPU time per iteration [Units: ns]
        size_t runs = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            m_ns[key].push_back(run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) *
                                1e9);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Empty (runs == 0) when the row did not run.
    Summary Of(const std::string& row) const {
        Summary s;
        const auto it = m_ns.find(row);
        if (it == m_ns.end() || it->second.empty()) return s;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        s.runs = v.size();
        s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        s.low = v.front();
        s.high = v.back();
        return s;
    }

    // "name: median us (low..high, n runs)"; false when the row did not run.
    bool Print(const char* label, const std::string& row) const {
        const Summary s = Of(row);
        if (!s.runs) return false;
        std::printf("%s: %.2f us (%.2f..%.2f, %zu runs)\n", label, s.median / 1e3, s.low / 1e3, s.high / 1e3,
                    s.runs);
        return true;
    }

    // The ratio of the medians of two rows, 0 when either did not run.
    double Ratio(const std::string& row, const std::string& base) const {
        const Summary a = Of(row), b = Of(base);
        return a.runs && b.runs && b.median > 0 ? a.median / b.median : 0.0;
    }

private:
    std::map<std::string, std::vector<double>> m_ns;
};

// The whole run of a program that summarises by RepetitionTimes: nine
// interleaved repetitions unless argv says otherwise, then the heading and
// `summary(times)` after the table.
template <class Summary>
int RunWithTimes(int argc, char** argv, const char* heading, Summary&& summary) {
    std::vector<char*> args = WithDefaults(argc, argv, "9");
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    RepetitionTimes rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n%s\n", heading);
    summary(rep);
    benchmark::Shutdown();
    return 0;
}

}  // namespace RcBench
