// Completion steps of the account, armory, upgrade, box, reward and friend
// operations on the account cache, on an in-process peer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/reception/ClanOperations.h"
#include "client/reception/GameTime.h"
#include "client/reception/MatchOperations.h"
#include "client/reception/Operations.h"
#include "model/events/ReceptionEvents.h"
#include "model/inventory/SItemInfo.h"
#include "model/operations/ExchangeEnd.h"
#include "tests/client/reception/RcFixture.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
using MMO::Common::EOpRet;
using MMO::Common::Inventory::SItemInfo;
using Shared::EType;
namespace Op = MMO::Client::Vantor::Operations;

namespace {

// Makes an item that is linked to nothing: -1 in m_linkItemId is the same value an item gets when
// its slot is taken away. Tests keep the pointer to watch the item change in place.
std::shared_ptr<SItemInfo> Item(int32_t id, int32_t weaponId = 0) {
    auto i = std::make_shared<SItemInfo>();
    i->m_id = id;
    i->m_weaponId = weaponId;
    i->m_linkItemId = -1;
    return i;
}

// Gives every test a storage that already holds item 7. The test sends an operation, answers it
// through RcTest and then looks at rc(), at the events noted in order, or at callbacks and result.
struct CacheOps : RcTest::RcFixture {
    CacheOps() {
        rc().Storage = std::make_shared<Inventory::PlayerStorage>();
        rc().Storage->InsertItem(Item(7, 3), true);
    }
    // The last request of that code.
    MMO::Network::OperationRequest Last(EType code) { return peer->Sent(code).back(); }
    // Records the order of the cache's change events.
    void Record() {
        // The listeners write only a label, so comparing order with a fixed list checks which
        // events came, how often and in what sequence.
        subs.push_back(rc().OnGoldChanges.AddListener([this](int, int) { order.push_back("golds"); }));
        subs.push_back(rc().OnMoneyChanges.AddListener([this](int, int) { order.push_back("money"); }));
        // This listens to the storage object held right now. A test that replaced Storage after
        // Record would no longer see its item events.
        subs.push_back(rc().Storage->onChangeItem.AddListener(
            [this](int id) { order.push_back("item " + std::to_string(id)); }));
    }
    // Counts callbacks and keeps the last result.
    Op::Callback Count() {
        // The lambda writes to the fixture, so one counter can run across several requests of a
        // test; result holds just the latest outcome.
        return [this](const auto&, EOpRet ret) {
            ++callbacks;
            result = ret;
        };
    }
    std::vector<std::string> order;
    // Declared after order, so it is destroyed before it, and the listeners let go while the list
    // they write to still exists.
    std::vector<Oradun::Engine::Subscription> subs;
    int callbacks = 0;
    // Starts at a value no test here expects, so a SUCCESS or FAULED must have come from a
    // callback.
    EOpRet result = EOpRet::CLOSE_CONNECT;
};

}  // namespace

