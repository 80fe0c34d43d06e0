#pragma once
// One event's handling: the payload record and the step that runs it. The
// payload is typed as the common base; EventHandler<T> narrows it.
#include <memory>

#include "model/events/EventDataReader.h"

namespace MMO::Common::Events {

class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual std::shared_ptr<EventDataReader> GetData() const = 0;
    virtual void SetData(std::shared_ptr<EventDataReader> data) = 0;
    // Runs the handling; whether the event was handled.
    virtual bool Exec() = 0;
};

}  // namespace MMO::Common::Events
