// The deepest responses, from bytes built by hand from the field tables.
// Every member holds a value distinct from its neighbours, so a member out
// of order or a stray presence byte changes what is read. Cut bodies keep
// the missing trailing members at their defaults.
#include <gtest/gtest.h>

#include <string>

#include "model/operations/catalog/OperationCatalogue.h"
#include "model/serializer/VorbErrors.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Common::Operations;
using Oradun::Vorb::DateTime;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

// Returns the record by value, so the result stays usable after the object made by From is gone
// and reads of different cuts share nothing.
template <class R>
R Read(const std::vector<uint8_t>& bytes) {
    return *MMO::Common::OperationData::From<R>(bytes, 0);
}

// Takes the bytes by value, so the caller's golden body stays whole for the next cut. dropped is
// counted from the end and must not exceed the size, because the unsigned subtraction would wrap
// to a huge length.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t dropped) {
    bytes.resize(bytes.size() - dropped);
    return bytes;
}

// 2020-01-01 00:00:00 UTC: kind 1, zigzag of 637134336000000000 ticks.
const char* const kDate2020 = "01 80 80 E0 B7 B1 93 C7 D7 11";
// 2021-01-01 00:00:00 UTC.
const char* const kDate2021 = "01 80 80 E4 EA 85 FA D6 D8 11";
// The maximum date-time (number 1), kind unspecified.
const char* const kDateMax = "00 02";

// The Utc kind is needed to match the leading 01 of kDate2020; an unspecified kind is written as
// 00, as in kDateMax, and the bytes would differ.
DateTime Utc2020() {
    return DateTime::FromDate(2020, 1, 1, DateTime::Kind::Utc);
}
DateTime Utc2021() {
    return DateTime::FromDate(2021, 1, 1, DateTime::Kind::Utc);
}

// Objects and lists start with 00 when present and 01 when absent. Signed integers are zigzagged,
// then written in seven-bit groups, lowest first: 777 becomes 1554, which is 12 * 128 + 18, so its
// bytes are 92 0C. A short text starts with 0x40 plus its length, hence 43 before "tok". The cut
// tests drop fixed byte counts from the end, so a change to the last members must be matched
// there.
const std::string kLoginResponse =
    std::string("00")                           // the record
    + "92 0C"                                   // m_eLoginType 777 (eADMIN)
    + "A4 13"                                   // m_iAccontId 1234
    + "43 74 6F 6B"                             // m_strConnectionToken "tok"
    + "D8 04"                                   // m_iMoney 300
    + "02"                                      // m_iGolds 1
    + "43 42 6F 62"                             // m_strUserName "Bob"
    + "00 02"                                   // m_friends: present, one
    + "00 0A 42 41 6C " + kDate2020 + " 7E 01"  // id 5, "Al", 2020, xp 63, online
    + "80 01"                                   // m_xp 64
    + "CE 0F"                                   // m_iAccountType 999
    + "01"                                      // m_iChatBannedMinutesTime -1
    + "81 01"                                   // m_iAccontCreateSecondsTime -65
    + "FE FF FF FF 0F"                          // m_vipEndSecondsTime INT32_MAX
    + "0E"                                      // m_clanId 7
    + "00 01 00 00 01 00 00 00 00 00 01"        // m_sales: small_x15, medium_x20, ultra_x20
    + "00 01 00 02 02 12"                       // m_equip: no items, slot 2 -> robot 9
    + "01"                                      // m_removeAds
    + "06"                                      // m_dailyStep 3
    + "00 12 3C 08";                            // m_upgrageInfo: item 9, 30 s, level 4

