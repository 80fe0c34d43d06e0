#pragma once
// Small records the account cache keeps.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/events/EventEnums.h"
#include "model/operations/catalog/InfoRecords.h"
#include "model/serializer/VorbValues.h"

namespace MMO::Client::Vantor {

struct SChatMessage {
    int32_t m_iAccId = 0;  // sender
    int32_t m_iChannelId = 0;
    std::string m_strName;
    std::string m_strMessage;
    std::string m_strTime;  // local time: hour, ":" and two-digit minutes
    int32_t m_iMessageId = 0;
    int32_t m_iAccountType = 0;
    uint8_t m_eType = 0;  // EChatMessageType value
    bool m_isVip = false;
    int32_t m_accLevel = 0;
};

struct GameServerInfo {
    std::string name;
    std::string connectionString;
    int32_t ping = -1;  // [Units: ms] -1 until measured
};

// The last sale the server announced.
struct SalesInfo {
    std::string token;
    int32_t vehicleId = 0;
};

struct Bundle {
    int32_t id = 0;
    Oradun::Vorb::DateTime endtime;
};

struct SpecialOffersSvInfo {
    float m_receiveTime = 0;  // game time of the answer
    std::optional<std::vector<MMO::Common::Operations::SSpecialOfferInfo>> m_offersInfo;
};

}  // namespace MMO::Client::Vantor
