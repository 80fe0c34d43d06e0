// Hostile peers and files against the server end, over 127.0.0.1. Each
// scenario runs four honest clients (one request at a time each) beside an
// attacker (the attackers connect again at once whenever they are thrown
// out; "flooder, no bar" with the server's bar on their address turned off,
// so that it floods the whole run; the control only burns as much CPU as a
// flooder's process); the summary gives the honest clients' median and p99
// latency as the median and range of interleaved repetitions, against the
// runs without an attacker, the server's peak heap (allocations on every
// thread but the clients' own), the log written per minute of attack and
// how often the attackers connected. The file scenarios print the readers'
// peak heap against the file's size.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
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
#include "bench/RowSummary.h"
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
// Set on the honest clients' own threads: their allocations are not the
// server's. (Their transport threads are counted: their receive buffers
// live until the client polls. The attackers run in a process of their
// own.)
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

// Connections the attackers made (in the attackers' process).
std::atomic<int> g_attackConnections{0};

// Reliable requests as fast as they go, never waiting; connects again when
// thrown out, as an attacker with the key would.
void Flooder(int port, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        Client c(port);
        if (!c.WaitConnected(std::chrono::seconds(2))) continue;
        ++g_attackConnections;
        for (int32_t i = 0; !stop.load() && !c.ended; ++i) {
            c.Send(i, nullptr);
            if (i % 64 == 0) c.peer.Service();
        }
    }
}

// 3-byte frames (shorter than a request header) as fast as they go;
// connects again when thrown out.
void ShortFrames(int port, const std::atomic<bool>& stop) {
    while (!stop.load()) {
        TransportSettings settings;
        settings.AsynchEvents = true;
        TransportClient raw(nullptr, settings);
        if (!raw.Start()) return;
        auto peer = raw.Connect("127.0.0.1", port, RcTest::kServerKey);
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (!peer->IsConnected() && Clock::now() < end && !stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!peer->IsConnected()) continue;
        ++g_attackConnections;
        while (!stop.load()) {
            if (!peer->Send(Delivery::ReliableOrdered, {0x6F, 0x01, 0x02})) break;
            // The transport's own cap on waiting data would refuse the rest.
            while (peer->QueuedBytes() > 256 * 1024 && !stop.load() && peer->IsConnected())
                std::this_thread::yield();
        }
        raw.Stop();
    }
}

// The control: as many busy threads as a flooder's process runs (its
// sending thread and its transport's), and no traffic. What the honest
// clients lose beside it is the machine's share, not the server's.
void BurnCpu(const std::atomic<bool>& stop) {
    volatile uint64_t x = 0;
    while (!stop.load(std::memory_order_relaxed)) x = x + 1;
}

enum class Attack { None, Flood, FloodNotBarred, TenFloodersKilled, ShortFrames, CpuOnly };

struct Figures {
    double medianUs = 0;
    double p99Us = 0;
    int64_t honestRequests = 0;
    double peakHeapMb = 0;
    double logMbPerMinute = 0;
    int attackConnections = 0;
};

double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size() - 1) + 0.5))];
}