// Builds the same record through its members. Writing it must give the hand-made bytes and reading
// those bytes must give these values, so an error made alike by writer and reader, which a plain
// round trip would miss, still shows.
Login::Response ExpectedLogin() {
    Login::Response r;
    r.m_eLoginType = ELoginType::eADMIN;
    r.m_iAccontId = 1234;
    r.m_strConnectionToken = "tok";
    r.m_iMoney = 300;
    r.m_iGolds = 1;
    r.m_strUserName = "Bob";
    // The friend's 63 and m_xp's 64 sit on both sides of a size step: 63 becomes 126 and fits one
    // byte, 7E, while 64 becomes 128 and needs two, 80 01.
    r.m_friends.emplace().push_back(FriendInfo{5, "Al", Utc2020(), 63, true});
    r.m_xp = 64;
    r.m_iAccountType = 999;
    r.m_iChatBannedMinutesTime = -1;
    // The negative side of the same step: -65 becomes 129, written 81 01, while -64 would become
    // 127 and still fit one byte.
    r.m_iAccontCreateSecondsTime = -65;
    // The largest int32_t becomes 4294967294 after zigzag, which fills all 32 bits and takes five
    // bytes; an intermediate step in signed 32-bit arithmetic would lose it.
    r.m_vipEndSecondsTime = 2147483647;
    r.m_clanId = 7;
    SalesInfo sales;
    // Three of the ten flag bytes are 01: the first, the fourth and the last. The uneven gaps make
    // a swapped or shifted flag change the written bytes.
    sales.small_x15 = sales.medium_x20 = sales.ultra_x20 = true;
    r.m_sales = sales;
    // The entry shows two ways to write a number: the count 1 is zigzagged to 02 and robot 9 to
    // 12, but the slot key 2 stays the plain byte 02. The inner m_items is left unset and gives
    // the 01 before the map.
    r.m_equip.emplace().m_equip.emplace().Add(2, 9);
    r.m_removeAds = 1;
    r.m_dailyStep = 3;
    r.m_upgrageInfo = UpgradeInfo{9, 30, 4};
    return r;
}

}  // namespace

TEST(DeepResponses, LoginResponse) {
    const auto golden = Hex(kLoginResponse);
    // Both sides are compared as hex text, so a mismatch prints bytes that can be held against the
    // table above.
    EXPECT_EQ(ToHex(ExpectedLogin().To()), ToHex(golden));

    const auto r = Read<Login::Response>(golden);
    EXPECT_EQ(r.m_eLoginType, ELoginType::eADMIN);
    EXPECT_EQ(r.m_iAccontId, 1234);
    EXPECT_EQ(r.m_strConnectionToken, "tok");
    EXPECT_EQ(r.m_iMoney, 300);
    EXPECT_EQ(r.m_iGolds, 1);
    EXPECT_EQ(r.m_strUserName, "Bob");
    // An assertion that ends the test is needed here, because front() on an absent or empty list
    // would be undefined behaviour.
    ASSERT_TRUE(r.m_friends && r.m_friends->size() == 1);
    const FriendInfo& f = r.m_friends->front();
    EXPECT_EQ(f.m_id, 5);
    EXPECT_EQ(f.m_name, "Al");
    EXPECT_EQ(f.m_lastConnectionTime, Utc2020());
    EXPECT_EQ(f.m_expirience, 63);
    EXPECT_TRUE(f.m_isOnline);
    EXPECT_EQ(r.m_xp, 64);
    EXPECT_EQ(r.m_iAccountType, 999);
    EXPECT_EQ(r.m_iChatBannedMinutesTime, -1);
    EXPECT_EQ(r.m_iAccontCreateSecondsTime, -65);
    EXPECT_EQ(r.m_vipEndSecondsTime, 2147483647);
    EXPECT_EQ(r.m_clanId, 7);
    ASSERT_TRUE(r.m_sales);
    EXPECT_TRUE(r.m_sales->small_x15 && r.m_sales->medium_x20 && r.m_sales->ultra_x20);
    // Flags that must have stayed 00; without this check a reader that set every flag would pass
    // the line above.
    EXPECT_FALSE(r.m_sales->small_x20 || r.m_sales->medium_x15 || r.m_sales->big_x15 || r.m_sales->ultra_x15);
    ASSERT_TRUE(r.m_equip && r.m_equip->m_equip);
    // The outer object is present while its first member is not, so the reader must take 01 as
    // absent and go on to the map behind it.
    EXPECT_FALSE(r.m_equip->m_items);
    EXPECT_EQ(r.m_equip->m_equip->At(2), 9);
    EXPECT_EQ(r.m_removeAds, 1);
    EXPECT_EQ(r.m_dailyStep, 3);
    ASSERT_TRUE(r.m_upgrageInfo);
    EXPECT_EQ(r.m_upgrageInfo->m_itemId, 9);
    EXPECT_EQ(r.m_upgrageInfo->m_timeDiff, 30);
    EXPECT_EQ(r.m_upgrageInfo->m_level, 4);
}

