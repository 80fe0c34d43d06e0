#pragma once
#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Client::Vantor::GameStates {

// The game-server connection's states.
#define RC_GAMESTATE_LIST(X) X(Connected, 0) X(Disconnected, 1) X(WaitForConnect, 2)
RC_ENUM(GameState, int32_t, RC_GAMESTATE_LIST)

}  // namespace MMO::Client::Vantor::GameStates
