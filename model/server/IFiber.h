/*
 * Interface through which a fiber is started and can be destroyed.
 */
#pragma once

namespace MMO::Network::Fibers {

class IFiber {
public:
    virtual ~IFiber() = default;
    virtual void Start() = 0;
};

}  // namespace MMO::Network::Fibers
