#pragma once
// Compile-time classification of declared types: which wire kind a C++ type
// is, and whether a presence byte stands before it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/OrderedMap.h"
#include "model/serializer/VorbRecord.h"
#include "model/serializer/VorbValues.h"

namespace Oradun::Vorb {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
// A value held in place behind a presence flag (the database's columns),
// declaring VorbHeldInPlace = the held type: it travels and is described
// as a shared pointer to that type would be, and Emplace() gives the reader
// the value to fill.
template <class T>
concept HeldInPlace = requires {
    typename T::VorbHeldInPlace;
};
template <HeldInPlace T>
struct IsSharedPtr<T> : std::true_type {};
template <class T>
struct IsOrderedMap : std::false_type {};
template <class K, class V, class H>
struct IsOrderedMap<OrderedMap<K, V, H>> : std::true_type {};
template <class T>
struct IsFunction : std::false_type {};
template <class S>
struct IsFunction<std::function<S>> : std::true_type {};

template <class T>
concept VorbRecordType = requires {
    T::VorbMembers();
};

// 16-, 32- and 64-bit signed integers: written in their plain or nullable form
// alone, never behind a presence byte.
template <class T>
inline constexpr bool IsFastInt =
    std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>;

// Kinds that have a nullable marker-byte form.
template <class T>
inline constexpr bool HasNullableForm =
    std::is_same_v<T, int16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, uint16_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, Decimal>;

// Value kinds written without a presence byte when held directly.
template <class T>
inline constexpr bool IsPlainValueKind =
    std::is_same_v<T, bool> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t> ||
    std::is_same_v<T, char16_t> || std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t> ||
    std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, int64_t> ||
    std::is_same_v<T, uint64_t> || std::is_same_v<T, float> || std::is_same_v<T, double> ||
    std::is_same_v<T, Decimal> || std::is_same_v<T, DateTime> || std::is_same_v<T, DateTimeOffset> ||
    std::is_same_v<T, TimeSpan> || std::is_same_v<T, Guid> || std::is_enum_v<T>;

template <class T>
constexpr bool IsValueRecord() {
    if constexpr (VorbRecordType<T>)
        return T::VorbIsValueRecord;
    else
        return false;
}

// A declared type that is a reference type: a presence byte stands before it
// (text excepted, whose length form carries absence itself).
template <class T>
inline constexpr bool IsReferenceKind = (VorbRecordType<T> && !IsValueRecord<T>()) || IsVector<T>::value
                                        || IsOrderedMap<T>::value
                                        || std::is_same_v<T, Version> || IsFunction<T>::value
                                        || IsSharedPtr<T>::value;

}  // namespace Oradun::Vorb
