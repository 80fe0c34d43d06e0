#pragma once

#include "model/net/Delivery.h"

namespace MMO::Network {

// Send options of one message.
struct SendParameters {
    Delivery DeliveryMethod = Delivery::ReliableOrdered;

    SendParameters() = default;
    explicit SendParameters(Delivery deliveryMethod) : DeliveryMethod(deliveryMethod) {}
};

}  // namespace MMO::Network
