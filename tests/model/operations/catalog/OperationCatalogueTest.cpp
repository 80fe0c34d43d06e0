// The table of all operations: every code's class, route and delivery, the
// start-up check, the build's platform value and registration with a manager.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "model/operations/OperationTable.h"
#include "model/operations/catalog/ClientPlatform.h"
#include "model/operations/catalog/OperationCatalogue.h"

using namespace MMO::Common::Operations;
using MMO::Network::Delivery;

TEST(OperationCatalogue, StartUpCheckFindsNothing) {
    EXPECT_EQ(CheckOperationCatalogue(), std::vector<std::string>{});
}

// Every code 0 to 86 (and beyond): only Move and LookToPoint go sequenced,
// every other operation reliable; the reserved codes and bytes past the code
// space have no operation.
TEST(OperationCatalogue, DeliveryOfEveryCode) {
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const OperationEntry& e = OperationEntryOf(uint8_t(code));
        if (code == 37 || code == 59 || code > 86) {
            EXPECT_FALSE(e.HasOperation());
            EXPECT_TRUE(e.name.empty());
            continue;
        }
        ASSERT_TRUE(e.HasOperation());
        EXPECT_EQ(static_cast<int>(e.code), code);
        const bool movement = code == 3 || code == 4;
        EXPECT_EQ(e.delivery, movement ? Delivery::Sequenced : Delivery::ReliableOrdered);
        EXPECT_EQ(e.Reliable(), !movement);
    }
    // What a sender hands to RequestOperation as its reliable flag.
    EXPECT_FALSE(Move::kReliable);
    EXPECT_FALSE(LookToPoint::kReliable);
    EXPECT_TRUE(Login::kReliable);
    EXPECT_TRUE(Cl2Sv_Jump::kReliable);
}

// Class names are the code names; routes by the table of receivers.
TEST(OperationCatalogue, NamesAndRoutes) {
    struct Case {
        int code;
        const char* name;
        EOperationRoute route;
        bool clientRegisters;
    };
    const Case cases[] = {
        {0, "Login", EOperationRoute::Cl2Rc, true},
        {1, "EnterToWorld", EOperationRoute::Cl2Sv, true},
        {2, "ExitWorld", EOperationRoute::Cl2Sv, false},
        {9, "GameRequest", EOperationRoute::Cl2Rc, true},
        {10, "Sv2Rc_GameResult", EOperationRoute::Sv2Rc, false},
        {11, "TryBuyVehicle", EOperationRoute::Cl2Rc, true},
        {12, "Cl2Sv_CheatsDetected", EOperationRoute::Cl2Sv, true},
        {15, "Cl2Sv_BuyGolds", EOperationRoute::Cl2Rc, true},  // named for the game server
        {16, "Cmd2Rc_ExecCommand", EOperationRoute::Cmd2Rc, false},
        {17, "Sv2Rc_GameEnd", EOperationRoute::Sv2Rc, false},
        {47, "Cl2Rc_GetClanInfo", EOperationRoute::Cl2Rc, true},
        {74, "Sv2Rc_PlayerGameResult", EOperationRoute::Sv2Rc, false},
        {79, "Cl2St_GetTop", EOperationRoute::Cl2St, true},
        {80, "Cl2St_GetProfile", EOperationRoute::Cl2St, true},
        {86, "Cl2Rc_DownloadData", EOperationRoute::Cl2Rc, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OperationEntry& e = OperationEntryOf(uint8_t(c.code));
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.route, c.route);
        EXPECT_EQ(e.clientRegisters, c.clientRegisters);
    }
    for (const auto& e : kOperationList) EXPECT_EQ(e.name, EnumName(e.code));
}

// A made operation reports its code and registers with a manager's table
// once per code.
TEST(OperationCatalogue, EveryOperationRegistersUnderItsCode) {
    MMO::Common::OperationTable table;
    for (const auto& e : kOperationList) {
        auto op = e.create();
        EXPECT_EQ(op->OpType(), e.code) << e.name;
        EXPECT_TRUE(table.Register(op, nullptr)) << e.name;
        EXPECT_FALSE(table.Register(e.create(), nullptr)) << e.name;
    }
    EXPECT_FALSE(table.Find(EType(37)));
    EXPECT_TRUE(table.Find(EType::Cl2Rc_DownloadData));
}

// A build for anything but Android logs in as IOS (2), the value servers
// expect of every platform that is not Android.
TEST(OperationCatalogue, PlatformIdOfThisBuild) {
    EXPECT_EQ(kClientPlatformId, kNonAndroidPlatformId);
    EXPECT_EQ(kNonAndroidPlatformId, 2);
    EXPECT_EQ(Login::Request{}.m_platformId, 0);  // the record itself starts at 0
}

// Names from the one list of each nested enumeration.
TEST(OperationCatalogue, EnumerationNames) {
    EXPECT_EQ(EnumName(ELoginType::eINVALID_DB_VERSION), "eINVALID_DB_VERSION");
    EXPECT_EQ(static_cast<int>(ELoginType::eADMIN), 777);
    EXPECT_EQ(EnumName(Cl2Rc_TryReleaseBox::EItemType::VEHICLE), "VEHICLE");
    EXPECT_EQ(EnumName(Cl2Rc_TryCreateClan::ErrCode::USER_NOT_VIP), "USER_NOT_VIP");
    EXPECT_EQ(static_cast<int>(Cl2Rc_BuyTimeByVideoAds::ETimerType::GAME_REWARD_BONUS), 3);
    EXPECT_EQ(EnumName(Cl2Sv_AiRequest::EAiReqType::eSET_PATH), "eSET_PATH");
    EXPECT_EQ(EnumName(SSpecialOfferInfo::EType::BOX), "BOX");
    EXPECT_EQ(EnumName(EBalansingState::eINVALID_WORLD), "eINVALID_WORLD");
    EXPECT_TRUE(EnumName(EGroupAction(9)).empty());
}
