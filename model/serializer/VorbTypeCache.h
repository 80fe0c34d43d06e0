/*
 * Builds and caches run-time descriptions of declared types. TypeOf makes a light handle holding a
 * pointer to Describe, and GetTypeInfo calls that function when the cache has no entry. Describe
 * walks a record's member list and has DescribeKind set the flags and type code of each member,
 * passing the cache along so that nested records get entries too. DescribeKind tests types in much
 * the way the encoder does, so a new wire type needs a branch in both places.
 */
#pragma once
// Run-time descriptions of declared types, built from the compile-time member
// lists. The encoder itself walks the member lists directly; descriptions
// serve tools, tests and code that inspects a record's layout.
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "model/serializer/VorbTraits.h"

namespace Oradun::Vorb {

// Records, maps, callables and lists other than byte vectors have no code here and stay Unknown.
// Tell them apart by the flags of VorbMemberInfo.
enum class EnVorbKnownType : int32_t {
    Unknown = 0,
    Int16 = 1,
    Int32 = 2,
    Int64 = 3,
    UInt16 = 4,
    UInt32 = 5,
    UInt64 = 6,
    Double = 7,
    Decimal = 8,
    Single = 9,
    Byte = 10,
    SByte = 11,
    ByteArray = 12,
    String = 13,
    Char = 14,
    Guid = 15,
    Bool = 16,
    Enum = 17,
    DateTime = 18,
    DateTimeOffset = 19,
    TimeSpan = 20,
    Version = 25,
};

enum class EnVorbMemberType : int32_t { Object = 0, Property = 1, Field = 2 };

struct VorbMemberInfo;

// A handle to a declared type: its identity, its name and how to describe it.
struct VorbType {
    // The identity alone decides equality and serves as the cache key; the name is for display. As
    // typeid ignores top-level const, T and const T share one identity.
    std::type_index id;
    const char* name;
    std::shared_ptr<VorbMemberInfo> (*describe)(class VorbTypeCache*);
    bool operator==(const VorbType& o) const { return id == o.id; }
};
template <class T>
VorbType TypeOf();

struct VorbMemberInfo {
    virtual ~VorbMemberInfo() = default;
    bool IsNullable = false;
    bool IsGeneric = false;
    bool IsDictionary = false;
    bool IsCollection = false;
    bool IsArray = false;
    bool IsSupportedPrimitive = false;
    bool IsContainerObject = false;
    EnVorbMemberType MemberType = EnVorbMemberType::Object;
    EnVorbKnownType KnownType = EnVorbKnownType::Unknown;
    // The member's name, for a member of a record; empty for a type.
    std::string Info;
    // Set for an optional of anything but text. An optional text is described just like a plain
    // one, and a shared pointer is only marked nullable.
    std::optional<VorbType> NullableUnderlyingType;
    // Element type of a list; key and value types of a map.
    std::optional<VorbType> ElementType, KeyType, ValueType;
    // For property members: type-erased accessors. The value pointer points
    // to a value of the member's declared type.
    std::function<void(void* target, const void* value)> PropertySetter;
    // The getter assigns to the value behind the pointer, so the caller must pass a live object of
    // the declared type, not raw storage.
    std::function<void(const void* target, void* value)> PropertyGetter;
};

// Made for records alone, and handed out as a pointer to the base. A caller that wants Members has
// to downcast, which the virtual destructor makes possible with a dynamic cast.
struct VorbTypeInfo : VorbMemberInfo {
    std::vector<std::shared_ptr<const VorbMemberInfo>> Members;
};

// Per-serializer map from declared type to description. Lookups take a
// shared lock and may run beside an insertion; an insertion never replaces
// an entry already present.
class VorbTypeCache {
public:
    // With generate false, a type that is not cached gives a null pointer and nothing is built.
    std::shared_ptr<const VorbMemberInfo> GetTypeInfo(const VorbType& type, bool generate);
    template <class T>
    std::shared_ptr<const VorbMemberInfo> GetTypeInfo(bool generate = true) {
        return GetTypeInfo(TypeOf<T>(), generate);
    }
    void Initialize(std::initializer_list<VorbType> types) {
        for (const auto& t : types) GetTypeInfo(t, true);
    }
    template <class T>
    void Initialize() {
        GetTypeInfo(TypeOf<T>(), true);
    }
    void ClearCache();
    bool RemoveEntry(const VorbType& type);
    size_t Count() const;

