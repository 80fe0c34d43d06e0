// The account cache's setters, helper records and pushed events, on an
// in-process peer.
#include <gtest/gtest.h>

#include "client/reception/Operations.h"
#include "database/StaticDb.h"
#include "model/events/ReceptionEvents.h"
#include "model/inventory/SItemInfo.h"
#include "tests/client/reception/RcFixture.h"

using namespace MMO::Client::Vantor;
namespace Shared = MMO::Common::Operations;
namespace Ev = MMO::Common::Events;
using Shared::EType;

namespace {
using AccountCache = RcTest::RcFixture;
constexpr int64_t kTicksPerMinute = 60 * Oradun::Vorb::DateTime::TicksPerSecond;
// 2020-01-01 00:00 UTC plus minutes.
int64_t At(int minutes) {
    // The constant is 64-bit, so the product is too. At(600) is 10:00 on that day, At(1439) is
    // 23:59.
    return 637134336000000000LL + minutes * kTicksPerMinute;
}
// Keeps the four process-wide tables a database push refills as they were,
// for the other tests.
struct KeptTables {
    // Copies the tables themselves, not the pointers to them, because a push refills the same
    // table objects in place and a kept pointer would show the new rows.
    explicit KeptTables(MMO::DbProxy::StaticData::Data& d)
        : db(d), weapon(*d.weapon), bullet(*d.bullet), interactor(*d.interactor), vehicle(*d.vehicle) {}
    // Writes back through the pointers, so the table objects keep their addresses. Running in a
    // destructor, it also restores them when an ASSERT leaves the test early.
    ~KeptTables() {
        *db.weapon = weapon;
        *db.bullet = bullet;
        *db.interactor = interactor;
        *db.vehicle = vehicle;
    }
    MMO::DbProxy::StaticData::Data& db;
    // Dereferencing yields a reference type, which could not hold a copy; decay_t strips it to the
    // plain table type.
    std::decay_t<decltype(*MMO::DbProxy::StaticData::Data::weapon)> weapon;
    std::decay_t<decltype(*MMO::DbProxy::StaticData::Data::bullet)> bullet;
    std::decay_t<decltype(*MMO::DbProxy::StaticData::Data::interactor)> interactor;
    std::decay_t<decltype(*MMO::DbProxy::StaticData::Data::vehicle)> vehicle;
};
}  // namespace

// A setter compares first, then raises its event with the old and new value, and stores last. A
// listener that reads the cache during the event therefore still sees the old value, while the new
// one comes only as its argument.
TEST_F(AccountCache, SettersRaiseOldAndNewBeforeStoringOnlyOnAChange) {
    rc().Golds(100);
    std::vector<std::pair<int, int>> golds;
    int seenInside = -1, xp = 0, money = 0;
    auto g = rc().OnGoldChanges.AddListener([&](int o, int n) {
        golds.push_back({o, n});
        // Read during the event: going from 100 to 150 this gives 100, which shows that the store
        // comes after the raise.
        seenInside = rc().Golds();
    });
    auto x = rc().OnXpChanges.AddListener([&](int, int) { ++xp; });
    auto m = rc().OnMoneyChanges.AddListener([&](int o, int n) {
        EXPECT_EQ(o, 5);
        EXPECT_EQ(n, 7);
        ++money;
    });
    // Setting the value already held raises nothing.
    rc().Golds(100);
    EXPECT_TRUE(golds.empty());
    rc().Golds(150);
    EXPECT_EQ(golds, (std::vector<std::pair<int, int>>{{100, 150}}));
    EXPECT_EQ(seenInside, 100);
    EXPECT_EQ(rc().Golds(), 150);
    rc().m_topPlayers.Inited = false;
    auto s = rc().OnMoneyChanges.AddListener([](int, int) {});
    // Dropped before Money(5), because this listener accepts only the step from 5 to 7 and setting
    // the starting value would fail its checks. An equal listener is added again once 5 is stored.
    m.Reset();
    s.Reset();
    rc().Money(5);
    auto m2 = rc().OnMoneyChanges.AddListener([&](int o, int n) {
        EXPECT_EQ(o, 5);
        EXPECT_EQ(n, 7);
        ++money;
    });
    rc().Money(7);
    EXPECT_EQ(money, 1);
    rc().Xp(10);
    EXPECT_EQ(xp, 1);
    EXPECT_EQ(golds.size(), 1u);  // xp raises only its own event
}