// An older peer: without m_upgrageInfo, no running upgrade; without
// m_removeAds as well, advertising on.
TEST(DeepResponses, LoginResponseFromAnOlderPeer) {
    const auto golden = Hex(kLoginResponse);
    // The last 4 bytes are the whole upgrade, 00 12 3C 08, so the body ends exactly after
    // m_dailyStep, which must still read as 3.
    const auto noUpgrade = Read<Login::Response>(Cut(golden, 4));
    EXPECT_FALSE(noUpgrade.m_upgrageInfo);
    EXPECT_EQ(noUpgrade.m_dailyStep, 3);
    EXPECT_EQ(noUpgrade.m_removeAds, 1);

    // Two more bytes go: 06 for m_dailyStep and 01 for m_removeAds. The full body holds 3 and 1
    // there, so the zeros below can only be defaults.
    const auto noAds = Read<Login::Response>(Cut(golden, 6));
    EXPECT_EQ(noAds.m_removeAds, 0);
    EXPECT_EQ(noAds.m_dailyStep, 0);
    EXPECT_FALSE(noAds.m_upgrageInfo);
    // m_equip is now the last member in the body, and m_clanId lies well before it; both must
    // survive the cut.
    ASSERT_TRUE(noAds.m_equip);
    EXPECT_EQ(noAds.m_clanId, 7);
}

namespace {

// Two lists and a single object follow one another, so the reader must consume each element
// exactly to find the next member. The 50 before the item is the map key, and the 50 inside it is
// the item's own m_id, both 40. The two-byte balances 301 and 1001 become 602 and 2002 before they
// are split.
const std::string kReleaseBox =
    "00"                                // the record
    "0A"                                // m_boxId 5
    "00 04"                             // m_addItems: present, two
    "00 02 50 72 06 04"                 // WEAPON, item 40, row 57, count 3, added 2
    "00 04 52 18 02 02"                 // VEHICLE, item 41, row 12, count 1, added 1
    "00 02 50"                          // m_items: present, one; key 40
    "00 01 50 00 03 72 00 06 01 01 00"  // item 40: weapon 57, level -2, count 3, no skin, no link
    "14"                                // m_addMoney 10
    "C8 01"                             // m_addGold 100
    "DA 04"                             // m_money 301
    "D2 0F"                             // m_gold 1001
    "00 DA 0F 0A 01 00 02 78";          // m_state: 1005, 5, -1, 0; opening 1, 60 s

}  // namespace

