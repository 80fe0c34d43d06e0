// Completion steps of the account, armory, upgrade, box, reward and friend
// operations on the account cache, on an in-process peer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/reception/GameTime.h"
#include "client/reception/Operations.h"
#include "model/events/ReceptionEvents.h"
#include "model/inventory/SItemInfo.h"
#include "tests/client/reception/RcFixture.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using MMO::Common::Inventory::SItemInfo;
using Shared::EType;
namespace Op = MMO::Client::Vantor::Operations;

namespace {

std::shared_ptr<SItemInfo> Item(int32_t id, int32_t weaponId = 0) {
    auto i = std::make_shared<SItemInfo>();
    i->m_id = id;
    i->m_weaponId = weaponId;
    i->m_linkItemId = -1;
    return i;
}

struct CacheOps : RcTest::RcFixture {
    CacheOps() {
        rc().Storage = std::make_shared<Inventory::PlayerStorage>();
        rc().Storage->InsertItem(Item(7, 3), true);
    }
    // The last request of that code.
    MMO::Network::OperationRequest Last(EType code) { return peer->Sent(code).back(); }
    // Records the order of the cache's change events.
    void Record() {
        subs.push_back(rc().OnGoldChanges.AddListener([this](int, int) { order.push_back("golds"); }));
        subs.push_back(rc().OnMoneyChanges.AddListener([this](int, int) { order.push_back("money"); }));
        subs.push_back(rc().Storage->onChangeItem.AddListener(
            [this](int id) { order.push_back("item " + std::to_string(id)); }));
    }
    // Counts callbacks and keeps the last result.
    Op::Callback Count() {
        return [this](const auto&, EOpRet ret) {
            ++callbacks;
            result = ret;
        };
    }
    std::vector<std::string> order;
    std::vector<Oradun::Engine::Subscription> subs;
    int callbacks = 0;
    EOpRet result = EOpRet::CLOSE_CONNECT;
};

}  // namespace

TEST_F(CacheOps, UpgradeStartAgainstErrorCodes) {
    struct Case {
        uint8_t error;
        bool checkOnly;
        bool installed;
    };
    const Case cases[] = {
        {0, false, true}, {0, true, true}, {2, true, true}, {2, false, false}, {5, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << int(c.error) << " check " << c.checkOnly);
        rc().SetActiveUpgrade(nullptr);
        int raised = 0;
        auto sub = rc().OnChangeActiveUpgrade.AddListener([&] { ++raised; });
        Step(2.0f);
        Op::Cl2Rc_TryStartUpgrade::SendRequest(c.checkOnly ? -1 : 7, c.checkOnly, Count());
        auto body = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_TryStartUpgrade::Request>(
            Last(EType::Cl2Rc_TryStartUpgrade));
        EXPECT_EQ(body->m_itemId, c.checkOnly ? -1 : 7);
        Shared::Cl2Rc_TryStartUpgrade::Response r;
        r.m_iErrorCode = c.error;
        r.m_itemId = 7;
        r.m_upgradeTimeSec = 30;
        r.m_upgradeLevel = 2;
        r.m_golds = 100 + c.error;
        RcTest::Answer(rc(), Last(EType::Cl2Rc_TryStartUpgrade), r);
        EXPECT_EQ(rc().Golds(), 100 + c.error);  // always
        EXPECT_EQ(result, EOpRet::SUCCESS);
        const auto& up = rc().GetActiveUpgrade();
        EXPECT_EQ(up != nullptr, c.installed);
        EXPECT_EQ(raised, c.installed ? 1 : 0);
        if (up) {
            EXPECT_EQ(up->Item, rc().Storage->FindItem(7));
            EXPECT_EQ(up->TimeDiff, 30);
            EXPECT_EQ(up->Level, 2);
            EXPECT_FLOAT_EQ(up->ResponceTime, GameTimeNow());
        }
    }
    // An item the storage lacks installs nothing.
    rc().SetActiveUpgrade(nullptr);
    Op::Cl2Rc_TryStartUpgrade::SendRequest(99, false, {});
    Shared::Cl2Rc_TryStartUpgrade::Response r;
    r.m_itemId = 99;
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryStartUpgrade), r);
    EXPECT_EQ(rc().GetActiveUpgrade(), nullptr);
}

