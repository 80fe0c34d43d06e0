#pragma once

#include <cstdint>
#include <string>

namespace MMO::Network {

// An IPv4 address and port, as the transport reports a peer's remote end.
struct IPEndPoint {
    std::string Address;  // dotted quad, empty when unknown
    int Port = 0;

    // "address:port".
    std::string ToString() const { return Address + ":" + std::to_string(Port); }
};

}  // namespace MMO::Network
