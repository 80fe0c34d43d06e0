#pragma once

#include <cstdint>

#include "base/EnumList.h"

namespace MMO::Network {

// How the transport carries one message. The values go to the transport
// unchanged: each one is its own transport channel.
#define RC_DELIVERY_LIST(X) \
    X(Unreliable, 0)        \
    X(ReliableUnordered, 1) \
    X(Sequenced, 2)         \
    X(ReliableOrdered, 3)   \
    X(ReliableSequenced, 4)
RC_ENUM(Delivery, int32_t, RC_DELIVERY_LIST)

// Number of Delivery values (one transport channel each).
inline constexpr int kDeliveryCount = static_cast<int>(Oradun::Enums::Entries<Delivery>().size());

const char* ToString(Delivery delivery);

}  // namespace MMO::Network
