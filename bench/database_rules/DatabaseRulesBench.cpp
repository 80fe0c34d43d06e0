// The display number format against the C library's "%.7g" on the same
// values, the finish-price curve, and a daily box roll over a large roulette.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <locale>
#include <memory>
#include <vector>

#include "database/Data.h"
#include "database/rules/DailyBox.h"
#include "database/rules/NumberFormat.h"
#include "database/rules/StdRandomSource.h"
#include "database/rules/TimePriceFunc.h"

namespace {

namespace SD = MMO::DbProxy::StaticData;
using MMO::Common::NumberFormat;

std::vector<float> Values() {
    std::vector<float> v;
    for (int i = 0; i < 1024; ++i) v.push_back(float(i) * 1.37f - 300.0f + 1.0f / float(i + 3));
    return v;
}

void BM_NumberFormatGeneral(benchmark::State& state) {
    auto values = Values();
    std::locale loc = std::locale::classic();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(NumberFormat::General(values[i++ & 1023], loc));
    }
}
BENCHMARK(BM_NumberFormatGeneral);

// Peer: what a plain printf would give (no half-away rounding, no locale
// separator of our choosing).
void BM_SnprintfG7(benchmark::State& state) {
    auto values = Values();
    size_t i = 0;
    char buf[32];
    for (auto _ : state) {
        std::snprintf(buf, sizeof buf, "%.7g", double(values[i++ & 1023]));
        benchmark::DoNotOptimize(std::string(buf));
    }
}
BENCHMARK(BM_SnprintfG7);

void BM_NumberFormatFixed2(benchmark::State& state) {
    auto values = Values();
    std::locale loc = std::locale::classic();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(NumberFormat::Fixed(values[i++ & 1023], 2, loc));
}
BENCHMARK(BM_NumberFormatFixed2);

void BM_CalcEndPrice(benchmark::State& state) {
    int32_t t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SD::TimePriceFunc::CalcEndPrice(t));
        t = (t + 7919) % 30000000;
    }
}
BENCHMARK(BM_CalcEndPrice);

// A chest of `n` candidates whose chances add up to 1.
void BM_RollOpenBox(benchmark::State& state) {
    const int n = int(state.range(0));
    SD::Data d;
    auto boxRow = std::make_shared<SD::box>();
    boxRow->id = Zoz2Od::MakeInt(7);
    d.box->Add(7, boxRow);
    for (int i = 1; i <= n; ++i) {
        auto r = std::make_shared<SD::box_item>();
        r->id = Zoz2Od::MakeInt(i);
        r->box_id = Zoz2Od::MakeInt(7);
        r->chance_min = r->chance = r->chance_max = Zoz2Od::MakeFloat(1.0f / float(n));
        d.box_item->Add(i, r);
    }
    SD::Boxes::DailyBox daily;
    SD::StdRandomSource rnd(1);
    for (auto _ : state) {
        float missing = 0.0f;
        benchmark::DoNotOptimize(daily.RollOpenBox(d, 0.3f, 7, rnd, missing));
    }
}
BENCHMARK(BM_RollOpenBox)->Arg(10)->Arg(200);

}  // namespace

BENCHMARK_MAIN();
