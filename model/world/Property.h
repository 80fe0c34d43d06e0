#pragma once
// A named observable value. Writing a different value stores it first, then
// tells every listener once, in the order added, with (name, new value).
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "model/world/PropertyValue.h"

namespace MMO::Common::World {

// An untyped value that is not of the property's kind.
class InvalidPropertyCastError : public std::runtime_error {
public:
    InvalidPropertyCastError() : std::runtime_error("Specified cast is not valid.") {}
};

class IProperty {
public:
    virtual ~IProperty() = default;
    // Converts val to the property's kind and writes it as the value.
    virtual void SetValue(const PropertyValue& val) = 0;
};

template <class T>
class Property : public IProperty {
public:
    using Listener = std::function<void(const std::string& name, const T& value)>;
    // A listener's identity: RemoveListener takes the handle AddListener was given.
    using ListenerHandle = std::shared_ptr<const Listener>;

    // Nobody is told of the initial value.
    Property(std::string strName, T val) : m_value(std::move(val)), m_name(std::move(strName)) {}

    const std::string& Name() const { return m_name; }
    const T& Value() const { return m_value; }

    // An equal value changes nothing. A listener that throws stops the rest;
    // the new value is already stored.
    void Value(T val) {
        if (m_value == val) return;
        m_value = std::move(val);
        // Listeners may add or remove listeners; this change goes to the list as it was.
        auto listeners = m_listeners;
        for (const auto& l : listeners) (*l)(m_name, m_value);
    }

    // Only a value of exactly the property's kind is accepted; the absent
    // value fits an optional kind alone. Otherwise InvalidPropertyCastError,
    // the value unchanged.
    void SetValue(const PropertyValue& val) override { Value(Convert(val)); }

    // Appends action; with bInitCall, then calls action alone once with the current value.
    void AddListener(const ListenerHandle& action, bool bInitCall = false) {
        if (!action) return;
        m_listeners.push_back(action);
        if (bInitCall) (*action)(m_name, m_value);
    }
    ListenerHandle AddListener(Listener action, bool bInitCall = false) {
        auto handle = std::make_shared<const Listener>(std::move(action));
        AddListener(handle, bInitCall);
        return handle;
    }
    // Removes the last added occurrence of action.
    void RemoveListener(const ListenerHandle& action) {
        auto it = std::find(m_listeners.rbegin(), m_listeners.rend(), action);
        if (it != m_listeners.rend()) m_listeners.erase(std::next(it).base());
    }

    size_t ListenerCount() const { return m_listeners.size(); }

private:
    template <class U>
    struct IsOpt : std::false_type {};
    template <class U>
    struct IsOpt<std::optional<U>> : std::true_type {};

    static T Convert(const PropertyValue& val) {
        if constexpr (IsOpt<T>::value) {
            if (std::holds_alternative<std::monostate>(val)) return T{};
            if (const auto* v = std::get_if<typename T::value_type>(&val)) return T{*v};
        } else {
            if (const auto* v = std::get_if<T>(&val)) return *v;
        }
        throw InvalidPropertyCastError();
    }

    T m_value;
    std::vector<ListenerHandle> m_listeners;  // empty when nobody listens
    std::string m_name;
};

}  // namespace MMO::Common::World
