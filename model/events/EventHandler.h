#pragma once
// A handler of one record class T bound to a callback. Lives for one event.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "model/events/IEventHandler.h"
#include "model/serializer/VorbErrors.h"

namespace MMO::Common::Events {

template <class T>
class EventHandler : public IEventHandler {
public:
    using Callback = std::function<void(const T&)>;

    std::shared_ptr<T> m_data;  // the payload last set
    Callback m_handler;

    explicit EventHandler(Callback handler) : m_handler(std::move(handler)) {}

    std::shared_ptr<EventDataReader> GetData() const override { return m_data; }

    // A payload of another class throws InvalidCastError; null is kept as null.
    void SetData(std::shared_ptr<EventDataReader> data) override {
        if (!data) {
            m_data.reset();
            return;
        }
        auto typed = std::dynamic_pointer_cast<T>(data);
        if (!typed)
            throw Oradun::Vorb::InvalidCastError(std::string("The event payload is not a ") +
                                                 T::VorbTypeName() + ".");
        m_data = std::move(typed);
    }

    // The callback never sees a missing payload: without one (or without a
    // callback) nothing runs and the event counts as not handled.
    bool Exec() override {
        if (!m_data || !m_handler) return false;
        m_handler(*m_data);
        return true;
    }
};

}  // namespace MMO::Common::Events
