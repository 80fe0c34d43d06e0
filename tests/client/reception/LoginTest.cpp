// Login over an in-process peer: the request's bytes, the completion table,
// the clan-info request after it, and the secrets kept out of the log.
#include <gtest/gtest.h>

#include "base/ScopeExit.h"
#include "client/ConnectionKey.h"
#include "client/reception/Operations.h"
#include "client/reception/StatsServer.h"
#include "client/reception/TopOperations.h"
#include "database/Data.h"
#include "model/inventory/SItemInfo.h"
#include "model/operations/catalog/LoginOperations.h"
#include "tests/client/reception/RcFixture.h"
#include "tests/model/serializer/TestBytes.h"
#include "tests/support/engine/LogAssert.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::DbProxy::StaticData::Data;
using RcTest::Answer;
using Shared::EType;

namespace {

// Logs in over the fake peer with fixed arguments and fixed answers, so that a test changes only
// the value it is about.
class LoginTest : public RcTest::RcFixture {
protected:
    // Returns the newest login request, so a test can keep several open and answer each one by
    // itself. The guid has an odd, searchable text because SecretsNeverReachTheLog looks for it in
    // the log.
    MMO::Network::OperationRequest SendLogin(Operations::Callback cb = {}) {
        Operations::Login::SendRequest(rc(), "guid-secret", "", 0, "DE", "X", "", std::move(cb));
        auto sent = peer->Sent(EType::Login);
        EXPECT_FALSE(sent.empty());
        return sent.back();
    }
    // Gold, money and xp differ from a fresh cache, so the first such answer raises one change
    // event for each. m_equip and m_upgrageInfo stay unset for the tests that need them absent; a
    // clanId of -1 means no clan.
    static Shared::Login::Response Normal(int32_t clanId) {
        Shared::Login::Response r;
        r.m_eLoginType = Shared::ELoginType::eNORMAL;
        r.m_iAccontId = 42;
        r.m_strConnectionToken = std::string("conn-token-secret");
        r.m_iMoney = 7;
        r.m_iGolds = 150;
        r.m_strUserName = std::string("Pilot");
        r.m_xp = 64;
        r.m_vipEndSecondsTime = 3600;
        r.m_clanId = clanId;
        r.m_removeAds = 1;
        r.m_dailyStep = 3;
        Shared::SalesInfo s;
        s.big_x20 = true;
        r.m_sales = s;
        r.m_friends = std::vector<Shared::FriendInfo>{};
        return r;
    }
    // Counts the change events raised from now on.
    struct Watch {
        // The counters are declared before the subscriptions, so they are already zero when the
        // listeners are added. The listeners capture this, so a Watch must stay where it was
        // built: a copy would go on counting into the original.
        explicit Watch(Rc& rc)
            : g(rc.OnGoldChanges.AddListener([this](int, int) { ++golds; })),
              m(rc.OnMoneyChanges.AddListener([this](int, int) { ++money; })),
              x(rc.OnXpChanges.AddListener([this](int, int) { ++xp; })) {}
        int golds = 0, money = 0, xp = 0;
        Oradun::Engine::Subscription g, m, x;
    };
    // Lists the clan ids in the order they were asked for; an empty result means that no clan
    // request was sent.
    std::vector<int32_t> ClanRequests() {
        std::vector<int32_t> ids;
        for (auto& r : peer->Sent(EType::Cl2Rc_GetClanInfo))
            ids.push_back(RcTest::FakeRcPeer::Body<Shared::Cl2Rc_GetClanInfo::Request>(r)->m_clanId);
        return ids;
    }
};

}  // namespace