TEST(DeepResponses, TryReleaseBoxResponse) {
    using Info = Cl2Rc_TryReleaseBox::AdditiveItemInfo;
    using ItemType = Cl2Rc_TryReleaseBox::EItemType;
    const auto golden = Hex(kReleaseBox);

    Cl2Rc_TryReleaseBox::Response expected;
    expected.m_boxId = 5;
    expected.m_addItems =
        std::vector<Info>{{ItemType::WEAPON, 40, 57, 3, 2}, {ItemType::VEHICLE, 41, 12, 1, 1}};
    // The map holds its items by shared pointer, so the value has a presence byte of its own, the
    // 00 that follows the key 50.
    auto item = std::make_shared<MMO::Common::Inventory::SItemInfo>();
    item->m_id = 40;
    item->m_upgradeLevel = -2;
    item->m_weaponId = 57;
    item->m_count = 3;
    // Minus one is a stored value, not absence: zigzag turns it into 1, so the byte is 01, which
    // looks like the absent mark but stands in a number's place.
    item->m_skinId = -1;
    item->m_linkItemId = -1;
    expected.m_items.emplace().Add(40, item);
    expected.m_addMoney = 10;
    expected.m_addGold = 100;
    expected.m_money = 301;
    expected.m_gold = 1001;
    expected.m_state = RcBoxesState{1005, 5, -1, 0, 1, 60};
    EXPECT_EQ(ToHex(expected.To()), ToHex(golden));

    const auto r = Read<Cl2Rc_TryReleaseBox::Response>(golden);
    EXPECT_EQ(r.m_boxId, 5);
    ASSERT_TRUE(r.m_addItems && r.m_addItems->size() == 2);
    // The second element is checked in full because it starts where the first one ends; a first
    // element read one byte too long or too short would spoil each of these values.
    const Info& second = r.m_addItems->at(1);
    EXPECT_EQ(second.m_type, ItemType::VEHICLE);
    EXPECT_EQ(second.m_itemInstanceId, 41);
    EXPECT_EQ(second.m_id, 12);
    EXPECT_EQ(second.m_count, 1);
    EXPECT_EQ(second.m_addCount, 1);
    EXPECT_EQ(r.m_addItems->at(0).m_addCount, 2);
    ASSERT_TRUE(r.m_items && r.m_items->size() == 1);
    // At(40) looks the item up by key, and the pointer is asserted before use because a map value
    // can itself be null.
    const auto& got = r.m_items->At(40);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->m_upgradeLevel, -2);
    EXPECT_EQ(got->m_weaponId, 57);
    EXPECT_EQ(got->m_count, 3);
    EXPECT_EQ(got->m_skinId, -1);
    // The expected item does not assign this member, so the final 00 of the item checks that the
    // default is written and read as 0.
    EXPECT_EQ(got->m_linkItemSlotId, 0);
    EXPECT_EQ(r.m_addMoney, 10);
    EXPECT_EQ(r.m_addGold, 100);
    EXPECT_EQ(r.m_money, 301);
    EXPECT_EQ(r.m_gold, 1001);
    ASSERT_TRUE(r.m_state);
    EXPECT_EQ(r.m_state->m_boxId1, 1005);  // box 5, ready
    EXPECT_EQ(r.m_state->m_boxId2, 5);     // box 5, not ready
    EXPECT_EQ(r.m_state->m_boxId3, -1);
    EXPECT_EQ(r.m_state->m_openingIndex, 1);
    EXPECT_EQ(r.m_state->m_timeToEndOpening, 60);

    // Cut before the slots: absent; before the balances as well: zero.
    const auto noState = Read<Cl2Rc_TryReleaseBox::Response>(Cut(golden, 8));
    // The 8 bytes removed are m_state with its presence byte, so m_gold is the last member left
    // and must keep 1001.
    EXPECT_FALSE(noState.m_state);
    EXPECT_EQ(noState.m_gold, 1001);
    // Dropping 15 bytes removes the 8 of m_state, 6 for m_gold, m_money and m_addGold, and 1 for
    // m_addMoney. The body then ends right after m_items, which must still be present.
    const auto noBalances = Read<Cl2Rc_TryReleaseBox::Response>(Cut(golden, 15));
    EXPECT_EQ(noBalances.m_addMoney, 0);
    EXPECT_EQ(noBalances.m_gold, 0);
    EXPECT_TRUE(noBalances.m_items);
}

