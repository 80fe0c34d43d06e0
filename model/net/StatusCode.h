#pragma once

#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Network {

// Status changes a connection reports to its owner. The connection itself
// reports only Connect and Disconnect; listeners treat TimeoutDisconnect like
// Disconnect.
#define RC_STATUS_CODE_LIST(X) X(Connect, 0) X(Disconnect, 1) X(TimeoutDisconnect, 2)
RC_ENUM(StatusCode, int32_t, RC_STATUS_CODE_LIST)

const char* ToString(StatusCode code);

}  // namespace MMO::Network
