// Round trips of a small operation through ClientOperationsManager ->
// transport -> server context -> ServerOperationsManager and back, against
// bare ENet and our bare transport echoing the same frames, all over
// 127.0.0.1, closed loops, every client spinning on its service call.
// Second part, the server's ceiling: the same bare ENet clients (1 to 64)
// against a bare ENet echo server and against the server context. Every
// server spins as the server context's host thread does: the bare ENet one
// on the library's service call with a zero time-out, yielding between
// empty calls. Summaries are medians over interleaved repetitions of the
// measured rows, with their range; allocations are the whole process's,
// nothing subtracted (the harness allocates nothing while it measures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/PingOperation.h"
#include "bench/RowSummary.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/MessageFrames.h"
#include "model/net/NetCore.h"
#include "model/net/ServerPeer.h"
#include "model/net/TransportClient.h"
#include "model/net/TransportServer.h"
#include "model/operations/ClientOperationsManager.h"
#include "tests/support/net/BareEnetEcho.h"
#include "tests/support/server/TestServer.h"

using namespace MMO::Network;
using MMO::Common::EOpRet;
using MMO::Common::ReturnCode;
using MMO::Common::Operations::EType;
using Clock = std::chrono::steady_clock;

// Every heap allocation of the process (all threads, ENet's too), so that a
// row can report allocations per round trip. glibc only.
namespace {
// Constant-initialized, so it is usable by allocations made before static constructors run.
// Relaxed increments are enough, because the value is only a count and orders no other memory
// access.
std::atomic<uint64_t> g_allocations{0};
}  // namespace
// These are glibc's own allocator entry points. The replacements below forward to them because
// calling malloc from inside malloc would recurse without end.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* malloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
// Each call counts as one allocation, whether the block grows in place or moves. Frees are not
// counted, so the figure measures allocation calls and not live memory.
extern "C" void* realloc(void* p, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}

namespace {

constexpr EType kCode = RcBench::kPingCode;
constexpr const char* kKey = RcTest::kServerKey;

using RcBench::PingClientHandler;
using RcBench::PingOperation;
using RcBench::PingRequest;
using RcBench::PingServerOperation;

// ---- the framework's two ends ----

class FrameworkClient : public IClietNetworkListener {
public:
    FrameworkClient() { manager.Register(std::make_shared<PingOperation>()); }
    // The body runs before any member is destroyed, so the peer is stopped while the manager that
    // OnOperationResponse forwards to still exists.
    ~FrameworkClient() override { peer.Stop(); }
    void SetDisconnected(StatusCode) override {}
    void OnEvent(const Packets::EventData&) override {}
    void OnOperationResponse(const OperationResponse& r) override { manager.OnOperationResponsed(r); }
    // Latches on the first Connect. Later status codes leave it true, so it says that a connection
    // was made and not that it still stands.
    void OnStatusChanged(StatusCode code) override { connected = connected || code == StatusCode::Connect; }
    // The handler is allocated and filled before the clock starts, so that work is outside the
    // latency, while all that RequestOperation does is inside it. The handler's allocations still
    // count in the per-round-trip figure.
    void Send(int32_t value) {
        auto handler = std::make_shared<PingClientHandler>();
        handler->Request()->m_value = value;
        handler->Request()->m_text = "ping";
        sentAt = Clock::now();
        manager.RequestOperation(kCode, handler,
                                 [this](const std::shared_ptr<MMO::Common::IOperationHandler>&, EOpRet) {
                                     doneAt = Clock::now();
                                     ++done;
                                 });
    }
    void Pump() { peer.Service(); }
    // Must stay declared before the manager, which takes its address on construction. Members are
    // destroyed in reverse, so the manager goes first and never outlives the peer it points to.
    ServerPeer peer{this};
    Operations::ClientOperationsManager manager{&peer};
    bool connected = false;
    int done = 0;
    Clock::time_point sentAt, doneAt;
};

// ---- the bare transport's two ends ----

// The request frame the framework sends for one ping.
std::vector<uint8_t> PingFrame(int32_t value) {
    PingRequest req;
    req.m_value = value;
    req.m_text = "ping";
    return MessageFrames::WriteRequest(static_cast<uint8_t>(kCode), value, req.To());
}

// The bytes the framework answers with: the response header and the record.
std::vector<uint8_t> EchoReply(std::span<const uint8_t> m) {
    const auto header = MessageFrames::ReadRequestHeader(m);
    return MessageFrames::WriteResponse(ReturnCode::Ok, header.OperationCode, header.UniqId,
                                        m.subspan(MessageFrames::kRequestHeaderSize));
}

class EchoServer : public INetEventListener {
public:
    void OnConnectionRequest(ConnectionRequest& request) override { request.Accept(); }
    // Answers with the delivery method the message came by, so a reliable ordered request gets a
    // reliable ordered reply.
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>& peer, const ReceivedMessage& m) override {
        peer->Send(m.DeliveryMethod, EchoReply(*m.Bytes));
    }
};