TEST_F(CacheOps, EndUpgradeWithAndWithoutARunningUpgrade) {
    Shared::Cl2Rc_TryEndUpgrade::Response r;
    r.m_money = 45;
    r.m_upgradeLevel = 3;
    // None running: the server's money still counts; then logged, and no
    // callback, no item changed.
    Op::Cl2Rc_TryEndUpgrade::SendRequest(7, true, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryEndUpgrade), r);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(rc().Money(), 45);
    EXPECT_EQ(rc().Storage->FindItem(7)->m_upgradeLevel, 0);
    EXPECT_TRUE(log.Contains("no upgrade is active"));
    r.m_money = 40;

    auto item = rc().Storage->FindItem(7);
    auto up = std::make_shared<ActiveUpgrade>();
    up->Item = item;
    rc().SetActiveUpgrade(up);
    int changed = 0;
    auto h = item->AddOnChanged([&](auto&&...) { ++changed; });
    // Not finished: only the money.
    r.m_retCode = 1;
    Op::Cl2Rc_TryEndUpgrade::SendRequest(7, true, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryEndUpgrade), r);
    EXPECT_EQ(rc().Money(), 40);
    EXPECT_EQ(rc().GetActiveUpgrade(), up);
    r.m_retCode = 0;
    r.m_money = 30;
    Op::Cl2Rc_TryEndUpgrade::SendRequest(7, false, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryEndUpgrade), r);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(rc().Money(), 30);
    EXPECT_EQ(item->m_upgradeLevel, 3);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rc().GetActiveUpgrade(), nullptr);
}

TEST_F(CacheOps, RewardItemsAndVipOnlyOnLevelUp) {
    for (bool levelUp : {false, true}) {
        SCOPED_TRACE(levelUp);
        rc().VipEndSecondsTime(0);
        Op::Cl2Rc_GetReward::SendRequest(rc(), "tok", {});
        EXPECT_EQ(
            RcTest::FakeRcPeer::Body<Shared::Cl2Rc_GetReward::Request>(Last(EType::Cl2Rc_GetReward))->m_token,
            std::string("tok"));
        Shared::Cl2Rc_GetReward::Response r;
        r.m_gold = 11;
        r.m_money = 12;
        r.m_xp = 13;
        r.m_boxesState = Shared::RcBoxesState{};
        r.m_boxesState->m_boxId2 = 4;
        r.m_levelUp = levelUp;
        r.m_items = std::vector<std::shared_ptr<SItemInfo>>{Item(levelUp ? 21 : 20)};
        r.m_addVipHours = 1;
        r.m_vipTimeEndSeconds = 3600;
        RcTest::Answer(rc(), Last(EType::Cl2Rc_GetReward), r);
        EXPECT_EQ(rc().Golds(), 11);
        EXPECT_EQ(rc().Money(), 12);
        EXPECT_EQ(rc().Xp(), 13);
        EXPECT_EQ(rc().BoxSlots.m_boxes[1], 4);
        EXPECT_EQ(rc().Storage->FindItem(20), nullptr);
        EXPECT_EQ(rc().Storage->FindItem(21) != nullptr, levelUp);
        EXPECT_EQ(rc().IsVip(), levelUp);
    }
}

TEST_F(CacheOps, BoxFailuresReloadTheSlotsOnce) {
    using Send = std::function<void()>;
    const std::pair<EType, Send> cases[] = {
        {EType::Cl2Rc_TryStartOpenBox, [&] { Op::Cl2Rc_TryStartOpenBox::SendRequest(rc(), 1, Count()); }},
        {EType::Cl2Rc_TryEndOpenBox, [&] { Op::Cl2Rc_TryEndOpenBox::SendRequest(rc(), 1, true, Count()); }},
        {EType::Cl2Rc_TryReleaseBox, [&] { Op::Cl2Rc_TryReleaseBox::SendRequest(rc(), 1, 5, Count()); }},
    };
    size_t reloads = 0;
    for (const auto& [code, send] : cases) {
        SCOPED_TRACE(Shared::EnumName(code));
        send();
        RcTest::Fail(rc(), Last(code), MMO::Common::ReturnCode::InvalidOperation);
        EXPECT_EQ(result, EOpRet::FAULED);
        EXPECT_EQ(peer->Sent(EType::Cl2Rc_GetBoxesState).size(), ++reloads);
    }
}

