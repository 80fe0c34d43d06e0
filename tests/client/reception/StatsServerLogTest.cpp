// What a stats server can make the stats connection log counts against the
// client's one limiter: a flood of failing exchanges gives a few lines.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "client/ClientContext.h"
#include "client/PeerLog.h"
#include "client/reception/ClientOperation.h"
#include "client/reception/StatsServer.h"
#include "engine/core/LogCapture.h"
#include "engine/core/TimeSource.h"
#include "model/operations/catalog/StatsOperations.h"
#include "tests/support/reception/FakeRcPeer.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Network::StatusCode;
using Shared::EType;

namespace {

using TopHandler = Operations::StatsHandler<Shared::Cl2St_GetTop>;

constexpr int kFlood = 1000;
constexpr const char* kThrown = "callback failed";

struct StatsLog : ::testing::Test {
    StatsLog() {
        stats.SetPeerFactory([this](MMO::Network::IClietNetworkListener* l) {
            auto p = std::make_unique<RcTest::FakeRcPeer>(l);
            p->refuseSends = refuseSends;
            return p;
        });
    }
    static Oradun::Engine::EngineContext::Options Manual(
        std::shared_ptr<Oradun::Engine::ManualTimeSource> t) {
        Oradun::Engine::EngineContext::Options o;
        o.time = std::move(t);
        return o;
    }
    // A top-list request whose callback throws.
    void AskThrowing() {
        stats.RequestOperation(
            EType::Cl2St_GetTop, std::make_shared<TopHandler>(&stats),
            [](const auto&, MMO::Common::EOpRet) { throw std::runtime_error(kThrown); }, true);
    }
    int Written() const {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.message.find(kThrown) != std::string::npos;
        return n;
    }
    // The flood gave a few lines and held the rest back.
    void ExpectBounded() {
        PeerLog::FlushAllOf(ctx.Engine());
        const int written = Written();
        EXPECT_GE(written, 1);
        EXPECT_LE(written, 4 * MMO::Network::LogLimiter::kLinesPerWindow);
        EXPECT_GE(PeerLog::Of(ctx.Engine()).Limiter()->SuppressedCount(), uint64_t(kFlood - written));
        EXPECT_TRUE(log.Contains("similar lines suppressed"));
    }

    std::shared_ptr<Oradun::Engine::ManualTimeSource> time =
        std::make_shared<Oradun::Engine::ManualTimeSource>();
    ClientContext ctx{Manual(time)};
    ClientContext::Scope scope{ctx};
    Oradun::Engine::LogCapture log{ctx.Engine().Log()};
    NetSettings settings;
    StatsServer stats{settings};
    bool refuseSends = false;
};

}  // namespace

// A server that drops the connection while many requests are held: each
// failing callback is one line of the flood.
TEST_F(StatsLog, LostConnectionFailingManyCallbacksGivesAFewLines) {
    for (int i = 0; i < kFlood; ++i) AskThrowing();
    stats.OnStatusChanged(StatusCode::Disconnect);
    EXPECT_TRUE(log.Contains("Stats server disconnected: 1000 requests fail."));
    ExpectBounded();
}

// The held requests go out at connect and every one is refused.
TEST_F(StatsLog, RefusedHeldRequestsAtConnectGiveAFewLines) {
    refuseSends = true;
    for (int i = 0; i < kFlood; ++i) AskThrowing();
    stats.OnStatusChanged(StatusCode::Connect);
    ExpectBounded();
}

// A server that never answers: one expired exchange a pump, each on a new
// connection, within a few limiter windows.
TEST_F(StatsLog, ExchangesExpiringPumpAfterPumpGiveAFewLines) {
    for (int i = 0; i < kFlood; ++i) {
        AskThrowing();
        ASSERT_NE(stats.PeerRef(), nullptr);
        stats.PeerRef()->OpManager().SetExchangeTimeout(1);
        stats.OnStatusChanged(StatusCode::Connect);
        time->Advance(0.002);
        stats.OnUpdate();
        ASSERT_EQ(stats.PeerRef(), nullptr) << "round " << i;
    }
    ExpectBounded();
    // The manager's own lines name the connection.
    EXPECT_TRUE(log.Contains("stats: Cl2St_GetTop (exchange 1) timed out: no answer within 1 ms"));
}