// The attackers run in a child process, forked while this one has no other
// thread: what they hold (their own send queues can grow without end) is
// then never counted as the server's heap. The child learns the port
// through one pipe, stops when that pipe closes and answers how often it
// connected through the other.
class AttackerProcess {
public:
    explicit AttackerProcess(Attack attack) {
        if (attack == Attack::None) return;
        int toChild[2], toParent[2];
        if (::pipe(toChild) != 0) return;
        if (::pipe(toParent) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            RunChild(attack, toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        m_toChild = toChild[1];
        m_fromChild = toParent[0];
        if (m_pid < 0) Close();
    }
    ~AttackerProcess() { Stop(); }
    void Go(int port) {
        if (m_toChild >= 0) [[maybe_unused]]
            auto n = ::write(m_toChild, &port, sizeof port);
    }
    // Ends the attack; the attackers' connections.
    int Stop() {
        if (m_pid <= 0) return m_connections;
        ::close(m_toChild);
        m_toChild = -1;
        int connections = 0;
        if (::read(m_fromChild, &connections, sizeof connections) == sizeof connections)
            m_connections = connections;
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        Close();
        return m_connections;
    }

private:
    [[noreturn]] static void RunChild(Attack attack, int in, int out) {
        NetCore::InitLibriry(NetConfig{});
        int port = 0;
        if (::read(in, &port, sizeof port) != sizeof port) ::_exit(0);
        std::atomic<bool> stop{false};
        std::vector<std::thread> attackers;
        const int count = attack == Attack::TenFloodersKilled ? 10 : attack == Attack::CpuOnly ? 2 : 1;
        for (int i = 0; i < count; ++i)
            attackers.emplace_back([&] {
                if (attack == Attack::ShortFrames)
                    ShortFrames(port, stop);
                else if (attack == Attack::CpuOnly)
                    BurnCpu(stop);
                else
                    Flooder(port, stop);
            });
        char byte;
        while (::read(in, &byte, 1) > 0) {
        }
        stop = true;
        for (auto& t : attackers) t.join();
        const int connections = g_attackConnections.load();
        [[maybe_unused]] auto n = ::write(out, &connections, sizeof connections);
        ::_exit(0);
    }
    void Close() {
        if (m_toChild >= 0) ::close(m_toChild);
        if (m_fromChild >= 0) ::close(m_fromChild);
        m_toChild = m_fromChild = -1;
    }
    pid_t m_pid = -1;
    int m_toChild = -1, m_fromChild = -1;
    int m_connections = 0;
};

Figures RunScenario(Attack attack, std::chrono::milliseconds length) {
    AttackerProcess attackers(attack);  // before any thread of ours
    auto logger = std::make_shared<CountingLogger>();
    NetConfig netConfig;
    netConfig.m_logger = logger;
    NetCore::InitLibriry(netConfig);
    const int64_t heapBefore = MarkHeap();
    Figures f;
    {
        auto app = std::make_shared<RcTest::TestApp>();
        app->recordSeen = false;
        app->manager.Register(std::make_shared<PingServerOperation>());
        // Without the bar on a thrown-out client's address, the flooder
        // that connects again at once floods for the whole run: the receive
        // budget and the per-client bounds alone stand between it and the
        // honest clients.
        auto configure = [attack](ServerConfig& c) {
            if (attack == Attack::FloodNotBarred) c.m_misbehaviourBarMs = 0;
        };
        RcTest::TestServer server(app, 64, 0, std::chrono::microseconds(200), configure);
        std::atomic<bool> stopHonest{false};
        std::vector<std::vector<double>> latencies(kHonestClients);
        std::vector<std::thread> honest;
        for (int i = 0; i < kHonestClients; ++i)
            honest.emplace_back([&, i] { Honest(server.Port(), stopHonest, latencies[i]); });
        attackers.Go(server.Port());
        const auto attackLength =
            attack == Attack::TenFloodersKilled ? std::chrono::milliseconds(1500) : length;
        std::this_thread::sleep_for(attackLength);
        f.attackConnections = attackers.Stop();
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
// Every repetition's figures by row, summarised in main: the repetitions
// run interleaved in random order, so that the machine's drift falls on
// every scenario alike. The attackers' connections are not in the table.
// Coloured on a terminal only, as the library's own table.
RcBench::RowSummary g_rows(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                   : benchmark::ConsoleReporter::OO_None);

void Record(benchmark::State& state, const char* row, const Figures& f) {
    state.counters["median_us"] = f.medianUs;
    state.counters["p99_us"] = f.p99Us;
    state.counters["peak_heap_MB"] = f.peakHeapMb;
    state.counters["log_MB_per_min"] = f.logMbPerMinute;
    std::lock_guard lock(g_printMutex);
    g_rows.Add(row, "attacker_connections", double(f.attackConnections));
}

constexpr auto kLength = std::chrono::milliseconds(3000);

void BM_Undisturbed(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::None, kLength);
    Record(state, "BM_Undisturbed", f);
}
void BM_OneFlooder(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::Flood, kLength);
    Record(state, "BM_OneFlooder", f);
}
void BM_OneFlooderNotBarred(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::FloodNotBarred, kLength);
    Record(state, "BM_OneFlooderNotBarred", f);
}
void BM_TenFloodersKilled(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::TenFloodersKilled, kLength);
    Record(state, "BM_TenFloodersKilled", f);
}
void BM_CpuOnly(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::CpuOnly, kLength);
    Record(state, "BM_CpuOnly", f);
}
void BM_ShortFrames(benchmark::State& state) {
    Figures f;
    for (auto _ : state) f = RunScenario(Attack::ShortFrames, kLength);
    Record(state, "BM_ShortFrames", f);
}

void PrintSummary() {
    const char* const base = "BM_Undisturbed";
    const RcBench::Spread baseMedian = g_rows.CounterSpread(base, "median_us");
    if (!baseMedian.runs) return;
    const RcBench::Spread baseP99 = g_rows.CounterSpread(base, "p99_us");
    std::printf(
        "\nhonest clients' latency, median of %zu interleaved runs [range]; ratios against the "
        "undisturbed medians\n",
        baseMedian.runs);
    const std::pair<const char*, const char*> rows[] = {
        {"undisturbed", "BM_Undisturbed"},
        {"cpu only (control)", "BM_CpuOnly"},
        {"one flooder", "BM_OneFlooder"},
        {"flooder, no bar", "BM_OneFlooderNotBarred"},
        {"ten flooders killed", "BM_TenFloodersKilled"},
        {"short frames", "BM_ShortFrames"},
    };
    for (const auto& [name, row] : rows) {
        const RcBench::Spread median = g_rows.CounterSpread(row, "median_us");
        if (!median.runs) continue;
        const RcBench::Spread p99 = g_rows.CounterSpread(row, "p99_us");
        const RcBench::Spread heap = g_rows.CounterSpread(row, "peak_heap_MB");
        const RcBench::Spread log = g_rows.CounterSpread(row, "log_MB_per_min");
        const RcBench::Spread conns = g_rows.CounterSpread(row, "attacker_connections");
        std::printf(
            "%-20s median %6.0f us [%.0f-%.0f] %.2fx  p99 %7.0f us [%.0f-%.0f] %.2fx (goal <= 3x)  "
            "peak heap %5.1f MB [max %.1f] (goal < 64)  log %.3f MB/min (goal < 1)  attacker connections "
            "%.0f\n",
            name, median.median, median.low, median.high,
            baseMedian.median > 0 ? median.median / baseMedian.median : 0.0, p99.median, p99.low, p99.high,
            baseP99.median > 0 ? p99.median / baseP99.median : 0.0, heap.median, heap.high, log.median,
            conns.median);
    }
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
BENCHMARK(BM_OneFlooderNotBarred)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenFloodersKilled)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShortFrames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpuOnly)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridFile)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverrideFile)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    auto args = RcBench::WithDefaults(argc, argv, "5");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks(&g_rows);
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