TEST_F(CacheOps, VideoAdsReloadTheBoxesOnlyForTheBoxTimer) {
    using T = Shared::Cl2Rc_BuyTimeByVideoAds::ETimerType;
    const std::pair<T, size_t> cases[] = {{T::GAME_REWARD_BONUS, 0}, {T::OPEN_BOX, 1}};
    for (const auto& [type, reloads] : cases) {
        Op::Cl2Rc_BuyTimeByVideoAds::SendRequest(type, {});
        RcTest::Answer(rc(), Last(EType::Cl2Rc_BuyTimeByVideoAds),
                       Shared::Cl2Rc_BuyTimeByVideoAds::Response{});
        EXPECT_EQ(peer->Sent(EType::Cl2Rc_GetBoxesState).size(), reloads);
    }
}

TEST_F(CacheOps, AccountEventsAndTheRouletteIndex) {
    using E = Shared::EAccountEvents;
    const std::pair<E, int32_t> cases[] = {{E::REWARDED_VIDEO, 0}, {E::DAILY_BOX_OPEN, 6}};
    int32_t step = 0;
    for (const auto& [event, index] : cases) {
        ++step;
        Op::Cl2Rc_TryExecAccountEvent::SendRequest(rc(), event, true, {});
        Shared::Cl2Rc_TryExecAccountEvent::Response r;
        r.m_gold = 10 * step;
        r.m_money = 20 * step;
        r.m_count = 6;
        RcTest::Answer(rc(), Last(EType::Cl2Rc_TryExecAccountEvent), r);
        EXPECT_EQ(rc().Golds(), 10 * step);
        EXPECT_EQ(rc().Money(), 20 * step);
        EXPECT_EQ(rc().DailyBoxRouletteIndex, index);
    }
}

TEST_F(CacheOps, PurchasesRaiseInTheirOrder) {
    Record();
    Shared::Cl2Rc_TryBuyWeapon::Response w;
    w.m_success = true;
    w.m_golds = 1;
    w.m_money = 2;
    w.m_item = Item(30, 4);
    Op::Cl2Rc_TryBuyWeapon::SendRequest(rc(), 4, {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryBuyWeapon), w);
    EXPECT_EQ(order, (std::vector<std::string>{"item 30", "golds", "money"}));

    order.clear();
    Shared::Cl2Rc_TryBuyCustomItem::Response c;
    c.m_success = true;
    c.m_golds = 3;
    c.m_money = 4;
    c.m_item = Item(31);
    Op::Cl2Rc_TryBuyCustomItem::SendRequest(rc(), 9, {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryBuyCustomItem), c);
    EXPECT_EQ(order, (std::vector<std::string>{"golds", "money", "item 31"}));

    // A refused robot still brings the server's balances, never the items.
    order.clear();
    Shared::TryBuyVehicle::Response v;
    v.m_golds = 5;
    v.m_money = 6;
    v.m_newItems = std::vector<std::shared_ptr<SItemInfo>>{Item(32)};
    Op::TryBuyVehicle::SendRequest(8, {});
    RcTest::Answer(rc(), Last(EType::TryBuyVehicle), v);
    EXPECT_EQ(order, (std::vector<std::string>{"golds", "money"}));
    EXPECT_EQ(rc().Storage->FindItem(32), nullptr);

    // A refused weapon changes nothing.
    order.clear();
    w.m_success = false;
    Op::Cl2Rc_TryBuyWeapon::SendRequest(rc(), 4, {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryBuyWeapon), w);
    EXPECT_TRUE(order.empty());
}

