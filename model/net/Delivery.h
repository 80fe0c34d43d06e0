#pragma once

#include <cstdint>

namespace MMO::Network {

// How the transport carries one message. The values go to the transport
// unchanged: each one is its own transport channel.
enum class Delivery : int32_t {
    Unreliable = 0,
    ReliableUnordered = 1,
    Sequenced = 2,
    ReliableOrdered = 3,
    ReliableSequenced = 4,
};

// Number of Delivery values (one transport channel each).
inline constexpr int kDeliveryCount = 5;

const char* ToString(Delivery delivery);

}  // namespace MMO::Network