namespace {

// Ends just before m_game, so that a test can append either the absent mark 01 or a whole result
// and reuse the same opening bytes.
const std::string kRewardInfoHead =
    "00"        // the record
    "42 72 77"  // m_token "rw"
    "02 04 06"  // m_gold 1, m_money 2, m_xp 3
    "08 0A 0C"  // m_vipGold 4, m_vipMoney 5, m_vipXp 6
    "0E"        // m_boxId 7
    "02";       // m_type 1: pending, no video offer

}  // namespace

TEST(DeepResponses, GetNextRewardInfoResponse) {
    // The single 01 is the absent m_game, which a writer must still put out although it is the
    // last member.
    const auto withoutGame = Hex(kRewardInfoHead + "01");
    Cl2Rc_GetNextRewardInfo::Response expected;
    expected.m_token = "rw";
    expected.m_gold = 1;
    expected.m_money = 2;
    expected.m_xp = 3;
    expected.m_vipGold = 4;
    expected.m_vipMoney = 5;
    expected.m_vipXp = 6;
    expected.m_boxId = 7;
    expected.m_type = 1;
    EXPECT_EQ(ToHex(expected.To()), ToHex(withoutGame));

    // With the battle's result: team 1 won 3 to 2, no player results.
    const auto withGame = Hex(kRewardInfoHead + "00 02 06 04 01");
    // The numbers must read the same in both bodies, since m_game comes after them; the last check
    // takes the expected presence from which body is being read.
    for (const auto& bytes : {withoutGame, withGame}) {
        const auto r = Read<Cl2Rc_GetNextRewardInfo::Response>(bytes);
        EXPECT_EQ(r.m_token, "rw");
        EXPECT_EQ(r.m_gold, 1);
        EXPECT_EQ(r.m_money, 2);
        EXPECT_EQ(r.m_xp, 3);
        EXPECT_EQ(r.m_vipGold, 4);
        EXPECT_EQ(r.m_vipMoney, 5);
        EXPECT_EQ(r.m_vipXp, 6);
        EXPECT_EQ(r.m_boxId, 7);
        EXPECT_EQ(r.m_type, 1);
        EXPECT_EQ(r.m_game != nullptr, bytes == withGame);
    }
    // Copied into a local, because the response returned by Read is a temporary that is destroyed
    // at the end of this statement.
    const auto game = Read<Cl2Rc_GetNextRewardInfo::Response>(withGame).m_game;
    ASSERT_TRUE(game);
    EXPECT_EQ(game->m_winnerTeamId, 1);
    EXPECT_EQ(game->m_scoreTeam1, 3);
    EXPECT_EQ(game->m_scoreTeam2, 2);
    EXPECT_FALSE(game->m_resultsV2);
    // Changes one member of the record already written above, so any difference between the two
    // outputs comes from the game alone: 00, then 1, 3 and 2 as 02 06 04, then 01 for the absent
    // results.
    expected.m_game = std::make_shared<GameEnd>(1, 3, 2);
    EXPECT_EQ(ToHex(expected.To()), ToHex(withGame));

    // Cut after the token: the numbers are 0 and the result absent.
    const auto cut = Read<Cl2Rc_GetNextRewardInfo::Response>(Hex("00 42 72 77"));
    EXPECT_EQ(cut.m_token, "rw");
    // The full body has 1 here, so 0 proves that the default was used.
    EXPECT_EQ(cut.m_type, 0);
    EXPECT_FALSE(cut.m_game);
}