TEST_F(CacheOps, ItemLinkMovesTheSlotsWeapon) {
    auto old = Item(40, 3);
    old->m_linkItemId = 1;
    old->m_linkItemSlotId = 2;
    rc().Storage->InsertItem(old, true);
    auto item = rc().Storage->FindItem(7);
    Op::Cl2Rc_TryChangeItemLink::SendRequest(rc(), 7, 1, 2, Count());
    auto body = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_TryChangeItemLink::Request>(
        Last(EType::Cl2Rc_TryChangeItemLink));
    EXPECT_EQ(body->m_linkItemSlotId, 2);
    Shared::Cl2Rc_TryChangeItemLink::Response r;
    r.m_success = true;
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryChangeItemLink), r);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(old->m_linkItemId, -1);
    EXPECT_EQ(old->m_linkItemSlotId, 0);
    EXPECT_EQ(item->m_linkItemId, 1);
    EXPECT_EQ(item->m_linkItemSlotId, 2);

    // An item not in storage: logged, no callback, links as they were.
    Op::Cl2Rc_TryChangeItemLink::SendRequest(rc(), 99, 1, 2, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryChangeItemLink), r);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(item->m_linkItemId, 1);
    EXPECT_TRUE(log.Contains("Cl2Rc_TryChangeItemLink: item 99 not in storage"));
}

TEST_F(CacheOps, ConsumeWeaponSetsTheCount) {
    Shared::Cl2Rc_ConsumeWeapon::Response r;
    r.m_success = true;
    r.m_itemInstId = 7;
    r.m_count = 4;
    Op::Cl2Rc_ConsumeWeapon::SendRequest(rc(), 7, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_ConsumeWeapon), r);
    EXPECT_EQ(rc().Storage->FindItem(7)->m_count, 4);
    EXPECT_EQ(result, EOpRet::SUCCESS);
    r.m_itemInstId = 99;
    Op::Cl2Rc_ConsumeWeapon::SendRequest(rc(), 99, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_ConsumeWeapon), r);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(log.Contains("Cl2Rc_ConsumeWeapon: item 99 not in storage"));
    r.m_success = false;
    r.m_count = 1;
    r.m_itemInstId = 7;
    Op::Cl2Rc_ConsumeWeapon::SendRequest(rc(), 7, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_ConsumeWeapon), r);
    EXPECT_EQ(result, EOpRet::FAULED);
    EXPECT_EQ(rc().Storage->FindItem(7)->m_count, 4);
}

TEST_F(CacheOps, RollBoxPrizeReachesTheCache) {
    Shared::Cl2Rc_TryOpenRollBox::Response r;
    r.m_boxItemId = 3;
    r.m_gold = 70;
    r.m_money = 8;
    r.m_itemInstanceId = 50;
    r.m_item = Item(50);
    Op::Cl2Rc_TryOpenRollBox::SendRequest(rc(), false, -1, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryOpenRollBox), r);
    EXPECT_EQ(result, EOpRet::SUCCESS);
    EXPECT_EQ(rc().Golds(), 70);
    EXPECT_EQ(rc().Money(), 8);
    EXPECT_NE(rc().Storage->FindItem(50), nullptr);
}

