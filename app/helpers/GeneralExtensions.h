#pragma once
// Generic helpers of the application layer. Failures are exceptions with
// the texts below; the SafeCall family never lets a callback's exception
// escape.
#include <cstdint>
#include <exception>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "app/helpers/HelperLog.h"
#include "base/EnumList.h"
#include "model/serializer/VorbValues.h"

namespace Utils {

// A required argument was missing; ParamName() names it ("func").
class ArgumentNullError : public std::invalid_argument {
public:
    explicit ArgumentNullError(const std::string& param)
        : std::invalid_argument("Value cannot be null. Parameter: " + param), m_param(param) {}
    const std::string& ParamName() const { return m_param; }

private:
    std::string m_param;
};

// A helper's own failure, carrying the helper's message.
class HelperError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {
template <class F>
bool Missing(const F& f) {
    if constexpr (std::is_pointer_v<F> || std::is_constructible_v<bool, const F&>)
        return !static_cast<bool>(f);
    else
        return false;  // a lambda is never missing
}
template <class E>
concept ListedEnum = requires {
    EnumEntries(static_cast<const E*>(nullptr));
};
std::string TypeName(const std::type_info& type);
}  // namespace detail

class GeneralExtensions {
public:
    template <class C, class F>
    static bool HasAny(const C& collection, const F& func) {
        if (detail::Missing(func)) throw ArgumentNullError("func");
        for (const auto& e : collection)
            if (func(e)) return true;
        return false;
    }

    template <class C, class F>
    static auto Map(const C& collection, const F& provider) {
        if (detail::Missing(provider)) throw ArgumentNullError("provider");
        std::vector<std::decay_t<decltype(provider(*std::begin(collection)))>> out;
        out.reserve(std::size(collection));
        for (const auto& e : collection) out.push_back(provider(e));
        return out;
    }

    // func(element, accumulator) folded from initialValue.
    template <class C, class A, class F>
    static A Reduce(const C& collection, A initialValue, const F& func) {
        if (detail::Missing(func)) throw ArgumentNullError("func");
        for (const auto& e : collection) initialValue = func(e, std::move(initialValue));
        return initialValue;
    }

    template <class T>
    static std::optional<T> Last(const std::vector<T>& list) {
        if (list.empty()) return std::nullopt;
        return list.back();
    }
    template <class T>
    static std::optional<T> PopLast(std::vector<T>& list) {
        if (list.empty()) return std::nullopt;
        T last = std::move(list.back());
        list.pop_back();
        return last;
    }

    // The member of E named fromValue, else defaultValue. E is an RC_ENUM
    // enumeration; any other type logs an error and gives defaultValue.
    template <class E>
    static E TryParseEnum(std::string_view fromValue, E defaultValue) {
        if constexpr (std::is_enum_v<E> && detail::ListedEnum<E>) {
            for (const auto& entry : Oradun::Enums::Entries<E>())
                if (entry.name == fromValue) return entry.value;
        } else {
            HelperLogError("Trying to parse enum to NOT a enum type " + detail::TypeName(typeid(E)));
        }
        return defaultValue;
    }

    // selector(callSite), or an empty result when callSite is null.
    template <class P, class F>
    static auto With(const P& callSite, const F& selector) -> decltype(selector(callSite)) {
        if (!callSite) return {};
        return selector(callSite);
    }

    // The local date and time that many seconds from now (the current
    // engine context's wall clock).
    static Oradun::Vorb::DateTime MakeTime(double fromSecondsFromNow);

    // Whole days (truncated toward zero) from 1 January 2015 05:00 UTC to
    // dateTime. A Local time is first turned to UTC with the current
    // context's offset, an Unspecified one counts as UTC, so every client
    // numbers a day the same whatever its time zone; the day turns at
    // 05:00 UTC.
    static int32_t GetMultiplayerDayNumber(const Oradun::Vorb::DateTime& dateTime);

    template <class F, class... A>
    static void Call(const F& action, A&&... args) {
        if (!detail::Missing(action)) action(std::forward<A>(args)...);
    }

    // A missing action logs the warning "Null callback".
    template <class F>
    static void SafeCall(const F& action) {
        if (detail::Missing(action)) {
            HelperLogWarning("Null callback");
            return;
        }
        Guarded([&] { action(); });
    }
    // As SafeCall; a missing action does nothing.
    template <class F>
    static void SafeCallMethod(const F& action) {
        if (!detail::Missing(action)) Guarded([&] { action(); });
    }
    template <class F, class P>
    static void SafeCall(const F& action, P&& param) {
        if (!detail::Missing(action)) Guarded([&] { action(std::forward<P>(param)); });
    }
    template <class F, class P1, class P2>
    static void SafeCall(const F& action, P1&& param1, P2&& param2) {
        if (!detail::Missing(action))
            Guarded([&] { action(std::forward<P1>(param1), std::forward<P2>(param2)); });
    }

    // Null gives null; otherwise a new copy made by T's copy constructor
    // (our records copy member by member).
    template <class T>
    static std::shared_ptr<T> MemberwiseClone(const std::shared_ptr<T>& obj) {
        if (!obj) return nullptr;
        return std::make_shared<T>(*obj);
    }

    // Null gives no bytes; a string stream gives its whole content; any
    // other stream fails.
    static std::vector<uint8_t> ReadFully(std::istream* stream);
    // Exactly count bytes (<= 0: none) read in chunks of at most 4096;
    // fails on a null stream or when the stream ends first. Memory grows
    // with the bytes that arrive, not with count.
    static std::vector<uint8_t> ForcedReadBytes(std::istream* stream, int64_t count);

private:
    template <class G>
    static void Guarded(const G& call) {
        try {
            call();
        } catch (const std::exception& e) {
            HelperLogError(std::string("Exception in callback: ") + e.what());
        } catch (...) {
            HelperLogError("Exception in callback: unknown exception");
        }
    }
};

}  // namespace Utils
