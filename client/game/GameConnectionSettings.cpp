#include "client/game/GameConnectionSettings.h"

namespace MMO::Client::Vantor {

const std::string& ClientConnectionKey() {
    static const std::string key = RC_CLIENT_CONNECTION_KEY;
    return key;
}

}  // namespace MMO::Client::Vantor