// The answer's error code and the request's check flag together decide whether a running upgrade
// is put into the cache. The balance and the callback do not depend on either.
TEST_F(CacheOps, UpgradeStartAgainstErrorCodes) {
    struct Case {
        uint8_t error;
        bool checkOnly;
        bool installed;
    };
    // Error 0 installs the upgrade with or without the check flag. Error 2 installs it only for a
    // check, as in rows three and four, and error 5 does not install it even then.
    const Case cases[] = {
        {0, false, true}, {0, true, true}, {2, true, true}, {2, false, false}, {5, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "error " << int(c.error) << " check " << c.checkOnly);
        // Cleared before the listener is added, so this reset is not counted in raised.
        rc().SetActiveUpgrade(nullptr);
        int raised = 0;
        auto sub = rc().OnChangeActiveUpgrade.AddListener([&] { ++raised; });
        // Moves the game clock on, so that the ResponceTime compared below belongs to this answer
        // and not to an earlier case.
        Step(2.0f);
        // A check names no item and sends -1. The answer says which item is being upgraded, and
        // the cache must look up that one.
        Op::Cl2Rc_TryStartUpgrade::SendRequest(c.checkOnly ? -1 : 7, c.checkOnly, Count());
        auto body = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_TryStartUpgrade::Request>(
            Last(EType::Cl2Rc_TryStartUpgrade));
        EXPECT_EQ(body->m_itemId, c.checkOnly ? -1 : 7);
        Shared::Cl2Rc_TryStartUpgrade::Response r;
        r.m_iErrorCode = c.error;
        r.m_itemId = 7;
        r.m_upgradeTimeSec = 30;
        r.m_upgradeLevel = 2;
        // The balance varies with the error code, for example 105 for error 5, so a refused start
        // that failed to update it would show.
        r.m_golds = 100 + c.error;
        RcTest::Answer(rc(), Last(EType::Cl2Rc_TryStartUpgrade), r);
        EXPECT_EQ(rc().Golds(), 100 + c.error);  // always
        // The callback reports that the exchange worked. Even error 5 arrives as SUCCESS, so a
        // caller has to read the code from the answer.
        EXPECT_EQ(result, EOpRet::SUCCESS);
        const auto& up = rc().GetActiveUpgrade();
        EXPECT_EQ(up != nullptr, c.installed);
        EXPECT_EQ(raised, c.installed ? 1 : 0);
        if (up) {
            // The very item held in storage and not a copy, so later changes to it are seen
            // through the upgrade too.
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

// The same answer type is handled in three situations: no upgrade running, one running but not
// finished, and one finished. The money is taken over in all three; the item changes only in the
// last.
TEST_F(CacheOps, EndUpgradeWithAndWithoutARunningUpgrade) {
    Shared::Cl2Rc_TryEndUpgrade::Response r;
    r.m_money = 45;
    r.m_upgradeLevel = 3;
    // None running: the server's money still counts; then logged, and no
    // callback, no item changed.
    Op::Cl2Rc_TryEndUpgrade::SendRequest(7, true, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryEndUpgrade), r);
    // Without a running upgrade the completion step stops early, so the caller hears nothing
    // although the server did answer.
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(rc().Money(), 45);
    EXPECT_EQ(rc().Storage->FindItem(7)->m_upgradeLevel, 0);
    EXPECT_TRUE(log.Contains("no upgrade is active"));
    // Each round uses another amount, 45, 40 and then 30, so every money check proves that this
    // answer was applied.
    r.m_money = 40;

    auto item = rc().Storage->FindItem(7);
    auto up = std::make_shared<ActiveUpgrade>();
    up->Item = item;
    rc().SetActiveUpgrade(up);
    int changed = 0;
    // Takes any arguments because only the number of change events matters.
    auto h = item->AddOnChanged([&](auto&&...) { ++changed; });
    // Not finished: only the money.
    r.m_retCode = 1;
    Op::Cl2Rc_TryEndUpgrade::SendRequest(7, true, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryEndUpgrade), r);
    EXPECT_EQ(rc().Money(), 40);
    // The same object must remain, so that the end can be tried again later.
    EXPECT_EQ(rc().GetActiveUpgrade(), up);
    // Return code 0 finishes the upgrade: the item gets the answer's level and the active upgrade
    // is removed.
    r.m_retCode = 0;
    r.m_money = 30;
    Op::Cl2Rc_TryEndUpgrade::SendRequest(7, false, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryEndUpgrade), r);
    // The unfinished and the finished answer each called back; the first one, with no upgrade
    // running, did not.
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(rc().Money(), 30);
    EXPECT_EQ(item->m_upgradeLevel, 3);
    // One event over both rounds: the unfinished answer must not have touched the item.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rc().GetActiveUpgrade(), nullptr);
}