    // Keeps `info` unless an entry for the type is already there; returns the
    // entry that stays.
    std::shared_ptr<const VorbMemberInfo> CacheInsert(const VorbType& type,
                                                      std::shared_ptr<const VorbMemberInfo> info);

    template <class T>
    static T CreateInstance() {
        return T{};
    }
    template <class T>
    static std::shared_ptr<T> CreateInstanceDirect() {
        return std::make_shared<T>();
    }

private:
    // Mutable so that the const Count can lock it.
    mutable std::shared_mutex _lock;
    std::unordered_map<std::type_index, std::shared_ptr<const VorbMemberInfo>> _cache;
};

namespace detail {

template <class T>
std::shared_ptr<VorbMemberInfo> Describe(VorbTypeCache* cache);

template <class T>
void DescribeKind(VorbMemberInfo& d, VorbTypeCache* cache) {
    using K = EnVorbKnownType;
    if constexpr (std::is_same_v<T, std::string>) {
        d.KnownType = K::String;
        d.IsNullable = d.IsSupportedPrimitive = true;
    } else if constexpr (IsOptional<T>::value) {
        using U = typename T::value_type;
        // The held type fills in its code and flags first, and the wrapper then adds to them. An
        // optional int32_t thus ends as Int32, a supported primitive and nullable, with int32_t as
        // its underlying type.
        DescribeKind<U>(d, cache);
        d.IsNullable = true;
        if constexpr (!std::is_same_v<U, std::string>) d.NullableUnderlyingType = TypeOf<U>();
    } else if constexpr (IsSharedPtr<T>::value) {
        // Const is stripped because the branches compare exact types, so a pointer to const T is
        // described like a pointer to T.
        DescribeKind<std::remove_const_t<typename T::element_type>>(d, cache);
        d.IsNullable = true;
    } else if constexpr (std::is_same_v<T, char16_t>)
        d.KnownType = K::Char;
    else if constexpr (std::is_same_v<T, bool>)
        d.KnownType = K::Bool;
    else if constexpr (std::is_same_v<T, DateTime>)
        d.KnownType = K::DateTime;
    else if constexpr (std::is_same_v<T, DateTimeOffset>)
        d.KnownType = K::DateTimeOffset;
    else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
        // Must precede the general vector branch. A byte vector counts as an array with a code of
        // its own, not as a collection, and gets no ElementType.
        d.KnownType = K::ByteArray;
        d.IsArray = d.IsNullable = true;
    } else if constexpr (std::is_enum_v<T>)
        d.KnownType = K::Enum;
    else if constexpr (IsOrderedMap<T>::value) {
        d.IsDictionary = d.IsGeneric = d.IsNullable = true;
        d.KeyType = TypeOf<typename T::key_type>();
        d.ValueType = TypeOf<typename T::mapped_type>();
    } else if constexpr (IsVector<T>::value) {
        d.IsGeneric = d.IsCollection = d.IsArray = d.IsNullable = true;
        // Only a handle is kept, so an element type that is a record does not enter the cache
        // here. Pass the handle to GetTypeInfo to describe it.
        d.ElementType = TypeOf<typename T::value_type>();
    } else if constexpr (std::is_same_v<T, TimeSpan>)
        d.KnownType = K::TimeSpan;
    else if constexpr (std::is_same_v<T, Version>) {
        d.KnownType = K::Version;
        d.IsNullable = true;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        d.KnownType = K::Int32;
        d.IsSupportedPrimitive = true;
    } else if constexpr (std::is_same_v<T, int64_t>) {
        d.KnownType = K::Int64;
        d.IsSupportedPrimitive = true;
    } else if constexpr (std::is_same_v<T, int16_t>) {
        d.KnownType = K::Int16;
        d.IsSupportedPrimitive = true;
    } else if constexpr (std::is_same_v<T, double>)
        d.KnownType = K::Double;
    else if constexpr (std::is_same_v<T, Decimal>)
        d.KnownType = K::Decimal;
    else if constexpr (std::is_same_v<T, float>)
        d.KnownType = K::Single;
    else if constexpr (std::is_same_v<T, uint8_t>)
        d.KnownType = K::Byte;
    else if constexpr (std::is_same_v<T, int8_t>)
        d.KnownType = K::SByte;
    else if constexpr (std::is_same_v<T, uint16_t>)
        d.KnownType = K::UInt16;
    else if constexpr (std::is_same_v<T, uint32_t>)
        d.KnownType = K::UInt32;
    else if constexpr (std::is_same_v<T, uint64_t>)
        d.KnownType = K::UInt64;
    else if constexpr (std::is_same_v<T, Guid>)
        d.KnownType = K::Guid;
    else if constexpr (IsFunction<T>::value) {
        d.IsContainerObject = d.IsNullable = true;  // a record with no members
    } else if constexpr (VorbRecordType<T>) {
        d.IsContainerObject = true;
        d.IsNullable = !T::VorbIsValueRecord;
        // The member's own description holds only flags, so the nested record's member list is
        // found through the cache. A null cache skips this step.
        if (cache) cache->GetTypeInfo(TypeOf<T>(), true);  // nested records enter the cache
    } else {
        static_assert(sizeof(T) == 0, "type has no wire form");
    }
}

template <class T, class M>
std::shared_ptr<const VorbMemberInfo> DescribeMember(const M& member, VorbTypeCache* cache) {
    using V = typename MemberValueType<M>::Type;
    auto d = std::make_shared<VorbMemberInfo>();
    DescribeKind<V>(*d, cache);
    d->Info = member.name;
    if constexpr (M::IsProperty) {
        d->MemberType = EnVorbMemberType::Property;
        // The lambdas capture nothing and call static accessors, so they stay valid after the
        // member descriptor is gone. Both pointers are cast unchecked: target must be exactly a T
        // and value exactly a V.
        d->PropertySetter = [](void* target, const void* value) {
            M::Set(*static_cast<T*>(target), *static_cast<const V*>(value));
        };
        d->PropertyGetter = [](const void* target, void* value) {
            *static_cast<V*>(value) = M::Get(*static_cast<const T*>(target));
        };
    } else {
        d->MemberType = EnVorbMemberType::Field;
    }
    return d;
}

template <class T>
std::shared_ptr<VorbMemberInfo> Describe(VorbTypeCache* cache) {
    if constexpr (VorbRecordType<T>) {
        auto info = std::make_shared<VorbTypeInfo>();
        info->IsContainerObject = true;
        info->IsNullable = !T::VorbIsValueRecord;
        // Appended in declared order, so the position in Members matches the member's position on
        // the wire.
        std::apply([&](const auto&... m) { (info->Members.push_back(DescribeMember<T>(m, cache)), ...); },
                   T::VorbMembers());
        return info;
    } else {
        auto d = std::make_shared<VorbMemberInfo>();
        // With a null cache, describing an optional or shared pointer to a record adds no entry
        // for that record.
        DescribeKind<T>(*d, nullptr);
        return d;
    }
}

template <class T>
const char* TypeName() {
    // The fallback name comes from typeid and differs between compilers, so it is fit for display
    // but not for storing or comparing.
    if constexpr (VorbRecordType<T>)
        return T::VorbTypeName();
    else
        return typeid(T).name();
}

}  // namespace detail

template <class T>
VorbType TypeOf() {
    // Taking the address of Describe does not run it, so making a handle builds no description and
    // touches no cache.
    return VorbType{std::type_index(typeid(T)), detail::TypeName<T>(), &detail::Describe<T>};
}

}  // namespace Oradun::Vorb
