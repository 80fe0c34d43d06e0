// What a server can make a client log is held by the one limiter of the
// client's context: a flood of bad events and unexpected answers on the
// reception, game-server and stats connections gives a few lines a second
// and a final "N similar lines suppressed" count.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "client/PeerLog.h"
#include "client/reception/StatsServer.h"
#include "client/reception/TopOperations.h"
#include "model/events/ItemEvents.h"
#include "model/net/LogLimiter.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/support/game/GameTestSupport.h"

using namespace MMO::Client::Vantor;
using MMO::Network::LogLimiter;
namespace Ev = MMO::Common::Events;
namespace Shared = MMO::Common::Operations;

namespace {

constexpr int kBadFrames = 10000;
constexpr int kSeconds = 10;
constexpr float kFrame = 0.25f;
constexpr int kFrames = int(kSeconds / kFrame);
// Lines one kind may write over the flood: a full budget in every window the
// flood touches.
constexpr int kBudgetPerKind = (kSeconds + 1) * LogLimiter::kLinesPerWindow;

// Sends kBadFrames bad frames spread evenly over kSeconds of frames, then
// writes what is held back, as the client does before it exits.
void Flood(Oradun::Engine::EngineContext& ctx, const std::function<void(int)>& badFrame) {
    int sent = 0;
    for (int f = 0; f < kFrames; ++f) {
        const int until = kBadFrames * (f + 1) / kFrames;
        for (; sent < until; ++sent) badFrame(sent);
        ctx.Loop().Step(kFrame);
    }
    PeerLog::FlushAllOf(ctx);
}

// The sum of the "N similar lines suppressed" lines, and how many there were.
struct Summaries {
    long long suppressed = 0;
    int lines = 0;
};
Summaries SummariesIn(const Oradun::Engine::LogCapture& log) {
    static const std::regex summary("^([0-9]+) similar lines suppressed$");
    Summaries s;
    for (const auto& line : log.Lines()) {
        std::smatch m;
        if (!std::regex_match(line.message, m, summary)) continue;
        s.suppressed += std::stoll(m[1]);
        ++s.lines;
    }
    return s;
}
int CountContaining(const Oradun::Engine::LogCapture& log, const std::string& part) {
    int n = 0;
    for (const auto& line : log.Lines())
        if (line.message.find(part) != std::string::npos) ++n;
    return n;
}

template <class E>
MMO::Network::Packets::EventData EventOf(const E& record) {
    return MMO::Network::Packets::EventData(uint8_t(record.Type()), MMO::Network::MakeByteBuffer(record.To()),
                                            0);
}

struct ReceptionFlood : RcTest::RcFixture {};

}  // namespace

// Half the events have a code the reception connection does not handle, half
// a body that does not decode.
TEST_F(ReceptionFlood, BadEventsGiveAFewLinesASecondAndAFinalCount) {
    const auto unhandled = EventOf(Ev::NewObjectInVisibleArea{});
    const std::vector<uint8_t> overlong = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const MMO::Network::Packets::EventData undecodable(uint8_t(Ev::EDataType::Rc2Cl_ChatMessage),
                                                       MMO::Network::MakeByteBuffer(overlong), 0);
    Flood(ctx.Engine(), [&](int i) { rc().OnEvent(i % 2 ? unhandled : undecodable); });

    const int invalid = CountContaining(log, "RC_NET: Invalid reading event data! Event:");
    const int thrown = int(log.Count(Oradun::Engine::ELogType::Exception));
    EXPECT_GE(invalid, LogLimiter::kLinesPerWindow);
    EXPECT_LE(invalid, kBudgetPerKind);
    EXPECT_GE(thrown, LogLimiter::kLinesPerWindow);
    EXPECT_LE(thrown, kBudgetPerKind);
    const auto summaries = SummariesIn(log);
    EXPECT_EQ(invalid + thrown + summaries.suppressed, kBadFrames);
    EXPECT_LE(summaries.lines, 2 * (kSeconds + 1));
    EXPECT_LE(log.Lines().size(), std::size_t(4 * (kSeconds + 1) * (LogLimiter::kLinesPerWindow + 1)));
}

