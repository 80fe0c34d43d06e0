#pragma once

#include <cstdint>

namespace MMO::Network {

// Status changes a connection reports to its owner. The connection itself
// reports only Connect and Disconnect; listeners treat TimeoutDisconnect like
// Disconnect.
enum class StatusCode : int32_t {
    Connect = 0,
    Disconnect = 1,
    TimeoutDisconnect = 2,
};

const char* ToString(StatusCode code);

}  // namespace MMO::Network
