// Round trips of a 100-byte request and a 99-byte response on loopback, one
// client in a closed loop, in the same run: plain UDP (the floor), bare ENet,
// and our layer (ServerPeer against TransportServer). Every client spins on
// its socket or service call with a zero time-out. Each server is measured
// against the bare ENet server that waits as it does: our polled server (a
// host thread spinning on PollEvents) against a bare server spinning on the
// library's service call, our network-thread server (waiting in poll)
// against one waiting in the service call. Prints each stack's median round
// trip and its range over interleaved repetitions, and the ratios.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/RowSummary.h"
#include "model/net/MessageFrames.h"
#include "model/net/NetCore.h"
#include "model/net/ServerPeer.h"
#include "model/net/TransportServer.h"
#include "tests/support/net/BareEnetEcho.h"

namespace {

using namespace MMO::Network;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBodySize = 100 - MessageFrames::kRequestHeaderSize;
constexpr int kIterations = 20000;

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Times one round trip per iteration; roundTrip returns false on failure.
template <class F>
void Measure(benchmark::State& state, F roundTrip) {
    std::vector<double> samples;
    samples.reserve(kIterations);
    const auto start = Clock::now();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!roundTrip()) {
            state.SkipWithError("round trip failed");
            return;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["median_us"] = Median(samples);
    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    state.counters["rt_per_s"] = static_cast<double>(samples.size()) / seconds;
}

// ---- plain UDP: both ends spin on non-blocking sockets ----

int UdpSocket(sockaddr_in& bound) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bound = {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound);
    socklen_t len = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
    return fd;
}

void BM_PlainUdp(benchmark::State& state) {
    sockaddr_in serverAddress{}, clientAddress{};
    const int server = UdpSocket(serverAddress);
    const int client = UdpSocket(clientAddress);
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        uint8_t buffer[2048];
        sockaddr_in from{};
        while (!stop.load(std::memory_order_relaxed)) {
            socklen_t len = sizeof from;
            const ssize_t n =
                ::recvfrom(server, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0)
                ::sendto(server, buffer, static_cast<size_t>(n - 1), 0, reinterpret_cast<sockaddr*>(&from),
                         len);
        }
    });
    std::vector<uint8_t> frame = MessageFrames::WriteRequest(7, 0, std::vector<uint8_t>(kBodySize, 0x5A));
    uint8_t reply[2048];
    Measure(state, [&] {
        ::sendto(client, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&serverAddress),
                 sizeof serverAddress);
        const auto deadline = Clock::now() + std::chrono::seconds(1);  // a lost datagram fails the row
        while (::recv(client, reply, sizeof reply, 0) <= 0)
            if (Clock::now() > deadline) return false;
        return true;
    });
    stop = true;
    echo.join();
    ::close(client);
    ::close(server);
}

// ---- bare ENet ----

// Arg 0: the server waits in the service call; arg 1: it spins on it.
void BM_BareEnet(benchmark::State& state) {
    using Wait = RcTest::BareEnetEchoServer::Wait;
    // The same answer as our echo server: the request less its last byte.
    RcTest::BareEnetEchoServer server(
        4, [](std::span<const uint8_t> m) { return std::vector<uint8_t>(m.begin(), m.end() - 1); },
        state.range(0) != 0 ? Wait::Spin : Wait::Block);
    RcTest::BareEnetClient client;
    if (!client.Connect(server.Port(), "", std::chrono::seconds(5))) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<uint8_t> frame = MessageFrames::WriteRequest(7, 0, std::vector<uint8_t>(kBodySize, 0x5A));
    Measure(state, [&] {
        client.Send(static_cast<uint8_t>(Delivery::ReliableOrdered), frame);
        while (!client.Pump()) {
        }
        return true;
    });
}

// ---- our layer ----

