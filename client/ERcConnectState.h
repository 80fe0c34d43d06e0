#pragma once
#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Client::Vantor {

// The reception connection's states.
#define RC_ERCCONNECTSTATE_LIST(X) X(DISCONNECT, 0) X(WAITING_FOR_CONNECT, 1) X(CONNECT, 2)
RC_ENUM(ERcConnectState, int32_t, RC_ERCCONNECTSTATE_LIST)

}  // namespace MMO::Client::Vantor
