// The connection's states, its operation registration, the lost-move
// accounting and what it logs, over a fake peer.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "client/ClientContext.h"
#include "client/ConnectionKey.h"
#include "client/PeerLog.h"
#include "client/game/GameOperations.h"
#include "client/game/GameStates.h"
#include "client/game/MyItem.h"
#include "client/reception/Rc.h"
#include "client/reception/RcClient.h"
#include "engine/core/LogCapture.h"
#include "model/net/LogLimiter.h"
#include "tests/support/engine/LogAssert.h"
#include "tests/support/game/GameTestSupport.h"

using namespace MMO::Client::Vantor;
using MMO::Client::Vantor::GameStates::GameState;
using MMO::Common::ReturnCode;
using MMO::Network::StatusCode;
using RcGameTest::GameFixture;

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// Whether code is registered: a second instance is refused while it is.
bool IsRegistered(NetGame& game, MMO::Common::Operations::EType code) {
    for (auto& op : Operations::MakeGameOperations()) {
        if (op->OpType() != code) continue;
        if (game.OpManager()->Register(op)) {
            game.OpManager()->UnRegister(code);
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace

TEST(NetGame, StartsDisconnectedAndIsTheCurrentOneOfItsClient) {
    ClientContext a, b;
    RcGameTest::RecordingListener listener;
    std::unique_ptr<NetGame> game;
    {
        ClientContext::Scope s(a);
        EXPECT_EQ(NetGame::TryInstance(), nullptr);
        game = std::make_unique<NetGame>(a.Engine(), &listener, GameConnectionSettings{});
        EXPECT_EQ(game->State(), GameState::Disconnected);
        EXPECT_EQ(&NetGame::Instance(), game.get());
        EXPECT_EQ(game->PingTime(), 9999);
    }
    {
        ClientContext::Scope s(b);
        EXPECT_EQ(NetGame::TryInstance(), nullptr);
        GameFixture elsewhere(false);  // another engine context: not b's
        EXPECT_EQ(NetGame::TryInstance(), nullptr);
    }
    ClientContext::Scope s(a);
    game.reset();
    EXPECT_EQ(NetGame::TryInstance(), nullptr);
    EXPECT_THROW(NetGame::Instance(), std::logic_error);
}

TEST(NetGame, InitConnectsOnTheGamePortWithTheKey) {
    GameFixture f(false);
    EXPECT_TRUE(f.game->Init(f.peer));
    EXPECT_EQ(NetGame::kExchangeTimeoutSeconds, 15.0);
    EXPECT_EQ(f.peer->OpManager().ExchangeTimeoutMs(), 15000u);
    EXPECT_EQ(f.game->State(), GameState::WaitForConnect);
    EXPECT_EQ(f.peer->connectAddress, "127.0.0.1");
    EXPECT_EQ(f.peer->connectPort, 5140);
    EXPECT_EQ(f.peer->connectKey, ConnectionKey());
    EXPECT_TRUE(f.t.log.Contains("Connect to game server: 127.0.0.1"));
    EXPECT_TRUE(RcTest::NoLogLineContains(f.t.log, ConnectionKey()));
}

// Every change of state is logged once, in one place, and never the key.
TEST(NetGame, EveryStateChangeIsLoggedOnceWithoutTheKey) {
    GameFixture f(false);
    f.game->Init(f.peer);
    f.game->OnStatusChanged(StatusCode::Connect);
    f.game->OnStatusChanged(StatusCode::Disconnect);
    f.game->Init(f.peer);
    std::vector<std::string> changes;
    for (const auto& line : f.t.log.Lines())
        if (line.message.starts_with("GAME_NET: connect state ")) changes.push_back(line.message.substr(24));
    EXPECT_EQ(changes,
              (std::vector<std::string>{"Disconnected -> WaitForConnect", "WaitForConnect -> Connected",
                                        "Connected -> Disconnected", "Disconnected -> WaitForConnect"}));
    EXPECT_TRUE(RcTest::NoLogLineContains(f.t.log, ConnectionKey()));
}

// Before the transport is up the code is not registered: refused, logged,
// and the move still counts as lost.
TEST(NetGame, MoveBeforeConnectingIsRefusedAndCounted) {
    GameFixture f(false);
    f.game->Init(f.peer);
    Operations::Move::SendRequest(*f.game, 0.1f, {1, 2, 3}, 90.0f, 0, nullptr);
    EXPECT_TRUE(f.peer->sent.empty());
    EXPECT_EQ(f.game->LostMoveFrame, 1);
    EXPECT_TRUE(Contains(f.listener.debug, "Invalid operation request! Move"));
    // Without a peer: refused silently.
    GameFixture bare(false);
    Operations::Move::SendRequest(*bare.game, 0.1f, {}, 0.0f, 0, nullptr);
    EXPECT_TRUE(bare.listener.debug.empty());
}

// A transport that cannot start is reported as a disconnection.
TEST(NetGame, InitOnATransportThatCannotStartReportsADisconnection) {
    GameFixture f(false);
    f.peer->canStart = false;
    EXPECT_FALSE(f.game->Init(f.peer));
    ASSERT_EQ(f.listener.disconnects.size(), 1u);
    EXPECT_EQ(f.listener.disconnects[0], StatusCode::Disconnect);
    EXPECT_EQ(f.game->State(), GameState::Disconnected);
    EXPECT_TRUE(Contains(f.listener.debug, "Disconnected"));
}

// A refused connect: SetDisconnected then the status report, which the
// Disconnected state does not handle.
TEST(NetGame, FailedConnectGivesOneDisconnectionAndTheTwoLines) {
    GameFixture f(false);
    f.game->Init(f.peer);
    f.game->SetDisconnected(StatusCode::Disconnect);
    f.game->OnStatusChanged(StatusCode::Disconnect);
    ASSERT_EQ(f.listener.disconnects.size(), 1u);
    EXPECT_EQ(f.listener.debug, std::vector<std::string>{"Disconnected"});
    EXPECT_EQ(f.listener.errors,
              std::vector<std::string>{"Unexpected StatusChanged! State:Disconnected STATUS:Disconnect"});
    EXPECT_EQ(f.listener.connects, 0);
}

TEST(NetGame, OperationsAreRegisteredExactlyWhileConnected) {
    GameFixture f(false);
    f.game->Init(f.peer);
    for (auto code : Operations::kGameOperationCodes) EXPECT_FALSE(IsRegistered(*f.game, code)) << int(code);
    f.game->OnStatusChanged(StatusCode::Connect);
    EXPECT_EQ(f.game->State(), GameState::Connected);
    EXPECT_EQ(f.listener.connects, 1);
    EXPECT_EQ(f.listener.debug.back(), "Logining...");
    EXPECT_TRUE(f.t.log.Contains("WaitingForConnect::OnStatusChanged - Connect"));
    for (auto code : Operations::kGameOperationCodes) EXPECT_TRUE(IsRegistered(*f.game, code)) << int(code);
    EXPECT_FALSE(IsRegistered(*f.game, MMO::Common::Operations::EType::ExitWorld));

    // A switch always makes a new state object.
    auto* before = f.game->CurrState();
    f.game->SetConnected();
    EXPECT_NE(f.game->CurrState(), before);

    f.game->Disconnect();
    EXPECT_EQ(f.game->State(), GameState::Disconnected);
    for (auto code : Operations::kGameOperationCodes) EXPECT_FALSE(IsRegistered(*f.game, code)) << int(code);
    EXPECT_EQ(f.listener.disconnects.size(), 0u);  // Disconnect() tells nobody
    f.game->SetDisconnected(StatusCode::Disconnect);
    f.game->SetDisconnected(StatusCode::TimeoutDisconnect);
    EXPECT_EQ(f.listener.disconnects.size(), 2u);  // once per call
}

TEST(NetGame, TheDeliveryTable) {
    GameFixture f;
    auto avatar = std::make_shared<MyItem>(7, Item::EItemType::Avatar, *f.game);
    Operations::EnterToWorld::SendRequest(*f.game, 1, "t", nullptr);
    Operations::Move::SendRequest(*f.game, 0, {}, 0, 0, nullptr);
    Operations::LookToPoint::SendRequest(*f.game, *avatar, {}, nullptr);
    Operations::TryAttack::SendRequest(*f.game, 0, {}, {}, std::nullopt, 1, nullptr);
    Operations::CreateExplosion::SendRequest(*f.game, *avatar, {}, 1, -1, 2, nullptr);
    Operations::GetProperties::SendRequest(*f.game, *avatar, nullptr);
    Operations::TryPickUp::SendRequest(*f.game, *avatar, *avatar, 1, nullptr);
    Operations::Cl2Sv_AiRequest::SendRequest(
        *f.game, *avatar, {}, Operations::Cl2Sv_AiRequest::EAiReqType::eLOOK_AT, 0, {}, -1, nullptr, nullptr);
    Operations::Cl2Sv_EquipWeapon::SendRequest(*f.game, 1, 2, nullptr);
    Operations::Cl2Sv_ChangeWeaponState::SendRequest(*f.game, 1, MMO::Common::Events::EWeaponState::FIRE,
                                                     nullptr);
    Operations::Cl2Sv_TryChangeVehicle::SendRequest(*f.game, 1, nullptr);
    std::optional<MMO::Common::EOpRet> spawn;
    auto spawnHandler =
        Operations::Cl2Sv_TrySpawn::SendRequest(*f.game, 1, [&](auto&, auto r) { spawn = r; });
    Operations::Cl2Sv_SendEmojiMessage::SendRequest(*f.game, "smile", nullptr);
    Operations::Cl2Sv_Jump::SendRequest(*f.game, nullptr);
    Operations::Cl2Sv_ChangeActiveWeapon::SendRequest(*f.game, 1, nullptr);
    Operations::Cl2Sv_SendGameRulesEvent::SendRequest(*f.game, 1, std::nullopt, nullptr);
    Operations::Cl2Sv_DropWeapon::SendRequest(*f.game, 1, 2, nullptr);
    Operations::Cl2Sv_TrySelectSpawnPoint::SendRequest(*f.game, 3, nullptr);
    ASSERT_EQ(f.peer->sent.size(), 18u);
    for (size_t i = 0; i < 18; ++i) {
        const auto code = Operations::kGameOperationCodes[i];
        EXPECT_EQ(f.peer->sent[i].code, uint8_t(code));
        EXPECT_EQ(f.peer->sent[i].id, int32_t(i + 1));
        const bool sequenced = code == MMO::Common::Operations::EType::Move ||
                               code == MMO::Common::Operations::EType::LookToPoint;
        EXPECT_EQ(f.peer->sent[i].reliable, !sequenced) << int(code);
    }
}

// Hand-written bytes (docs/PROTOCOL.md, the catalogue's worked examples).
TEST(NetGame, RequestBytes) {
    GameFixture f;
    using TestHit = MMO::Common::Operations::TryAttack::HitInfo;
    // The shot of the worked example with 300 bullets: the low byte, 0x2C.
    Operations::TryAttack::SendRequest(*f.game, 3, {0.5f, 2.0f, -2.0f}, {1.0f, 100.0f, 0.0f}, std::nullopt,
                                       300, nullptr);
    EXPECT_EQ(f.peer->sent.back().body, (std::vector<uint8_t>{0x00, 0xBF, 0xC0, 0x01, 0xC0, 0x02, 0x80, 0x3F,
                                                              0x02, 0xC8, 0x42, 0x80, 0x06, 0x2C, 0x01}));
    Operations::TryAttack::SendRequest(*f.game, 3, {0.5f, 2.0f, -2.0f}, {1.0f, 100.0f, 0.0f},
                                       std::vector<TestHit>{{5, 2}}, 1, nullptr);
    EXPECT_EQ(f.peer->sent.back().body,
              (std::vector<uint8_t>{0x00, 0xBF, 0xC0, 0x01, 0xC0, 0x02, 0x80, 0x3F, 0x02, 0xC8, 0x42, 0x80,
                                    0x06, 0x01, 0x00, 0x02, 0x00, 0x0A, 0x02}));

    // AI request of item 0: type 0, message 0, target (0,0,0), no target
    // item (-1), client position (0,0,0), then the path.
    auto bot = std::make_shared<MyItem>(0, Item::EItemType::Avatar, *f.game);
    const std::vector<uint8_t> head = {0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x80,
                                       0x80, 0x01, 0x00, 0x80, 0x80, 0x80};
    Operations::Cl2Sv_AiRequest::SendRequest(*f.game, *bot, {},
                                             Operations::Cl2Sv_AiRequest::EAiReqType::eNEED_NEXT_NAV_POINT, 0,
                                             {}, -1, nullptr, nullptr);
    auto noPath = head;
    noPath.push_back(0x01);  // absent
    EXPECT_EQ(f.peer->sent.back().body, noPath);
    const std::vector<MMO::Common::Vec3> empty;
    Operations::Cl2Sv_AiRequest::SendRequest(*f.game, *bot, {},
                                             Operations::Cl2Sv_AiRequest::EAiReqType::eNEED_NEXT_NAV_POINT, 0,
                                             {}, -1, &empty, nullptr);
    auto emptyPath = head;
    emptyPath.insert(emptyPath.end(), {0x00, 0x00});  // present, no points
    EXPECT_EQ(f.peer->sent.back().body, emptyPath);

    // Pick-up by avatar 7 of weapon 9 into slot 40000: the 16 bits whole.
    auto who = std::make_shared<MyItem>(7, Item::EItemType::Avatar, *f.game);
    auto what = std::make_shared<MyItem>(9, Item::EItemType::Weapon, *f.game);
    Operations::TryPickUp::SendRequest(*f.game, *who, *what, 40000, nullptr);
    EXPECT_EQ(f.peer->sent.back().body, (std::vector<uint8_t>{0x00, 0x0E, 0x00, 0x12, 0x02, 0x40, 0x9C}));
    Operations::TryPickUp::SendRequest(*f.game, *who, *what, 5, nullptr);
    EXPECT_EQ(f.peer->sent.back().body, (std::vector<uint8_t>{0x00, 0x0E, 0x00, 0x12, 0x85}));
}

// Success false in an Ok answer, and a failed answer, both give FAULED.
TEST(NetGame, RefusedAttackAndPickUpGiveFauled) {
    GameFixture f;
    auto avatar = std::make_shared<MyItem>(7, Item::EItemType::Avatar, *f.game);
    std::vector<MMO::Common::EOpRet> results;
    auto cb = [&](const auto&, MMO::Common::EOpRet r) { results.push_back(r); };
    const std::vector<uint8_t> refused = {0x00, 0x00};  // presence, m_bSuccess false
    const std::vector<uint8_t> accepted = {0x00, 0x01};
    Operations::TryPickUp::SendRequest(*f.game, *avatar, *avatar, 1, cb);
    f.Answer(refused);
    Operations::TryPickUp::SendRequest(*f.game, *avatar, *avatar, 1, cb);
    f.Answer(accepted);
    Operations::TryAttack::SendRequest(*f.game, 1, {}, {}, std::nullopt, 1, cb);
    f.Answer(refused);
    Operations::TryAttack::SendRequest(*f.game, 1, {}, {}, std::nullopt, 1, cb);
    f.Answer({}, ReturnCode::InvalidOperation);
    using MMO::Common::EOpRet;
    EXPECT_EQ(results,
              (std::vector<EOpRet>{EOpRet::FAULED, EOpRet::SUCCESS, EOpRet::FAULED, EOpRet::FAULED}));
}

// The battle level has loaded: the id and token come from the client's own
// account cache.
TEST(NetGame, EnterToWorldSendsTheAccountCachesIdAndToken) {
    GameFixture f;
    ClientContext client;
    ClientContext::Scope s(client);
    Rc& account = RcClient::Instance().Rc();
    account.AccountId = 42;
    account.Token = std::string("SECRET-TOKEN");
    f.game->EnterToWorld();
    ASSERT_EQ(f.peer->sent.size(), 1u);
    EXPECT_EQ(f.peer->sent[0].code, uint8_t(MMO::Common::Operations::EType::EnterToWorld));
    const auto request = MMO::Common::OperationData::From<MMO::Common::Operations::EnterToWorld::Request>(
        f.peer->sent[0].body, 0);
    EXPECT_EQ(request->m_iAccountId, 42);
    EXPECT_EQ(request->m_strToken, std::string("SECRET-TOKEN"));
}

// Several clients in one process: a connection uses its own client's
// account cache whichever client is current, and none when none is.
TEST(NetGame, EnterToWorldAndTheGameEndUseTheConnectionsOwnClient) {
    ClientContext mine, other;
    RcGameTest::RecordingListener listener;
    std::unique_ptr<NetGame> game;
    std::shared_ptr<RcGameTest::FakePeer> peer;
    {
        ClientContext::Scope s(mine);
        Rc& account = RcClient::Instance().Rc();
        account.AccountId = 7;
        account.Token = std::string("MINE");
        game = std::make_unique<NetGame>(mine.Engine(), &listener, GameConnectionSettings("127.0.0.1"));
        peer = std::make_shared<RcGameTest::FakePeer>(game.get());
        game->Init(peer);
        game->OnStatusChanged(StatusCode::Connect);
    }
    {
        ClientContext::Scope s(other);
        RcClient::Instance().Rc().AccountId = 8;
        EXPECT_EQ(game->AccountCache(), &mine.RcClientSlot()->Rc());
        game->EnterToWorld();
    }
    game->EnterToWorld();  // no client current at all
    ASSERT_EQ(peer->sent.size(), 2u);
    for (const auto& sent : peer->sent) {
        const auto request =
            MMO::Common::OperationData::From<MMO::Common::Operations::EnterToWorld::Request>(sent.body, 0);
        EXPECT_EQ(request->m_iAccountId, 7);
        EXPECT_EQ(request->m_strToken, std::string("MINE"));
    }
}

TEST(NetGame, EnterToWorldKeepsTheWorldNameAndNeverLogsTheToken) {
    GameFixture f;
    f.game->EnterToWorld(42, "SECRET-TOKEN");
    ASSERT_EQ(f.peer->sent.size(), 1u);
    // Response: presence, "w1" as a text (0x40 | length).
    f.Answer({0x00, 0x42, 'w', '1'});
    EXPECT_EQ(f.game->WorldData.Name, "w1");
    // The same id again is not awaited: logged by code, id and return code.
    f.Answer({0x00, 0x42, 'w', '1'});
    ASSERT_EQ(f.listener.errors.size(), 1u);
    EXPECT_EQ(f.listener.errors[0],
              "Unexpected OperationResponse! State:Connected OP:EnterToWorld id:1 ret:Ok");
    for (const auto& l : f.listener.errors) EXPECT_EQ(l.find("SECRET"), std::string::npos);
    EXPECT_FALSE(f.t.log.FindSecret("SECRET-TOKEN"));
}

// Events arriving before the connection, or of a code the connection does
// not handle, are dropped with their code only.
TEST(NetGame, UnexpectedEventsAreLoggedByCode) {
    GameFixture f(false);
    f.game->Init(f.peer);
    f.Push(MMO::Common::Events::ItemJump(0, 5));
    EXPECT_EQ(f.listener.errors,
              std::vector<std::string>{"Unexpected event! State:WaitForConnect EVENT:ItemJump"});
    f.game->OnStatusChanged(StatusCode::Connect);
    f.listener.errors.clear();
    f.Push(MMO::Common::Events::WorldExited("secret-world"));
    EXPECT_EQ(f.listener.errors,
              (std::vector<std::string>{"NET: Invalid reading event data! Event:WorldExited",
                                        "Unexpected event! State:Connected EVENT:WorldExited"}));
}

// 21 unanswered moves within 2 s: sound; after 2 s: broken; an answer: sound.
TEST(NetGame, BrokenLinkOnTheEngineClock) {
    GameFixture f;
    struct Step {
        float advance;  // game seconds before the step
        int moves;      // Move requests sent
        bool answer;    // the last Move answered
        bool broken;
    };
    const Step steps[] = {
        {0.0f, 21, false, false},  // 21 lost, but no time passed
        {1.9f, 0, false, false},   // 1.9 s
        {0.2f, 0, false, true},    // 2.1 s
        {0.0f, 1, true, false},    // answered
        {3.0f, 20, false, false},  // 20 lost only
        {0.0f, 1, false, true},    // 21
    };
    int n = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(n++);
        if (s.advance > 0) f.t.ctx.Loop().RunFor(s.advance, 0.1f);
        for (int i = 0; i < s.moves; ++i) Operations::Move::SendRequest(*f.game, 0.1f, {}, 0, 0, nullptr);
        if (s.answer) f.Answer({0x00});
        EXPECT_EQ(f.game->IsLinkBroken(), s.broken);
    }
    EXPECT_FLOAT_EQ(f.game->MoveSuccessTime, 2.1f);
}

// Lost sequenced exchanges leave the in-flight table after their lifetime;
// reliable ones stay until their deadline, then fail with a time-out.
TEST(NetGame, UnansweredSequencedExchangesExpire) {
    GameFixture f;
    auto avatar = std::make_shared<MyItem>(7, Item::EItemType::Avatar, *f.game);
    int called = 0;
    for (int i = 0; i < 10; ++i) {
        Operations::Move::SendRequest(*f.game, 0.1f, {}, 0, 0, [&](auto&, auto) { ++called; });
        Operations::LookToPoint::SendRequest(*f.game, *avatar, {}, nullptr);
    }
    std::optional<MMO::Common::EOpRet> spawn;
    auto spawnHandler =
        Operations::Cl2Sv_TrySpawn::SendRequest(*f.game, 1, [&](auto&, auto r) { spawn = r; });
    EXPECT_EQ(f.game->OpManager()->WaitOperationsCount(), 21);
    f.t.ctx.Loop().RunFor(NetGame::kSequencedExchangeLifetime - 0.5f, 0.1f);
    EXPECT_EQ(f.game->OpManager()->WaitOperationsCount(), 21);
    f.t.ctx.Loop().RunFor(1.0f, 0.1f);
    EXPECT_EQ(f.game->OpManager()->WaitOperationsCount(), 1);
    EXPECT_EQ(f.game->TrackedSequencedExchanges(), 0u);
    EXPECT_EQ(called, 0);  // a lost answer never calls back
    EXPECT_GT(f.peer->serviced, 0);
    f.t.ctx.Loop().RunFor(float(NetGame::kExchangeTimeoutSeconds) - NetGame::kSequencedExchangeLifetime,
                          0.1f);
    EXPECT_EQ(f.game->OpManager()->WaitOperationsCount(), 0);
    EXPECT_EQ(spawn, MMO::Common::EOpRet::FAULED);
    ASSERT_TRUE(spawnHandler->ExchangeResult());
    EXPECT_EQ(spawnHandler->ExchangeResult()->kind, MMO::Common::EExchangeEnd::TIMED_OUT);
}

// The owner's pump (the fixture's, as the entry object's) services the peer
// every 0.03 s of game time.
TEST(NetGame, TheOwnersPumpServicesThePeerEvery30Ms) {
    GameFixture f;
    const int before = f.peer->serviced;
    f.t.ctx.Loop().RunFor(0.3f, 0.1f);
    EXPECT_EQ(f.peer->serviced - before, 10);
}

// Without an owner's pump nothing services the peer: the connection
// schedules no pump of its own.
TEST(NetGame, SchedulesNoPumpOfItsOwn) {
    RcTest::TestContext t;
    RcGameTest::RecordingListener listener;
    NetGame game(t.ctx, &listener, GameConnectionSettings("127.0.0.1"));
    auto peer = std::make_shared<RcGameTest::FakePeer>(&game);
    game.Init(peer);
    game.OnStatusChanged(MMO::Network::StatusCode::Connect);
    const int before = peer->serviced;
    t.ctx.Loop().RunFor(0.3f, 0.1f);
    EXPECT_EQ(peer->serviced, before);
    game.OnUpdate();
    EXPECT_EQ(peer->serviced, before + 1);
}

// Exchanges whose callbacks throw as they expire: each pump may raise one,
// and a silent server can make that happen every pump, so the lines count
// against the client's limiter.
TEST(NetGame, ThrowingExpiryCallbacksGiveBoundedLines) {
    GameFixture f;
    Oradun::Engine::LogCapture log(f.t.ctx.Log());
    constexpr int kFlood = 300;
    constexpr const char* kThrown = "expiry callback failed";
    for (int i = 0; i < kFlood; ++i)
        Operations::Cl2Sv_TrySpawn::SendRequest(*f.game, 1,
                                                [&](auto&, auto) { throw std::runtime_error(kThrown); });
    f.t.ctx.Loop().RunFor(float(NetGame::kExchangeTimeoutSeconds) + kFlood * NetGame::kPumpPeriod + 1.0f,
                          0.1f);
    EXPECT_EQ(f.game->OpManager()->WaitOperationsCount(), 0);
    MMO::Client::Vantor::PeerLog::FlushAllOf(f.t.ctx);
    int written = 0;
    for (const auto& line : log.Lines()) written += line.message.find(kThrown) != std::string::npos;
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 4 * MMO::Network::LogLimiter::kLinesPerWindow);
}
