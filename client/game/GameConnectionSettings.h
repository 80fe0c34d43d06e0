#pragma once
#include <string>

#include "model/world/EGameRules.h"

namespace MMO::Client::Vantor {

// Game servers always listen here.
inline constexpr int kGameServerPort = 5140;

// The connection key of the build (RC_CONNECTION_KEY, shared by every
// connection of the client). Never log it.
const std::string& ClientConnectionKey();

// What one battle's connection needs: the server the join message named,
// the battle's mode, and the port and key (tests pick a free port).
struct GameConnectionSettings {
    std::string ServerAddress;
    MMO::Common::World::EGameRules GameRules = MMO::Common::World::EGameRules::UNDEFINED;
    int GamePort = kGameServerPort;  // [Limit: 1..65535]
    std::string ConnectionKey = ClientConnectionKey();
};

}  // namespace MMO::Client::Vantor
