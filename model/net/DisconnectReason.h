#pragma once

#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Network {

// Why a transport connection ended (see docs/net.md for how each is detected).
#define RC_DISCONNECT_REASON_LIST(X) \
    X(ConnectionFailed, 0)           \
    X(Timeout, 1)                    \
    X(HostUnreachable, 2)            \
    X(RemoteConnectionClose, 3)      \
    X(DisconnectPeerCalled, 4)       \
    X(ConnectionRejected, 5)         \
    X(InvalidProtocol, 6)            \
    X(ServerFull, 7)
RC_ENUM(DisconnectReason, int32_t, RC_DISCONNECT_REASON_LIST)

const char* ToString(DisconnectReason reason);

}  // namespace MMO::Network