// Echo server on our transport: answers each request by its own method.
class EchoServer : public INetEventListener {
public:
    // asynch: answer on the server's network thread instead of a polling
    // host thread (the client side is the same in both).
    explicit EchoServer(bool asynch) : m_server(this, Settings(asynch)) {
        m_server.Start(0, 4, "127.0.0.1");
        m_thread = std::thread([this] {
            while (!m_stop) {
                m_server.PollEvents();
                std::this_thread::yield();
            }
        });
    }
    ~EchoServer() override {
        m_stop = true;
        m_thread.join();
        m_server.Stop();
    }
    int Port() const { return m_server.LocalPort(); }
    static TransportSettings Settings(bool asynch) {
        TransportSettings s;
        s.AsynchEvents = asynch;
        return s;
    }
    void OnConnectionRequest(ConnectionRequest& request) override { request.Accept(); }
    void OnNetworkReceive(const std::shared_ptr<TransportPeer>& peer, const ReceivedMessage& m) override {
        const auto h = MessageFrames::ReadRequestHeader(*m.Bytes);
        const std::span<const uint8_t> body(m.Bytes->data() + MessageFrames::kRequestHeaderSize,
                                            m.Bytes->size() - MessageFrames::kRequestHeaderSize);
        peer->Send(m.DeliveryMethod,
                   MessageFrames::WriteResponse(MMO::Common::ReturnCode::Ok, h.OperationCode, h.UniqId,
                                                body.first(body.size() - 1)));
    }

private:
    TransportServer m_server;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

class Counter : public IClietNetworkListener {
public:
    void SetDisconnected(StatusCode) override {}
    void OnEvent(const Packets::EventData&) override {}
    void OnOperationResponse(const OperationResponse&) override { ++responses; }
    void OnStatusChanged(StatusCode code) override { connected = code == StatusCode::Connect; }
    int responses = 0;
    bool connected = false;
};

void BM_OurLayer(benchmark::State& state) {
    NetCore::InitLibriry({});
    const bool asynch = state.range(0) != 0;
    EchoServer server(asynch);
    Counter counter;
    ServerPeer client(&counter);
    client.Connect("127.0.0.1", server.Port(), "BN");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!counter.connected && Clock::now() < deadline) client.Service();
    if (!counter.connected) {
        state.SkipWithError("no connection");
        return;
    }
    const auto body = MakeByteBuffer(std::vector<uint8_t>(kBodySize, 0x5A));
    int32_t id = 0;
    Measure(state, [&] {
        const int want = counter.responses + 1;
        client.RequestOperation(OperationRequest(7, ++id, body, 0), true);
        while (counter.responses < want) client.Service();
        return true;
    });
    client.Stop();
}

BENCHMARK(BM_PlainUdp)->Iterations(kIterations)->UseRealTime();
BENCHMARK(BM_BareEnet)->Arg(0)->Arg(1)->Iterations(kIterations)->UseRealTime();
// Arg 0: the server polls its events on a host thread (how servers run);
// arg 1: the server answers on its network thread.
BENCHMARK(BM_OurLayer)->Arg(0)->Arg(1)->Iterations(kIterations)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    auto args = RcBench::WithDefaults(argc, argv, "5");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RcBench::RowSummary rows;
    benchmark::RunSpecifiedBenchmarks(&rows);
    benchmark::Shutdown();
    std::printf(
        "\nmedian round trip [range over repetitions], against the bare ENet server that waits alike:\n");
    const struct {
        const char* row;
        const char* name;
        const char* base;
        const char* goal;
    } stacks[] = {
        {"BM_BareEnet/1", "bare ENet, spinning server", nullptr, ""},
        {"BM_BareEnet/0", "bare ENet, waiting server", nullptr, ""},
        {"BM_PlainUdp", "plain UDP (the floor)", "BM_BareEnet/1", ""},
        {"BM_OurLayer/0", "ours, polled server", "BM_BareEnet/1", " (goal <= 1.50)"},
        {"BM_OurLayer/1", "ours, network-thread server", "BM_BareEnet/0", ""},
    };
    for (const auto& s : stacks) {
        const double us = rows.Median(s.row, "median_us");
        if (us <= 0) continue;
        const auto [lo, hi] = rows.Range(s.row, "median_us");
        std::printf("  %-28s %6.1f us [%5.1f..%5.1f]  %8.0f round trips/s", s.name, us, lo, hi,
                    rows.Median(s.row, "rt_per_s"));
        const double base = s.base ? rows.Median(s.base, "median_us") : 0;
        if (base > 0) std::printf("  ratio %.2f%s", us / base, s.goal);
        std::printf("\n");
    }
    return 0;
}
