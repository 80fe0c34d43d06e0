// Payloads and frames of the worked examples, and the records' starting
// values. Bytes written by hand from the field tables.
#include <gtest/gtest.h>

#include "model/net/MessageFrames.h"
#include "model/operations/catalog/OperationCatalogue.h"
#include "tests/model/serializer/TestBytes.h"

using namespace MMO::Common::Operations;
using TestBytes::Hex;
using TestBytes::ToHex;

namespace {

template <class R>
R Read(const std::vector<uint8_t>& bytes) {
    return *MMO::Common::OperationData::From<R>(bytes, 0);
}

}  // namespace

TEST(OperationWorkedExamples, RequestPayloads) {
    EXPECT_EQ(ToHex(Cl2Rc_GetBoxesState::Request{}.To()), "00");
    EXPECT_EQ(ToHex(Cl2Sv_Jump::Request{}.To()), "00");

    Cl2Rc_TryChangeName::Request name;
    name.m_name = "abc";
    EXPECT_EQ(ToHex(name.To()), "00 43 61 62 63");

    Cl2Rc_TryStartUpgrade::Request status;
    status.m_itemId = -1;
    status.m_checkStatusOnly = true;
    EXPECT_EQ(ToHex(status.To()), "00 01 01");

    Cl2Sv_TrySpawn::Request spawn;
    spawn.m_vehicleSlotId = 2;
    EXPECT_EQ(ToHex(spawn.To()), "00 04");

    Cl2St_GetTop::Request top;
    top.m_myAccId = 1234;
    top.m_topName = "global.top100";
    EXPECT_EQ(ToHex(top.To()), "00 A4 13 4D 67 6C 6F 62 61 6C 2E 74 6F 70 31 30 30");

    // Any region: -1.
    Cl2Rc_FindClan::Request find;
    find.m_regionId = -1;
    EXPECT_EQ(ToHex(find.To()), "00 01 00");
}

// A settings request carries one part; the other two are null.
TEST(OperationWorkedExamples, ClanSettingsCarryOnePart) {
    Cl2Rc_ClanChangeSettings::Request level;
    level.m_levelUp = Cl2Rc_ClanChangeSettings::ChangeLevel{true};
    EXPECT_EQ(ToHex(level.To()), "00 01 01 00 01");

    Cl2Rc_ClanChangeSettings::Request officer;
    officer.m_officerState = Cl2Rc_ClanChangeSettings::ChangeOfficerState{77, true};
    const auto officerBytes = Hex("00 00 9A 01 01 01 01");
    EXPECT_EQ(ToHex(officer.To()), ToHex(officerBytes));
    const auto back = Read<Cl2Rc_ClanChangeSettings::Request>(officerBytes);
    ASSERT_TRUE(back.m_officerState);
    EXPECT_EQ(back.m_officerState->m_id, 77);
    EXPECT_TRUE(back.m_officerState->m_officer);
    EXPECT_FALSE(back.m_publicState);
    EXPECT_FALSE(back.m_levelUp);
}

// A shot without hits carries a null list, not an empty one.
TEST(OperationWorkedExamples, ShotWithoutHitsHasANullList) {
    TryAttack::Request shot;
    shot.m_fSpawnPosX = 0.5f;
    shot.m_fSpawnPosY = 2.0f;
    shot.m_fSpawnPosZ = -2.0f;
    shot.m_fSpawnDirX = 1.0f;
    shot.m_fSpawnDirY = 100.0f;
    shot.m_fSpawnDirZ = 0.0f;
    shot.m_slotId = 3;
    shot.m_spendingBullets = 1;
    EXPECT_EQ(ToHex(shot.To()), "00 BF C0 01 C0 02 80 3F 02 C8 42 80 06 01 01");
    shot.m_hits.emplace();
    EXPECT_EQ(ToHex(shot.To()), "00 BF C0 01 C0 02 80 3F 02 C8 42 80 06 01 00 00");
    shot.m_hits->push_back({5, 2});  // BODY
    EXPECT_EQ(ToHex(shot.To()), "00 BF C0 01 C0 02 80 3F 02 C8 42 80 06 01 00 02 00 0A 02");
}