// The setter takes the seconds left and the getter counts them down on the wall clock, so moving
// the clock is enough to end the VIP state without another set.
TEST_F(AccountCache, VipTimeOnTheWallClock) {
    wall->SetUtc(At(0));
    rc().VipEndSecondsTime(0);
    EXPECT_FALSE(rc().IsVip());
    rc().VipEndSecondsTime(3600);
    wall->AdvanceSeconds(0.5);
    // Half a second has passed, so about 3599.5 are left; the tolerance of 1 allows for rounding
    // either way.
    EXPECT_NEAR(rc().VipEndSecondsTime(), 3600, 1);
    EXPECT_TRUE(rc().IsVip());
    wall->AdvanceSeconds(3601);
    // 3601.5 seconds have passed of 3600. The result goes below zero instead of stopping there,
    // and IsVip turns false.
    EXPECT_LT(rc().VipEndSecondsTime(), 0);
    EXPECT_FALSE(rc().IsVip());
}

// Without a login there is no storage to search. The questions must then answer false or null, so
// callers can ask at any time without checking for a login first.
TEST_F(AccountCache, StorageQuestionsBeforeLoginAnswerNone) {
    EXPECT_FALSE(rc().IsHaveWeapon(1));
    EXPECT_FALSE(rc().IsHaveCustomItem(1));
    EXPECT_FALSE(rc().IsHaveVehicleItem(1));
    EXPECT_EQ(rc().FindItem(1), nullptr);
    EXPECT_EQ(rc().GetVehicleByItemId(1), nullptr);
    EXPECT_EQ(rc().GetItemByWeaponId(1), nullptr);
    EXPECT_EQ(rc().TryGetEquipSlotValue(MMO::DbProxy::StaticData::EAccountSlotType::VEHICLE_SLOT_1), nullptr);
    EXPECT_FALSE(rc().IsHaveResourceToBuyVehicle(-12345));
}

// InsertItem reports whether the item went in, and the change event follows that result: the
// second insert of id 3 returns false and leaves a single entry in changed.
TEST_F(AccountCache, PlayerStorageRaisesOnlyForAnInsertThatTook) {
    auto storage = std::make_shared<Inventory::PlayerStorage>();
    std::vector<int32_t> changed;
    auto sub = storage->onChangeItem.AddListener([&](int32_t id) { changed.push_back(id); });
    auto item = std::make_shared<MMO::Common::Inventory::SItemInfo>();
    item->m_id = 3;
    EXPECT_TRUE(storage->InsertItem(item, false));
    EXPECT_FALSE(storage->InsertItem(item, false));
    EXPECT_EQ(changed, (std::vector<int32_t>{3}));
}

