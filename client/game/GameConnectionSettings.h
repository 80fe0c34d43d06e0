#pragma once
#include <string>

#include "client/ConnectionKey.h"
#include "model/world/EGameRules.h"

namespace MMO::Client::Vantor {

// Game servers always listen here.
inline constexpr int kGameServerPort = 5140;

// What one battle's connection needs: the server the join message named,
// the battle's mode, and the port and key (tests pick a free port).
struct GameConnectionSettings {
    std::string ServerAddress;
    MMO::Common::World::EGameRules GameRules = MMO::Common::World::EGameRules::UNDEFINED;
    int GamePort = kGameServerPort;  // [Limit: 1..65535]
    std::string ConnectionKey = Vantor::ConnectionKey();
};

}  // namespace MMO::Client::Vantor