// Movement: a present position (presence, x, y, z), roll, dt, flags.
TEST(OperationWorkedExamples, MoveRequest) {
    Move::Request move;
    move.m_pos = MMO::Common::Vec3(1.0f, 0.0f, 0.5f);
    move.m_roll = 100.0f;
    move.m_dt = 0.1f;
    move.m_flags = 1;
    const auto bytes = Hex("00 00 02 80 3F 80 BF 02 C8 42 04 CD CC CC 3D 01");
    EXPECT_EQ(ToHex(move.To()), ToHex(bytes));
    const auto back = Read<Move::Request>(bytes);
    ASSERT_TRUE(back.m_pos);
    EXPECT_EQ(back.m_pos->z, 0.5f);
    EXPECT_EQ(back.m_dt, 0.1f);
    EXPECT_EQ(back.m_flags, 1);
}

TEST(OperationWorkedExamples, Frames) {
    using namespace MMO::Network::MessageFrames;
    Cl2Rc_TryChangeName::Request name;
    name.m_name = "abc";
    EXPECT_EQ(ToHex(WriteRequest(uint8_t(Cl2Rc_TryChangeName::kType), 1, name.To())),
              "6F 0D 01 00 00 00 00 43 61 62 63");

    // The answer to a spawn request with exchange id 7: an empty response.
    EXPECT_EQ(ToHex(WriteResponse(MMO::Common::ReturnCode::Ok, uint8_t(Cl2Sv_TrySpawn::kType), 7,
                                  Cl2Sv_TrySpawn::Response{}.To())),
              "6F 00 24 07 00 00 00 00");

    // A server-started exchange (id -1) carrying the box slots.
    Cl2Rc_GetBoxesState::Response boxes;
    boxes.m_state = RcBoxesState{1005, 5, -1, 0, 1, 60};
    EXPECT_EQ(ToHex(WriteResponse(MMO::Common::ReturnCode::Ok, uint8_t(Cl2Rc_GetBoxesState::kType), -1,
                                  boxes.To())),
              "6F 00 3E FF FF FF FF 00 00 DA 0F 0A 01 00 02 78");
}

// Every field starts at its default except the login's protocol and free
// parameter text and the release's bought box.
TEST(OperationWorkedExamples, StartingValues) {
    const Login::Request login;
    EXPECT_EQ(login.m_protocol, "R11");
    EXPECT_EQ(login.m_jsonParams, "");
    EXPECT_FALSE(login.m_accessGuid);
    // Absent token, "R11", absent version, "", 0, 0, three absent texts.
    EXPECT_EQ(ToHex(login.To()), "00 80 43 52 31 31 80 40 00 00 80 80 80");
    EXPECT_EQ(Login::PROTOCOL_ID, "R11");

    EXPECT_EQ(Cl2Rc_TryReleaseBox::Request{}.m_buyBoxId, -1);
    EXPECT_EQ(ToHex(Cl2Rc_TryReleaseBox::Request{}.To()), "00 00 01");

    // Any other record: a default one reads back from its presence byte alone.
    const std::vector<uint8_t> bare = {0x00};
    for (const auto& e : kOperationList) {
        if (e.code == EType::Login || e.code == EType::Cl2Rc_TryReleaseBox) continue;
        SCOPED_TRACE(std::string(e.name));
        EXPECT_EQ(e.readRequest(bare, 0)->To(), e.newRequest()->To());
        EXPECT_EQ(e.readResponse(bare, 0)->To(), e.newResponse()->To());
    }
}

TEST(OperationWorkedExamples, LoginRequestAsTheClientFillsIt) {
    Login::Request login;
    login.m_accessGuid = "g";
    login.m_dataVersion = "7";
    login.m_timeUtcOffsetMinutes = 210;  // UTC+3:30
    login.m_platformId = 0;
    login.m_countryCode = "Unknown";
    login.m_city = "Unknown";
    login.m_deviceInfo = "";
    EXPECT_EQ(ToHex(login.To()),
              "00 41 67 43 52 31 31 41 37 40 A4 03 00 47 55 6E 6B 6E 6F 77 6E 47 55 6E 6B 6E 6F 77 6E 40");
}