// Events the game connection does not handle (each would write two lines)
// and answers to moves that expired long ago.
TEST(GameFlood, BadEventsAndLateAnswersGiveAFewLinesASecondAndAFinalCount) {
    RcGameTest::GameFixture f;
    const auto unhandled = EventOf(Ev::NewObjectInVisibleArea{});
    Flood(f.t.ctx, [&](int i) {
        if (i % 2)
            f.game->OnEvent(unhandled);
        else
            f.AnswerId(uint8_t(Shared::EType::Move), 100000 + i, {0x00});
    });

    int invalid = 0, unexpectedEvent = 0, late = 0;
    for (const auto& e : f.listener.errors) {
        invalid += e.starts_with("NET: Invalid reading event data! Event:");
        unexpectedEvent += e.starts_with("Unexpected event!");
        late += e.starts_with("Unexpected OperationResponse!");
    }
    EXPECT_EQ(invalid + unexpectedEvent + late, int(f.listener.errors.size()));
    for (int n : {invalid, unexpectedEvent, late}) {
        EXPECT_GE(n, LogLimiter::kLinesPerWindow);
        EXPECT_LE(n, kBudgetPerKind);
    }
    // Each unhandled event is two lines, each late answer one.
    EXPECT_EQ(invalid + unexpectedEvent + late + SummariesIn(f.t.log).suppressed, kBadFrames / 2 * 3);
}

// Answers that claim to start an exchange of the server's (which no client
// operation takes) fail in the stats connection's dispatch.
TEST_F(ReceptionFlood, ServerStartedAnswersOnTheStatsConnectionAreHeldToo) {
    StatsServer stats{NetSettings{}};
    RcTest::FakeRcPeer* statsPeer = nullptr;
    stats.SetPeerFactory([&](MMO::Network::IClietNetworkListener* l) {
        auto p = std::make_unique<RcTest::FakeRcPeer>(l);
        statsPeer = p.get();
        return p;
    });
    Operations::Cl2St_GetTop::SendRequest(stats, "top", {});
    stats.OnStatusChanged(MMO::Network::StatusCode::Connect);
    ASSERT_NE(statsPeer, nullptr);
    MMO::Network::OperationResponse started;
    started.OperationCode = uint8_t(Shared::EType::Cl2St_GetTop);
    started.UniqId = -1;
    started.ReturnCode = MMO::Common::ReturnCode::Ok;
    started.Parameters = MMO::Network::MakeByteBuffer(Shared::Cl2St_GetTop::Response{}.To());
    Flood(ctx.Engine(), [&](int) { stats.OnOperationResponse(started); });

    const int thrown = int(log.Count(Oradun::Engine::ELogType::Exception));
    EXPECT_LE(thrown, kBudgetPerKind);
    EXPECT_LE(log.Lines().size(), std::size_t(2 * (kSeconds + 1) * (LogLimiter::kLinesPerWindow + 1)));
    EXPECT_GT(thrown, 0);
    EXPECT_EQ(thrown + SummariesIn(log).suppressed, kBadFrames);
}

// The limiter belongs to the engine context: a second client counts apart.
TEST(PeerLogOwner, OnePerContext) {
    RcTest::TestContext a, b;
    EXPECT_EQ(&PeerLog::Of(a.ctx), &PeerLog::Of(a.ctx));
    EXPECT_NE(&PeerLog::Of(a.ctx), &PeerLog::Of(b.ctx));
    for (int i = 0; i < 3 * LogLimiter::kLinesPerWindow; ++i) PeerLog::Of(a.ctx).Error("s", "k", "line");
    EXPECT_TRUE(PeerLog::Of(b.ctx).Error("s", "k", "line"));
    EXPECT_EQ(a.log.Lines().size(), std::size_t(LogLimiter::kLinesPerWindow));

    PeerLog::Of(a.ctx).Flush();  // the window goes on
    EXPECT_EQ(a.log.Lines().size(), std::size_t(LogLimiter::kLinesPerWindow));
    a.ctx.Loop().Step(1.0f);  // on the context's clock
    PeerLog::Of(a.ctx).Flush();
    EXPECT_EQ(a.log.Lines().back().message,
              std::to_string(2 * LogLimiter::kLinesPerWindow) + " similar lines suppressed");
}
