#pragma once
// Summaries of the benchmark programs from the rows the benchmark library
// reports, never from the function's own calls: the library calls a
// function a few times with small iteration counts to size the run, and
// only the last call of each repetition is a measured row. One reporter
// keeps, per row, every repetition's counters and CPU time, and the
// library's median row of each function.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace RcBench {

// The middle and the ends of a row's values over its repetitions.
struct Spread {
    double median = 0, low = 0, high = 0;
    size_t runs = 0;  // 0: the row did not run
};
// meanOfMiddle: an even count's median is the mean of its two middle values,
// otherwise the upper one.
inline Spread SpreadOf(std::vector<double> v, bool meanOfMiddle) {
    Spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    s.runs = n;
    s.median = meanOfMiddle && n % 2 == 0 ? (v[n / 2 - 1] + v[n / 2]) / 2 : v[n / 2];
    s.low = v.front();
    s.high = v.back();
    return s;
}

class RowSummary : public benchmark::ConsoleReporter {
public:
    explicit RowSummary(OutputOptions options = OO_Defaults) : ConsoleReporter(options) {}

    // The library's median row of each function (by function name, without
    // its arguments), or its first measured row when it ran once: CPU time
    // in the row's own time unit, the same in nanoseconds per iteration, and
    // wall time in the row's unit. Needs --benchmark_repetitions > 1 for a
    // median row.
    std::map<std::string, double> median;
    std::map<std::string, double> medianNs;
    std::map<std::string, double> medianReal;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            KeepMedianRow(run);
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            std::string key = run.run_name.function_name;
            if (!run.run_name.args.empty()) key += "/" + run.run_name.args;
            for (const auto& [name, counter] : run.counters) m_rows[key][name].push_back(counter.value);
            m_ns[key].push_back(NsPerIteration(run));
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // A figure the program records for a row beside its counters (one that
    // the table does not show).
    void Add(const std::string& row, const std::string& counter, double value) {
        m_rows[row][counter].push_back(value);
    }

    // The median of one counter over the repetitions of a row ("BM_X/16"),
    // 0 when the row did not run.
    double Median(const std::string& row, const std::string& counter) const {
        return CounterSpread(row, counter).median;
    }
    // The smallest and largest value of one counter over the repetitions of
    // a row, {0, 0} when the row did not run.
    std::pair<double, double> Range(const std::string& row, const std::string& counter) const {
        const Spread s = CounterSpread(row, counter);
        return {s.low, s.high};
    }
    // "median [low..high]" of a counter, each with printf's format fmt.
    std::string Text(const std::string& row, const std::string& counter, const char* fmt = "%.1f") const {
        const Spread s = CounterSpread(row, counter);
        char buffer[128];
        const std::string f = std::string(fmt) + " [" + fmt + ".." + fmt + "]";
        std::snprintf(buffer, sizeof buffer, f.c_str(), s.median, s.low, s.high);
        return buffer;
    }
    Spread CounterSpread(const std::string& row, const std::string& counter) const {
        const auto r = m_rows.find(row);
        if (r == m_rows.end()) return {};
        const auto c = r->second.find(counter);
        if (c == r->second.end()) return {};
        return SpreadOf(c->second, /*meanOfMiddle=*/false);
    }

    // CPU time per iteration of a row over its repetitions [Units: ns].
    Spread Of(const std::string& row) const {
        const auto it = m_ns.find(row);
        return it == m_ns.end() ? Spread{} : SpreadOf(it->second, /*meanOfMiddle=*/true);
    }
    // "name: median us (low..high, n runs)"; false when the row did not run.
    bool Print(const char* label, const std::string& row) const {
        const Spread s = Of(row);
        if (!s.runs) return false;
        std::printf("%s: %.2f us (%.2f..%.2f, %zu runs)\n", label, s.median / 1e3, s.low / 1e3, s.high / 1e3,
                    s.runs);
        return true;
    }
    // The ratio of the medians of two rows' times, 0 when either did not run.
    double Ratio(const std::string& row, const std::string& base) const {
        const Spread a = Of(row), b = Of(base);
        return a.runs && b.runs && b.median > 0 ? a.median / b.median : 0.0;
    }
    // "label: ratio R<suffix>" of two rows; nothing when either did not run.
    void PrintRatio(const char* label, const std::string& row, const std::string& base,
                    const char* suffix = "") const {
        if (const double r = Ratio(row, base); r > 0) std::printf("%s: ratio %.2f%s\n", label, r, suffix);
    }

private:
    static double NsPerIteration(const Run& run) {
        return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    }
    void KeepMedianRow(const Run& run) {
        const std::string& name = run.run_name.function_name;
        const bool isMedian = run.aggregate_name == "median";
        if (!isMedian && (run.run_type != Run::RT_Iteration || median.contains(name))) return;
        median[name] = run.GetAdjustedCPUTime();
        medianNs[name] = NsPerIteration(run);
        medianReal[name] = run.GetAdjustedRealTime();
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> m_rows;
    std::map<std::string, std::vector<double>> m_ns;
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

// Initialises the library with argv plus a default repetition count (not
// interleaved).
inline void InitializeWithRepetitions(int argc, char** argv, const char* repetitions) {
    static std::string reps;
    reps = std::string("--benchmark_repetitions=") + repetitions;
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.push_back(reps.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
}

// The whole run of a program that summarises by row times: nine interleaved
// repetitions unless argv says otherwise, then the heading and
// `summary(rows)` after the table.
template <class Summary>
int RunWithTimes(int argc, char** argv, const char* heading, Summary&& summary) {
    std::vector<char*> args = WithDefaults(argc, argv, "9");
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    RowSummary rows;
    benchmark::RunSpecifiedBenchmarks(&rows);
    std::printf("\n%s\n", heading);
    summary(rows);
    benchmark::Shutdown();
    return 0;
}

}  // namespace RcBench