TEST_F(CacheOps, DeleteFriend) {
    struct Case {
        const char* name;
        bool loggedIn;
        bool success;
        int32_t id;
        size_t left;
    };
    const Case cases[] = {{"present", true, true, 2, 1},
                          {"absent", true, true, 9, 2},
                          {"refused", true, false, 2, 2},
                          {"before login", false, true, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rc().Friends.reset();
        if (c.loggedIn) {
            rc().Friends.emplace();
            rc().Friends->push_back({});
            rc().Friends->back().m_id = 1;
            rc().Friends->push_back({});
            rc().Friends->back().m_id = 2;
        }
        Op::Cl2Rc_DeleteFriend::SendRequest(rc(), c.id, Count());
        Shared::Cl2Rc_DeleteFriend::Response r;
        r.m_success = c.success;
        r.m_friendId = c.id;
        RcTest::Answer(rc(), Last(EType::Cl2Rc_DeleteFriend), r);
        EXPECT_EQ(result, EOpRet::SUCCESS);
        EXPECT_EQ(rc().Friends.has_value(), c.loggedIn);
        EXPECT_EQ(rc().Friends ? rc().Friends->size() : 0u, c.left);
    }
}

TEST_F(CacheOps, ChatStateCarriesTheNewestHeldMessageId) {
    using S = Shared::EChatSatet;
    Op::Cl2Rc_ChatState::SendRequest(rc(), 4, S::ENTER, {});
    auto first = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_ChatState::Request>(Last(EType::Cl2Rc_ChatState));
    EXPECT_EQ(first->m_iChatChannelId, 4);
    EXPECT_EQ(first->m_state, uint8_t(S::ENTER));
    EXPECT_EQ(first->m_iMessageId, 0);
    for (int32_t id : {11, 12}) {
        MMO::Common::Events::Rc2Cl_ChatMessage e;
        e.m_channelId = 4;
        e.m_messageId = id;
        RcTest::Push(rc(), e);
    }
    Op::Cl2Rc_ChatState::SendRequest(rc(), 4, S::LEAVE, {});
    auto next = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_ChatState::Request>(Last(EType::Cl2Rc_ChatState));
    EXPECT_EQ(next->m_state, uint8_t(S::LEAVE));
    EXPECT_EQ(next->m_iMessageId, 12);
}

TEST_F(CacheOps, ChatMessageGoesOutCut) {
    const std::string pair = "\xF0\x9F\x98\x80";  // two UTF-16 units
    struct Case {
        std::string text;
        std::string sent;
    };
    const Case cases[] = {{std::string(250, 'a'), std::string(250, 'a')},
                          {std::string(251, 'a'), std::string(250, 'a')},
                          {std::string(249, 'a') + pair, std::string(249, 'a')},
                          {std::string(248, 'a') + pair + "b", std::string(248, 'a') + pair}};
    for (const auto& c : cases) {
        Op::Cl2Rc_ChatMessage::SendRequest(rc(), 2, MMO::Common::Events::EChatMessageType::ePRIVATE, c.text,
                                           {});
        auto body =
            RcTest::FakeRcPeer::Body<Shared::Cl2Rc_ChatMessage::Request>(Last(EType::Cl2Rc_ChatMessage));
        EXPECT_EQ(body->m_message, c.sent);
        EXPECT_EQ(body->m_type, uint8_t(MMO::Common::Events::EChatMessageType::ePRIVATE));
        EXPECT_EQ(body->m_iChannelId, 2);
        EXPECT_EQ(body->m_iMessageId, 0);
    }
}

TEST_F(CacheOps, SocialRequestsFillTheirFields) {
    Op::Cl2Rc_GroupAction::SendRequest(rc(), Shared::EGroupAction::eSTART_LOBBY, {});
    EXPECT_EQ(RcTest::FakeRcPeer::Body<Shared::Cl2Rc_GroupAction::Request>(Last(EType::Cl2Rc_GroupAction))
                  ->m_action,
              3);
    Op::Cl2Rc_ServerQuestionResult::SendRequest(rc(), "g-1", true, {});
    auto q = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_ServerQuestionResult::Request>(
        Last(EType::Cl2Rc_ServerQuestionResult));
    EXPECT_EQ(q->m_guid, std::string("g-1"));
    EXPECT_TRUE(q->m_result);
    Op::Cl2Rc_TrySaveLoadAcc::SendRequest(rc(), Shared::EAccSynchType::GOOGLE_PLAY, "p", {});
    auto s =
        RcTest::FakeRcPeer::Body<Shared::Cl2Rc_TrySaveLoadAcc::Request>(Last(EType::Cl2Rc_TrySaveLoadAcc));
    EXPECT_EQ(s->m_type, 1);
    EXPECT_EQ(s->m_account, std::string("p"));
    int raised = 0;
    auto sub = rc().OnReciveOtherAcc.AddListener([&](const auto& m) {
        ++raised;
        EXPECT_EQ(m.At("t"), "label");
    });
    Shared::Cl2Rc_TrySaveLoadAcc::Response r;
    r.m_otherAccounts.emplace();
    r.m_otherAccounts->Add("t", "label");
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TrySaveLoadAcc), r);
    r.m_error = 1;
    Op::Cl2Rc_TrySaveLoadAcc::SendRequest(rc(), Shared::EAccSynchType::GOOGLE_PLAY, "p", {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TrySaveLoadAcc), r);
    EXPECT_EQ(raised, 1);
}