// The time left is the total, minus the TimeDiff the server reported, minus the whole seconds
// since the answer arrived at ResponceTime. At 60.7 that is 50.7 seconds, cut to 50, so total -
// 100 - 50.
TEST_F(AccountCache, TimeToEndOnTheVirtualClock) {
    auto item = std::make_shared<MMO::Common::Inventory::SItemInfo>();
    item->m_id = 1;
    ActiveUpgrade up;
    up.Item = item;
    up.TimeDiff = 100;
    up.ResponceTime = 10.0f;
    // Taken from the item for its next level, so the expected values follow the upgrade formula
    // instead of fixing a number here.
    const int32_t total = item->CalcUpgradeTimeSec(item->CurrUpgradeLevel() + 1);
    struct Case {
        // At 9.5, before the answer time, the difference of -0.5 counts as 0; rounding down to -1
        // would give total - 99.
        float now;
        int32_t left;
    } cases[] = {{10.0f, total - 100}, {60.7f, total - 150}, {10.9f, total - 100}, {9.5f, total - 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(up.CalcTime2End(c.now), c.left);
    }
    // With the full total elapsed the result is total - 100 - total, or -100: an overdue upgrade
    // gives a negative number, not 0.
    EXPECT_LT(up.CalcTime2End(10.0f + float(total)), 0);
}

// A slot value carries two facts: 1000 added to the box id marks the box as ready. So 1005 reads
// as box 5, ready, and 7 as box 7, not ready. An empty slot and a slot outside 0..3 both read as
// -1.
TEST_F(AccountCache, BoxSlotValues) {
    auto& b = rc().BoxSlots;
    b.SetBox2Slot(0, 1005);
    b.SetBox2Slot(1, 7);
    b.SetBox2Slot(4, 9);   // ignored
    b.SetBox2Slot(-1, 9);  // ignored
    struct Case {
        int slot;
        int32_t box;
        bool ready;
    } cases[] = {{0, 5, true}, {1, 7, false}, {2, -1, false}, {4, -1, false}, {-1, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        EXPECT_EQ(b.GetBoxBySlot(c.slot), c.box);
        EXPECT_EQ(b.IsBoxReady(c.slot), c.ready);
    }
    EXPECT_EQ(b.Sec2Open(), -1);  // none opening
    int updates = 0;
    auto sub = b.onUpdateData.AddListener([&] { ++updates; });
    Shared::RcBoxesState st;
    st.m_boxId1 = 1;
    st.m_boxId2 = 1002;
    st.m_boxId3 = -1;
    st.m_boxId4 = 3;
    // Outside the four slots on purpose: although 11 seconds are given below, Sec2Open must answer
    // -1 because no valid slot is opening.
    st.m_openingIndex = 7;
    st.m_timeToEndOpening = 11;
    b.SetRcState(st);
    EXPECT_EQ(updates, 1);
    // The state is stored as sent, with 1002 still holding its ready mark; the mark is taken off
    // on reading, in GetBoxBySlot.
    EXPECT_EQ(b.m_boxes, (std::array<int32_t, 4>{1, 1002, -1, 3}));
    EXPECT_EQ(b.TimeDiff, 11);
    EXPECT_EQ(b.Sec2Open(), -1);  // opening index outside 0..3
}

// When the server refuses to open a box, the local slots may no longer match its own, so the
// failed answer itself sends a Cl2Rc_GetBoxesState request.
TEST_F(AccountCache, FailedBoxOpeningReloadsTheSlots) {
    Operations::Cl2Rc_TryStartOpenBox::SendRequest(rc(), 1, {});
    RcTest::Fail(rc(), peer->Sent(EType::Cl2Rc_TryStartOpenBox).back(),
                 MMO::Common::ReturnCode::InvalidOperation);
    ASSERT_EQ(peer->Sent(EType::Cl2Rc_GetBoxesState).size(), 1u);
    int updates = 0, finished = 0;
    auto sub = rc().BoxSlots.onUpdateData.AddListener([&] { ++updates; });
    // The callback is separate from onUpdateData: it runs once when this load finishes, while
    // listeners hear both the new state and the end of the reload.
    rc().BoxSlots.LoadAsynch([&] { ++finished; });
    Shared::Cl2Rc_GetBoxesState::Response r;
    r.m_state = Shared::RcBoxesState{};
    RcTest::Answer(rc(), peer->Sent(EType::Cl2Rc_GetBoxesState).back(), r);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(updates, 2);  // the answer's own state, then the reload's
}

// TryUpdateData sends a request only when the last one is old enough. Within that time it raises
// onUpdateData straight away with what is held, so a window that opens still gets its refresh.
TEST_F(AccountCache, TopListAskedAtMostOncePer60Seconds) {
    auto& top = rc().TopPlayersInfo();
    int updates = 0;
    auto sub = top.onUpdateData.AddListener([&] { ++updates; });
    top.TryUpdateData(rc());
    EXPECT_EQ(peer->Sent(EType::Cl2Rc_GetTopInfo).size(), 1u);
    // 120 frames of 0.25 s are 30 s; the 124 further down add 31 s, which takes the total to 61 s,
    // just past the limit.
    ctx.Engine().Loop().RunFrames(120, 0.25f);  // 30 s
    top.TryUpdateData(rc());
    EXPECT_EQ(peer->Sent(EType::Cl2Rc_GetTopInfo).size(), 1u);
    EXPECT_EQ(updates, 1);  // raised at once
    RcTest::Fail(rc(), peer->Sent(EType::Cl2Rc_GetTopInfo).back(), MMO::Common::ReturnCode::InvalidOperation);
    EXPECT_EQ(updates, 1);                      // a failed answer raises nothing
    ctx.Engine().Loop().RunFrames(124, 0.25f);  // 61 s after the request
    top.TryUpdateData(rc());
    EXPECT_EQ(peer->Sent(EType::Cl2Rc_GetTopInfo).size(), 2u);
    // The answer carries only the player's own position and xp. The name in m_myPos comes from the
    // cache, so it has to be set before the answer arrives.
    rc().UserName = std::string("Me");
    Shared::Cl2Rc_GetTopInfo::Response answer;
    answer.m_success = true;
    answer.m_myPos = 4;
    answer.m_myXp = 90;
    Shared::Cl2Rc_GetTopInfo::PlayerPositionInfo first;
    first.accId = 8;
    first.position = 1;
    first.name = std::string("Ace");
    first.exp = 500;
    first.clanId = 3;
    first.clanName = std::string("C");
    answer.m_players = std::vector{first};
    RcTest::Answer(rc(), peer->Sent(EType::Cl2Rc_GetTopInfo).back(), answer);
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(top.Inited);
    EXPECT_EQ(top.m_myPos.name, "Me");
    EXPECT_EQ(top.m_myPos.pos, 4);
    EXPECT_EQ(top.m_myPos.xp, 90);
    ASSERT_EQ(top.m_top.size(), 1u);
    EXPECT_EQ(top.m_top[0].name, "Ace");
    EXPECT_EQ(top.m_top[0].pos, 1);
    EXPECT_EQ(top.m_top[0].xp, 500);
    EXPECT_EQ(top.m_top[0].clanName, "C");
}

// The server sends a minute of the UTC day; the text shows that minute in local time, wrapped at
// midnight. Minute 1439 at UTC+3 is 1439 + 180 = 1619, less 1440 is 179, shown as "2:59". Hours
// have no leading zero, minutes do.
TEST_F(AccountCache, ChatTimesAtUtcPlus0AndPlus3) {
    struct Case {
        int nowUtcMinute;
        int offsetMinutes;
        int32_t serverMinute;
        const char* text;
    } cases[] = {
        {600, 0, 600, "10:00"},                       // the current minute: the local time now
        {600, 180, 600, "13:00"},                     // UTC+3
        {1, 0, 1439, "23:59"},                        // 1439 received at 00:01: the day's last minute
        {1, 180, 1439, "2:59"},   {0, 0, 5, "0:05"},  // minute 5 with a leading 0
        {0, 180, 10, "3:10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        wall->SetUtc(At(c.nowUtcMinute));
        wall->SetLocalOffsetSeconds(c.offsetMinutes * 60);
        SChatMessage got;
        // The subscription lives for one pass of the loop, so each case fills its own message and
        // no earlier listener is left.
        auto sub = rc().OnChatMessageResponce.AddListener([&](const SChatMessage& m) { got = m; });
        Ev::Rc2Cl_ChatMessage e;
        e.m_channelId = 3;
        e.m_time = c.serverMinute;
        e.m_messageId = 77;
        RcTest::Push(rc(), e);
        EXPECT_EQ(got.m_strTime, c.text);
        EXPECT_EQ(got.m_iMessageId, 77);  // a global message keeps its id
    }
    // Receiving a message also marks its channel as unread.
    EXPECT_TRUE(rc().NotReadedMessages().count(3));
}

// Both messages arrive with id 500, yet are stored as 0 and 1: a private message gets its place in
// the channel's list as its id, where a global one keeps the server's.
TEST_F(AccountCache, PrivateMessagesAreNumberedInTheirChannel) {
    for (int i = 0; i < 2; ++i) {
        Ev::Rc2Cl_ChatMessage e;
        e.m_messageType = uint8_t(Ev::EChatMessageType::ePRIVATE);
        e.m_channelId = 9;
        e.m_messageId = 500;
        RcTest::Push(rc(), e);
    }
    auto& list = rc().GetChatMessages(9);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_iMessageId, 0);
    EXPECT_EQ(list[1].m_iMessageId, 1);
    rc().GetChatMessages(1234).push_back({});
    EXPECT_TRUE(rc().GetChatMessages(1234).empty());  // an unknown channel's list is not kept
}

// State 0 forms a group with the sender in the first place, 2 joins, 3 leaves, 4 marks ready and 1
// dissolves the group. Members do not move up: when 2 leaves, the second place stays free, and 6,
// the next to join, takes it.
TEST_F(AccountCache, GroupStateSequence) {
    struct Step {
        int32_t accId;
        uint8_t state;
        std::array<int32_t, 4> places;  // 0: free; -1 for "no group"
    } steps[] = {
        {5, 2, {-1, -1, -1, -1}},  // no group: only 0 forms one
        {1, 0, {1, 0, 0, 0}},     {2, 2, {1, 2, 0, 0}}, {3, 2, {1, 2, 3, 0}},
        {4, 2, {1, 2, 3, 4}},     {5, 2, {1, 2, 3, 4}},  // full: ignored
        {9, 3, {1, 2, 3, 4}},                            // unknown member: nothing
        {2, 3, {1, 0, 3, 4}},     {6, 2, {1, 6, 3, 4}}, {3, 4, {1, 6, 3, 4}},
        {1, 1, {-1, -1, -1, -1}},  // dissolved
    };
    int raised = 0;
    auto sub = rc().OnChangeGroupState.AddListener([&](const auto&) { ++raised; });
    for (const auto& s : steps) {
        SCOPED_TRACE(int(s.state));
        RcTest::Push(rc(), Ev::Rc2Cl_ChangeGroupState(s.accId, s.state, "n" + std::to_string(s.accId)));
        // A first place of -1 stands for a null Group, so there are no members to compare.
        if (s.places[0] == -1) {
            EXPECT_EQ(rc().Group, nullptr);
            continue;
        }
        ASSERT_NE(rc().Group, nullptr);
        for (int i = 0; i < 4; ++i) {
            const auto& m = rc().Group->Members()[size_t(i)];
            // A free place is a null member, read here as 0 to match the table.
            EXPECT_EQ(m ? m->accountId : 0, s.places[size_t(i)]) << "place " << i;
        }
    }
    // The event is raised for ignored steps too, such as the join into a full group, so listeners
    // cannot take it as proof of a change.
    EXPECT_EQ(raised, int(std::size(steps)));
}

// State 4 sets the member's ready flag and state 5 clears it, with the member keeping the same
// place.
TEST_F(AccountCache, ReadyFlagsFollowThePushes) {
    RcTest::Push(rc(), Ev::Rc2Cl_ChangeGroupState(1, 0, "a"));
    RcTest::Push(rc(), Ev::Rc2Cl_ChangeGroupState(1, 4, "a"));
    EXPECT_TRUE(rc().Group->Members()[0]->ready);
    RcTest::Push(rc(), Ev::Rc2Cl_ChangeGroupState(1, 5, "a"));
    EXPECT_FALSE(rc().Group->Members()[0]->ready);
    rc().OnStatusChanged(MMO::Network::StatusCode::Disconnect);
    EXPECT_EQ(rc().Group, nullptr);  // a disconnect drops the group
}

// A pushed id of -1 ends the connection, with or without a clan, and so does id 5 when no clan is
// held. Otherwise the new id is stored, the old clan record is dropped and the clan is requested
// again.
TEST_F(AccountCache, ClanDecisionTable) {
    struct Case {
        const char* name;
        int32_t clanBefore;
        int32_t pushed;
        bool disconnects;
        // The mark is -2 because 0 and -1 already appear as clan ids in this table.
        int32_t asked;  // -2: no request
    } cases[] = {
        {"no clan, id 5", -1, 5, true, -2},   {"no clan, id 0", -1, 0, false, 0},
        {"clan 7, id 9", 7, 9, false, 9},     {"clan 7, id -1", 7, -1, true, -2},
        {"no clan, id -1", -1, -1, true, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end in a disconnect, so a new connection is made per case; the counts of
        // disconnects and requests below are for that case alone.
        client.Init();
        client.Connect();
        rc().ClanId = c.clanBefore;
        // Set to a real record so that the null check further down proves it was dropped.
        rc().ClanInfo = std::make_shared<Rc::ClanInfoRecord>();
        RcTest::Push(rc(), Ev::Rc2Cl_UpdateClanInfo(c.pushed));
        EXPECT_EQ(peer->disconnects, c.disconnects ? 1 : 0);
        auto sent = peer->Sent(EType::Cl2Rc_GetClanInfo);
        if (c.asked == -2) {
            EXPECT_TRUE(sent.empty());
            // A push that disconnects leaves the clan id as it was.
            EXPECT_EQ(rc().ClanId, c.clanBefore);
        } else {
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(RcTest::FakeRcPeer::Body<Shared::Cl2Rc_GetClanInfo::Request>(sent[0])->m_clanId,
                      c.asked);
            EXPECT_EQ(rc().ClanId, c.pushed);
            EXPECT_EQ(rc().ClanInfo, nullptr);
        }
    }
}

// The three parts of the event are applied to the held clan record, if there is one. Without one
// there is nothing to change, but the event still reaches its listeners.
TEST_F(AccountCache, ClanEventChangesAHeldClanAndIsAlwaysRaised) {
    int raised = 0;
    auto sub = rc().OnClanEvent.AddListener([&](const auto&) { ++raised; });
    Ev::Rc2Cl_ClanEvent e;
    e.m_moneyState = Ev::ClanEventParts::OnChangeMoneyState{3, 4};
    // The officer part replaces the whole set: only account 2 is named, so member 1 loses the rank
    // and member 2 gains it.
    e.m_officerState = Ev::ClanEventParts::OnChangeOfficers{2, 0, 0};
    e.m_infoState = Ev::ClanEventParts::OnChangeInfoState{5, true, 6};
    RcTest::Push(rc(), e);  // no clan held: nothing changes
    EXPECT_EQ(raised, 1);
    auto clan = std::make_shared<Rc::ClanInfoRecord>();
    clan->m_members = std::vector<Shared::Cl2Rc_GetClanInfo::MemberInfo>(2);
    (*clan->m_members)[0].m_id = 1;
    (*clan->m_members)[0].m_isOfficer = true;
    (*clan->m_members)[1].m_id = 2;
    // The cache shares this record and changes it in place, so the checks can read the result
    // through clan.
    rc().ClanInfo = clan;
    RcTest::Push(rc(), e);
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(clan->m_score, 3);
    EXPECT_EQ(clan->m_clanMoney, 4);
    EXPECT_FALSE((*clan->m_members)[0].m_isOfficer);
    EXPECT_TRUE((*clan->m_members)[1].m_isOfficer);
    EXPECT_EQ(clan->m_level, 5);
    EXPECT_TRUE(clan->m_isPublic);
    EXPECT_EQ(clan->m_regionId, 6);
}

// The friend flag decides only whether an unknown account is added. The first push, without it,
// creates the list but no entry; the second adds the entry; the third updates name and online
// state and does not remove it.
TEST_F(AccountCache, FriendStateBeforeLoginStartsAnEmptyList) {
    int raised = 0;
    auto sub = rc().OnChangeFriendState.AddListener([&](const auto&) { ++raised; });
    RcTest::Push(rc(), Ev::Rc2Cl_ChangeFriendState(4, true, false, "x", 1));  // unknown, not a friend
    ASSERT_TRUE(rc().Friends.has_value());
    EXPECT_TRUE(rc().Friends->empty());
    RcTest::Push(rc(), Ev::Rc2Cl_ChangeFriendState(4, true, true, "x", 1));
    ASSERT_EQ(rc().Friends->size(), 1u);
    RcTest::Push(rc(), Ev::Rc2Cl_ChangeFriendState(4, false, false, "y", 2));  // stays, updated
    ASSERT_EQ(rc().Friends->size(), 1u);
    EXPECT_EQ((*rc().Friends)[0].m_name, std::string("y"));
    EXPECT_FALSE((*rc().Friends)[0].m_isOnline);
    EXPECT_EQ(raised, 3);
    // Being in the list is what counts: the last push said "not a friend", but the entry is still
    // there.
    EXPECT_TRUE(rc().IsFriend(4));
}

// The push brings a whole set of tables, but only weapon, bullet, interactor and vehicle are taken
// over. The others, and the data version, stay as they were loaded.
TEST_F(AccountCache, DatabasePushRefillsExactlyFourTables) {
    auto& db = MMO::DbProxy::StaticDb::Instance();
    const KeptTables kept(db);
    const size_t boxes = db.box->Count();
    // A raw pointer to compare later: code that holds the table must see the new rows through the
    // pointer it already has.
    auto* liveWeapon = db.weapon.get();

    Ev::Rc2Cl_UpdateStaticDb e;
    e.m_version = "pushed";
    for (int64_t id : {901, 902, 903}) {
        auto row = std::make_shared<MMO::DbProxy::StaticData::weapon>();
        e.m_replication->weapon->Add(id, row);
    }
    // A row in a table outside the four, to show that it does not reach the live data.
    e.m_replication->box->Add(999, std::make_shared<MMO::DbProxy::StaticData::box>());
    const auto version = MMO::DbProxy::StaticData::Data::DATA_VERSION;
    RcTest::Push(rc(), e);
    EXPECT_EQ(db.weapon.get(), liveWeapon);  // refilled in place
    ASSERT_EQ(db.weapon->Count(), 3u);
    EXPECT_NE(db.weapon->Find(902), nullptr);
    // No bullet rows were added to the push, but its table is present, so it replaces the live one
    // and leaves it empty.
    EXPECT_EQ(db.bullet->Count(), 0u);
    EXPECT_EQ(db.box->Count(), boxes);  // not applied
    EXPECT_EQ(MMO::DbProxy::StaticData::Data::DATA_VERSION, version);
}

// Absent is no empty table: a push without a table keeps it, a push without
// the tables record keeps all four. Sent as bytes, as a server would.
TEST_F(AccountCache, DatabasePushWithoutATableKeepsIt) {
    auto& db = MMO::DbProxy::StaticDb::Instance();
    const KeptTables kept(db);
    // The live tables must hold rows at the start, or a kept table could not be told from one
    // replaced by an empty table.
    ASSERT_GT(db.bullet->Count(), 0u);
    ASSERT_GT(db.vehicle->Count(), 0u);
    const size_t bullets = db.bullet->Count();
    // Hands the bytes to OnEvent as a received packet, so decoding takes part in the test as well
    // as applying.
    auto push = [&](const std::vector<uint8_t>& body) {
        rc().OnEvent(MMO::Network::Packets::EventData(uint8_t(Ev::EDataType::Rc2Cl_UpdateStaticDb),
                                                      MMO::Network::MakeByteBuffer(body), 0));
    };

    // Version "v", the record absent: nothing changes.
    push({0x00, 0x41, 'v', 0x01});
    EXPECT_EQ(db.bullet->Count(), bullets);
    EXPECT_EQ(db.weapon->Count(), kept.weapon.Count());
    EXPECT_TRUE(log.Contains("RC_NET: database push without tables; kept"));

    // Bullets absent, one weapon row, the other tables present and empty.
    Ev::Rc2Cl_UpdateStaticDb e;
    e.m_version = "v";
    // A null table pointer is written as absent, unlike an empty table, which is written as
    // present with no rows.
    e.m_replication->bullet = nullptr;
    e.m_replication->weapon->Add(901, std::make_shared<MMO::DbProxy::StaticData::weapon>());
    const auto body = e.To();
    // Presence, "v", the record's presence, its version, then the bullet table absent.
    const size_t bulletAt = 3 + 1 + 1 + e.m_replication->m_version->size();
    ASSERT_GT(body.size(), bulletAt);
    // Confirms that the null pointer became the absent mark, and that the offset worked out above
    // points at the bullet table.
    EXPECT_EQ(body[bulletAt], 0x01);
    push(body);
    EXPECT_EQ(db.bullet->Count(), bullets);  // kept
    ASSERT_EQ(db.weapon->Count(), 1u);       // replaced
    EXPECT_NE(db.weapon->Find(901), nullptr);
    // Had rows at the start, so 0 shows that a present but empty table does replace the live one.
    EXPECT_EQ(db.vehicle->Count(), 0u);  // replaced by the pushed (empty) table
    EXPECT_EQ(db.interactor->Count(), 0u);
    EXPECT_TRUE(log.Contains("RC_NET: database push without table bullet; kept"));
}

// These pushes arrive before any login. The cache creates what it needs, such as the task list and
// the sale record, and passes on to listeners what it cannot store.
TEST_F(AccountCache, JoinItemUpgradeQuestionAndUnknownCodes) {
    std::string host;
    auto j = rc().OnRequestJoinGame.AddListener([&](std::string h, std::string, auto) { host = h; });
    RcTest::Push(rc(),
                 Ev::Rc2Cl_JoinGame("10.0.0.1:5055", "tok", "lvl", MMO::Common::World::EGameRules::CTF));
    EXPECT_EQ(host, "10.0.0.1:5055");
    RcTest::Push(rc(), Ev::Rc2Cl_QuestionTask("g", "q?"));
    ASSERT_TRUE(rc().Tasks.has_value());
    EXPECT_EQ(rc().Tasks->size(), 1u);
    RcTest::Push(rc(), Ev::Rc2Cl_StartSale("s", 12));
    ASSERT_NE(rc().SalesInfo, nullptr);
    EXPECT_EQ(rc().SalesInfo->vehicleId, 12);
    int upgrades = 0;
    auto u = rc().OnChangeItemUpgrade.AddListener([&](const auto&) { ++upgrades; });
    // With no storage there is no item to update, but the listeners still hear of the change.
    RcTest::Push(rc(), Ev::Rc2Cl_ChangeItemUpgrade(5, -3));  // no storage: raised, nothing else
    EXPECT_EQ(upgrades, 1);
    // A code the cache does not handle is logged and dropped.
    rc().OnEvent(MMO::Network::Packets::EventData(1, MMO::Network::MakeByteBuffer({0}), 0));
    EXPECT_TRUE(log.Contains("RC_NET: Invalid reading event data! Event:"));
}

// Follows values from the cache into the requests it sends, and from the answers back into the
// cache.
TEST_F(AccountCache, RequestsThroughTheCache) {
    rc().AccountId = 31;
    rc().SetHatId(6);
    // Holds although no answer has come, so the new hat shows without waiting for the server.
    EXPECT_EQ(rc().CustomHatId, 6);  // stored before the request goes out
    ASSERT_EQ(peer->Sent(EType::Cl2Rc_ChangeCustomItem).size(), 1u);
    rc().TryBanChat(2, "n", "m", 3, 4);
    auto ban =
        RcTest::FakeRcPeer::Body<Shared::Cl2Rc_ChatBan::Request>(peer->Sent(EType::Cl2Rc_ChatBan).at(0));
    EXPECT_EQ(ban->m_iHours, 3);
    EXPECT_EQ(ban->m_userName, std::string("n"));
    // The empty answer below must run through without touching a slot, since 9 is not a valid
    // place to store the item.
    rc().SelectedVechicle(9, 5);  // slot outside the seven: the answer changes nothing
    RcTest::Answer(rc(), peer->Sent(EType::Cl2Rc_TryChangeEquipSlot).at(0),
                   Shared::Cl2Rc_TryChangeEquipSlot::Response{});
    // The clock is fixed here and not moved again, which makes the exact comparison of ticks at
    // the end possible.
    wall->SetUtc(At(0));
    rc().GetBundles({});
    auto req = peer->Sent(EType::Cl2Rc_GetBundles).at(0);
    EXPECT_EQ(RcTest::FakeRcPeer::Body<Shared::Cl2Rc_GetBundles::Request>(req)->m_accId, 31);
    Shared::Cl2Rc_GetBundles::Response b;
    b.m_starter_bundle = 2;
    // The server sends the time left, not a date. The cache adds it to the local time on arrival,
    // so the stored end lies 60 seconds after LocalNow.
    b.m_starter_bundle_endtime = Oradun::Vorb::TimeSpan::FromSeconds(60);
    b.m_rotate_bundle = 3;
    RcTest::Answer(rc(), req, b);
    EXPECT_EQ(rc().StarterBundle.id, 2);
    EXPECT_EQ(rc().RotateBundle.id, 3);
    EXPECT_EQ(rc().StarterBundle.endtime.ticks - wall->LocalNow().ticks,
              60 * Oradun::Vorb::DateTime::TicksPerSecond);
}
