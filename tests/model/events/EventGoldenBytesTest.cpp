// Event bodies against bytes written by hand from the record field tables.
#include <gtest/gtest.h>

#include "model/events/EventCatalogue.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Common;
using namespace MMO::Common::Events;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

template <class R>
std::shared_ptr<R> Decode(const std::vector<uint8_t>& body) {
    auto record = std::dynamic_pointer_cast<R>(EventDataReader::From(body, uint8_t(R::kType), 0));
    EXPECT_NE(record, nullptr);
    return record;
}

TEST(EventGoldenBytesTest, ItemDestroyed) {
    // Presence, zigzag 7, the type byte.
    EXPECT_EQ(ToHex(ItemDestroyed(7, uint8_t(EItemType::Avatar)).To()), "00 0E 00");
    auto back = Decode<ItemDestroyed>(Hex("00 0E 00"));
    EXPECT_EQ(back->m_itemId, 7);
    EXPECT_EQ(back->m_itemType, 0);
}

TEST(EventGoldenBytesTest, ItemMoved) {
    // id 5; position present: 1.0 (two kept bytes 80 3F), 2.0 (one byte C0), 0.0 (80);
    // roll 0.5 (BF); dt 0.25 (80 3E).
    const auto bytes = Hex("00 0A 00 02 80 3F C0 80 BF 02 80 3E");
    EXPECT_EQ(ToHex(ItemMoved(5, Vec3(1, 2, 0), 0.5f, 0.25f).To()), ToHex(bytes));
    auto back = Decode<ItemMoved>(bytes);
    EXPECT_EQ(back->m_itemId, 5);
    EXPECT_EQ(back->m_position, Vec3(1, 2, 0));
    EXPECT_EQ(back->m_roll, 0.5f);
    EXPECT_EQ(back->m_dt, 0.25f);
}

TEST(EventGoldenBytesTest, AiChangeStateWithOnlyTheTarget) {
    Sv2Cl_AiChangeState orders;
    orders.itemId = 4;
    orders.messageId = 9;
    orders.newTarget = Sv2Cl_AiChangeState::NewTarget{3};
    // id 4, order 9, no nav point (01), target present with 3, no path (01), zero svPos.
    const auto bytes = Hex("00 08 12 01 00 06 01 00 80 80 80");
    EXPECT_EQ(ToHex(orders.To()), ToHex(bytes));
    auto back = Decode<Sv2Cl_AiChangeState>(bytes);
    EXPECT_FALSE(back->newNavPoint.has_value());
    EXPECT_FALSE(back->newPath.has_value());
    ASSERT_TRUE(back->newTarget.has_value());
    EXPECT_EQ(back->newTarget->targetItemId, 3);
    EXPECT_EQ(back->messageId, 9);
}

TEST(EventGoldenBytesTest, AiChangeStateWithAPath) {
    Sv2Cl_AiChangeState orders;
    orders.newNavPoint = Sv2Cl_AiChangeState::NewNavPoint{2, Vec3(0, 0, 2)};
    orders.newPath = Sv2Cl_AiChangeState::NewPath{std::vector<Vec3>{Vec3(2, 0, 0)}};
    // Nav point 2 at (0,0,2); no target; path of one point (2,0,0).
    const auto bytes = Hex("00 00 00 00 04 00 80 80 C0 01 00 00 02 00 C0 80 80 00 80 80 80");
    EXPECT_EQ(ToHex(orders.To()), ToHex(bytes));
    auto back = Decode<Sv2Cl_AiChangeState>(bytes);
    ASSERT_TRUE(back->newPath && back->newPath->path);
    ASSERT_EQ(back->newPath->path->size(), 1u);
    EXPECT_EQ(back->newPath->path->front(), Vec3(2, 0, 0));
    EXPECT_EQ(back->newNavPoint->navTargetPoint, Vec3(0, 0, 2));
}

TEST(EventGoldenBytesTest, ClanEventWithOnlyTheMoneyPart) {
    Rc2Cl_ClanEvent e;
    e.m_moneyState = Rc2Cl_ClanEvent::OnChangeMoneyState{100, 7};
    // Officers absent, money present (score 100 = C8 01, money 7 = 0E), three more absent.
    const auto bytes = Hex("00 01 00 C8 01 0E 01 01 01");
    EXPECT_EQ(ToHex(e.To()), ToHex(bytes));
    auto back = Decode<Rc2Cl_ClanEvent>(bytes);
    ASSERT_TRUE(back->m_moneyState.has_value());
    EXPECT_EQ(back->m_moneyState->m_score, 100);
    EXPECT_EQ(back->m_moneyState->m_clanMoney, 7);
    EXPECT_FALSE(back->m_officerState || back->m_infoState || back->m_memberState || back->m_boosterState);
}

