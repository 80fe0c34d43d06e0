// The request traffic that bots cause: C clients each show the same B bots,
// which the server has set on each client's own robot; once every bot
// stands in its attack, one simulated second at F frames a second runs on
// every client, and each client's AI requests are handed to the test battle
// server over 127.0.0.1 by a connection seated as that client's player,
// where they are counted. Every client sends one request per bot and frame
// while its bots attack, so the expected rate is B x F per client and
// C x B x F at the server. The row's time is one simulated second of all
// clients with the relay.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench/RowSummary.h"
#include "client/ConnectionKey.h"
#include "model/net/IClietNetworkListener.h"
#include "model/net/ServerPeer.h"
#include "tests/support/battle/AiWorld.h"
#include "tests/support/server/BattleServer.h"

namespace {

using namespace RcAiTest;

// A connection with nothing above the transport.
class Relay : public MMO::Network::IClietNetworkListener {
public:
    Relay() : m_peer(this) {}
    ~Relay() override { m_peer.Stop(); }
    bool Connect(int port) {
        return m_peer.Connect("127.0.0.1", port, MMO::Client::Vantor::ConnectionKey()) &&
               Until([&] { return m_connected; });
    }
    void Send(uint8_t code, std::vector<uint8_t> body) { Send(code, ++m_nextId, std::move(body)); }
    // A client's request under its own id; its answer goes back to forward.
    void Send(uint8_t code, int32_t id, std::vector<uint8_t> body) {
        ++m_sent;
        m_peer.RequestOperation(
            MMO::Network::OperationRequest(code, id, MMO::Network::MakeByteBuffer(std::move(body)), 0), true);
    }
    // Services the connection until done() or 5 s of real time.
    bool Until(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            m_peer.Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void SetDisconnected(MMO::Network::StatusCode) override { m_connected = false; }
    void OnStatusChanged(MMO::Network::StatusCode s) override {
        m_connected = s == MMO::Network::StatusCode::Connect;
    }
    void OnOperationResponse(const MMO::Network::OperationResponse& r) override {
        ++m_answered;
        if (forward && r.OperationCode == uint8_t(Op::EType::Cl2Sv_AiRequest)) forward(r);
    }
    void OnEvent(const MMO::Network::Packets::EventData&) override {}
    bool AllAnswered() const { return m_answered == m_sent; }
    std::function<void(const MMO::Network::OperationResponse&)> forward;

private:
    MMO::Network::ServerPeer m_peer;
    bool m_connected = false;
    int32_t m_nextId = 0;
    long m_sent = 0, m_answered = 0;
};

struct Client {
    Client(int bots, int account, int port) {
        w.OwnTr().SetPosition({30, 0, 20});
        w.own->Position = {30, 0, 20};
        for (int i = 0; i < bots; ++i) {
            const float a = 6.2831853f * float(i) / float(bots);
            const int32_t id = 100 + i;
            ai.push_back(w.Remote<TestBot>(id, {30 + 8 * std::cos(a), 0, 20 + 6 * std::sin(a)},
                                           Ev::EAiType::SimplePlayer));
            w.Decide(Ev::Sv2Cl_AiChangeState(id, 1, std::nullopt, Ev::Sv2Cl_AiChangeState::NewTarget{10},
                                             std::nullopt, std::nullopt));
        }
        w.Run(2.0);  // every bot turns to its target and fires
        ok = relay.Connect(port);
        Op::EnterToWorld::Request req;
        req.m_iAccountId = account;
        req.m_strToken = "tok" + std::to_string(account);
        relay.Send(uint8_t(Op::EType::EnterToWorld), req.To());
        ok = ok && relay.Until([&] { return relay.AllAnswered(); });
        // The server's answers reach the client as they would over its own
        // connection, so its table of open exchanges does not fill up.
        relay.forward = [this](const MMO::Network::OperationResponse& r) {
            w.v.w.net().OnOperationResponse(r);
        };
        Second(30);  // the warm-up's requests, answered
    }
    // One simulated second at fps; the AI requests sent.
    long Second(int fps) {
        w.v.w.t.ctx.Loop().RunFor(1.0, 1.0f / float(fps));
        long n = 0;
        for (auto& s : w.v.w.peer().sent)
            if (s.code == uint8_t(Op::EType::Cl2Sv_AiRequest)) {
                relay.Send(s.code, s.id, std::move(s.body));
                ++n;
            }
        w.v.w.peer().sent.clear();
        return n;
    }
    AiWorld w;
    std::vector<TestBot*> ai;
    Relay relay;
    bool ok = false;
};

void BM_BotTraffic(benchmark::State& state) {
    const int clients = int(state.range(0)), bots = int(state.range(1)), fps = int(state.range(2));
    auto tickets = std::make_shared<RcTest::BattleTickets>();
    RcTest::BattleConfig config;
    config.tickets = tickets;
    config.scoreLimit = 0;
    auto server = RcTest::BattleServer::Start(config);
    std::vector<std::unique_ptr<Client>> all;
    for (int c = 1; c <= clients; ++c) {
        RcTest::BattleTicket t;
        t.accountId = c;
        t.token = "tok" + std::to_string(c);
        t.name = "P" + std::to_string(c);
        t.team = 2;
        t.robot = RcTest::MakeRobot(1, {});
        tickets->Issue(t);
        all.push_back(std::make_unique<Client>(bots, c, server->Port()));
        all.back()->relay.Until([&] { return all.back()->relay.AllAnswered(); });
        if (!all.back()->ok) {
            state.SkipWithError("a client did not enter the battle");
            return;
        }
    }
    long sent = 0, heard = 0;
    long seconds = 0;
    for (auto _ : state) {
        const long before = [&] {
            long n = 0;
            for (const auto& p : server->Players()) n += p.aiRequests;
            return n;
        }();
        long thisSecond = 0;
        for (auto& c : all) thisSecond += c->Second(fps);
        for (auto& c : all) c->relay.Until([&] { return c->relay.AllAnswered(); });
        long after = 0;
        for (const auto& p : server->Players()) after += p.aiRequests;
        sent += thisSecond;
        heard += after - before;
        ++seconds;
    }
    state.counters["per_client_s"] = double(sent) / double(seconds) / clients;
    state.counters["server_s"] = double(heard) / double(seconds);
    state.counters["expected_client_s"] = double(bots) * fps;
    state.counters["expected_server_s"] = double(clients) * bots * fps;
}
BENCHMARK(BM_BotTraffic)
    ->Args({1, 4, 30})
    ->Args({2, 4, 30})
    ->Args({4, 4, 30})
    ->Args({2, 8, 60})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RcBench::RunWithTimes(
        argc, argv,
        "AI requests per second, medians of the repetitions (range):", [](const RcBench::RowSummary& rep) {
            for (const char* row : {"BM_BotTraffic/1/4/30", "BM_BotTraffic/2/4/30", "BM_BotTraffic/4/4/30",
                                    "BM_BotTraffic/2/8/60"}) {
                std::printf("%s: per client %s (expected %.0f), at the server %s (expected %.0f)\n", row,
                            rep.Text(row, "per_client_s").c_str(), rep.Median(row, "expected_client_s"),
                            rep.Text(row, "server_s").c_str(), rep.Median(row, "expected_server_s"));
                rep.Print("  one simulated second of every client with the relay", row);
            }
        });
}
