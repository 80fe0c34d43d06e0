#include <cerrno>
#include <cstdio>

#include "model/net/Delivery.h"
#include "model/net/DisconnectReason.h"
#include "model/net/ReturnCode.h"
#include "model/net/SocketError.h"
#include "model/net/StatusCode.h"

// Names come from string literals, so each view's data ends in a null.
namespace MMO::Network {

const char* ToString(Delivery delivery) {
    return Oradun::Enums::NameOr(delivery, "Unknown").data();
}

const char* ToString(StatusCode code) {
    return Oradun::Enums::NameOr(code, "Unknown").data();
}

const char* ToString(DisconnectReason reason) {
    return Oradun::Enums::NameOr(reason, "Unknown").data();
}

const char* ToString(SocketError error) {
    return Oradun::Enums::NameOr(error, "Unknown").data();
}

SocketError SocketErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return SocketError::Success;
        case ETIMEDOUT:
            return SocketError::TimedOut;
        case ECONNREFUSED:
            return SocketError::ConnectionRefused;
        case EADDRINUSE:
            return SocketError::AddressAlreadyInUse;
        case ENETUNREACH:
        case EHOSTUNREACH:
            return SocketError::NetworkUnreachable;
        case EMSGSIZE:
            return SocketError::MessageSize;
        default:
            return SocketError::SocketFailed;
    }
}

}  // namespace MMO::Network

namespace MMO::Common {

const char* ToString(ReturnCode code) {
    if (const auto name = EnumName(code); !name.empty()) return name.data();
    // Bytes outside the table print as their number; 256 fixed slots keep the
    // returned pointer valid for the program's life.
    static char numbers[256][4];
    static bool filled = [] {
        for (int i = 0; i < 256; ++i) std::snprintf(numbers[i], sizeof numbers[i], "%d", i);
        return true;
    }();
    (void)filled;
    const int v = static_cast<int>(code);
    return (v >= 0 && v < 256) ? numbers[v] : "Unknown";
}

}  // namespace MMO::Common
