#pragma once
// Summaries of the benchmark programs from the rows the benchmark library
// reports, never from the function's own calls: the library calls a
// function a few times with small iteration counts to size the run, and
// only the last call of each repetition is a measured row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace RcBench {

class RowSummary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            for (const auto& [name, counter] : run.counters) m_rows[key][name].push_back(counter.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median of one counter over the repetitions of a row ("BM_X/16"),
    // 0 when the row did not run.
    double Median(const std::string& row, const std::string& counter) const {
        const auto r = m_rows.find(row);
        if (r == m_rows.end()) return 0;
        const auto c = r->second.find(counter);
        if (c == r->second.end() || c->second.empty()) return 0;
        std::vector<double> v = c->second;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    }

    // The smallest and largest value of one counter over the repetitions of
    // a row, {0, 0} when the row did not run.
    std::pair<double, double> Range(const std::string& row, const std::string& counter) const {
        const std::vector<double>* v = Values(row, counter);
        if (!v) return {0, 0};
        const auto [lo, hi] = std::minmax_element(v->begin(), v->end());
        return {*lo, *hi};
    }
    // "median [low..high]" of a counter, each with printf's format fmt.
    std::string Text(const std::string& row, const std::string& counter, const char* fmt = "%.1f") const {
        const auto [lo, hi] = Range(row, counter);
        char buffer[128];
        const std::string f = std::string(fmt) + " [" + fmt + ".." + fmt + "]";
        std::snprintf(buffer, sizeof buffer, f.c_str(), Median(row, counter), lo, hi);
        return buffer;
    }

private:
    const std::vector<double>* Values(const std::string& row, const std::string& counter) const {
        const auto r = m_rows.find(row);
        if (r == m_rows.end()) return nullptr;
        const auto c = r->second.find(counter);
        if (c == r->second.end() || c->second.empty()) return nullptr;
        return &c->second;
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> m_rows;
};

// argv with the defaults our summaries expect, unless given: repetitions,
// interleaved in random order so that the machine's drift spreads over
// every row alike.
inline std::vector<char*> WithDefaults(int argc, char** argv, const char* repetitions) {
    static std::string reps, interleave = "--benchmark_enable_random_interleaving=true";
    reps = std::string("--benchmark_repetitions=") + repetitions;
    std::vector<char*> out(argv, argv + argc);
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
        return false;
    };
    if (!given("--benchmark_repetitions")) out.push_back(reps.data());
    if (!given("--benchmark_enable_random_interleaving")) out.push_back(interleave.data());
    return out;
}

}  // namespace RcBench