TEST_F(LoginTest, RequestBytesCarryProtocolVersionAndUtcOffset) {
    const std::string oldVersion = Data::DATA_VERSION;
    // DATA_VERSION is shared by the whole process, so it is put back however the test ends. The
    // saved copy is declared first and is therefore still alive when the restore runs.
    Oradun::ScopeExit restore([&] { Data::DATA_VERSION = oldVersion; });
    Data::DATA_VERSION = "v1";
    struct Case {
        int32_t offsetMinutes;
        // 345 becomes 690, which is 5 * 128 + 50, so B2 05. -210 becomes 419, which is 3 * 128 +
        // 35, so A3 03.
        const char* offsetBytes;  // zig-zag varint
    } cases[] = {{345, "B2 05"}, {-210, "A3 03"}, {0, "00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetMinutes);
        // The clock takes seconds while the request carries minutes: 345 is set as 20700 and must
        // come out as 345 again.
        wall->SetLocalOffsetSeconds(c.offsetMinutes * 60);
        auto req = SendLogin();
        // Each string here starts with 0x40 plus its length: 4B for the 11 characters of the guid,
        // 43 for R11, 40 for an empty one. The explicit std::string at the start is needed because
        // plain literals cannot be joined with a const char* by +.
        const std::string expected = std::string("00") +                     // the record
                                     " 4B 67 75 69 64 2D 73 65 63 72 65 74"  // m_accessGuid "guid-secret"
                                     " 43 52 31 31"                          // m_protocol "R11"
                                     " 42 76 31"                             // m_dataVersion "v1"
                                     " 40 " +                                // m_jsonParams ""
                                     c.offsetBytes +                         // m_timeUtcOffsetMinutes
                                     " 00"                                   // m_platformId: desktop
                                     " 42 44 45"                             // m_countryCode "DE"
                                     " 41 58"                                // m_city "X"
                                     " 40";                                  // m_deviceInfo ""
        std::vector<uint8_t> body(req.Parameters->begin() + req.DataOffset, req.Parameters->end());
        EXPECT_EQ(TestBytes::ToHex(body), TestBytes::ToHex(TestBytes::Hex(expected)));
    }
}

TEST_F(LoginTest, NormalAnswerFillsTheCacheInOrderThenAsksForTheClan) {
    std::vector<std::string> order;
    // Listens from inside the fill to fix its order: the account id is already stored, while the
    // gold getter still gives the old amount.
    auto g = rc().OnGoldChanges.AddListener([&](int o, int n) {
        EXPECT_EQ(rc().Golds(), o);  // raised before storing
        EXPECT_EQ(n, 150);
        EXPECT_EQ(rc().AccountId, 42);  // identity comes first
        order.push_back("golds");
    });
    auto x = rc().OnXpChanges.AddListener([&](int, int) { order.push_back("xp"); });
    // Money is announced last of the three, and the user name must be in the cache by then.
    auto m = rc().OnMoneyChanges.AddListener([&](int, int) {
        EXPECT_EQ(rc().UserName, std::string("Pilot"));
        order.push_back("money");
    });
    int callbacks = 0;
    auto req = SendLogin([&](const auto&, MMO::Common::EOpRet ret) {
        EXPECT_EQ(ret, MMO::Common::EOpRet::SUCCESS);
        EXPECT_EQ(rc().Golds(), 150);  // the cache is filled before the callback
        ++callbacks;
    });
    // 20 frames of 0.25 s bring the engine to 5 s between the request and its answer. LoginTime
    // must be 5, so it is taken when the answer arrives and not when the request was sent.
    ctx.Engine().Loop().RunFrames(20, 0.25f);
    Answer(rc(), req, Normal(12));
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(order, (std::vector<std::string>{"golds", "xp", "money"}));
    EXPECT_EQ(rc().Token, std::string("conn-token-secret"));
    EXPECT_EQ(rc().Money(), 7);
    EXPECT_EQ(rc().Xp(), 64);
    EXPECT_EQ(rc().ClanId, 12);
    EXPECT_TRUE(rc().RemoveAds);
    EXPECT_EQ(rc().DailyStep, 3);
    EXPECT_EQ(rc().CustomHatId, -1);
    EXPECT_TRUE(rc().Sales.big_x20);
    EXPECT_FALSE(rc().Sales.small_x15);
    EXPECT_FLOAT_EQ(rc().LoginTime, 5.0f);
    EXPECT_TRUE(rc().IsVip());
    EXPECT_NEAR(rc().VipEndSecondsTime(), 3600, 1);
    ASSERT_NE(rc().Storage, nullptr);  // absent m_equip: an empty storage
    EXPECT_TRUE(rc().Storage->Items().empty());
    // Normal sends an empty friend list, which must be kept as present and empty, not as missing.
    ASSERT_TRUE(rc().Friends.has_value());
    // One request, for the clan named in the answer. It is sent by the login completion, as the
    // test asks for none itself.
    EXPECT_EQ(ClanRequests(), (std::vector<int32_t>{12}));
}

// Only eNORMAL fills the cache, and it asks for the clan only when there is one. The other types
// leave the cache as it was and still send a clan request, with id 0 instead of the 12 or -1 in
// the answer.
TEST_F(LoginTest, CompletionTable) {
    struct Case {
        const char* name;
        Shared::ELoginType type;
        int32_t clanId;
        std::vector<int32_t> clanRequests;
        int32_t golds;
    } cases[] = {
        {"normal, no clan", Shared::ELoginType::eNORMAL, -1, {}, 150},
        {"normal, clan 12", Shared::ELoginType::eNORMAL, 12, {12}, 150},
        {"old database on a fresh cache", Shared::ELoginType::eINVALID_DB_VERSION, 12, {0}, 0},
        {"refused", Shared::ELoginType::eFAULED, 12, {0}, 0},
        {"admin", Shared::ELoginType::eADMIN, -1, {0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a new cache and a new peer, so earlier requests and amounts do not
        // count. It must come before the Watch, which listens on the cache that is current at that
        // moment.
        client.Init();
        client.Connect();
        Watch w(rc());
        auto answer = Normal(c.clanId);
        answer.m_eLoginType = c.type;
        Answer(rc(), SendLogin(), answer);
        EXPECT_EQ(ClanRequests(), c.clanRequests);
        EXPECT_EQ(rc().Golds(), c.golds);
        const bool filled = c.type == Shared::ELoginType::eNORMAL;
        // One event each for gold, money and xp when the cache is filled.
        EXPECT_EQ(w.golds + w.money + w.xp, filled ? 3 : 0);
        EXPECT_EQ(rc().Storage != nullptr, filled);
        EXPECT_EQ(rc().Token.has_value(), filled);
    }
}

TEST_F(LoginTest, SameAnswerTwiceRaisesNoChangeEvents) {
    Answer(rc(), SendLogin(), Normal(-1));
    // Added after the first login, whose own events would otherwise be counted. The second answer
    // has the same amounts, so nothing changes.
    Watch w(rc());
    Answer(rc(), SendLogin(), Normal(-1));
    EXPECT_EQ(w.golds + w.money + w.xp, 0);
}

// The upgrade names its item by id, and the item is looked up in the storage from the same answer.
// With only item 9 stored, id 77 finds nothing: no upgrade is kept and no event is raised. Id 9
// gives an upgrade that points to the item.
TEST_F(LoginTest, UpgradeNeedsItsItemInTheStorage) {
    auto item = std::make_shared<MMO::Common::Inventory::SItemInfo>();
    item->m_id = 9;
    item->m_weaponId = 1;
    item->m_count = 1;
    MMO::Common::Inventory::StorageInitData equip;
    equip.m_items = std::vector<std::shared_ptr<MMO::Common::Inventory::SItemInfo>>{item};

    auto withUpgrade = [&](int32_t itemId) {
        auto a = Normal(-1);
        a.m_equip = equip;
        // The 30 and the 2 are read back below as TimeDiff and Level.
        a.m_upgrageInfo = Shared::UpgradeInfo{itemId, 30, 2};
        return a;
    };
    int raised = 0;
    auto sub = rc().OnChangeActiveUpgrade.AddListener([&] { ++raised; });
    Answer(rc(), SendLogin(), withUpgrade(77));
    EXPECT_EQ(rc().GetActiveUpgrade(), nullptr);
    EXPECT_EQ(raised, 0);
    Answer(rc(), SendLogin(), withUpgrade(9));
    ASSERT_NE(rc().GetActiveUpgrade(), nullptr);
    EXPECT_EQ(rc().GetActiveUpgrade()->Item->m_id, 9);
    EXPECT_EQ(rc().GetActiveUpgrade()->TimeDiff, 30);
    EXPECT_EQ(rc().GetActiveUpgrade()->Level, 2);
    EXPECT_EQ(raised, 1);
}

TEST_F(LoginTest, FailedAnswerSkipsTheCompletionStep) {
    // Starts as SUCCESS so that FAULED can only come from the callback.
    MMO::Common::EOpRet got = MMO::Common::EOpRet::SUCCESS;
    auto req = SendLogin([&](const auto&, MMO::Common::EOpRet r) { got = r; });
    RcTest::Fail(rc(), req, MMO::Common::ReturnCode::InvalidOperation);
    EXPECT_EQ(got, MMO::Common::EOpRet::FAULED);
    // A failed exchange sends no clan request. This differs from a refused login type, which
    // arrives in a successful answer and does send one, as the completion table shows.
    EXPECT_TRUE(peer->Sent(EType::Cl2Rc_GetClanInfo).empty());
}

TEST_F(LoginTest, AFailingCallbackDropsOnlyItsFrame) {
    auto bad =
        SendLogin([](const auto&, MMO::Common::EOpRet) { throw std::runtime_error("callback broke"); });
    int ok = 0;
    // Sent before the first one is answered, so this exchange is already waiting when the other
    // callback throws and must still complete afterwards.
    auto good = SendLogin([&](const auto&, MMO::Common::EOpRet) { ++ok; });
    Answer(rc(), bad, Normal(-1));
    EXPECT_TRUE(log.Contains("callback broke"));
    Answer(rc(), good, Normal(-1));
    EXPECT_EQ(ok, 1);
}

TEST_F(LoginTest, SecretsNeverReachTheLog) {
    // A login to clan 12 passes through the request, the answer and the clan request that follows,
    // so the log has had a chance to pick up the guid and the token.
    Answer(rc(), SendLogin(), Normal(12));
    EXPECT_TRUE(RcTest::NoLogLineContains(log, "guid-secret"));
    EXPECT_TRUE(RcTest::NoLogLineContains(log, "conn-token-secret"));
    EXPECT_TRUE(RcTest::NoLogLineContains(log, ConnectionKey()));
    // Shows that the key was really used for the connection, without which its absence from the
    // log would prove nothing.
    EXPECT_EQ(peer->lastKey, ConnectionKey());
}

TEST_F(LoginTest, ClanInfoAnswerIsKeptOnlyForOwnClan) {
    Answer(rc(), SendLogin(), Normal(12));
    Shared::Cl2Rc_GetClanInfo::Response clan;
    clan.m_leaderId = 42;
    Operations::Cl2Rc_GetClanInfo::SendRequest(rc(), 99, {});
    // back() is the request for clan 99 sent just above, front() the one the login sent for clan
    // 12. They are answered in reverse order, so the match has to come from the clan id in the
    // request and not from the order of arrival.
    Answer(rc(), peer->Sent(EType::Cl2Rc_GetClanInfo).back(), clan);
    EXPECT_EQ(rc().ClanInfo, nullptr);
    Answer(rc(), peer->Sent(EType::Cl2Rc_GetClanInfo).front(), clan);
    ASSERT_NE(rc().ClanInfo, nullptr);
    EXPECT_TRUE(rc().IsClanLeader());
}

TEST_F(LoginTest, TransportThatWillNotStartGivesOneDisconnect) {
    // The factory is used at the next Init(), so it has to be set before that call. The raw
    // pointer is kept before ownership passes to the client.
    client.SetPeerFactory([this](MMO::Network::IClietNetworkListener* l) {
        auto p = std::make_unique<RcTest::FakeRcPeer>(l);
        p->connectResult = false;
        peer = p.get();
        return p;
    });
    client.Init();
    std::vector<ERcConnectState> states;
    auto sub = client.OnChangeConnectState.AddListener([&](ERcConnectState s) { states.push_back(s); });
    EXPECT_FALSE(client.Connect());
    // The listener is added after Init(), so the list holds only what Connect() raised: one
    // DISCONNECT with no connecting state before it.
    EXPECT_EQ(states, (std::vector<ERcConnectState>{ERcConnectState::DISCONNECT}));
    EXPECT_EQ(client.ConnectState(), ERcConnectState::DISCONNECT);
    Operations::Cl2Rc_GetClanInfo::SendRequest(rc(), 1, {});  // nothing registered
    EXPECT_TRUE(peer->sent.empty());
    EXPECT_TRUE(log.Contains("Invalid operation request! Cl2Rc_GetClanInfo"));
}

// Each connection's exchanges end at its own deadline, on the engine's
// real time.
TEST_F(LoginTest, ReceptionAndStatsExchangeDeadlines) {
    EXPECT_EQ(Rc::kExchangeTimeoutSeconds, 30.0);
    EXPECT_EQ(StatsServer::kExchangeTimeoutSeconds, 30.0);
    EXPECT_EQ(peer->OpManager().ExchangeTimeoutMs(), 30000u);
    NetSettings settings;
    StatsServer stats(settings);
    stats.SetPeerFactory(
        [](MMO::Network::IClietNetworkListener* l) { return std::make_unique<RcTest::FakeRcPeer>(l); });
    // PeerRef() is checked only after a request has gone through the stats server, and fatally,
    // since the next line reads through it.
    stats.RequestOperation(MMO::Common::Operations::EType::Cl2St_GetTop,
                           std::make_shared<Operations::Cl2St_GetTop::Handler>(&stats), nullptr, true);
    ASSERT_NE(stats.PeerRef(), nullptr);
    EXPECT_EQ(stats.PeerRef()->OpManager().ExchangeTimeoutMs(), 30000u);
    // The clock is the engine's real time.
    const int waiting = peer->OpManager().WaitOperationsCount();
    Operations::Cl2Rc_GetClanInfo::SendRequest(rc(), 1, {});
    // Moves to 29.5 s, just short of the deadline, where nothing may expire. One more second makes
    // 30.5 s, and the exchanges end.
    time->Advance(Rc::kExchangeTimeoutSeconds - 0.5);
    EXPECT_EQ(peer->OpManager().ExpireExchanges(), 0);
    time->Advance(1.0);
    EXPECT_EQ(peer->OpManager().ExpireExchanges(), waiting + 1);
}

// A registered code whose request the transport refuses fails its
// exchange; it is no invalid request.
TEST_F(LoginTest, RefusedSendFailsTheCallbackWithoutAnInvalidRequestLine) {
    // Set after the connection is up, so only the send fails. The callback runs before SendRequest
    // returns, which is why the checks need no frames and no answer.
    peer->refuseSends = true;
    int calls = 0;
    MMO::Common::EOpRet result = MMO::Common::EOpRet::SUCCESS;
    auto h = Operations::Cl2Rc_GetClanInfo::SendRequest(rc(), 1, [&](const auto&, MMO::Common::EOpRet r) {
        ++calls;
        result = r;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, MMO::Common::EOpRet::FAULED);
    ASSERT_TRUE(h->ExchangeResult());
    // The returned handler keeps the way its exchange ended, which tells a request that was not
    // sent from one the server refused; the callback gets FAULED in both cases.
    EXPECT_EQ(h->ExchangeResult()->kind, MMO::Common::EExchangeEnd::NOT_SENT);
    EXPECT_FALSE(log.Contains("Invalid operation request!"));
}

TEST_F(LoginTest, InitTwiceStopsTheFirstPeerAndForgetsTheFirstCache) {
    RcTest::FakeRcPeer* first = peer;
    // The counter is shared, so it can still be read if Init() has destroyed the peer that wrote
    // to it.
    auto firstStops = std::make_shared<int>(0);
    first->stopCounter = firstStops;
    // Kept for comparing addresses only. After Init() neither this pointer nor the one to the
    // first peer may be followed.
    Rc* firstRc = &rc();
    std::vector<ERcConnectState> states;
    auto sub = client.OnChangeConnectState.AddListener([&](ERcConnectState s) { states.push_back(s); });
    client.Init();
    EXPECT_EQ(*firstStops, 1);
    EXPECT_NE(&rc(), firstRc);
    // The static accessor has to move to the new cache too, or code using it would go on with the
    // old one.
    EXPECT_EQ(&Rc::Instance(), &rc());
    EXPECT_NE(peer, first);
    EXPECT_TRUE(states.empty());  // no status change from the stop
    EXPECT_EQ(rc().ConnectState, ERcConnectState::DISCONNECT);
}
