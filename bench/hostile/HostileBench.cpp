// Hostile peers and files against the server end, over 127.0.0.1. Each
// scenario runs four honest clients (one request at a time each) beside an
// attacker and prints their median and p99 latency against the same run
// without the attacker, the server's peak heap (allocations on every thread
// but the clients' own) and the log written per minute of attack. The file scenarios
// print the readers' peak heap against the file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "bench/PingOperation.h"
#include "database/Data.h"
#include "database/StaticDb.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/MessageFrames.h"
#include "model/net/NetCore.h"
#include "model/net/ServerPeer.h"
#include "model/net/TransportClient.h"
#include "model/operations/ClientOperationsManager.h"
#include "model/serializer/VorbSerializer.h"
#include "model/world/Grid.h"
#include "tests/support/server/TestServer.h"

// ---- heap accounting: every allocation of the process ----

namespace {
std::atomic<int64_t> g_heapNow{0};
std::atomic<int64_t> g_heapPeak{0};
// Set on the honest and attacking clients' own threads: their allocations
// are not the server's. (The clients' transport threads are counted: their
// receive buffers live until the client polls.)
thread_local bool t_uncounted = false;
constexpr std::size_t kUncountedBit = std::size_t(1) << 63;

void CountAlloc(std::size_t n) {
    const int64_t now = g_heapNow.fetch_add(static_cast<int64_t>(n), std::memory_order_relaxed) + int64_t(n);
    int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
}  // namespace

// The size sits in front of each block so that delete can count it back.
void* operator new(std::size_t n) {
    auto* p = static_cast<std::size_t*>(std::malloc(n + 16));
    if (!p) throw std::bad_alloc();
    *p = t_uncounted ? (n | kUncountedBit) : n;
    if (!t_uncounted) CountAlloc(n);
    return reinterpret_cast<char*>(p) + 16;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    auto* base = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - 16);
    if (!(*base & kUncountedBit)) g_heapNow.fetch_sub(static_cast<int64_t>(*base), std::memory_order_relaxed);
    std::free(base);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

using namespace MMO::Network;
using MMO::Common::EOpRet;
using MMO::Common::Operations::EType;
using Clock = std::chrono::steady_clock;

namespace {

constexpr EType kCode = RcBench::kPingCode;
constexpr int kHonestClients = 4;

// Heap bytes from here on: the peak since the mark, less what was in use.
int64_t MarkHeap() {
    const int64_t now = g_heapNow.load();
    g_heapPeak.store(now);
    return now;
}

using RcBench::PingClientHandler;
using RcBench::PingOperation;
using RcBench::PingServerOperation;

// Counts what the network layer logs.
class CountingLogger : public MMO::Common::Utils::ILogger {
public:
    void Info(const std::string& m) override { Add(m); }
    void InfoFormat(const std::string& s, const MMO::Common::Utils::LogArgs& a) override {
        Add(Compose(s, a));
    }
    void Error(const std::string& m) override { Add(m); }
    void ErrorFormat(const std::string& s, const MMO::Common::Utils::LogArgs& a) override {
        Add(Compose(s, a));
    }
    void Warn(const std::string& m) override { Add(m); }
    void WarnFormat(const std::string& s, const MMO::Common::Utils::LogArgs& a) override {
        Add(Compose(s, a));
    }
    std::atomic<int64_t> bytes{0};

private:
    void Add(const std::string& line) { bytes.fetch_add(static_cast<int64_t>(line.size()) + 1); }
};

class Client : public IClietNetworkListener {
public:
    explicit Client(int port) {
        manager.Register(std::make_shared<PingOperation>());
        peer.Connect("127.0.0.1", port, RcTest::kServerKey);
    }
    ~Client() override { peer.Stop(); }
    void SetDisconnected(StatusCode) override { ended = true; }
    void OnEvent(const Packets::EventData&) override {}
    void OnOperationResponse(const OperationResponse& r) override { manager.OnOperationResponsed(r); }
    void OnStatusChanged(StatusCode code) override { connected = connected || code == StatusCode::Connect; }
    bool WaitConnected(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (!connected && !ended && Clock::now() < end) {
            peer.Service();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return connected;
    }
    void Send(int32_t value, std::atomic<int>* done) {
        auto handler = std::make_shared<PingClientHandler>();
        handler->Request()->m_value = value;
        handler->Request()->m_text = "ping";
        manager.RequestOperation(kCode, handler,
                                 [done](const std::shared_ptr<MMO::Common::IOperationHandler>&, EOpRet) {
                                     if (done) ++*done;
                                 });
    }
    ServerPeer peer{this};
    Operations::ClientOperationsManager manager{&peer};
    bool connected = false;
    bool ended = false;
};

// One honest client: a request, its answer, the next; latencies in µs.
void Honest(int port, const std::atomic<bool>& stop, std::vector<double>& latencies) {
    t_uncounted = true;
    Client c(port);
    if (!c.WaitConnected(std::chrono::seconds(5))) return;
    std::atomic<int> done{0};
    for (int32_t i = 0; !stop.load(); ++i) {
        const auto sent = Clock::now();
        c.Send(i, &done);
        // An answer that takes longer than 5 s counts as 5 s.
        while (done.load() <= i && !stop.load() && Clock::now() - sent < std::chrono::seconds(5)) {
            c.peer.Service();
            std::this_thread::yield();
        }
        if (done.load() <= i) {
            latencies.push_back(5e6);
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
}

// Reliable requests as fast as they go, never waiting; connects again when
// thrown out, as an attacker with the key would.
void Flooder(int port, const std::atomic<bool>& stop) {
    t_uncounted = true;
    while (!stop.load()) {
        Client c(port);
        if (!c.WaitConnected(std::chrono::seconds(2))) continue;
        for (int32_t i = 0; !stop.load() && !c.ended; ++i) {
            c.Send(i, nullptr);
            if (i % 64 == 0) c.peer.Service();
        }
    }
}

// 3-byte frames (shorter than a request header) as fast as they go.
void ShortFrames(int port, const std::atomic<bool>& stop) {
    t_uncounted = true;
    TransportSettings settings;
    settings.AsynchEvents = true;
    TransportClient raw(nullptr, settings);
    if (!raw.Start()) return;
    auto peer = raw.Connect("127.0.0.1", port, RcTest::kServerKey);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!peer->IsConnected() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (!stop.load()) {
        if (!peer->Send(Delivery::ReliableOrdered, {0x6F, 0x01, 0x02})) break;
        // The transport's own cap on waiting data would refuse the rest.
        while (peer->QueuedBytes() > 256 * 1024 && !stop.load()) std::this_thread::yield();
    }
    raw.Stop();
}

enum class Attack { None, Flood, TenFloodersKilled, ShortFrames };

struct Figures {
    double medianUs = 0;
    double p99Us = 0;
    int64_t honestRequests = 0;
    double peakHeapMb = 0;
    double logMbPerMinute = 0;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size() - 1) + 0.5))];
}

Figures RunScenario(Attack attack, std::chrono::milliseconds length) {
    auto logger = std::make_shared<CountingLogger>();
    NetConfig netConfig;
    netConfig.m_logger = logger;
    NetCore::InitLibriry(netConfig);
    const int64_t heapBefore = MarkHeap();
    Figures f;
    {
        auto app = std::make_shared<RcTest::TestApp>();
        app->manager.Register(std::make_shared<PingServerOperation>());
        RcTest::TestServer server(app, 64, 0, std::chrono::microseconds(200));
        std::atomic<bool> stopHonest{false}, stopAttack{false};
        std::vector<std::vector<double>> latencies(kHonestClients);
        std::vector<std::thread> honest, attackers;
        for (int i = 0; i < kHonestClients; ++i)
            honest.emplace_back([&, i] { Honest(server.Port(), stopHonest, latencies[i]); });
        const int attackerCount = attack == Attack::TenFloodersKilled ? 10 : attack == Attack::None ? 0 : 1;
        for (int i = 0; i < attackerCount; ++i)
            attackers.emplace_back([&] {
                if (attack == Attack::ShortFrames)
                    ShortFrames(server.Port(), stopAttack);
                else
                    Flooder(server.Port(), stopAttack);
            });
        const auto attackLength =
            attack == Attack::TenFloodersKilled ? std::chrono::milliseconds(1500) : length;
        std::this_thread::sleep_for(attackLength);
        stopAttack = true;
        for (auto& t : attackers) t.join();
        if (attackLength < length) std::this_thread::sleep_for(length - attackLength);
        stopHonest = true;
        for (auto& t : honest) t.join();
        stopHonest = true;
        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        f.medianUs = Percentile(all, 0.5);
        f.p99Us = Percentile(all, 0.99);
        f.honestRequests = static_cast<int64_t>(all.size());
        const double minutes = std::chrono::duration<double>(attackLength).count() / 60.0;
        f.logMbPerMinute = attack == Attack::None ? 0 : double(logger->bytes.load()) / 1e6 / minutes;
    }
    f.peakHeapMb = double(g_heapPeak.load() - heapBefore) / 1e6;
    NetCore::InitLibriry(NetConfig{});
    return f;
}

std::mutex g_printMutex;
Figures g_baseline;

void Report(benchmark::State& state, const char* name, const Figures& f) {
    state.counters["median_us"] = f.medianUs;
    state.counters["p99_us"] = f.p99Us;
    state.counters["peak_heap_MB"] = f.peakHeapMb;
    state.counters["log_MB_per_min"] = f.logMbPerMinute;
    std::lock_guard lock(g_printMutex);
    std::printf(
        "%-22s honest median %8.0f us (%.2fx)  p99 %8.0f us (%.2fx, goal <= 3x)  requests %7lld  "
        "peak heap %6.1f MB (goal < 64)  log %7.3f MB/min (goal < 1)\n",
        name, f.medianUs, g_baseline.medianUs > 0 ? f.medianUs / g_baseline.medianUs : 0.0, f.p99Us,
        g_baseline.p99Us > 0 ? f.p99Us / g_baseline.p99Us : 0.0, static_cast<long long>(f.honestRequests),
        f.peakHeapMb, f.logMbPerMinute);
}

constexpr auto kLength = std::chrono::milliseconds(4000);

void BM_Undisturbed(benchmark::State& state) {
    for (auto _ : state) g_baseline = RunScenario(Attack::None, kLength);
    Report(state, "undisturbed", g_baseline);
}
void BM_OneFlooder(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::Flood, kLength);
    Report(state, "one flooder", f);
}
void BM_TenFloodersKilled(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::TenFloodersKilled, kLength);
    Report(state, "ten flooders killed", f);
}
void BM_ShortFrames(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::ShortFrames, kLength);
    Report(state, "short frames", f);
}