// Balances, experience and box slots are taken from every reward. Items and VIP time in the same
// answer count only when it also reports a level-up.
TEST_F(CacheOps, RewardItemsAndVipOnlyOnLevelUp) {
    for (bool levelUp : {false, true}) {
        SCOPED_TRACE(levelUp);
        // Sets the VIP time back so each pass starts without VIP and IsVip shows what this answer
        // did.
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
        // The box fields are counted from one and the cache's slots from zero, so box 2 must turn
        // up at index 1.
        r.m_boxesState->m_boxId2 = 4;
        r.m_levelUp = levelUp;
        // The storage lives through both passes. Different ids, 20 without a level-up and 21 with
        // one, keep the passes apart, and item 20 must be missing in both.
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

// When a box operation is refused, the client asks the server for the state of the slots again,
// exactly once per failure, and the caller still gets FAULED.
TEST_F(CacheOps, BoxFailuresReloadTheSlotsOnce) {
    using Send = std::function<void()>;
    // The box calls take different arguments, so each is wrapped in a function without any and one
    // loop can run them all.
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
        // The captured requests pile up over the cases, so the expected total rises to 1, 2 and 3.
        // A missing or a double reload breaks the count.
        EXPECT_EQ(peer->Sent(EType::Cl2Rc_GetBoxesState).size(), ++reloads);
    }
}

TEST_F(CacheOps, VideoAdsReloadTheBoxesOnlyForTheBoxTimer) {
    using T = Shared::Cl2Rc_BuyTimeByVideoAds::ETimerType;
    // The second number is the total of reloads so far, not the number for that row. The bonus
    // timer comes first and must leave it at 0.
    const std::pair<T, size_t> cases[] = {{T::GAME_REWARD_BONUS, 0}, {T::OPEN_BOX, 1}};
    for (const auto& [type, reloads] : cases) {
        Op::Cl2Rc_BuyTimeByVideoAds::SendRequest(type, {});
        // Both types get the same default answer, so it can only be the requested timer type that
        // decides about the reload.
        RcTest::Answer(rc(), Last(EType::Cl2Rc_BuyTimeByVideoAds),
                       Shared::Cl2Rc_BuyTimeByVideoAds::Response{});
        EXPECT_EQ(peer->Sent(EType::Cl2Rc_GetBoxesState).size(), reloads);
    }
}

// Every account event brings new balances, but the answer's count becomes the roulette index only
// for the daily box.
TEST_F(CacheOps, AccountEventsAndTheRouletteIndex) {
    using E = Shared::EAccountEvents;
    // Both answers carry a count of 6. The rewarded video comes first, while the index is still 0,
    // so a wrong write would show.
    const std::pair<E, int32_t> cases[] = {{E::REWARDED_VIDEO, 0}, {E::DAILY_BOX_OPEN, 6}};
    int32_t step = 0;
    for (const auto& [event, index] : cases) {
        ++step;
        Op::Cl2Rc_TryExecAccountEvent::SendRequest(rc(), event, true, {});
        Shared::Cl2Rc_TryExecAccountEvent::Response r;
        // Gold and money differ from each other and from step to step (10 and 20, then 20 and 40),
        // so swapped or stale balances are caught.
        r.m_gold = 10 * step;
        r.m_money = 20 * step;
        r.m_count = 6;
        RcTest::Answer(rc(), Last(EType::Cl2Rc_TryExecAccountEvent), r);
        EXPECT_EQ(rc().Golds(), 10 * step);
        EXPECT_EQ(rc().Money(), 20 * step);
        EXPECT_EQ(rc().DailyBoxRouletteIndex, index);
    }
}

// Listeners run as soon as a value changes, so the sequence can be observed from outside. It is
// not the same for all purchases, and this pins down each one.
TEST_F(CacheOps, PurchasesRaiseInTheirOrder) {
    Record();
    Shared::Cl2Rc_TryBuyWeapon::Response w;
    w.m_success = true;
    w.m_golds = 1;
    w.m_money = 2;
    w.m_item = Item(30, 4);
    Op::Cl2Rc_TryBuyWeapon::SendRequest(rc(), 4, {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryBuyWeapon), w);
    // For a weapon the item is stored first, so an item listener runs before the events for the
    // new balances.
    EXPECT_EQ(order, (std::vector<std::string>{"item 30", "golds", "money"}));

    order.clear();
    Shared::Cl2Rc_TryBuyCustomItem::Response c;
    c.m_success = true;
    c.m_golds = 3;
    c.m_money = 4;
    c.m_item = Item(31);
    Op::Cl2Rc_TryBuyCustomItem::SendRequest(rc(), 9, {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryBuyCustomItem), c);
    // A custom item goes the other way round: both balances are announced before the item.
    EXPECT_EQ(order, (std::vector<std::string>{"golds", "money", "item 31"}));

    // A refused robot still brings the server's balances, never the items.
    order.clear();
    Shared::TryBuyVehicle::Response v;
    // Balances unlike the 3 and 4 of the last purchase, so that taking them over really is a
    // change and raises the events.
    v.m_golds = 5;
    v.m_money = 6;
    v.m_newItems = std::vector<std::shared_ptr<SItemInfo>>{Item(32)};
    Op::TryBuyVehicle::SendRequest(8, {});
    RcTest::Answer(rc(), Last(EType::TryBuyVehicle), v);
    EXPECT_EQ(order, (std::vector<std::string>{"golds", "money"}));
    EXPECT_EQ(rc().Storage->FindItem(32), nullptr);

    // A refused weapon changes nothing.
    order.clear();
    // The reused answer still holds gold 1 and money 2 while the cache has 5 and 6. Had the
    // refused purchase taken the balances, order would show it.
    w.m_success = false;
    Op::Cl2Rc_TryBuyWeapon::SendRequest(rc(), 4, {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryBuyWeapon), w);
    EXPECT_TRUE(order.empty());
}

// A slot holds one weapon. Linking item 7 to slot 2 of item 1 must first free that slot from item
// 40, or two items would claim it.
TEST_F(CacheOps, ItemLinkMovesTheSlotsWeapon) {
    auto old = Item(40, 3);
    old->m_linkItemId = 1;
    old->m_linkItemSlotId = 2;
    rc().Storage->InsertItem(old, true);
    auto item = rc().Storage->FindItem(7);
    Op::Cl2Rc_TryChangeItemLink::SendRequest(rc(), 7, 1, 2, Count());
    auto body = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_TryChangeItemLink::Request>(
        Last(EType::Cl2Rc_TryChangeItemLink));
    // The slot is the last number of the call; the 1 before it is the item that owns the slot.
    EXPECT_EQ(body->m_linkItemSlotId, 2);
    Shared::Cl2Rc_TryChangeItemLink::Response r;
    r.m_success = true;
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryChangeItemLink), r);
    EXPECT_EQ(callbacks, 1);
    // The test still holds the stored item 40, so it sees directly that the link was reset to -1
    // and the slot to 0.
    EXPECT_EQ(old->m_linkItemId, -1);
    EXPECT_EQ(old->m_linkItemSlotId, 0);
    EXPECT_EQ(item->m_linkItemId, 1);
    EXPECT_EQ(item->m_linkItemSlotId, 2);

    // An item not in storage: logged, no callback, links as they were.
    Op::Cl2Rc_TryChangeItemLink::SendRequest(rc(), 99, 1, 2, Count());
    // The answer still says success, but there is no item 99 to link. The number of callbacks must
    // therefore stay at 1.
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TryChangeItemLink), r);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(item->m_linkItemId, 1);
    EXPECT_TRUE(log.Contains("Cl2Rc_TryChangeItemLink: item 99 not in storage"));
}

