// Encode plus decode of two messages through our serializer and through
// msgpack-c (natural array form) in the same run; prints message sizes and
// the ratio of our time to msgpack-c's.
//
//   bench_serializer                      Google Benchmark run, then ratios
//   bench_serializer --loop CASE N        N encode+decode rounds of one case, for
//                                         valgrind --tool=callgrind instruction counts
//                                         (scripts/bench-callgrind.sh runs both sides)
// CASE: ours-move, msgpack-move, ours-list, msgpack-list.
#include <benchmark/benchmark.h>
#include <msgpack.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "bench/RowSummary.h"
#include "model/serializer/VorbSerializer.h"
#include "model/world/Vec3.h"

using namespace Oradun::Vorb;
using MMO::Common::Vec3;

namespace {

// Each round encodes a fixed sample into a reused buffer, decodes it into an object the caller
// keeps, and returns the encoded size. OursRound does this through g_serializer and Msgpack::Round
// through a Pack and Unpack pair written by hand, so each pair must agree on field order and
// count. The BM_ functions leave their sizes in g_sizes, which main prints after the run beside
// ratios of the medians gathered by RowSummary. With --loop, main bypasses Google Benchmark and
// Loop repeats one case through the same two round functions.
struct ItemMoved {
    int32_t m_itemId = 0;
    std::optional<Vec3> m_position;
    float m_roll = 0.0f;
    float m_dt = 0.0f;
    VORB_RECORD(ItemMoved, m_itemId, m_position, m_roll, m_dt)
};

// About twenty mixed members, as a content row or a list entry would be.
struct Entry {
    int32_t m_id = 0, m_type = 0, m_level = 0, m_count = 0, m_price = 0, m_owner = 0;
    float m_damage = 0, m_range = 0, m_speed = 0, m_reload = 0, m_scale = 0;
    std::optional<int32_t> m_skin, m_slot, m_clan, m_box;
    std::string m_name, m_desc, m_icon, m_prefab, m_tag;
    // PackList and UnpackList repeat this order by hand: 6 integers, 5 floats, 4 optionals and 5
    // strings make the 20 they write and check for. A new member has to be added there too, or the
    // two sides stop carrying the same data.
    VORB_RECORD(Entry, m_id, m_type, m_level, m_count, m_price, m_owner, m_damage, m_range, m_speed, m_reload,
                m_scale, m_skin, m_slot, m_clan, m_box, m_name, m_desc, m_icon, m_prefab, m_tag)
};

struct EntryList {
    std::vector<Entry> m_entries;
    VORB_RECORD(EntryList, m_entries)
};

ItemMoved MakeMove() {
    ItemMoved m;
    m.m_itemId = 1207;
    m.m_position = Vec3(12.5f, 0.75f, -33.25f);
    m.m_roll = 90.0f;
    m.m_dt = 0.033f;
    return m;
}

// Values depend on i alone, so every run encodes the same bytes. The optionals are mixed on
// purpose of the modulo tests: i = 5 sets skin 5, slot 1 and clan 70005, while i = 6 sets none of
// them. m_box stays empty in every entry.
EntryList MakeList() {
    EntryList l;
    for (int i = 0; i < 100; ++i) {
        Entry e;
        e.m_id = 1000 + i;
        e.m_type = i % 7;
        e.m_level = i % 12;
        e.m_count = i * 3;
        e.m_price = 250 * (i + 1);
        e.m_owner = 500000 + i;
        e.m_damage = 12.5f + float(i);
        e.m_range = 40.0f;
        e.m_speed = 1.25f * float(i % 5);
        e.m_reload = 0.8f;
        e.m_scale = 1.0f;
        if (i % 2) e.m_skin = i;
        if (i % 3) e.m_slot = i % 4;
        if (i % 5 == 0) e.m_clan = 70000 + i;
        e.m_name = "weapon_" + std::to_string(i);
        e.m_desc = "A weapon description of moderate length";
        e.m_icon = "icon_w" + std::to_string(i);
        e.m_prefab = "prefab/weapons/w" + std::to_string(i);
        e.m_tag = i % 2 ? "hot" : "";
        l.m_entries.push_back(std::move(e));
    }
    return l;
}

// ---- ours ----
const VorbSerializer g_serializer;

template <class T>
size_t OursRound(const T& value, std::vector<uint8_t>& buf, T& out) {
    // clear() keeps the vector's capacity, so the buffer's earlier allocation is still there for
    // the next round.
    buf.clear();
    g_serializer.Serialize(value, buf);
    out = g_serializer.Deserialize<T>(buf);
    return buf.size();
}

// ---- msgpack-c, natural array form ----
void PackStr(msgpack_packer* pk, const std::string& s) {
    // The length header must come first; the body call appends raw bytes with no length of its
    // own.
    msgpack_pack_str(pk, s.size());
    msgpack_pack_str_body(pk, s.data(), s.size());
}
void PackOptInt(msgpack_packer* pk, const std::optional<int32_t>& v) {
    if (v)
        msgpack_pack_int32(pk, *v);
    else
        msgpack_pack_nil(pk);
}
void PackMove(msgpack_packer* pk, const ItemMoved& m) {
    // The position takes one of the four slots whether it is nil or a nested array of three, so
    // roll and dt stay at indexes 2 and 3.
    msgpack_pack_array(pk, 4);
    msgpack_pack_int32(pk, m.m_itemId);
    if (m.m_position) {
        msgpack_pack_array(pk, 3);
        msgpack_pack_float(pk, m.m_position->x);
        msgpack_pack_float(pk, m.m_position->y);
        msgpack_pack_float(pk, m.m_position->z);
    } else {
        msgpack_pack_nil(pk);
    }
    msgpack_pack_float(pk, m.m_roll);
    msgpack_pack_float(pk, m.m_dt);
}
void PackList(msgpack_packer* pk, const EntryList& l) {
    msgpack_pack_array(pk, l.m_entries.size());
    for (const Entry& e : l.m_entries) {
        msgpack_pack_array(pk, 20);
        for (int32_t v : {e.m_id, e.m_type, e.m_level, e.m_count, e.m_price, e.m_owner})
            msgpack_pack_int32(pk, v);
        for (float f : {e.m_damage, e.m_range, e.m_speed, e.m_reload, e.m_scale}) msgpack_pack_float(pk, f);
        // An initializer list copies its elements, so pointers are listed here to keep copies of
        // the optionals and strings out of the timed encode.
        for (const auto* o : {&e.m_skin, &e.m_slot, &e.m_clan, &e.m_box}) PackOptInt(pk, *o);
        for (const auto* s : {&e.m_name, &e.m_desc, &e.m_icon, &e.m_prefab, &e.m_tag}) PackStr(pk, *s);
    }
}

float F(const msgpack_object& o) {
    // msgpack-c widens a decoded 32-bit float into via.f64 as well, so one read serves both types.
    // Anything else, an integer included, gives 0.
    return o.type == MSGPACK_OBJECT_FLOAT32 || o.type == MSGPACK_OBJECT_FLOAT64 ? float(o.via.f64) : 0.0f;
}
int32_t I(const msgpack_object& o) {
    // The sign of the value picks the type when decoding: 1207 packed as int32 comes back as a
    // positive integer in u64, and only values below zero use i64.
    return o.type == MSGPACK_OBJECT_POSITIVE_INTEGER   ? int32_t(o.via.u64)
           : o.type == MSGPACK_OBJECT_NEGATIVE_INTEGER ? int32_t(o.via.i64)
                                                       : 0;
}
std::optional<int32_t> OI(const msgpack_object& o) {
    if (o.type == MSGPACK_OBJECT_NIL) return std::nullopt;
    return I(o);
}
std::string S(const msgpack_object& o) {
    // The decoded string is a pointer and a size without a terminator, and its bytes belong to the
    // message buffer, so it is copied by length.
    return o.type == MSGPACK_OBJECT_STR ? std::string(o.via.str.ptr, o.via.str.size) : std::string();
}

void UnpackMove(const msgpack_object& o, ItemMoved& m) {
    if (o.type != MSGPACK_OBJECT_ARRAY || o.via.array.size < 4) return;
    const msgpack_object* a = o.via.array.ptr;
    m.m_itemId = I(a[0]);
    // The target is reused between rounds, so a nil or misshapen position has to clear the old one
    // explicitly.
    if (a[1].type == MSGPACK_OBJECT_ARRAY && a[1].via.array.size == 3) {
        const msgpack_object* v = a[1].via.array.ptr;
        m.m_position = Vec3(F(v[0]), F(v[1]), F(v[2]));
    } else {
        m.m_position.reset();
    }
    m.m_roll = F(a[2]);
    m.m_dt = F(a[3]);
}
// Decodes into a new object, as our Deserialize does.
void UnpackList(const msgpack_object& o, EntryList& out) {
    // Entries gather in a local list, so a message that is not an array leaves out untouched. An
    // entry that is not an array of at least 20 is skipped, which makes the result shorter than
    // the message.
    EntryList l;
    if (o.type != MSGPACK_OBJECT_ARRAY) return;
    l.m_entries.reserve(o.via.array.size);
    for (uint32_t i = 0; i < o.via.array.size; ++i) {
        const msgpack_object& eo = o.via.array.ptr[i];
        if (eo.type != MSGPACK_OBJECT_ARRAY || eo.via.array.size < 20) continue;
        const msgpack_object* a = eo.via.array.ptr;
        Entry e;
        e.m_id = I(a[0]), e.m_type = I(a[1]), e.m_level = I(a[2]), e.m_count = I(a[3]), e.m_price = I(a[4]),
        e.m_owner = I(a[5]);
        e.m_damage = F(a[6]), e.m_range = F(a[7]), e.m_speed = F(a[8]), e.m_reload = F(a[9]),
        e.m_scale = F(a[10]);
        e.m_skin = OI(a[11]), e.m_slot = OI(a[12]), e.m_clan = OI(a[13]), e.m_box = OI(a[14]);
        e.m_name = S(a[15]), e.m_desc = S(a[16]), e.m_icon = S(a[17]), e.m_prefab = S(a[18]),
        e.m_tag = S(a[19]);
        l.m_entries.push_back(std::move(e));
    }
    out = std::move(l);
}

// Owns the C structures for a whole run, so rounds share one output buffer. pk keeps the address
// of sbuf, so an object of this type must stay where it was constructed.
struct Msgpack {
    msgpack_sbuffer sbuf;
    msgpack_packer pk;
    msgpack_unpacked result;
    Msgpack() {
        msgpack_sbuffer_init(&sbuf);
        msgpack_packer_init(&pk, &sbuf, msgpack_sbuffer_write);
        msgpack_unpacked_init(&result);
    }
    ~Msgpack() {
        msgpack_unpacked_destroy(&result);
        msgpack_sbuffer_destroy(&sbuf);
    }
    template <class T, class Pack, class Unpack>
    size_t Round(const T& value, T& out, Pack pack, Unpack unpack) {
        // Resetting the size alone rewinds the buffer and keeps its memory. What result.data
        // points to lasts only until the next round, so unpack must copy what it keeps. If
        // decoding fails, out is unchanged and the encoded size is still returned.
        sbuf.size = 0;
        pack(&pk, value);
        size_t off = 0;
        if (msgpack_unpack_next(&result, sbuf.data, sbuf.size, &off) == MSGPACK_UNPACK_SUCCESS)
            unpack(result.data, out);
        return sbuf.size;
    }
};

// Indexes: 0 and 1 are the movement message, 2 and 3 the list, ours before msgpack-c. A row that
// did not run leaves 0.
size_t g_sizes[4];

void BM_Move_Ours(benchmark::State& st) {
    // Inputs and buffers are built before the loop, so their cost is not timed.
    ItemMoved in = MakeMove(), out;
    std::vector<uint8_t> buf;
    for (auto _ : st) {
        g_sizes[0] = OursRound(in, buf, out);
        benchmark::DoNotOptimize(out);
    }
}
void BM_Move_Msgpack(benchmark::State& st) {
    ItemMoved in = MakeMove(), out;
    Msgpack mp;
    for (auto _ : st) {
        g_sizes[1] = mp.Round(in, out, PackMove, UnpackMove);
        benchmark::DoNotOptimize(out);
    }
}
void BM_List_Ours(benchmark::State& st) {
    EntryList in = MakeList(), out;
    std::vector<uint8_t> buf;
    for (auto _ : st) {
        g_sizes[2] = OursRound(in, buf, out);
        benchmark::DoNotOptimize(out);
    }
}
void BM_List_Msgpack(benchmark::State& st) {
    EntryList in = MakeList(), out;
    Msgpack mp;
    for (auto _ : st) {
        g_sizes[3] = mp.Round(in, out, PackList, UnpackList);
        benchmark::DoNotOptimize(out);
    }
}

// main looks the medians up by these function names, so a rename must reach its ratio calls too.
BENCHMARK(BM_Move_Ours)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_Move_Msgpack)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_List_Ours)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(BM_List_Msgpack)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps the median CPU time of each benchmark for the ratio lines.
// The case is chosen once, before the loop, so that a round costs the same
// dispatch in every case; scripts/bench-callgrind.sh subtracts each case's
// own run with zero rounds (its set-up) from its run with N rounds.
int Loop(const std::string& which, long n) {
    ItemMoved mi = MakeMove(), mo;
    EntryList li = MakeList(), lo;
    std::vector<uint8_t> buf;
    Msgpack mp;
    std::function<size_t()> round;
    if (which == "ours-move")
        round = [&] { return OursRound(mi, buf, mo); };
    else if (which == "msgpack-move")
        round = [&] { return mp.Round(mi, mo, PackMove, UnpackMove); };
    else if (which == "ours-list")
        round = [&] { return OursRound(li, buf, lo); };
    else if (which == "msgpack-list")
        round = [&] { return mp.Round(li, lo, PackList, UnpackList); };
    else
        return 2;
    // Summing and printing the sizes makes the rounds' results used; the total is N times the
    // message size, or 0 for zero rounds.
    size_t sink = 0;
    for (long i = 0; i < n; ++i) sink += round();
    std::printf("%zu\n", sink);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs exactly CASE and N after --loop. An N that is not a number reads as 0 rounds, and an
    // unknown CASE exits with 2.
    if (argc == 4 && std::strcmp(argv[1], "--loop") == 0) return Loop(argv[2], std::atol(argv[3]));
    benchmark::Initialize(&argc, argv);
    RcBench::RowSummary rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // Below 1 means ours is faster: medians of 300 and 400 give 0.75. A median of 0 for b yields 0
    // instead of a division by zero.
    auto ratio = [&](const char* a, const char* b) {
        double x = rep.median[a], y = rep.median[b];
        return y > 0 ? x / y : 0.0;
    };
    std::printf("\nmovement event: ours %zu bytes, msgpack-c %zu bytes\n", g_sizes[0], g_sizes[1]);
    std::printf("list of 100 records: ours %zu bytes, msgpack-c %zu bytes\n", g_sizes[2], g_sizes[3]);
    std::printf("encode+decode time ours/msgpack-c (median): movement %.3f, list %.3f\n",
                ratio("BM_Move_Ours", "BM_Move_Msgpack"), ratio("BM_List_Ours", "BM_List_Msgpack"));
    benchmark::Shutdown();
    return 0;
}
