#include <cerrno>
#include <cstdio>

#include "model/net/Delivery.h"
#include "model/net/DisconnectReason.h"
#include "model/net/ReturnCode.h"
#include "model/net/SocketError.h"
#include "model/net/StatusCode.h"

namespace MMO::Network {

const char* ToString(Delivery delivery) {
    switch (delivery) {
        case Delivery::Unreliable:
            return "Unreliable";
        case Delivery::ReliableUnordered:
            return "ReliableUnordered";
        case Delivery::Sequenced:
            return "Sequenced";
        case Delivery::ReliableOrdered:
            return "ReliableOrdered";
        case Delivery::ReliableSequenced:
            return "ReliableSequenced";
    }
    return "Unknown";
}

const char* ToString(StatusCode code) {
    switch (code) {
        case StatusCode::Connect:
            return "Connect";
        case StatusCode::Disconnect:
            return "Disconnect";
        case StatusCode::TimeoutDisconnect:
            return "TimeoutDisconnect";
    }
    return "Unknown";
}

const char* ToString(DisconnectReason reason) {
    switch (reason) {
        case DisconnectReason::ConnectionFailed:
            return "ConnectionFailed";
        case DisconnectReason::Timeout:
            return "Timeout";
        case DisconnectReason::HostUnreachable:
            return "HostUnreachable";
        case DisconnectReason::RemoteConnectionClose:
            return "RemoteConnectionClose";
        case DisconnectReason::DisconnectPeerCalled:
            return "DisconnectPeerCalled";
        case DisconnectReason::ConnectionRejected:
            return "ConnectionRejected";
        case DisconnectReason::InvalidProtocol:
            return "InvalidProtocol";
    }
    return "Unknown";
}

const char* ToString(SocketError error) {
    switch (error) {
        case SocketError::Success:
            return "Success";
        case SocketError::TimedOut:
            return "TimedOut";
        case SocketError::HostNotFound:
            return "HostNotFound";
        case SocketError::ConnectionRefused:
            return "ConnectionRefused";
        case SocketError::AddressAlreadyInUse:
            return "AddressAlreadyInUse";
        case SocketError::NetworkUnreachable:
            return "NetworkUnreachable";
        case SocketError::MessageSize:
            return "MessageSize";
        case SocketError::SocketFailed:
            return "SocketFailed";
    }
    return "Unknown";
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
    switch (code) {
        case ReturnCode::Ok:
            return "Ok";
        case ReturnCode::Fatal:
            return "Fatal";
        case ReturnCode::CloseConnect:
            return "CloseConnect";
        case ReturnCode::ParameterOutOfRange:
            return "ParameterOutOfRange";
        case ReturnCode::OperationNotSupported:
            return "OperationNotSupported";
        case ReturnCode::InvalidOperationParameter:
            return "InvalidOperationParameter";
        case ReturnCode::InvalidOperation:
            return "InvalidOperation";
        case ReturnCode::ItemAccessDenied:
            return "ItemAccessDenied";
        case ReturnCode::InterestAreaNotFound:
            return "InterestAreaNotFound";
        case ReturnCode::InterestAreaAlreadyExists:
            return "InterestAreaAlreadyExists";
        case ReturnCode::WorldAlreadyExists:
            return "WorldAlreadyExists";
        case ReturnCode::WorldNotFound:
            return "WorldNotFound";
        case ReturnCode::ItemAlreadyExists:
            return "ItemAlreadyExists";
        case ReturnCode::ItemNotFound:
            return "ItemNotFound";
        case ReturnCode::OnNoResponce:
            return "OnNoResponce";
    }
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
