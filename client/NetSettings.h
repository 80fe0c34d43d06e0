#pragma once
// Where the client's connections go.
#include <cstdint>
#include <string>

#include "model/world/EGameRules.h"

namespace MMO::Client::Vantor {

class NetSettings {
public:
    virtual ~NetSettings() = default;

    std::string ApplicationName;  // carried; no connection reads it
    std::string ServerAddress;    // the reception server
    std::string WorldName;        // carried; no connection reads it
    MMO::Common::World::EGameRules GameRules = MMO::Common::World::EGameRules::UNDEFINED;
    std::string StatsServerAddress;
    int32_t StatsServerPort = 5163;
    int32_t ServerPort = 5161;

    const std::string& DeterminatedServerAddress() const { return ServerAddress; }
};

}  // namespace MMO::Client::Vantor