namespace {

// The same byte can mean different things by position: 42 opens a two-letter text in "IR" but is
// the number 33 in the member's respect. A member skipped or read twice therefore tends to turn
// text into numbers, and the other way round.
const std::string kClanInfo = std::string("00")                        // the record
                              + "44 49 72 6F 6E"                       // m_name "Iron"
                              + "42 49 52"                             // m_shortName "IR"
                              + "80"                                   // m_clanInfo absent
                              + "E8 07"                                // m_score 500
                              + "9A 01"                                // m_leaderId 77
                              + "18"                                   // m_clanChatChannelId 12
                              + "00 02"                                // m_members: present, one
                              + "00 9A 01 43 5A 65 64 " + kDate2020 +  // id 77, "Zed", 2020
                              " 01 00 12 42 04"            // officer, offline, level 9, respect 33, wars 2
                              + "01"                       // m_vipClan
                              + "06"                       // m_level 3
                              + "00"                       // m_isPublic false
                              + "09"                       // m_clanMoney -5 (hidden)
                              + "0C"                       // m_regionId 6
                              + "00 02"                    // m_messages: present, one
                              + "00 10 02 B4 01 42 68 69"  // id 8, JOIN_TO_CLAN, from 90, "hi"
                              + "00 08 43 4B 61 79"        // m_fromPlInfo: level 4, "Kay"
                              + "00 02"                    // m_boosters: present, one
                              + "00 04 " + kDateMax;       // booster 2 until the maximum date

}  // namespace

TEST(DeepResponses, GetClanInfoResponse) {
    using R = Cl2Rc_GetClanInfo;
    const auto golden = Hex(kClanInfo);

    R::Response expected;
    expected.m_name = "Iron";
    expected.m_shortName = "IR";
    expected.m_score = 500;
    expected.m_leaderId = 77;
    expected.m_clanChatChannelId = 12;
    // Officer and online are neighbouring flags with opposite values, so swapping them changes
    // both the bytes and the values read.
    expected.m_members = std::vector<R::MemberInfo>{{77, "Zed", Utc2020(), true, false, 9, 33, 2}};
    expected.m_vipClan = true;
    expected.m_level = 3;
    // Minus five becomes 9 after zigzag, so it stays a single byte, 09.
    expected.m_clanMoney = -5;
    expected.m_regionId = 6;
    R::ClanRequests request;
    request.m_id = 8;
    request.m_type = MMO::DbProxy::StaticData::EClanRequestType::JOIN_TO_CLAN;
    request.m_from = 90;
    request.m_message = "hi";
    // An object inside a list element: it brings its own 00 after the message text, apart from the
    // 00 of the request and the 00 02 of the list.
    request.m_fromPlInfo = R::ClanRequests::FromInfo{4, "Kay"};
    expected.m_messages = std::vector<R::ClanRequests>{request};
    // The maximum date is written as the number 1, giving 00 02, instead of its tick count, so the
    // whole booster takes 4 bytes.
    expected.m_boosters = std::vector<R::BoosterInfo>{{2, DateTime::MaxValue()}};
    EXPECT_EQ(ToHex(expected.To()), ToHex(golden));

    const auto r = Read<R::Response>(golden);
    EXPECT_EQ(r.m_name, "Iron");
    EXPECT_EQ(r.m_shortName, "IR");
    EXPECT_FALSE(r.m_clanInfo);
    EXPECT_EQ(r.m_score, 500);
    EXPECT_EQ(r.m_leaderId, 77);
    EXPECT_EQ(r.m_clanChatChannelId, 12);
    ASSERT_TRUE(r.m_members && r.m_members->size() == 1);
    const auto& m = r.m_members->front();
    EXPECT_EQ(m.m_id, 77);
    EXPECT_EQ(m.m_name, "Zed");
    EXPECT_EQ(m.m_onlineUtf, Utc2020());
    EXPECT_TRUE(m.m_isOfficer);
    EXPECT_FALSE(m.m_isOnline);
    EXPECT_EQ(m.m_level, 9);
    EXPECT_EQ(m.m_respect, 33);
    EXPECT_EQ(m.m_clanWarAttemps, 2);
    EXPECT_TRUE(r.m_vipClan);
    EXPECT_EQ(r.m_level, 3);
    EXPECT_FALSE(r.m_isPublic);
    EXPECT_EQ(r.m_clanMoney, -5);
    EXPECT_EQ(r.m_regionId, 6);
    ASSERT_TRUE(r.m_messages && r.m_messages->size() == 1);
    const auto& q = r.m_messages->front();
    EXPECT_EQ(q.m_id, 8);
    EXPECT_EQ(q.m_type, MMO::DbProxy::StaticData::EClanRequestType::JOIN_TO_CLAN);
    EXPECT_EQ(q.m_from, 90);
    EXPECT_EQ(q.m_message, "hi");
    ASSERT_TRUE(q.m_fromPlInfo);
    EXPECT_EQ(q.m_fromPlInfo->m_level, 4);
    EXPECT_EQ(q.m_fromPlInfo->m_name, "Kay");
    ASSERT_TRUE(r.m_boosters && r.m_boosters->size() == 1);
    EXPECT_EQ(r.m_boosters->front().m_id, 2);
    // Reading must turn the number 1 back into the maximum date and not into a date of one tick.
    EXPECT_EQ(r.m_boosters->front().m_endTime, DateTime::MaxValue());

    // Cut before the boosters: absent.
    const auto cut = Read<R::Response>(Cut(golden, 6));
    // The 6 bytes cut are the list's 00 02 and the booster's four, so the body ends exactly after
    // m_messages.
    EXPECT_FALSE(cut.m_boosters);
    EXPECT_TRUE(cut.m_messages);
}

