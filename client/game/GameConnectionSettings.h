#pragma once
#include <string>

#include "client/ConnectionKey.h"
#include "client/NetSettings.h"

namespace MMO::Client::Vantor {

// Game servers always listen here.
inline constexpr int kGameServerPort = 5140;

// What one battle's connection needs: the shared settings with the server
// the join message named (ServerAddress) and the battle's mode (GameRules),
// and the port and key (tests pick a free port; ServerPort is not used).
struct GameConnectionSettings : NetSettings {
    GameConnectionSettings() = default;
    explicit GameConnectionSettings(std::string serverAddress) { ServerAddress = std::move(serverAddress); }
    int GamePort = kGameServerPort;  // [Limit: 1..65535]
    std::string ConnectionKey = Vantor::ConnectionKey();
};

}  // namespace MMO::Client::Vantor
