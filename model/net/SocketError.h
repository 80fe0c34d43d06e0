#pragma once

#include <cstdint>

namespace MMO::Network {

// Socket-level cause reported beside a DisconnectReason or a network error.
enum class SocketError : int32_t {
    Success = 0,
    TimedOut,
    HostNotFound,
    ConnectionRefused,
    AddressAlreadyInUse,
    NetworkUnreachable,
    MessageSize,
    SocketFailed,
};

const char* ToString(SocketError error);

// Maps an errno value to the nearest SocketError.
SocketError SocketErrorFromErrno(int err);

}  // namespace MMO::Network
