// Lookups by id in the largest tables and a whole encode and decode of the
// replicated tables, over synthetic rows of the built-in tables' size.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "database/Data.h"
#include "model/serializer/VorbSerializer.h"

namespace {

namespace SD = MMO::DbProxy::StaticData;
using SD::Data;
using Zoz2Od::MakeFloat;
using Zoz2Od::MakeInt;
using Zoz2Od::MakeString;

constexpr int kRows = 400;  // per table; the built-in tables are smaller

// Keys in a shuffled order, as tables are not filled by ascending id.
std::vector<int64_t> Keys() {
    std::vector<int64_t> keys;
    // Since 7919 and 1000 share no factor, the 400 values are distinct and lie in 1 to 1000: i =
    // 0, 1, 2 gives 1, 920, 839. A multiplier sharing a factor with 1000 could repeat ids.
    for (int i = 0; i < kRows; ++i) keys.push_back((i * 7919) % 1000 + 1);
    return keys;
}

// The rows are built on the first call and kept in a function-local static, so later calls,
// including the library's repeated runs of one benchmark, get the same object. Callers hold a
// reference to shared data and must not change it.
Data& Synthetic() {
    static Data d = [] {
        Data d;
        for (int64_t k : Keys()) {
            int id = int(k);
            auto w = std::make_shared<SD::weapon>();
            w->id = MakeInt(id);
            w->name = MakeString("weapon " + std::to_string(id));
            w->cooldown = MakeFloat(0.3f);
            w->reload_time = MakeFloat(2.5f);
            w->bullets_count = MakeInt(30);
            // The bullet added below in the same pass has this id, so the reference resolves.
            w->bullet_id = MakeInt(id);
            w->price = MakeInt(1500);
            w->description = MakeString("A synthetic weapon card text of ordinary length.");
            d.weapon->Add(k, w);
            auto b = std::make_shared<SD::bullet>();
            b->id = MakeInt(id);
            b->speed = MakeFloat(40.0f);
            b->power = MakeFloat(12.5f);
            b->interactor_id = MakeInt(1);
            d.bullet->Add(k, b);
            auto bd = std::make_shared<SD::box_drop>();
            bd->id = MakeInt(id);
            // Box ids run from 1 to 12, so many rows share a box: id 920 gives 920 % 12 + 1 = 9.
            bd->box_id = MakeInt(id % 12 + 1);
            d.box_drop->Add(k, bd);
            auto t = std::make_shared<SD::text>();
            t->id = MakeInt(id);
            t->key = MakeString("KEY_" + std::to_string(id));
            t->en = MakeString("English text");
            t->ru = MakeString("\xD0\xA0\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9");
            d.text->Add(k, t);
            auto bi = std::make_shared<SD::box_item>();
            bi->id = MakeInt(id);
            bi->box_id = MakeInt(id % 12 + 1);
            bi->weapon_id = MakeInt(id);
            bi->count = MakeInt(-1);
            bi->chance = MakeFloat(0.05f);
            d.box_item->Add(k, bi);
            auto u = std::make_shared<SD::weapon_upgrade>();
            u->id = MakeInt(id);
            u->weapon_id = MakeInt(id % 50);
            u->upgrade_level = MakeInt(id % 10);
            u->power = MakeFloat(1.5f);
            u->price = MakeInt(100);
            u->time = MakeInt(600);
            d.weapon_upgrade->Add(k, u);
        }
        return d;
    }();
    return d;
}

// Times hits only, because the keys come from the same Keys() that filled the table. The caller's
// Synthetic() argument is evaluated before the loop, so building the rows is not timed.
template <class Row>
void Lookup(benchmark::State& state, const SD::TableMap<Row>& table) {
    std::vector<int64_t> keys = Keys();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.At(keys[i]));
        // Wrapping by comparison keeps a division out of the timed loop.
        if (++i == keys.size()) i = 0;
    }
}

void BM_WeaponById(benchmark::State& state) {
    Lookup(state, *Synthetic().weapon);
}
void BM_BoxDropById(benchmark::State& state) {
    Lookup(state, *Synthetic().box_drop);
}

// The localisation service finds texts by key: a walk of the table.
void BM_TextByKey(benchmark::State& state) {
    const auto& table = *Synthetic().text;
    // The search strings are made before the loop, so their formatting and allocation stay out of
    // the timing.
    std::vector<std::string> wanted;
    for (int64_t k : Keys()) wanted.push_back("KEY_" + std::to_string(k));
    size_t i = 0;
    for (auto _ : state) {
        const SD::text* found = nullptr;
        // The cost depends on where the row stands in the walk. One full cycle of wanted finds
        // each of the 400 rows once, so it averages 200.5 rows visited per search whatever the
        // table's order.
        for (const auto& [id, row] : table)
            if (row->key && row->key->Value() == wanted[i]) {
                found = row.get();
                break;
            }
        benchmark::DoNotOptimize(found);
        if (++i == wanted.size()) i = 0;
    }
}

void BM_EncodeReplicated(benchmark::State& state) {
    Oradun::Vorb::VorbSerializer s;
    // Fetched once, so the loop times the encoding and the release of its output, not the
    // gathering of the tables.
    auto rt = Synthetic().GetReplicationTables();
    size_t bytes = 0;
    for (auto _ : state) {
        auto out = s.Serialize(rt);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // The input never changes between rounds, so the last size multiplied by the iteration count
    // gives the total.
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["bytes"] = double(bytes);
}

void BM_DecodeReplicated(benchmark::State& state) {
    Oradun::Vorb::VorbSerializer s;
    auto bytes = s.Serialize(Synthetic().GetReplicationTables());
    for (auto _ : state) {
        // The decoded tables die at the end of each round, so their destruction is part of the
        // measured time.
        auto rt = s.Deserialize<Data::ReplicateTables>(bytes);
        benchmark::DoNotOptimize(rt.weapon.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

// The override file's reader: decode, check and encode again.
void BM_ReadOverride(benchmark::State& state) {
    // The input is made the same way as in BM_DecodeReplicated, so the difference between the two
    // results shows what the check and the second encoding cost.
    auto bytes = Oradun::Vorb::VorbSerializer().Serialize(Synthetic().GetReplicationTables());
    for (auto _ : state) {
        auto rt = Data::ReplicateTables::ReadOverride(bytes);
        benchmark::DoNotOptimize(rt.weapon.get());
    }
    // Counts the input once per round, although the reader also encodes.
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(BM_WeaponById);
BENCHMARK(BM_BoxDropById);
BENCHMARK(BM_TextByKey);
BENCHMARK(BM_EncodeReplicated);
BENCHMARK(BM_DecodeReplicated);
BENCHMARK(BM_ReadOverride);
BENCHMARK_MAIN();
