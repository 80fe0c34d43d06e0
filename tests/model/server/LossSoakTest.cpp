// Loss and latency on both ends (the transport's test impairment: 10 % of
// received datagrams dropped, the others held back up to 20 ms and so
// reordered): every reliable exchange completes exactly once, and pushed
// events arrive once each, in the order sent. Bounded; stops by itself.
#include <algorithm>
#include <map>

#include "tests/model/server/ContextHarness.h"

using namespace TestCtx;
using MMO::Common::EOpRet;
using TestOps::EchoClientHandler;
using TestOps::EchoMode;

namespace {

// Drops apply to what an end receives, so requests are lost by the server's settings and answers
// and events by the client's. With one datagram each way, about 0.9 * 0.9 = 81 % of exchanges
// would get through without resending. Different seeds keep the ends from sharing one drop
// pattern.
TransportSettings Impaired(uint32_t seed) {
    TransportSettings s;
    s.TestDropPercent = 10;
    s.TestMaxDelayMs = 20;
    s.TestSeed = seed;
    return s;
}

struct SoakEvent {
    int32_t m_n = 0;
    uint8_t EventDataId() const { return 9; }
    std::vector<uint8_t> To() const {
        // Low byte first, to match the shifts in the final check: 299 is sent as 2B 01 00 and read
        // back as 43 + 256. Three bytes carry numbers up to 16777215.
        return {static_cast<uint8_t>(m_n), static_cast<uint8_t>(m_n >> 8), static_cast<uint8_t>(m_n >> 16)};
    }
};

// For a failure message: exchanges of the wave that never completed, and
// whether the server saw them.
std::string Missing(const std::vector<std::map<int32_t, int>>& completions,
                    const std::vector<SeenRequest>& seen, int wave) {
    std::string out;
    // Wave 2 covers values 100 to 149. The server's figure is a total over all clients and waves,
    // to be held against (wave + 1) * 150: a lower one means that requests got lost, otherwise
    // look at the answers.
    for (std::size_t i = 0; i < completions.size(); ++i)
        for (int r = wave * 50; r < (wave + 1) * 50; ++r)
            if (!completions[i].count(r)) {
                out += "client " + std::to_string(i) + " value " + std::to_string(r);
                out += " (server saw " + std::to_string(seen.size()) + " requests in all); ";
            }
    return out;
}

class LossSoak : public LoggedTest {
protected:
    std::shared_ptr<TestApp> app = std::make_shared<TestApp>();
};

}  // namespace

TEST_F(LossSoak, EveryReliableExchangeCompletesOnceAndEventsKeepTheirOrder) {
    constexpr int kClients = 3;
    constexpr int kRequests = 300;
    // Tied to the other counts: 300 / 50 gives 6 waves, and each pushes kEvents / 6 = 50 events.
    // Doubling kRequests alone would make 12 waves and 600 events, and the exact event count at
    // the end would fail.
    constexpr int kEvents = 300;
    TestServer server(app, 16, 0, std::chrono::milliseconds(1),
                      [](ServerConfig& c) { c.m_transportSettings = Impaired(99); });
    // Held by pointer because a client must not move: its peer keeps the client's address and its
    // manager the peer's.
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<TestClient*> raw;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<TestClient>());
        clients.back()->peer.SetTransportSettings(Impaired(static_cast<uint32_t>(i + 1)));
        clients.back()->Connect(server.Port());
        raw.push_back(clients.back().get());
    }
    ASSERT_TRUE(PumpUntil(
        raw,
        [&] {
            // The server's list has to be full as well, since events go to whoever is in Peers()
            // and a client missing from it would never get the first ones.
            return app->Peers().size() == kClients &&
                   std::all_of(raw.begin(), raw.end(), [](TestClient* c) { return c->connected; });
        },
        std::chrono::seconds(20)));

    // Requests in waves of 50 per client, events pushed alongside.
    std::vector<std::map<int32_t, int>> completions(kClients);
    int failures = 0;
    int done = 0;
    for (int wave = 0; wave < kRequests / 50; ++wave) {
        for (int i = 0; i < kClients; ++i)
            for (int r = wave * 50; r < (wave + 1) * 50; ++r)
                ASSERT_TRUE(raw[i]->Send(r, EchoMode::Echo, 0, [&, i, r](EchoClientHandler& h, EOpRet ret) {
                    if (ret != EOpRet::SUCCESS || h.Response()->m_value != r) ++failures;
                    ++completions[i][r];
                    ++done;
                }));
        for (const auto& peer : app->Peers())
            for (int e = wave * (kEvents / 6); e < (wave + 1) * (kEvents / 6); ++e)
                ASSERT_TRUE(peer->SendEvent(SoakEvent{e}));
        // Waves do not overlap: the first ends at 150 completions, the last at 900. The text after
        // << is built only on failure.
        ASSERT_TRUE(PumpUntil(
            raw, [&] { return done == (wave + 1) * 50 * kClients; }, std::chrono::seconds(30)))
            << "wave " << wave << ": " << done << " exchanges done; "
            << Missing(completions, app->Seen(), wave);
    }
    ASSERT_TRUE(PumpUntil(
        raw,
        [&] {
            return std::all_of(raw.begin(), raw.end(),
                               [](TestClient* c) { return c->events.size() >= std::size_t(kEvents); });
        },
        std::chrono::seconds(30)));
    PumpFor(raw, std::chrono::milliseconds(200));  // anything duplicated would show now

    EXPECT_EQ(failures, 0);
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(completions[i].size(), std::size_t(kRequests)) << "client " << i;
        // Together with the size check this shows exactly once: 300 different keys, each counted
        // one time. The total alone could hide one lost exchange behind one doubled.
        for (const auto& [r, n] : completions[i]) EXPECT_EQ(n, 1) << "client " << i << " exchange " << r;
        EXPECT_EQ(raw[i]->manager.WaitOperationsCount(), 0);
        ASSERT_EQ(raw[i]->events.size(), std::size_t(kEvents)) << "client " << i;
        for (int e = 0; e < kEvents; ++e) {
            const auto& body = raw[i]->events[static_cast<std::size_t>(e)].body;
            ASSERT_EQ(body.size(), 3u);
            EXPECT_EQ(body[0] | (body[1] << 8) | (body[2] << 16), e) << "client " << i;
        }
    }
    // The server's own count, 3 * 300 = 900. A resent request that was carried out twice would
    // push it higher even if the client saw one answer.
    EXPECT_EQ(server.config->m_benchmark->OperationsCompleted(), kClients * kRequests);
}
