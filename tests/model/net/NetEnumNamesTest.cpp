// Names of the network enumerations as the logs print them, and the
// fallbacks for values without a member.
#include <gtest/gtest.h>

#include <string>

#include "model/net/Delivery.h"
#include "model/net/DisconnectReason.h"
#include "model/net/ReturnCode.h"
#include "model/net/SocketError.h"
#include "model/net/StatusCode.h"
#include "model/operations/EOpRet.h"
#include "model/operations/EType.h"

namespace {

using namespace MMO::Network;
using MMO::Common::EOpRet;
using MMO::Common::ReturnCode;
using MMO::Common::Operations::EType;

// Makes an enumeration value from any number, to reach the fallbacks for values that have no
// member. The cast checks no range.
template <class E>
E Raw(int v) {
    return static_cast<E>(v);
}

TEST(NetEnumNames, MembersAndFallbacks) {
    // Both sides are strings, so one table can hold several enumerations and a mismatch prints the
    // two texts.
    struct Case {
        std::string got, want;
    };
    // There are two kinds of fallback. ReturnCode and EType print the number, as 3 or 37, so that
    // an unnamed code can still be told from the log; the other enumerations print Unknown.
    // ReturnCode does so too for 300, which does not fit in one byte.
    const Case cases[] = {
        {ToString(Delivery::Unreliable), "Unreliable"},
        {ToString(Delivery::ReliableSequenced), "ReliableSequenced"},
        {ToString(Raw<Delivery>(5)), "Unknown"},
        {ToString(StatusCode::TimeoutDisconnect), "TimeoutDisconnect"},
        {ToString(Raw<StatusCode>(-1)), "Unknown"},
        {ToString(DisconnectReason::RemoteConnectionClose), "RemoteConnectionClose"},
        {ToString(DisconnectReason::InvalidProtocol), "InvalidProtocol"},
        {ToString(DisconnectReason::ServerFull), "ServerFull"},
        {ToString(Raw<DisconnectReason>(8)), "Unknown"},
        {ToString(SocketError::Success), "Success"},
        {ToString(SocketError::SocketFailed), "SocketFailed"},
        {ToString(Raw<SocketError>(8)), "Unknown"},
        {MMO::Common::ToString(ReturnCode::InterestAreaAlreadyExists), "InterestAreaAlreadyExists"},
        {MMO::Common::ToString(ReturnCode::OnNoResponce), "OnNoResponce"},
        {MMO::Common::ToString(Raw<ReturnCode>(3)), "3"},
        {MMO::Common::ToString(Raw<ReturnCode>(300)), "Unknown"},
        {MMO::Common::ToString(EOpRet::SUCCESS_NO_RESPONCE), "SUCCESS_NO_RESPONCE"},
        {MMO::Common::ToString(Raw<EOpRet>(4)), "Unknown"},
        {ToString(EType::Login), "Login"},
        {ToString(EType::Cl2Sv_SendEmojiMessage), "Cl2Sv_SendEmojiMessage"},
        {ToString(EType::Cl2Rc_DownloadData), "Cl2Rc_DownloadData"},
        {ToString(Raw<EType>(37)), "37"},
        {ToString(Raw<EType>(59)), "59"},
        {ToString(Raw<EType>(255)), "255"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // Agrees with the table, where 5 is the first Delivery value without a name.
    EXPECT_EQ(kDeliveryCount, 5);
    // Fixes the number of entries, so adding or removing an EType member fails here until the
    // count is changed too. The unnamed values 37 and 59 lie between named ones and are not
    // counted.
    EXPECT_EQ(Oradun::Enums::Entries<EType>().size(), 85u);
}

}  // namespace