namespace {

// The profile's name follows m_error directly. With a presence byte in between, the reader would
// take 43, the start of "Ann", for that mark, and every later field would shift.
const std::string kProfile = std::string("00")  // the record
                             + "00"             // m_error 0: found
                             // m_profile, in place: no presence byte
                             + "43 41 6E 6E"                 // name "Ann"
                             + "18"                          // level 12
                             + "42 49 52"                    // clan "IR"
                             + kDate2020 + " " + kDateMax +  // createTime, lastLogin
                             " D8 04"                        // totalKills 300
                             + "BF"                          // totalKillRate 0.5
                             + "04 CD CC CC 3D"              // headShotRate 0.1
                             + "7E"                          // totalWins 63
                             + "C0"                          // winLosRatio 2.0
                             + "02 80 3F"                    // accuracy 1.0
                             + "80 01"                       // weeklyWins 64
                             + "81 01"                       // weeklyDamage -65
                             + "06"                          // favoriteMode 3
                             + "01 " + kDate2021;            // isVip, cashedTime

}  // namespace

// A response left at its defaults is 21 bytes long: one for the record, one for m_error and 19 for
// the profile's own fields. Empty texts and zero floats are 80 there, zero integers and false are
// 00, and each default date takes two bytes.
TEST(DeepResponses, GetProfileResponseHoldsItsProfileInPlace) {
    const auto golden = Hex(kProfile);
    Cl2St_GetProfile::Response expected;
    auto& p = expected.m_profile;
    p.name = "Ann";
    p.level = 12;
    p.clan = "IR";
    p.createTime = Utc2020();
    p.lastLogin = DateTime::MaxValue();
    p.totalKills = 300;
    // Floats drop their low zero bytes. 0.5f is 3F000000, so the top byte alone is left and is
    // written with the high bit set as BF; 2.0f, 40000000, gives C0 in the same way.
    p.totalKillRate = 0.5f;
    // 0.1f is 3DCCCCCD and has no zero byte to drop, so a length of 4 comes first and then all
    // bytes, lowest first. 1.0f, 3F800000, lies between the two and needs 02 80 3F.
    p.headShotRate = 0.1f;
    p.totalWins = 63;
    p.winLosRatio = 2.0f;
    p.accuracy = 1.0f;
    p.weeklyWins = 64;
    p.weeklyDamage = -65;
    p.favoriteMode = 3;
    p.isVip = true;
    p.cashedTime = Utc2021();
    EXPECT_EQ(ToHex(expected.To()), ToHex(golden));
    // A default profile is written too: never absent.
    EXPECT_EQ(ToHex(Cl2St_GetProfile::Response{}.To()),
              "00 00 80 00 80 00 00 00 00 00 80 80 00 80 80 00 00 00 00 00 00");

    const auto r = Read<Cl2St_GetProfile::Response>(golden);
    EXPECT_EQ(r.m_error, 0);
    const auto& q = r.m_profile;
    EXPECT_EQ(q.name, "Ann");
    EXPECT_EQ(q.level, 12);
    EXPECT_EQ(q.clan, "IR");
    EXPECT_EQ(q.createTime, Utc2020());
    EXPECT_EQ(q.lastLogin, DateTime::MaxValue());
    EXPECT_EQ(q.totalKills, 300);
    // Exact float comparison is right here, because the stored bits are kept in full and the
    // literals are the same float values.
    EXPECT_EQ(q.totalKillRate, 0.5f);
    EXPECT_EQ(q.headShotRate, 0.1f);
    EXPECT_EQ(q.totalWins, 63);
    EXPECT_EQ(q.winLosRatio, 2.0f);
    EXPECT_EQ(q.accuracy, 1.0f);
    EXPECT_EQ(q.weeklyWins, 64);
    EXPECT_EQ(q.weeklyDamage, -65);
    EXPECT_EQ(q.favoriteMode, 3);
    EXPECT_TRUE(q.isVip);
    EXPECT_EQ(q.cashedTime, Utc2021());

    // Cut inside the profile: the rest of it keeps its defaults.
    const auto cut = Read<Cl2St_GetProfile::Response>(Cut(golden, 14));
    // Fourteen bytes are the date's 10, one each for isVip and favoriteMode, and two for
    // weeklyDamage. weeklyWins is thus the last field left, even though the record that encloses
    // the profile has no cut of its own.
    EXPECT_EQ(cut.m_profile.weeklyWins, 64);
    EXPECT_EQ(cut.m_profile.weeklyDamage, 0);
    EXPECT_FALSE(cut.m_profile.isVip);
    EXPECT_EQ(cut.m_profile.cashedTime, DateTime{});
}

