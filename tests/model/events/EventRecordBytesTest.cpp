// One body per record with distinct values, written by hand from the field
// tables: a member missing or out of order shows here.
#include <gtest/gtest.h>

#include <functional>

#include "model/events/EventCatalogue.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Common;
using namespace MMO::Common::Events;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

// An empty property bag: presence, then presence and count 0 of seven maps.
#define EMPTY_BAG "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"

// The integer map is the second of the bag's seven. The bag encodes as presence 00, an empty map
// 00 00, then 00 02 for one entry, 42 68 70 for "hp", C8 01 for 100 (zigzag 200), and five more
// empty maps.
ItemCustomProperties BagWithHp() {
    ItemCustomProperties bag;
    bag.SetInt("hp", 100);
    return bag;
}

struct Case {
    const char* what;
    // The common base pointer lets one table hold every record class; the record is built only
    // when the test calls this.
    std::function<std::shared_ptr<Data>()> make;
    const char* hex;
};

// Integers are zigzag coded, so 1 is 02 and -1 is 01, while byte-sized members and flags stay raw.
// A float with only its top byte set takes one byte with the high bit on: 0.5 (3F000000) is BF,
// 2.0 is C0, 0 is 80. 1.0 (3F800000) keeps two bytes, 02 80 3F. A short string starts with 40 plus
// its length. So 01 can mean absent, raw 1 or -1, depending on its place.
const Case kCases[] = {
    {"NewObjectInVisibleArea",
     [] {
         auto e = std::make_shared<NewObjectInVisibleArea>();
         e->m_iGuid = 1;
         e->m_iDbId = 2;
         e->m_fPositionX = 0.5f;
         // The float that follows Y in the body is not set here and shows as 80, its zero, before
         // the rotation.
         e->m_fPositionY = 2.0f;
         e->m_fRotation = 1.0f;
         return e;
     },
     "00 02 04 BF C0 80 02 80 3F"},
    {"ItemSubscribed",
     [] {
         // The first and last values are raw bytes, 01 and 02; the five integers after the first
         // are zigzag coded, with -1 as 01. The forward vector carries its own presence 00, unlike
         // the position array below, whose three floats follow directly.
         ItemReplicationSnapshot snap{1, 2, 3, 4, 5, -1, Vec3(0, 0, 2), 2};
         return std::make_shared<ItemSubscribed>(3, 1, std::array<float, 3>{0.5f, 2.0f, 0.0f}, 1.0f, 4, 5,
                                                 snap, nullptr);
     },
     "00 06 01 BF C0 80 02 80 3F 08 0A"
     "00 01 04 06 08 0A 01 00 80 80 C0 02"  // snapshot: state, ids, target -1, forward, AI type
     "01"},                                 // no equipment
    {"ItemUnsubscribed", [] { return std::make_shared<ItemUnsubscribed>(1, 2, 2); }, "00 02 04 02"},
    {"WorldExited", [] { return std::make_shared<WorldExited>("ab"); }, "00 42 61 62"},
    {"ItemLookToPoint", [] { return std::make_shared<ItemLookToPoint>(1, 2, 0.5f, 2.0f, 0.0f); },
     "00 04 01 BF C0 80"},
    {"ItemChangeState", [] { return std::make_shared<ItemChangeState>(1, 0, 1, 2); }, "00 02 00 02 04"},
    {"ItemTeleport", [] { return std::make_shared<ItemTeleport>(2, 3, 0.0f, 0.5f, 2.0f, 1.0f); },
     "00 06 02 80 BF C0 02 80 3F"},
    {"ItemProperties", [] { return std::make_shared<ItemProperties>(0, 4, 5, BagWithHp()); },
     "00 08 00 0A  00 00 00 00 02 42 68 70 C8 01 00 00 00 00 00 00 00 00 00 00"},
    {"ItemPropertiesChanged",
     [] { return std::make_shared<ItemPropertiesChanged>(1, 4, 6, ItemCustomProperties{}); },
     "00 08 01 0C " EMPTY_BAG},
    {"SceneObjectReplication",
     [] {
         return std::make_shared<SceneObjectReplication>(-1, ItemCustomProperties{}, ItemCustomProperties{});
     },
     "00 01 " EMPTY_BAG " " EMPTY_BAG},
    {"SceneObjectEvent", [] { return std::make_shared<SceneObjectEvent>(3, 1, ItemCustomProperties{}); },
     "00 06 02 " EMPTY_BAG},
    {"CreateInteractor",
     [] {
         return std::make_shared<CreateInteractor>(7, 8, std::vector<int32_t>{1, 2});
     },
     "00 0E 10 00 04 02 04"},
    {"Sv2Cl_InteractorSynch", [] { return std::make_shared<Sv2Cl_InteractorSynch>(1, 2, 3); }, "00 02 04 06"},
    {"Sv2Cl_ShowEmoji", [] { return std::make_shared<Sv2Cl_ShowEmoji>(4, "ab"); }, "00 08 42 61 62"},
    {"PlayerGameResult", [] { return std::make_shared<PlayerGameResult>(1, 2, 3, 4, 5); },
     "00 02 04 06 08 0A"},
    {"Sv2Cl_DamageInfo", [] { return std::make_shared<Sv2Cl_DamageInfo>(-1, 3, int16_t(5), 0.5f, 2.0f, 9); },
     "00 01 03 85 BF C0 12"},  // damage 5 in the one-byte 16-bit form
    {"Sv2Cl_PlayerChangedVehicleStorage",
     [] { return std::make_shared<Sv2Cl_PlayerChangedVehicleStorage>(4, nullptr); }, "00 08 01"},
    {"ItemSynchPos", [] { return std::make_shared<ItemSynchPos>(0.5f, 2.0f, 0.0f, 1.0f); },
     "00 BF C0 80 02 80 3F"},
    {"ItemJump", [] { return std::make_shared<ItemJump>(0, 3); }, "00 06 00"},
    {"ItemChangeWeaponInSlot", [] { return std::make_shared<ItemChangeWeaponInSlot>(1, 2, nullptr); },
     "00 02 04 01"},
    {"ItemWeaponChangeState", [] { return std::make_shared<ItemWeaponChangeState>(1, 2, 2, 30, 90); },
     "00 02 04 02 3C B4 01"},  // 90 -> zigzag 180 in two steps
    {"Rc2Cl_JoinGame", [] { return std::make_shared<Rc2Cl_JoinGame>("a", "b", "l", World::EGameRules::CTF); },
     "00 41 61 41 62 41 6C 02"},
    {"Rc2Cl_StartSale", [] { return std::make_shared<Rc2Cl_StartSale>("ab", 3); }, "00 42 61 62 06"},
    {"Rc2Cl_ChatMessage",
     [] {
         // The message type and the 1 near the end are single raw bytes. The account type is
         // widened to int32_t, so its 777 is written as a varint: 1554 is 12 * 128 + 18, which
         // gives 92 and then 0C.
         return std::make_shared<Rc2Cl_ChatMessage>(uint8_t(EChatMessageType::ePRIVATE), 2, "a", "b", 3, 4,
                                                    int32_t(EAccountType::eADMIN), 5, 1, 6);
     },
     "00 01 04 41 61 41 62 06 08 92 0C 0A 01 0C"},  // 777 -> zigzag 1554 = 92 0C
    {"Rc2Cl_AddFriendRequest", [] { return std::make_shared<Rc2Cl_AddFriendRequest>(3, "a"); },
     "00 06 41 61"},
    {"Rc2Cl_ChangeFriendState",
     [] { return std::make_shared<Rc2Cl_ChangeFriendState>(3, true, false, "a", 4); },
     "00 06 01 00 41 61 08"},
    {"Rc2Cl_ChangeGroupState",
     [] {
         // The state is one raw byte, and the hex fixes eCREATE_GROUP at 0: renumbering the enum
         // would break this case.
         return std::make_shared<Rc2Cl_ChangeGroupState>(3, uint8_t(EGroupStateCommand::eCREATE_GROUP), "a");
     },
     "00 06 00 41 61"},
    {"Rc2Cl_GroupRequest", [] { return std::make_shared<Rc2Cl_GroupRequest>(3, "a"); }, "00 06 41 61"},
    {"Rc2Cl_ChangeItemUpgrade", [] { return std::make_shared<Rc2Cl_ChangeItemUpgrade>(3, -2); }, "00 06 03"},
    {"Rc2Cl_QuestionTask", [] { return std::make_shared<Rc2Cl_QuestionTask>("a", "b"); }, "00 41 61 41 62"},
    {"Rc2Cl_UpdateClanInfo", [] { return std::make_shared<Rc2Cl_UpdateClanInfo>(4); }, "00 08"},
    {"Rc2Cl_ClanEvent",
     [] {
         // Money is the one part left unset, so it shows as a lone 01 after the officers. Each
         // part that is set writes its own 00 first: 00 02 04 06 is the officers with 1, 2, 3.
         auto e = std::make_shared<Rc2Cl_ClanEvent>();
         e->m_officerState = Rc2Cl_ClanEvent::OnChangeOfficers{1, 2, 3};
         e->m_infoState = Rc2Cl_ClanEvent::OnChangeInfoState{4, true, 5};
         e->m_memberState = Rc2Cl_ClanEvent::OnChangeMemberState{true, 6};
         e->m_boosterState = Rc2Cl_ClanEvent::OnChangeBoostersState{
             7, Oradun::Vorb::DateTime{5, Oradun::Vorb::DateTime::Kind::Utc}};
         return e;
     },
     "00 00 02 04 06 01 00 08 01 0A 00 01 0C 00 0E 01 0A"},  // booster end: kind Utc, ticks 5
    {"Rc2Sv_AddPlayer",
     [] { return std::make_shared<Rc2Sv_AddPlayer>(1, "a", "b", "c", 2, 3, 1, 4, nullptr); },
     "00 02 41 61 41 62 41 63 04 06 02 08 01"},
    {"Rc2Sv_CreateWorld", [] { return std::make_shared<Rc2Sv_CreateWorld>("l", "t", 2, "p"); },
     "00 41 6C 41 74 04 41 70"},
    {"Rc2Cmd_Message", [] { return std::make_shared<Rc2Cmd_Message>("a", 3); }, "00 41 61 03"},
    {"Rc2St_CustomEvent",
     [] {
         // One entry gives 00 for present, 02 for the count, then key and value. The next case
         // passes no map at all, which takes the single byte 01.
         Oradun::Vorb::OrderedMap<std::string, std::string> params;
         params.Add("k", "v");
         return std::make_shared<ST::Rc2St_CustomEvent>("e", params);
     },
     "00 41 65 00 02 41 6B 41 76"},
    {"Rc2St_CustomEvent without parameters",
     [] { return std::make_shared<ST::Rc2St_CustomEvent>("e", std::nullopt); }, "00 41 65 01"},
    {"Rc2St_PlayerGotExp", [] { return std::make_shared<Rc2St_PlayerGotExp>(1, 2, 3); }, "00 02 04 06"},
    {"Rc2St_UpdatePlayerInfo",
     [] {
         // Neither time appears in the body. Only the distance between them does, in hours: three,
         // the final 06. A fixed date makes the result independent of the clock.
         const Oradun::Vorb::DateTime now{Oradun::Vorb::DateTime::FromDate(2024, 5, 1).ticks};
         const Oradun::Vorb::DateTime created{now.ticks - 3 * 3600 * Oradun::Vorb::DateTime::TicksPerSecond};
         return std::make_shared<Rc2St_UpdatePlayerInfo>(1, "a", "b", 2, true, created, now);
     },
     "00 02 41 61 41 62 04 01 06"},
    {"Rc2St_BattleStart", [] { return std::make_shared<Rc2St_BattleStart>("t", 1, 2, 3, "s"); },
     "00 41 74 01 02 03 41 73"},
};

TEST(EventRecordBytesTest, EveryRecordAgainstItsHandWrittenBody) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto record = c.make();
        const auto want = Hex(c.hex);
        EXPECT_EQ(ToHex(record->To()), ToHex(want));
        // Reads the hand-written bytes and not the record's own output, so a mistake made the same
        // way in writing and reading cannot cancel itself out.
        auto back = std::dynamic_pointer_cast<Data>(EventDataReader::From(want, record->EventDataId(), 0));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Type(), record->Type());
        // A member the reader drops would come back as its default, so bytes that carry another
        // value would no longer match.
        EXPECT_EQ(ToHex(back->To()), ToHex(want));
    }
}

}  // namespace
