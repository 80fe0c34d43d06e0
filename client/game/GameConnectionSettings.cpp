/*
 * Passes the shared client connection key on by reference.
 */
#include "client/game/GameConnectionSettings.h"

#include "client/ConnectionKey.h"

namespace MMO::Client::Vantor {

const std::string& ClientConnectionKey() {
    return ConnectionKey();
}

}  // namespace MMO::Client::Vantor