// The stored count is overwritten with the number from the answer; the client does no subtraction
// of its own.
TEST_F(CacheOps, ConsumeWeaponSetsTheCount) {
    Shared::Cl2Rc_ConsumeWeapon::Response r;
    r.m_success = true;
    r.m_itemInstId = 7;
    r.m_count = 4;
    Op::Cl2Rc_ConsumeWeapon::SendRequest(rc(), 7, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_ConsumeWeapon), r);
    EXPECT_EQ(rc().Storage->FindItem(7)->m_count, 4);
    EXPECT_EQ(result, EOpRet::SUCCESS);
    // A successful answer for an item the storage lacks is only logged. The callback is not
    // called, so the counter stays at 1.
    r.m_itemInstId = 99;
    Op::Cl2Rc_ConsumeWeapon::SendRequest(rc(), 99, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_ConsumeWeapon), r);
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(log.Contains("Cl2Rc_ConsumeWeapon: item 99 not in storage"));
    // Here a refusal inside a well-formed answer reaches the caller as FAULED, and the stored
    // count keeps its 4 instead of taking the 1.
    r.m_success = false;
    r.m_count = 1;
    r.m_itemInstId = 7;
    Op::Cl2Rc_ConsumeWeapon::SendRequest(rc(), 7, Count());
    RcTest::Answer(rc(), Last(EType::Cl2Rc_ConsumeWeapon), r);
    EXPECT_EQ(result, EOpRet::FAULED);
    EXPECT_EQ(rc().Storage->FindItem(7)->m_count, 4);
}