// Every cut of every deep body reads (with defaults for what is missing) or
// fails with a serializer error; none reads past its bytes.
TEST(DeepResponses, EveryCutReadsOrFailsCleanly) {
    // Pairs a body with the operation code that selects its reader, so one loop can test unrelated
    // response types.
    struct Body {
        EType code;
        std::string hex;
    };
    const Body bodies[] = {
        {EType::Login, kLoginResponse},
        {EType::Cl2Rc_TryReleaseBox, kReleaseBox},
        {EType::Cl2Rc_GetNextRewardInfo, kRewardInfoHead + "00 02 06 04 01"},
        {EType::Cl2Rc_GetClanInfo, kClanInfo},
        {EType::Cl2St_GetProfile, kProfile},
    };
    for (const auto& b : bodies) {
        const auto full = Hex(b.hex);
        const auto& e = OperationEntryOf(uint8_t(b.code));
        // Starts at one byte and includes the full length, so the uncut body is read as well. Some
        // cuts fall between members and some inside a number, a text or a list.
        for (std::size_t n = 1; n <= full.size(); ++n) {
            // Makes a vector of exactly n bytes instead of passing a length into the full body, so
            // bytes after the cut cannot be picked up by mistake.
            const std::vector<uint8_t> part(full.begin(), full.begin() + n);
            try {
                // A normal return must give a response. A VorbError is accepted too, but an
                // exception of another type leaves the loop and fails the test.
                const auto r = e.readResponse(part, 0);
                EXPECT_TRUE(r) << e.name << " cut at " << n;
            } catch (const Oradun::Vorb::VorbError&) {
            }
        }
    }
}