class BareClient : public INetEventListener {
public:
    BareClient() : client(this, TransportSettings{}) {}
    ~BareClient() override { client.Stop(); }
    void OnPeerConnected(const std::shared_ptr<TransportPeer>&) override { connected = true; }
    // The content is not looked at. With one request in flight per client, any message that
    // arrives is taken as the reply to it.
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>&, const ReceivedMessage&) override {
        doneAt = Clock::now();
        ++done;
    }
    // The clock starts before PingFrame runs, so building the frame is part of this client's
    // latency.
    void Send(int32_t value) {
        sentAt = Clock::now();
        peer->Send(Delivery::ReliableOrdered, PingFrame(value));
    }
    void Pump() { client.Poll(-1, 0); }
    TransportClient client;
    // Filled in by the benchmark from the result of Connect. It must be set before the first Send,
    // which dereferences it.
    std::shared_ptr<TransportPeer> peer;
    bool connected = false;
    int done = 0;
    Clock::time_point sentAt, doneAt;
};

// ---- bare ENet: a client on the library alone, one message per request ----

class EnetClient {
public:
    // Connecting happens in the constructor, and its result is final: Pump never changes the flag.
    // After a successful connect, the waiting loop in RunRoundTrips passes this client at once.
    explicit EnetClient(int port) { connected = client.Connect(port, kKey, std::chrono::seconds(5)); }
    // The frame is built before the clock starts, so the latency covers the library's send, the
    // trip and the pumping, but not the encoding.
    void Send(int32_t value) {
        const auto frame = PingFrame(value);
        sentAt = Clock::now();
        client.Send(static_cast<uint8_t>(Delivery::ReliableOrdered), frame);
    }
    // A pump that brings nothing leaves the time stamp and the count alone, so doneAt is the
    // moment the reply was seen.
    void Pump() {
        if (!client.Pump()) return;
        doneAt = Clock::now();
        ++done;
    }
    RcTest::BareEnetClient client;
    bool connected = false;
    int done = 0;
    Clock::time_point sentAt, doneAt;
};