// One answer carries both balances and the prize. Item 50 is not in the storage beforehand, so
// finding it afterwards shows that the prize was added.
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

// A friend leaves the cached list only if the server agreed and the id is on the list. The other
// cases must pass quietly and leave everything as it was.
TEST_F(CacheOps, DeleteFriend) {
    struct Case {
        const char* name;
        bool loggedIn;
        bool success;
        int32_t id;
        // How many friends remain out of the two set up below; 0 stands for the case that has no
        // list at all.
        size_t left;
    };
    const Case cases[] = {{"present", true, true, 2, 1},
                          {"absent", true, true, 9, 2},
                          {"refused", true, false, 2, 2},
                          {"before login", false, true, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Friends is optional: no value means that no list has been received yet, which is
        // different from an empty one.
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
        // Even a refused deletion is reported as SUCCESS here. The answer's own flag only decides
        // whether the list is changed.
        EXPECT_EQ(result, EOpRet::SUCCESS);
        // An answer that comes before the list does must not create an empty one.
        EXPECT_EQ(rc().Friends.has_value(), c.loggedIn);
        EXPECT_EQ(rc().Friends ? rc().Friends->size() : 0u, c.left);
    }
}

// A channel's state request tells the server the last message the client has, or 0 if it holds
// none. The id comes from the cache, not from the caller.
TEST_F(CacheOps, ChatStateCarriesTheNewestHeldMessageId) {
    using S = Shared::EChatSatet;
    Op::Cl2Rc_ChatState::SendRequest(rc(), 4, S::ENTER, {});
    auto first = RcTest::FakeRcPeer::Body<Shared::Cl2Rc_ChatState::Request>(Last(EType::Cl2Rc_ChatState));
    EXPECT_EQ(first->m_iChatChannelId, 4);
    EXPECT_EQ(first->m_state, uint8_t(S::ENTER));
    EXPECT_EQ(first->m_iMessageId, 0);
    // The messages arrive as server events on the same channel 4, so they pass through the normal
    // event path into the cache. The older one, 11, must not be the one reported.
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

// The text is cut to 250 UTF-16 units before it is sent, and a character made of two units is
// never split.
TEST_F(CacheOps, ChatMessageGoesOutCut) {
    // One character outside the basic plane: four bytes in UTF-8, so counting bytes would give
    // another length than counting units.
    const std::string pair = "\xF0\x9F\x98\x80";  // two UTF-16 units
    struct Case {
        std::string text;
        std::string sent;
    };
    // 251 letters lose one. In the third row 249 + 2 = 251 units are too many and a cut at 250
    // would halve the pair, so all of it goes and 249 remain. In the fourth, 248 + 2 = 250 just
    // fits and only the "b" is dropped.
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
        // The client assigns no message id of its own and sends 0.
        EXPECT_EQ(body->m_iMessageId, 0);
    }
}

// Checks how arguments end up in the request bodies, above all the enums, which travel as plain
// numbers. The last part checks when other accounts are announced.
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
    // The listener gets the map of other accounts straight from the answer, so its content is
    // checked here, at the time of the event.
    auto sub = rc().OnReciveOtherAcc.AddListener([&](const auto& m) {
        ++raised;
        EXPECT_EQ(m.At("t"), "label");
    });
    Shared::Cl2Rc_TrySaveLoadAcc::Response r;
    r.m_otherAccounts.emplace();
    r.m_otherAccounts->Add("t", "label");
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TrySaveLoadAcc), r);
    // The same answer, accounts included, is sent again with an error code. The event must not be
    // raised then, so the counter stays at 1.
    r.m_error = 1;
    Op::Cl2Rc_TrySaveLoadAcc::SendRequest(rc(), Shared::EAccSynchType::GOOGLE_PLAY, "p", {});
    RcTest::Answer(rc(), Last(EType::Cl2Rc_TrySaveLoadAcc), r);
    EXPECT_EQ(raised, 1);
}

