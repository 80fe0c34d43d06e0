#pragma once
// A value with change listeners: setting it stores the value and then
// calls every listener with it, also when it did not change.
#include <functional>
#include <utility>

#include "app/helpers/Event.h"

namespace Utils {

template <class T>
class PropValue {
public:
    PropValue() = default;
    explicit PropValue(T value) : m_value(std::move(value)) {}

    const T& Value() const { return m_value; }
    void SetValue(T value) {
        m_value = std::move(value);
        m_listeners.Invoke(m_value);
    }

    Subscription AddListener(std::function<void(const T&)> action) {
        return m_listeners.AddListener(std::move(action));
    }
    // With bInitCall the action is called at once with the current value.
    Subscription AddListener(std::function<void(const T&)> action, bool bInitCall) {
        if (bInitCall && action) action(m_value);
        return m_listeners.AddListener(std::move(action));
    }
    void RemoveListener(Subscription& subscription) { m_listeners.RemoveListener(subscription); }

private:
    T m_value{};
    Event<const T&> m_listeners{"PropValue listener"};
};

}  // namespace Utils
