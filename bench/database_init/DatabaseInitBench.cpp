// Start-up cost of the content container: a new container, every built-in row
// and the two upgrade indexes (the work of Data::Init on StaticDb's first use).
// Besides time, reports the heap the container holds once built.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "database/Data.h"
#include "database/builtin/BuiltinRows.h"

namespace {

// Heap accounting for this program: every allocation carries its size in a
// header, so frees can be subtracted.
std::atomic<long long> g_live{0};
std::atomic<long long> g_allocs{0};
// What the allocator really reserved, its own rounding included.
std::atomic<long long> g_usable{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t n) {
    void* p = std::malloc(n + kHeader);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    g_live.fetch_add(static_cast<long long>(n), std::memory_order_relaxed);
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    g_usable.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    return static_cast<char*>(p) + kHeader;
}

void Free(void* q) noexcept {
    if (!q) return;
    void* p = static_cast<char*>(q) - kHeader;
    g_live.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(p)), std::memory_order_relaxed);
    g_usable.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    std::free(p);
}

namespace SD = MMO::DbProxy::StaticData;

std::unique_ptr<SD::Data> Build() {
    auto d = std::make_unique<SD::Data>();
    SD::FillBuiltinRows(*d);
    d->IndexUpgradeTables();
    return d;
}

void BM_BuildContainer(benchmark::State& state) {
    for (auto _ : state) {
        auto d = Build();
        benchmark::DoNotOptimize(d.get());
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
    }
    // One more build, measured for its heap.
    const long long live0 = g_live.load(), allocs0 = g_allocs.load(), usable0 = g_usable.load();
    auto d = Build();
    state.counters["heap_bytes"] = static_cast<double>(g_live.load() - live0);
    state.counters["heap_reserved_bytes"] = static_cast<double>(g_usable.load() - usable0);
    state.counters["allocations"] = static_cast<double>(g_allocs.load() - allocs0);
    benchmark::DoNotOptimize(d.get());
}
BENCHMARK(BM_BuildContainer)->Unit(benchmark::kMicrosecond);

}  // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}

BENCHMARK_MAIN();