namespace {

// One operation that only completes: its sender with fixed values, and the
// answer a server gives it with every field at its default.
struct OnlyCompletes {
    const char* name;
    // Returns the handler, so the test can ask it afterwards how the exchange ended.
    std::function<std::shared_ptr<MMO::Common::IOperationHandler>(Rc&, Op::Callback)> send;
    // Hides the response type, which differs from operation to operation, so that all of them fit
    // into one list.
    std::function<void(Rc&, const MMO::Network::OperationRequest&)> answer;
};

// O has to be named by the caller and F is deduced. Nothing ties the two together, so O must be
// the operation that send really uses, or the answer will have the wrong type.
template <class O, class F>
OnlyCompletes Case(const char* name, F send) {
    // Built once and held by a shared pointer, so the lambda can be copied into the std::function
    // without copying the response.
    auto none = std::make_shared<const typename O::Response>();
    return {name, send,
            [none](Rc& rc, const MMO::Network::OperationRequest& req) { RcTest::Answer(rc, req, *none); }};
}

// The arguments are just fixed examples; what matters is that each sender puts out one request. A
// new operation belongs here only if its success changes nothing in the cache and sends nothing
// further.
std::vector<OnlyCompletes> OperationsThatOnlyComplete() {
    using EGameRules = MMO::Common::World::EGameRules;
    return {
        Case<Op::Cl2Rc_ChangeCustomItem>(
            "ChangeCustomItem",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_ChangeCustomItem::SendRequest(rc, 3, cb); }),
        Case<Op::Cl2Rc_ChatBan>(
            "ChatBan",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_ChatBan::SendRequest(rc, 1, "n", "m", 2, 9, cb); }),
        Case<Op::Cl2Rc_TryChangeName>(
            "TryChangeName",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_TryChangeName::SendRequest(rc, "n", cb); }),
        Case<Op::Cl2Rc_ChangeVehicle>(
            "ChangeVehicle", [](Rc& rc, auto cb) { return Op::Cl2Rc_ChangeVehicle::SendRequest(rc, 7, cb); }),
        Case<Op::Cl2Rc_TryReleaseBox>(
            "TryReleaseBox",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_TryReleaseBox::SendRequest(rc, 0, 2, cb); }),
        Case<Op::Cl2Rc_GetNextRewardInfo>(
            "GetNextRewardInfo",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_GetNextRewardInfo::SendRequest(rc, cb); }),
        Case<Op::Cl2Rc_ChatState>("ChatState",
                                  [](Rc& rc, auto cb) {
                                      return Op::Cl2Rc_ChatState::SendRequest(rc, 1,
                                                                              Shared::EChatSatet::ENTER, cb);
                                  }),
        Case<Op::Cl2Rc_ChatMessage>("ChatMessage",
                                    [](Rc& rc, auto cb) {
                                        return Op::Cl2Rc_ChatMessage::SendRequest(
                                            rc, 1, MMO::Common::Events::EChatMessageType::eGLOBAL, "hi", cb);
                                    }),
        Case<Op::Cl2Rc_FindFriend>(
            "FindFriend", [](Rc& rc, auto cb) { return Op::Cl2Rc_FindFriend::SendRequest(rc, "n", cb); }),
        Case<Op::Cl2Rc_GetUserInfo>(
            "GetUserInfo", [](Rc& rc, auto cb) { return Op::Cl2Rc_GetUserInfo::SendRequest(rc, 5, cb); }),
        Case<Op::Cl2Rc_TryAddFriend>(
            "TryAddFriend", [](Rc& rc, auto cb) { return Op::Cl2Rc_TryAddFriend::SendRequest(rc, 5, cb); }),
        Case<Op::Cl2Rc_AddFriendSuccess>(
            "AddFriendSuccess",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_AddFriendSuccess::SendRequest(rc, 5, cb); }),
        Case<Op::Cl2Rc_TryAddToGroup>(
            "TryAddToGroup", [](Rc& rc, auto cb) { return Op::Cl2Rc_TryAddToGroup::SendRequest(rc, 5, cb); }),
        Case<Op::Cl2Rc_AddToGroupSuccess>(
            "AddToGroupSuccess",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_AddToGroupSuccess::SendRequest(rc, 5, cb); }),
        Case<Op::Cl2Rc_GroupAction>("GroupAction",
                                    [](Rc& rc, auto cb) {
                                        return Op::Cl2Rc_GroupAction::SendRequest(
                                            rc, Shared::EGroupAction::eREADY, cb);
                                    }),
        Case<Op::Cl2Rc_ServerQuestionResult>(
            "ServerQuestionResult",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_ServerQuestionResult::SendRequest(rc, "g", true, cb); }),
        Case<Op::Cl2Rc_GetAccountInfo>(
            "GetAccountInfo",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_GetAccountInfo::SendRequest(rc, 5, cb); }),
        Case<Op::GameRequest>(
            "GameRequest",
            [](Rc& rc, auto cb) { return Op::GameRequest::SendRequest(rc, EGameRules::CTF, false, cb); }),
        Case<Op::Cl2Rc_UpdateGameServersInfo>("UpdateGameServersInfo",
                                              [](Rc& rc, auto cb) {
                                                  // The pings go in as a map from server name to
                                                  // number. The answer must not carry them into the
                                                  // cached server list, which the test expects to stay
                                                  // empty.
                                                  Oradun::Vorb::OrderedMap<std::string, int32_t> pings;
                                                  pings.Set("eu", 40);
                                                  return Op::Cl2Rc_UpdateGameServersInfo::SendRequest(
                                                      rc, pings, cb);
                                              }),
        Case<Op::Cl2Rc_CreateCustomGame>("CreateCustomGame",
                                         [](Rc& rc, auto cb) {
                                             return Op::Cl2Rc_CreateCustomGame::SendRequest(rc, 8, "eu", "",
                                                                                            "m", cb);
                                         }),
        Case<Op::Cl2Rc_GetOpenGameRooms>(
            "GetOpenGameRooms",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_GetOpenGameRooms::SendRequest(rc, cb); }),
        Case<Op::Cl2Rc_JoinToCustomGame>(
            "JoinToCustomGame",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_JoinToCustomGame::SendRequest(rc, "g", "", cb); }),
        Case<Op::Cl2Rc_DeveloperHack>(
            "DeveloperHack",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_DeveloperHack::SendRequest(rc, "p", cb); }),
        Case<Op::Cl2Rc_DownloadData>(
            "DownloadData",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_DownloadData::SendRequest(rc, 1, 0, cb); }),
        Case<Op::Cl2Rc_TryCreateClan>(
            "TryCreateClan",
            [](Rc& rc, auto cb) { return Op::Cl2Rc_TryCreateClan::SendRequest(rc, "n", "s", true, 0, cb); }),
        Case<Op::Cl2Rc_InviteToClan>(
            "InviteToClan", [](Rc& rc, auto cb) { return Op::Cl2Rc_InviteToClan::SendRequest(rc, 5, cb); }),
        Case<Op::Cl2Rc_ClanChangeSettings>(
            "ClanChangeSettings",
            [](Rc&, auto cb) { return Op::Cl2Rc_ClanChangeSettings::SendRequest_Officer(5, true, cb); }),
        Case<Op::Cl2Rc_ActionClanRequest>(
            "ActionClanRequest",
            [](Rc&, auto cb) { return Op::Cl2Rc_ActionClanRequest::SendRequest(5, true, cb); }),
        Case<Op::Cl2Rc_CreateClanRequest>(
            "CreateClanRequest",
            [](Rc&, auto cb) {
                // Some senders take no Rc. Their lambdas still accept one, unused, so that every
                // entry has the same signature.
                return Op::Cl2Rc_CreateClanRequest::SendRequest(
                    12, MMO::DbProxy::StaticData::EClanRequestType::JOIN_TO_CLAN, cb);
            }),
        Case<Op::Cl2Rc_TryBuyFromClanShop>(
            "TryBuyFromClanShop",
            [](Rc&, auto cb) { return Op::Cl2Rc_TryBuyFromClanShop::SendRequest_Booster(2, cb); }),
        Case<Op::Cl2Rc_FindClan>("FindClan",
                                 [](Rc&, auto cb) { return Op::Cl2Rc_FindClan::SendRequest(-1, false, cb); }),
    };
}

}  // namespace

