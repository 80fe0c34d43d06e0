#pragma once
// What a receiving connection implements: a new handler for each code it
// handles, null for every other code.
#include <memory>

#include "model/events/EDataType.h"
#include "model/events/IEventHandler.h"

namespace MMO::Common::Events {

class IEventDataDb {
public:
    virtual ~IEventDataDb() = default;
    virtual std::shared_ptr<IEventHandler> Instance(EDataType type) = 0;
};

}  // namespace MMO::Common::Events
