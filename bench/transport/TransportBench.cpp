// Round trips of 100-byte request/response frames on loopback: through our
// layer (ServerPeer against TransportServer) and through bare ENet with the
// same packets, in the same run. Prints our cost as a ratio.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "model/net/MessageFrames.h"
#include "model/net/NetCore.h"
#include "model/net/ServerPeer.h"
#include "model/net/TransportServer.h"

namespace {

using namespace MMO::Network;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBodySize = 100 - MessageFrames::kRequestHeaderSize;

struct Result {
    double medianUs = 0;
    double roundTripsPerSecond = 0;
};
Result g_ours[2];
Result g_bare;

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
    std::vector<double> samples;
    int32_t id = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const int want = counter.responses + 1;
        const auto t0 = Clock::now();
        client.RequestOperation(OperationRequest(7, ++id, body, 0), true);
        while (counter.responses < want) client.Service();
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    g_ours[asynch] = {Median(samples), samples.size() / seconds};
    state.counters["median_us"] = g_ours[asynch].medianUs;
    state.counters["rt_per_s"] = g_ours[asynch].roundTripsPerSecond;
    client.Stop();
}

void BM_BareEnet(benchmark::State& state) {
    enet_initialize();
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    ENetHost* serverHost = enet_host_create(&address, 4, 6, 0, 0);
    std::atomic<bool> stop{false};
    std::thread serverThread([&] {
        ENetEvent e;
        while (!stop) {
            while (enet_host_service(serverHost, &e, 1) > 0) {
                if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    // Same answer as the echo server: a 99-byte response.
                    std::vector<uint8_t> out(e.packet->dataLength, 0);
                    std::copy(e.packet->data, e.packet->data + e.packet->dataLength, out.begin());
                    enet_peer_send(e.peer, e.channelID,
                                   enet_packet_create(out.data(), out.size() - 1, ENET_PACKET_FLAG_RELIABLE));
                    enet_packet_destroy(e.packet);
                    enet_host_flush(serverHost);
                }
            }
        }
    });
    ENetHost* clientHost = enet_host_create(nullptr, 1, 6, 0, 0);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = serverHost->address.port;
    ENetPeer* peer = enet_host_connect(clientHost, &to, 6, 0);
    ENetEvent e;
    bool connected = false;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!connected && Clock::now() < deadline)
        if (enet_host_service(clientHost, &e, 5) > 0 && e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
    std::vector<uint8_t> frame = MessageFrames::WriteRequest(7, 0, std::vector<uint8_t>(kBodySize, 0x5A));
    std::vector<double> samples;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (!connected) break;
        const auto t0 = Clock::now();
        enet_peer_send(peer, 3, enet_packet_create(frame.data(), frame.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(clientHost);
        bool got = false;
        while (!got) {
            if (enet_host_service(clientHost, &e, 1) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(e.packet);
                got = true;
            }
        }
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    g_bare = {Median(samples), samples.size() / seconds};
    state.counters["median_us"] = g_bare.medianUs;
    state.counters["rt_per_s"] = g_bare.roundTripsPerSecond;
    enet_peer_disconnect_now(peer, 0);
    enet_host_destroy(clientHost);
    stop = true;
    serverThread.join();
    enet_host_destroy(serverHost);
}

BENCHMARK(BM_BareEnet)->Iterations(20000)->UseRealTime();
// Arg 0: the server polls its events on a host thread (how servers run);
// arg 1: the server answers on its network thread.
BENCHMARK(BM_OurLayer)->Arg(0)->Arg(1)->Iterations(20000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* names[2] = {"polled server", "network-thread server"};
    for (int i = 0; i < 2; ++i) {
        const Result& ours = g_ours[i];
        if (g_bare.medianUs <= 0 || ours.medianUs <= 0) continue;
        std::printf(
            "%s: median round trip ours %.1f us, bare ENet %.1f us, ratio %.2f (goal <= 1.20); "
            "round trips/s ours %.0f, bare %.0f, cost ratio %.2f\n",
            names[i], ours.medianUs, g_bare.medianUs, ours.medianUs / g_bare.medianUs,
            ours.roundTripsPerSecond, g_bare.roundTripsPerSecond,
            g_bare.roundTripsPerSecond / ours.roundTripsPerSecond);
    }
    return 0;
}