// Every operation whose completion step is just success: an answer reaches
// the callback as SUCCESS and changes neither the cache nor sends anything;
// a refusal reaches it as FAULED; each exchange says how it ended.
TEST_F(CacheOps, OperationsThatOnlyCompleteSucceedAndLeaveTheCache) {
    // Values other than the defaults, because the answers are all defaults: a step that wrongly
    // copied a field would overwrite these with something visible.
    rc().Golds(11);
    rc().Money(22);
    rc().ClanId = 12;
    for (const auto& op : OperationsThatOnlyComplete()) {
        SCOPED_TRACE(op.name);
        callbacks = 0;
        // Taken anew for each operation, since a refusal may send more. A refused TryReleaseBox,
        // for instance, asks for the box slots again, and that must not disturb the next count.
        const size_t before = peer->sent.size();
        auto h = op.send(rc(), Count());
        const size_t sent = peer->sent.size();
        // Fatal on purpose: the answer goes to the last captured request, which would belong to
        // some other operation if nothing, or more than one thing, had been sent.
        ASSERT_EQ(sent, before + 1);
        op.answer(rc(), peer->sent.back());
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(result, EOpRet::SUCCESS);
        // The handler must know its end by now, and the next line reads through the result, so a
        // missing one has to stop the test here.
        ASSERT_TRUE(h->ExchangeResult());
        EXPECT_EQ(h->ExchangeResult()->kind, MMO::Common::EExchangeEnd::ANSWERED);
        // Compared with the count right after sending, so any follow-up request caused by the
        // answer would be noticed.
        EXPECT_EQ(peer->sent.size(), sent);
        EXPECT_EQ(rc().Golds(), 11);
        EXPECT_EQ(rc().Money(), 22);
        EXPECT_EQ(rc().ClanId, 12);
        // The clan and server data start out empty in this test and must still be empty, although
        // the list includes clan, room and server operations.
        EXPECT_EQ(rc().ClanInfo, nullptr);
        EXPECT_FALSE(rc().TopClans);
        EXPECT_TRUE(rc().m_gameServers.empty());

        // The first exchange is over, so the refusal needs a request of its own. The callback
        // counter runs on from 1 to 2.
        auto refused = op.send(rc(), Count());
        RcTest::Fail(rc(), peer->sent.back(), MMO::Common::ReturnCode::ItemNotFound);
        EXPECT_EQ(callbacks, 2);
        EXPECT_EQ(result, EOpRet::FAULED);
        ASSERT_TRUE(refused->ExchangeResult());
        // The callback's FAULED does not say why it failed; the handler does, and here it must
        // name the server's failure code as the reason.
        EXPECT_EQ(refused->ExchangeResult()->kind, MMO::Common::EExchangeEnd::FAILURE_CODE);
    }
}