// The server's host thread: polls as fast as it can.
class Host {
public:
    // The thread starts inside the initializer and calls poll at once, so whatever poll refers to
    // must be ready before a Host is built and must outlive it.
    explicit Host(std::function<void()> poll)
        : m_thread([this, poll] {
              while (!m_stop.load(std::memory_order_relaxed)) {
                  poll();
                  std::this_thread::yield();
              }
          }) {}
    ~Host() {
        m_stop = true;
        m_thread.join();
    }

private:
    // Must stay declared before the thread, which reads it as soon as it starts; members are
    // initialized in order of declaration.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Latencies kept for the median: the most recent ones, in a ring that is
// allocated before the measured loop.
constexpr size_t kMaxLatencies = size_t(1) << 20;

// Client can be any type with Send, Pump, connected, done, sentAt and doneAt. One iteration sends
// one request per client and waits for all the replies, so with 16 clients it counts 16 round
// trips. All clients share the calling thread.
template <class Client>
void RunRoundTrips(benchmark::State& state, std::vector<std::unique_ptr<Client>>& clients) {
    // Clients finish connecting one after another, before anything is timed. The yield lets the
    // server's host thread run when cores are scarce.
    for (auto& c : clients)
        while (!c->connected) {
            c->Pump();
            std::this_thread::yield();
        }
    // Sized and not just reserved, so storing a sample in the loop is a plain write that neither
    // allocates nor adds to the count.
    std::vector<double> latencies(kMaxLatencies);
    size_t kept = 0;
    int32_t value = 0;
    std::vector<int> want(clients.size());
    const auto start = Clock::now();
    // Read after the vectors above are allocated, so their memory is not charged to the round
    // trips.
    const uint64_t allocationsBefore = g_allocations.load();
    int64_t requests = 0;
    for (auto _ : state) {
        for (auto& c : clients) c->Send(++value);
        // A client with 7 replies so far is finished for this round when its count reaches 8.
        // Comparing counts avoids a flag that would have to be reset each round.
        for (size_t i = 0; i < clients.size(); ++i) want[i] = clients[i]->done + 1;
        // Takes the unfinished clients in turn until a pass leaves none. A reply is stamped only
        // when its own client is pumped, so with many clients a latency includes the turns of the
        // others.
        for (bool all = false; !all;) {
            all = true;
            for (size_t i = 0; i < clients.size(); ++i) {
                if (clients[i]->done < want[i]) {
                    clients[i]->Pump();
                    if (clients[i]->done < want[i]) all = false;
                }
            }
        }
        // kept counts every sample and the remainder picks the slot. Once 1048576 samples are
        // stored, the next one lands in slot 0 again and replaces the oldest.
        for (auto& c : clients)
            latencies[kept++ % kMaxLatencies] =
                std::chrono::duration<double, std::micro>(c->doneAt - c->sentAt).count();
        requests += static_cast<int64_t>(clients.size());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Taken before the counters below are filled in, since adding entries to that map allocates
    // too.
    const uint64_t allocations = g_allocations.load() - allocationsBefore;
    // Cuts off slots that were never written; their zeros would pull the median down. After 1000
    // samples the size is 1000 and the median is the element at index 500.
    latencies.resize(std::min(kept, kMaxLatencies));
    // Puts only the middle element in its sorted place, which is cheaper than a full sort. For an
    // even number of samples this is the upper of the two middle values.
    std::nth_element(latencies.begin(), latencies.begin() + latencies.size() / 2, latencies.end());
    state.SetItemsProcessed(requests);
    state.counters["median_us"] = latencies.empty() ? 0.0 : latencies[latencies.size() / 2];
    state.counters["rt_per_s"] = static_cast<double>(requests) / seconds;
    state.counters["allocs_per_rt"] =
        requests > 0 ? static_cast<double>(allocations) / static_cast<double>(requests) : 0;
}

void BM_BareTransport(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    EchoServer echo;
    TransportServer server(&echo, TransportSettings{});
    server.Start(0, n + 4, "127.0.0.1");
    // Declared after the server so that it is destroyed first: its destructor joins the polling
    // thread before the server that thread uses goes away.
    Host host([&] { server.PollEvents(); });
    std::vector<std::unique_ptr<BareClient>> clients;
    for (int i = 0; i < n; ++i) {
        clients.push_back(std::make_unique<BareClient>());
        clients.back()->client.Start();
        clients.back()->peer = clients.back()->client.Connect("127.0.0.1", server.LocalPort(), kKey);
    }
    RunRoundTrips(state, clients);
    // The clients go while the host thread is still polling. Then the host, the server and the
    // listener are destroyed, in that order.
    clients.clear();
}

void BM_Framework(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto app = std::make_shared<RcTest::TestApp>();
    app->manager.Register(std::make_shared<PingServerOperation>());
    // The same polling as the bare transport's host: as fast as it can.
    RcTest::TestServer server(app, n + 4, 0, std::chrono::microseconds(0));
    std::vector<std::unique_ptr<FrameworkClient>> clients;
    // Connect only starts the connection here. RunRoundTrips pumps each client until its status
    // callback reports Connect.
    for (int i = 0; i < n; ++i) {
        clients.push_back(std::make_unique<FrameworkClient>());
        clients.back()->peer.Connect("127.0.0.1", server.Port(), kKey);
    }
    RunRoundTrips(state, clients);
    clients.clear();
}

// The server builds its answers with EchoReply, the same function the bare transport's server
// uses, so the reply bytes are the same in both rows.
void BM_BareEnet(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    RcTest::BareEnetEchoServer server(static_cast<std::size_t>(n) + 4, EchoReply,
                                      RcTest::BareEnetEchoServer::Wait::Spin);
    std::vector<std::unique_ptr<EnetClient>> clients;
    for (int i = 0; i < n; ++i) clients.push_back(std::make_unique<EnetClient>(server.Port()));
    RunRoundTrips(state, clients);
}

// The server context's ceiling: bare ENet clients, so that only the server differs.
void BM_ContextCeiling(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto app = std::make_shared<RcTest::TestApp>();
    app->manager.Register(std::make_shared<PingServerOperation>());
    RcTest::TestServer server(app, n + 4, 0, std::chrono::microseconds(0));
    std::vector<std::unique_ptr<EnetClient>> clients;
    for (int i = 0; i < n; ++i) clients.push_back(std::make_unique<EnetClient>(server.Port()));
    RunRoundTrips(state, clients);
    clients.clear();
}

// Wall time is used because much of the work runs on the server's thread. The arguments must cover
// the rows main compares: 1, 4, 16 and 64 here and for the context, 1 and 16 for the other two.
BENCHMARK(BM_BareEnet)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BareTransport)->Arg(1)->Arg(16)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_Framework)->Arg(1)->Arg(16)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ContextCeiling)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    auto args = RcBench::WithDefaults(argc, argv, "3");
    // Initialize removes the flags it knows and lowers the count. Whatever is left is unknown and
    // ends the program with code 1 before anything is measured.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RcBench::RowSummary rows;
    benchmark::RunSpecifiedBenchmarks(&rows);
    benchmark::Shutdown();
    // Both ratios are ours divided by base, so they read in opposite ways: 40000 against 50000
    // round trips/s gives x0.80, slower, and 30 against 24 us gives x1.25, also slower.
    auto line = [&](const char* name, const std::string& ours, const std::string& base, const char* goal) {
        const double oRps = rows.Median(ours, "rt_per_s"), bRps = rows.Median(base, "rt_per_s");
        const double oUs = rows.Median(ours, "median_us"), bUs = rows.Median(base, "median_us");
        // Prints nothing when either row has no positive rate, which also keeps the throughput
        // ratio from dividing by zero.
        if (oRps <= 0 || bRps <= 0) return;
        std::printf("  %-34s %s vs %s round trips/s (x%.2f), median %s vs %s us (x%.2f)%s\n", name,
                    rows.Text(ours, "rt_per_s", "%.0f").c_str(), rows.Text(base, "rt_per_s", "%.0f").c_str(),
                    oRps / bRps, rows.Text(ours, "median_us").c_str(), rows.Text(base, "median_us").c_str(),
                    oUs / bUs, goal);
    };
    std::printf("\nmedians [ranges] of the measured rows, ours against the peer:\n");
    std::printf("heap allocations per round trip (whole process, both ends):\n");
    // The row name is wrapped in std::string for the comparison, because comparing two const char*
    // would compare addresses and not text.
    for (const char* row : {"BM_BareEnet/1", "BM_BareTransport/1", "BM_Framework/1", "BM_ContextCeiling/1"})
        std::printf("  %-20s %s%s\n", row, rows.Text(row, "allocs_per_rt").c_str(),
                    std::string(row) == "BM_Framework/1" ? " (goal <= 20)" : "");
    line("framework / bare ENet, 1 client", "BM_Framework/1", "BM_BareEnet/1", " (goal: latency <= x1.50)");
    line("framework / bare ENet, 16 clients", "BM_Framework/16", "BM_BareEnet/16", "");
    line("framework / bare transport, 1", "BM_Framework/1", "BM_BareTransport/1", "");
    line("framework / bare transport, 16", "BM_Framework/16", "BM_BareTransport/16", "");
    line("bare transport / bare ENet, 1", "BM_BareTransport/1", "BM_BareEnet/1", "");
    // The joined name is a temporary that lives until the whole call ends, so the pointer passed
    // to line stays valid while it prints.
    for (const char* n : {"1", "4", "16", "64"})
        line((std::string("context ceiling / bare ENet, ") + n).c_str(),
             std::string("BM_ContextCeiling/") + n, std::string("BM_BareEnet/") + n,
             std::string(n) == "64" ? " (goal: round trips/s >= x0.90)" : "");
    return 0;
}