TEST(EventGoldenBytesTest, GameEndWithResults) {
    GameEnd end(1, 3, 2);
    EXPECT_EQ(ToHex(end.To()), "00 02 06 04 01");  // the list is absent unless filled

    GameEndPlayerResult r;
    r.m_accountId = 10;
    r.m_golds = 50;
    r.m_money = 1;
    r.m_xp = 120;
    r.m_kills = 3;
    r.m_death = 1;
    r.m_winner = true;
    r.m_damage = 500;
    r.m_shots = 20;
    r.m_headShots = 2;
    r.m_successShots = 9;
    r.m_place = 1;
    r.m_teamId = 1;
    r.m_playerLvl = 7;
    r.m_name = "Bo";
    end.m_resultsV2 = std::vector<GameEndPlayerResult>{r};
    const auto bytes =
        Hex("00 02 06 04"
            "00 02"                       // list present, one entry
            "00"                          // the entry's presence
            "14 64 02 F0 01 06 02 00 00"  // account, golds, money, xp 120, kills, deaths, respect, clan money
            "01 E8 07 28 04 12 02 02"     // winner, damage 500, shots, head shots, hits, place, team
            "00 0E 00 42 42 6F");         // not VIP, level 7, stayed, "Bo"
    EXPECT_EQ(ToHex(end.To()), ToHex(bytes));
    auto back = Decode<GameEnd>(bytes);
    ASSERT_TRUE(back->m_resultsV2.has_value());
    ASSERT_EQ(back->m_resultsV2->size(), 1u);
    const auto& got = back->m_resultsV2->front();
    EXPECT_EQ(got.m_xp, 120);
    EXPECT_EQ(got.m_damage, 500);
    EXPECT_TRUE(got.m_winner);
    EXPECT_EQ(got.m_name, "Bo");
}

TEST(EventGoldenBytesTest, StatsResultWithNarrowedCounts) {
    Rc2St_PlayerGameResult r(1, 300, 2, true, 10, 0, 30, 0, 0, 0, 0, 300, 1, false, 12, "g", true);
    // Kills saturate to FF; head shots 300 keep two bytes (02 2C 01); flags 2 | 8.
    EXPECT_EQ(ToHex(r.To()), "00 02 FF 02 14 00 3C 00 00 00 00 02 2C 01 01 0A 0C 41 67");
}

// Bodies that end early keep the defaults of the field tables.
TEST(EventGoldenBytesTest, TruncatedBodiesKeepDefaults) {
    auto moved = Decode<ItemMoved>(Hex("00"));
    EXPECT_EQ(moved->m_itemId, -1);
    EXPECT_EQ(moved->m_position, Vec3::ZERO);
    EXPECT_EQ(moved->m_roll, 0.0f);
    EXPECT_EQ(moved->m_dt, 0.0f);

    // Host "h", token "", level "l1", then the body ends.
    auto join = Decode<Rc2Cl_JoinGame>(Hex("00 41 68 40 42 6C 31"));
    EXPECT_EQ(join->m_host, "h");
    EXPECT_EQ(join->m_levelName, "l1");
    EXPECT_EQ(join->m_gameRules, World::EGameRules::UNDEFINED);
    EXPECT_EQ(int(join->m_gameRules), 5);
    EXPECT_EQ(Decode<Rc2Cl_JoinGame>(Hex("00 41 68 40 42 6C 31 02"))->m_gameRules, World::EGameRules::CTF);

    EXPECT_EQ(Decode<Rc2Cl_UpdateClanInfo>(Hex("00"))->m_clanId, -1);
    EXPECT_EQ(Decode<Rc2Cl_ChangeGroupState>(Hex("00 04"))->m_state, uint8_t(EGroupStateCommand::eNOT_READY));
    EXPECT_EQ(Decode<ItemJump>(Hex("00"))->m_itemId, -1);
}

// The owner actor carries its robot's equipment: record present, no robot
// item, one slot 101 that is empty.
TEST(EventGoldenBytesTest, OwnerActorCarriesItsEquipment) {
    const auto golden =
        Hex("00 06 00 C0 80 80 BF"  // id 3, position (2, 0, 0), rotation 0.5
            "00 01"                 // equipment present, no robot item
            "00 02 CA 01 01");      // one slot: 101 -> empty
    auto actor = Decode<Sv2Cl_CreateOwnerActor>(golden);
    EXPECT_EQ(actor->itemId, 3);
    EXPECT_EQ(actor->position, Vec3(2, 0, 0));
    EXPECT_EQ(actor->rotation, 0.5f);
    ASSERT_NE(actor->equip, nullptr);
    EXPECT_EQ(actor->equip->m_vehicle, nullptr);
    ASSERT_TRUE(actor->equip->m_slots);
    ASSERT_EQ(actor->equip->m_slots->Count(), 1u);
    EXPECT_EQ(actor->equip->m_slots->At(101), nullptr);
    EXPECT_EQ(ToHex(actor->To()), ToHex(golden));
    EXPECT_EQ(ToHex(Sv2Cl_CreateOwnerActor(3, Vec3(2, 0, 0), 0.5f, nullptr).To()), "00 06 00 C0 80 80 BF 01");
}

}  // namespace
