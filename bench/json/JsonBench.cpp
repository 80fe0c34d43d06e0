// How reading JSON grows with the text: each shape is read at N, 2N and 4N
// and the program prints the three medians and their ratios (2 for linear
// growth, 4 for quadratic). The shapes are the hostile ones: a wide object,
// containers side by side, deep nesting, a record among many members it does
// not know, and the stored settings file itself. The former reader (the
// library's parse with a depth callback) is measured beside ours on the
// containers side by side, at smaller N, to show the growth it had.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/OrderedMap.h"
#include "bench/RowSummary.h"
#include "database/json/JSON.h"
#include "engine/services/JsonRead.h"
#include "engine/services/SettingsStore.h"
#include "model/serializer/VorbSerializer.h"

namespace {

using MMO::DbProxy::JSON;
using Oradun::Engine::Services::ParseJson;
using Oradun::Engine::Services::SettingsStore;

struct Target {
    int32_t m_n = 0;
    Oradun::Vorb::NString m_label;
    VORB_RECORD(Target, m_n, m_label)
};

constexpr std::size_t kCap = 256u << 20;

std::string WideObject(int n) {
    std::string s = "{";
    for (int i = 0; i < n; ++i) s += "\"k" + std::to_string(i) + "\":\"" + std::to_string(i) + "\",";
    s.back() = '}';
    return s;
}

std::string SideBySide(int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += "{\"a\":1},";
    s.back() = ']';
    return s;
}

std::string Nested(int n) {
    return std::string(n, '[') + std::string(n, ']');
}

std::string RecordAmong(int n) {
    std::string s = WideObject(n);
    s.back() = ',';
    return s + R"("m_n":"7","m_label":"x"})";
}

// A settings file of n keys in the writer's own compact form.
std::filesystem::path SettingsFolder(int n) {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("rc-bench-json-" + std::to_string(::getpid()));
    const auto folder = root / std::to_string(n);
    if (std::filesystem::exists(folder / SettingsStore::kFileName)) return folder;
    SettingsStore s(folder);
    for (int i = 0; i < n; ++i) s.SetInt("k" + std::to_string(i), i % 10);
    s.Save();
    return folder;
}

void RemoveSettingsFolders() {
    std::error_code ec;
    std::filesystem::remove_all(
        std::filesystem::temp_directory_path() / ("rc-bench-json-" + std::to_string(::getpid())), ec);
}

// The reader before: the library's callback parse with a depth check.
bool FormerParse(const std::string& text) {
    nlohmann::json::parser_callback_t limit = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        return depth <= 64;
    };
    return !nlohmann::json::parse(text, limit, false).is_discarded();
}

struct Shape {
    const char* name;
    int n;  // the smallest size; also measured at 2n and 4n
    std::function<std::string(int)> make;
    std::function<bool(const std::string&)> read;  // the text, or its size for the settings
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes = {
        {"ParseJson/wide_object", 25000, WideObject,
         [](const std::string& t) { return !!ParseJson(t, kCap, 8); }},
        {"ParseJson/side_by_side", 25000, SideBySide,
         [](const std::string& t) { return !!ParseJson(t, kCap, 8); }},
        {"ParseJson/nested_arrays", 25000, Nested,
         [](const std::string& t) { return !ParseJson(t, kCap, 8); }},
        {"Mapper/record_among_members", 25000, RecordAmong,
         [](const std::string& t) { return JSON::Parse<Target>(t)->m_n == 7; }},
        {"Mapper/map", 25000, WideObject,
         [](const std::string& t) {
             return JSON::Parse<Oradun::Vorb::OrderedMap<std::string, std::string>>(t)->Count() > 0;
         }},
        {"Mapper/side_by_side", 25000, SideBySide,
         [](const std::string& t) { return JSON::Parse<std::vector<Target>>(t)->size() > 0; }},
        {"Mapper/nested_arrays", 25000, Nested,
         [](const std::string& t) {
             try {
                 JSON::Parse(t);
                 return false;
             } catch (const MMO::DbProxy::JsonLimitError&) {
                 return true;
             }
         }},
        {"SettingsStore/load", 13750, [](int n) { return SettingsFolder(n).string(); },
         [](const std::string& folder) { return SettingsStore(folder).HasKey("k0"); }},
        {"Former/side_by_side", 2500, SideBySide, FormerParse},
    };
    return shapes;
}

std::string Name(const Shape& s, int n) {
    return std::string(s.name) + "/" + std::to_string(n);
}

}  // namespace

int main(int argc, char** argv) {
    RcBench::InitializeWithRepetitions(argc, argv, "3");
    for (const Shape& shape : Shapes()) {
        for (int k : {1, 2, 4}) {
            const int n = shape.n * k;
            benchmark::RegisterBenchmark(Name(shape, n).c_str(),
                                         [&shape, n](benchmark::State& state) {
                                             const std::string text = shape.make(n);
                                             for (auto _ : state)
                                                 if (!shape.read(text)) state.SkipWithError("wrong result");
                                         })
                ->Unit(benchmark::kMillisecond)
                ->ReportAggregatesOnly(true);
        }
    }
    RcBench::RowSummary rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\ngrowth (median CPU time; ratio 2 per doubling is linear, 4 quadratic)\n");
    for (const Shape& shape : Shapes()) {
        const double t1 = rep.median[Name(shape, shape.n)];
        const double t2 = rep.median[Name(shape, 2 * shape.n)];
        const double t4 = rep.median[Name(shape, 4 * shape.n)];
        if (t1 <= 0) continue;
        std::printf("%-30s N=%-6d %9.3f ms  2N %9.3f ms  4N %9.3f ms  2N/N %.2f  4N/2N %.2f\n", shape.name,
                    shape.n, t1, t2, t4, t2 / t1, t2 > 0 ? t4 / t2 : 0.0);
    }
    benchmark::Shutdown();
    RemoveSettingsFolders();
    return 0;
}
