#pragma once

#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Network {

// Socket-level cause reported beside a DisconnectReason or a network error.
#define RC_SOCKET_ERROR_LIST(X) \
    X(Success, 0)               \
    X(TimedOut, 1)              \
    X(HostNotFound, 2)          \
    X(ConnectionRefused, 3)     \
    X(AddressAlreadyInUse, 4)   \
    X(NetworkUnreachable, 5)    \
    X(MessageSize, 6)           \
    X(SocketFailed, 7)
RC_ENUM(SocketError, int32_t, RC_SOCKET_ERROR_LIST)

const char* ToString(SocketError error);

// Maps an errno value to the nearest SocketError.
SocketError SocketErrorFromErrno(int err);

}  // namespace MMO::Network