// ---- file readers: peak heap while reading against the file's size ----

void ReportFile(benchmark::State& state, const char* name, std::size_t fileBytes, int64_t peak) {
    const double ratio = double(peak) / double(fileBytes);
    state.counters["file_MB"] = double(fileBytes) / 1e6;
    state.counters["peak_x_file"] = ratio;
    std::lock_guard lock(g_printMutex);
    std::printf("%-22s file %7.2f MB  peak heap while reading %7.2f MB = %.2fx the file (goal < 4x)\n", name,
                double(fileBytes) / 1e6, double(peak) / 1e6, ratio);
}

void BM_GridFile(benchmark::State& state) {
    using MMO::Common::World::Grid;
    using MMO::Common::World::GridSerializeWrapper;
    const auto path =
        std::filesystem::temp_directory_path() / ("bench_hostile_grid_" + std::to_string(::getpid()));
    {
        GridSerializeWrapper w;
        w.width = 1000;
        w.height = 500;
        w.radius = 1.0f;
        w.cells.assign(std::size_t(w.width) * std::size_t(w.height), {1, 0.25f});
        Grid g;
        g.FromSerialize(w);
        g.Save(path.string());
    }
    const auto fileBytes = std::filesystem::file_size(path);
    int64_t peak = 0;
    for (auto _ : state) {
        Grid g;
        const int64_t before = MarkHeap();
        g.Load(path.string());
        peak = g_heapPeak.load() - before;
    }
    std::filesystem::remove(path);
    ReportFile(state, "grid file", fileBytes, peak);
}

void BM_OverrideFile(benchmark::State& state) {
    using MMO::DbProxy::StaticData::Data;
    const std::vector<uint8_t> bytes =
        Oradun::Vorb::VorbSerializer().Serialize(MMO::DbProxy::StaticDb::Instance().GetReplicationTables());
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = MarkHeap();
        auto rt = Data::ReplicateTables::ReadOverride(bytes);
        benchmark::DoNotOptimize(rt);
        peak = g_heapPeak.load() - before;
    }
    ReportFile(state, "override file", bytes.size(), peak);
}

}  // namespace

BENCHMARK(BM_Undisturbed)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFlooder)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenFloodersKilled)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFile)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverrideFile)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
