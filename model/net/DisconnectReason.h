#pragma once

#include <cstdint>

namespace MMO::Network {

// Why a transport connection ended (see docs/net.md for how each is detected).
enum class DisconnectReason : int32_t {
    ConnectionFailed = 0,
    Timeout = 1,
    HostUnreachable = 2,
    RemoteConnectionClose = 3,
    DisconnectPeerCalled = 4,
    ConnectionRejected = 5,
    InvalidProtocol = 6,
};

const char* ToString(DisconnectReason reason);

}  // namespace MMO::Network
