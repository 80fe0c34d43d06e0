#pragma once
// The walk behind JSON: values to a tree and back, by declared C++ type,
// over the records' member lists. Use JSON.h; this header is its inside.
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/OrderedMap.h"
#include "base/QuotePrefix.h"
#include "database/json/JsonError.h"
#include "database/json/JsonIgnoreAttribute.h"
#include "database/json/JsonRecordBase.h"
#include "database/json/JsonScalarText.h"
#include "database/json/JsonTypeName.h"
#include "database/json/JsonTypeRegistry.h"
#include "model/serializer/VorbTraits.h"
#include "model/serializer/VorbValues.h"

namespace MMO::DbProxy::JsonDetail {

using Node = nlohmann::ordered_json;
using Oradun::Vorb::DateTime;
using Oradun::Vorb::NString;

inline constexpr std::string_view kClassNameField = "__class";
// Arrays and objects nested inside each other; the records of the system
// nest four deep (tables record, table, row, column value).
inline constexpr int kMaxDepth = 64;

// ---- kinds ----

template <class T>
inline constexpr bool IsStdArray = false;
template <class T, size_t N>
inline constexpr bool IsStdArray<std::array<T, N>> = true;

template <class T>
inline constexpr bool IsIntegerScalar =
    std::is_same_v<T, int8_t> || std::is_same_v<T, uint8_t> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>;

// Enumerations declared with RC_ENUM (base/EnumList.h) carry the
// names the JSON form uses.
template <class T>
concept ListedEnum = std::is_enum_v<T> && requires {
    EnumEntries(static_cast<const T*>(nullptr));
};

template <class T>
inline constexpr bool IsScalar =
    std::is_same_v<T, bool> || IsIntegerScalar<T> || std::is_floating_point_v<T> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, DateTime> || std::is_enum_v<T>;

// 64-bit integers read any node's text and fail on a non-number; the other
// scalars need a text leaf.
template <class T>
inline constexpr bool NeedsLeaf = IsScalar<T> && !std::is_same_v<T, int64_t> && !std::is_same_v<T, uint64_t>;

template <class T>
std::string ScalarName() {
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, int8_t>)
        return "int8_t";
    else if constexpr (std::is_same_v<T, uint8_t>)
        return "uint8_t";
    else if constexpr (std::is_same_v<T, int16_t>)
        return "int16_t";
    else if constexpr (std::is_same_v<T, uint16_t>)
        return "uint16_t";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "int32_t";
    else if constexpr (std::is_same_v<T, uint32_t>)
        return "uint32_t";
    else if constexpr (std::is_same_v<T, int64_t>)
        return "int64_t";
    else if constexpr (std::is_same_v<T, uint64_t>)
        return "uint64_t";
    else if constexpr (std::is_same_v<T, std::string>)
        return "string";
    else
        return std::string(SimpleTypeName<T>());
}

// ---- tree helpers ----

// A leaf's text ("null" for the null literal, numbers as printed); the empty
// text for arrays and objects.
std::string TextValue(const Node& node);
bool IsLeaf(const Node& node);
// The text value is "null" in any case.
bool IsNull(const Node& node);
// Parses with the depth and size limits (JSON::Parse).
Node ParseTree(std::string_view text);
Oradun::Vorb::DateTime ParseDateTime(std::string_view text);

// The start of node's JSON text, at most a short prefix, for error texts:
// a whole node may be megabytes.
std::string Preview(const Node& node);

[[noreturn]] void ThrowExpectedArray(const Node& node);
[[noreturn]] void ThrowExpectedClass(const Node& node);
[[noreturn]] void ThrowTooDeep();

// Counts one level of arrays and objects for the walk's lifetime.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) {
        if (++m_depth > kMaxDepth) {
            --m_depth;
            ThrowTooDeep();
        }
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

// ---- member access in linear time ----

// The members of an object node by name. The tree's own find walks the
// members one by one; a record looks up each of its members, so large
// objects get a hash index first.
class MemberLookup {
public:
    explicit MemberLookup(const Node& node) : m_node(node) {
        if (node.size() <= kLinear) return;
        m_index.reserve(node.size());
        for (auto it = node.begin(); it != node.end(); ++it) m_index.emplace(it.key(), &it.value());
    }
    const Node* Find(std::string_view name) const {
        if (m_index.empty()) {
            auto it = m_node.find(name);
            return it == m_node.end() ? nullptr : &*it;
        }
        auto it = m_index.find(name);
        return it == m_index.end() ? nullptr : it->second;
    }

private:
    static constexpr size_t kLinear = 8;
    const Node& m_node;
    std::unordered_map<std::string_view, const Node*> m_index;
};

// Adds members to an object node as operator[] does (a name already there
// takes the new value), without its search over all members per name.
class ObjectAppender {
public:
    explicit ObjectAppender(Node& node)
        : m_members(static_cast<Node::object_t::Container&>(*node.get_ptr<Node::object_t*>())) {}
    void Set(std::string name, Node value) {
        if (auto it = m_index.find(name); it != m_index.end()) {
            m_members[it->second].second = std::move(value);
            return;
        }
        m_index.emplace(name, m_members.size());
        m_members.emplace_back(std::move(name), std::move(value));
    }

private:
    Node::object_t::Container& m_members;
    std::unordered_map<std::string, size_t> m_index;
};

// ---- writing ----

template <class T>
Node Write(const T& v, JsonWriteContext& ctx);

template <class T>
bool IsAbsent(const T& v) {
    if constexpr (Oradun::Vorb::IsOptional<T>::value || Oradun::Vorb::IsSharedPtr<T>::value)
        return !v;
    else
        return false;
}

template <class T>
bool IsIgnored(std::string_view member) {
    if constexpr (requires { T::JsonIgnoreAttribute; }) {
        for (std::string_view n : T::JsonIgnoreAttribute)
            if (n == member) return true;
    }
    return false;
}

// Fields (Properties false) or properties of T, inherited ones first. An
// absent member is left out.
template <class T, bool Properties>
void WriteMembers(const T& obj, Node& out, JsonWriteContext& ctx) {
    using Base = typename JsonRecordBase<T>::Type;
    if constexpr (!std::is_void_v<Base>) WriteMembers<Base, Properties>(obj, out, ctx);
    std::apply(
        [&](const auto&... m) {
            auto one = [&](const auto& member) {
                using M = std::remove_cvref_t<decltype(member)>;
                if constexpr (M::IsProperty == Properties) {
                    if (IsIgnored<T>(member.name)) return;
                    decltype(auto) value = member.Get(obj);
                    if (!IsAbsent(value)) out[member.name] = Write(value, ctx);
                }
            };
            (one(m), ...);
            (void)one;
        },
        T::VorbMembers());
}

template <class T>
Node WriteRecord(const T& obj, JsonWriteContext& ctx) {
    DepthGuard guard(ctx.depth);
    Node out = Node::object();
    WriteMembers<T, false>(obj, out, ctx);
    WriteMembers<T, true>(obj, out, ctx);
    out[std::string(kClassNameField)] = std::string(SimpleTypeName<T>());
    return out;
}

// JsonTypeInfo::write of a registered type.
template <class D>
Node WriteMostDerived(const void* object, JsonWriteContext& ctx) {
    return WriteRecord(*static_cast<const D*>(object), ctx);
}

template <class T>
std::string KeyText(const T& key, JsonWriteContext& ctx) {
    static_assert(IsScalar<T>, "map keys must be scalars");
    return Write(key, ctx).template get<std::string>();
}

template <class T>
Node Write(const T& v, JsonWriteContext& ctx) {
    using namespace Oradun::Vorb;
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (IsIntegerScalar<T> || std::is_floating_point_v<T>) {
        return JsonScalarText::FormatNumber(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return JsonScalarText::FormatDateTime(v);
    } else if constexpr (std::is_enum_v<T>) {
        static_assert(ListedEnum<T>, "declare the enumeration with RC_ENUM so that its names are known");
        std::string_view name = EnumName(v);
        if (name.empty()) return JsonScalarText::FormatNumber(static_cast<std::underlying_type_t<T>>(v));
        return std::string(name);
    } else if constexpr (IsOptional<T>::value) {
        if (!v) return "null";
        return Write(*v, ctx);
    } else if constexpr (IsSharedPtr<T>::value) {
        using U = std::remove_const_t<typename T::element_type>;
        if (!v) return "null";
        if constexpr (std::is_polymorphic_v<U> && VorbRecordType<U>) {
            // A value held through its base is written as its own class.
            if (typeid(*v) != typeid(U)) {
                const JsonTypeInfo* info = ctx.registry.Find(typeid(*v));
                if (!info)
                    throw JsonError("No JSON type is registered for the run-time class of a " +
                                    std::string(QualifiedTypeName<U>()) + " value");
                return info->write(dynamic_cast<const void*>(v.get()), ctx);
            }
        }
        return Write(static_cast<const U&>(*v), ctx);
    } else if constexpr (IsVector<T>::value || IsStdArray<T>) {
        DepthGuard guard(ctx.depth);
        Node out = Node::array();
        for (const auto& e : v) out.push_back(Write(e, ctx));
        return out;
    } else if constexpr (IsOrderedMap<T>::value) {
        DepthGuard guard(ctx.depth);
        Node out = Node::object();
        ObjectAppender append(out);
        for (const auto& [k, val] : v) append.Set(KeyText(k, ctx), Write(val, ctx));
        return out;
    } else if constexpr (VorbRecordType<T>) {
        return WriteRecord(v, ctx);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form");
    }
}

// ---- reading ----

// Absent result (nullopt) stands for the mapper's "absent".
template <class T>
std::optional<T> Read(const Node& node, JsonReadContext& ctx);

template <class T>
std::optional<T> GetValue(const Node* node, JsonReadContext& ctx) {
    if (!node) return std::nullopt;
    return Read<T>(*node, ctx);
}

// Stores the converted value (absent as T{}) and gives true; under
// skipErrors a failure gives false and leaves result alone. Limits are never
// skipped.
template <class T>
bool TryGet(const Node* node, JsonReadContext& ctx, T& result) {
    try {
        std::optional<T> v = GetValue<T>(node, ctx);
        result = v ? std::move(*v) : T{};
        return true;
    } catch (const JsonLimitError&) {
        throw;
    } catch (const JsonError&) {
        if (ctx.skipErrors) return false;
        throw;
    }
}

template <class T>
std::optional<T> ReadScalar(const Node& node) {
    if constexpr (NeedsLeaf<T>) {
        if (!IsLeaf(node))
            throw JsonError("Type mismatch - expected '" + ScalarName<T>() + "' but found " + Preview(node));
    }
    // Strings are read in place; only numbers, booleans and null need a text.
    if constexpr (std::is_same_v<T, std::string>) {
        if (node.is_string()) return node.template get<std::string>();
        return TextValue(node);
    } else {
        const std::string text = TextValue(node);
        if constexpr (std::is_same_v<T, bool>) {
            if (text.size() == 4 || text.size() == 5) {
                std::string lower = text;
                for (char& c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
                if (lower == "true") return true;
                if (lower == "false") return false;
            }
            return !text.empty();
        } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int8_t>) {
            // The 32-bit number read, cut to its low eight bits (300 reads as 44).
            return static_cast<T>(
                static_cast<uint8_t>(JsonScalarText::ParseInteger<int32_t>(text).value_or(0) & 0xFF));
        } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>) {
            auto v = JsonScalarText::ParseInteger<T>(text);
            if (!v)
                throw JsonError("Input string '" + Oradun::QuotePrefix(text) + "' is not a valid " +
                                ScalarName<T>());
            return *v;
        } else if constexpr (IsIntegerScalar<T>) {
            return JsonScalarText::ParseInteger<T>(text).value_or(0);
        } else if constexpr (std::is_floating_point_v<T>) {
            return JsonScalarText::ParseFloating<T>(text).value_or(T(0));
        } else if constexpr (std::is_same_v<T, DateTime>) {
            return ParseDateTime(text);
        } else if constexpr (std::is_enum_v<T>) {
            static_assert(ListedEnum<T>, "declare the enumeration with RC_ENUM so that its names are known");
            for (const auto& e : EnumEntries(static_cast<const T*>(nullptr)))
                if (e.name == text) return e.value;
            throw JsonError("Wrong enum value: '" + Oradun::QuotePrefix(text) + "' is not defined in " +
                            std::string(SimpleTypeName<T>()) + " enum");
        }
    }
}

// Elements in order; a failed element (skipErrors) is dropped. Fixed-length
// arrays (std::array, byte arrays) keep default elements at the tail.
template <class T>
std::optional<T> ReadArray(const Node& node, JsonReadContext& ctx) {
    if (!node.is_array()) ThrowExpectedArray(node);
    DepthGuard guard(ctx.depth);
    T out{};
    using E = typename T::value_type;
    if constexpr (IsStdArray<T> || std::is_same_v<T, std::vector<uint8_t>>) {
        if constexpr (IsStdArray<T>) {
            if (node.size() > out.size())
                throw JsonError("Type mismatch - expected an array of " + std::to_string(out.size()) +
                                " elements but found " + Preview(node));
        } else {
            out.resize(node.size());
        }
        size_t next = 0;
        for (const Node& el : node) {
            E value{};
            if (TryGet<E>(&el, ctx, value)) out[next++] = std::move(value);
        }
    } else {
        out.reserve(node.size());
        for (const Node& el : node) {
            E value{};
            if (TryGet<E>(&el, ctx, value)) out.push_back(std::move(value));
        }
    }
    return out;
}

// Member names are the key texts; a pair is added when key and value both
// convert. A key text that converts to a key already present is a failed
// pair.
template <class T>
std::optional<T> ReadMap(const Node& node, JsonReadContext& ctx) {
    if (IsNull(node)) return std::nullopt;
    if (!node.is_object()) ThrowExpectedClass(node);
    DepthGuard guard(ctx.depth);
    using K = typename T::key_type;
    using V = typename T::mapped_type;
    T out;
    for (auto it = node.begin(); it != node.end(); ++it) {
        const Node keyNode = it.key();
        K key{};
        V value{};
        if (!TryGet<K>(&keyNode, ctx, key) || !TryGet<V>(&it.value(), ctx, value)) continue;
        if (!out.TryAdd(std::move(key), std::move(value))) {
            if (ctx.skipErrors) continue;
            throw JsonError(Oradun::Vorb::DuplicateKeyError().what());
        }
    }
    return out;
}

// Fields (Properties false) or properties of T that the object has, inherited
// ones first; a member that fails under skipErrors keeps its value.
template <class T, bool Properties>
void ReadMembers(const MemberLookup& node, T& obj, JsonReadContext& ctx) {
    using Base = typename JsonRecordBase<T>::Type;
    if constexpr (!std::is_void_v<Base>) ReadMembers<Base, Properties>(node, static_cast<Base&>(obj), ctx);
    std::apply(
        [&](const auto&... m) {
            auto one = [&](const auto& member) {
                using M = std::remove_cvref_t<decltype(member)>;
                if constexpr (M::IsProperty == Properties) {
                    const Node* found = node.Find(member.name);
                    if (!found) return;
                    typename Oradun::Vorb::MemberValueType<M>::Type value{};
                    if (!TryGet(found, ctx, value)) return;
                    if constexpr (M::IsProperty)
                        member.Set(obj, std::move(value));
                    else
                        member.Ref(obj) = std::move(value);
                }
            };
            (one(m), ...);
            (void)one;
        },
        T::VorbMembers());
}

template <class T>
void ReadBody(const Node& node, T& obj, JsonReadContext& ctx) {
    DepthGuard guard(ctx.depth);
    const MemberLookup members(node);
    ReadMembers<T, false>(members, obj, ctx);
    ReadMembers<T, true>(members, obj, ctx);
}

// JsonTypeInfo::readAs entry: a new D read from node, held as its base B.
template <class D, class B>
std::any ReadNewAs(const Node& node, JsonReadContext& ctx) {
    auto p = std::make_shared<D>();
    ReadBody(node, *p, ctx);
    return std::shared_ptr<B>(std::move(p));
}

template <class D, class B>
void AddReaders(JsonTypeInfo& info) {
    info.readAs.emplace_back(typeid(B), &ReadNewAs<D, B>);
    using Next = typename JsonRecordBase<B>::Type;
    if constexpr (!std::is_void_v<Next>) AddReaders<D, Next>(info);
}

[[noreturn]] void ThrowCannotAssign(std::string_view fieldType, const JsonTypeInfo& incoming);

// The registered type a "__class" tag names instead of T, or nullptr when it
// names T itself. Unknown and ambiguous names throw.
const JsonTypeInfo* ResolveTag(const Node& node, std::string_view simple, std::string_view qualified,
                               std::type_index requested, const JsonTypeRegistry& registry);

template <class T>
const JsonTypeInfo* TagOf(const Node& node, JsonReadContext& ctx) {
    return ResolveTag(node, SimpleTypeName<T>(), QualifiedTypeName<T>(), typeid(T), ctx.registry);
}

[[noreturn]] void ThrowAbstract(std::string_view type);

// A record held by value: the tag may name only T itself, since a derived
// value cannot be stored there.
template <class T>
std::optional<T> ReadRecord(const Node& node, JsonReadContext& ctx) {
    if (IsNull(node)) return std::nullopt;
    if (!node.is_object()) ThrowExpectedClass(node);
    if (const JsonTypeInfo* other = TagOf<T>(node, ctx)) ThrowCannotAssign(SimpleTypeName<T>(), *other);
    T out{};
    ReadBody(node, out, ctx);
    return out;
}

// A record held by a shared pointer: the tag may name T or a registered type
// derived from T.
template <class T>
std::optional<std::shared_ptr<T>> ReadSharedRecord(const Node& node, JsonReadContext& ctx) {
    if (IsNull(node)) return std::nullopt;
    if (!node.is_object()) ThrowExpectedClass(node);
    if (const JsonTypeInfo* other = TagOf<T>(node, ctx)) {
        JsonTypeInfo::ReadFn read = other->ReaderFor(typeid(T));
        if (!read) ThrowCannotAssign(SimpleTypeName<T>(), *other);
        return std::any_cast<std::shared_ptr<T>>(read(node, ctx));
    }
    if constexpr (std::is_abstract_v<T>) {
        ThrowAbstract(SimpleTypeName<T>());
    } else {
        auto p = std::make_shared<T>();
        ReadBody(node, *p, ctx);
        return p;
    }
}

template <class T>
std::optional<T> Read(const Node& node, JsonReadContext& ctx) {
    using namespace Oradun::Vorb;
    if constexpr (std::is_same_v<T, NString>) {
        // Text is never absent here: the leaf null reads as the text null.
        auto v = ReadScalar<std::string>(node);
        return T(std::move(v));
    } else if constexpr (IsOptional<T>::value) {
        using U = typename T::value_type;
        if constexpr (IsScalar<U>) {
            if (IsNull(node)) return std::nullopt;
        }
        std::optional<U> v = Read<U>(node, ctx);
        if (!v) return std::nullopt;
        return T(std::move(*v));
    } else if constexpr (IsSharedPtr<T>::value) {
        using U = std::remove_const_t<typename T::element_type>;
        if constexpr (VorbRecordType<U>) {
            std::optional<std::shared_ptr<U>> p = ReadSharedRecord<U>(node, ctx);
            if (!p) return std::nullopt;
            return T(std::move(*p));
        } else {
            if constexpr (IsScalar<U>) {
                if (IsNull(node)) return std::nullopt;
            }
            std::optional<U> v = Read<U>(node, ctx);
            if (!v) return std::nullopt;
            return T(std::make_shared<U>(std::move(*v)));
        }
    } else if constexpr (IsScalar<T>) {
        return ReadScalar<T>(node);
    } else if constexpr (IsVector<T>::value || IsStdArray<T>) {
        return ReadArray<T>(node, ctx);
    } else if constexpr (IsOrderedMap<T>::value) {
        return ReadMap<T>(node, ctx);
    } else if constexpr (VorbRecordType<T>) {
        return ReadRecord<T>(node, ctx);
    } else {
        static_assert(sizeof(T) == 0, "type has no JSON form");
    }
}

}  // namespace MMO::DbProxy::JsonDetail

namespace MMO::DbProxy {

template <class D>
void JsonTypeRegistry::Add() {
    static_assert(Oradun::Vorb::VorbRecordType<D>, "only records can be named by a type tag");
    static_assert(!std::is_abstract_v<D> && std::is_default_constructible_v<D>,
                  "a registered record must be constructible without arguments");
    if (Find(typeid(D))) return;
    auto info = std::make_unique<JsonTypeInfo>(JsonTypeInfo{std::string(SimpleTypeName<D>()),
                                                            std::string(QualifiedTypeName<D>()),
                                                            typeid(D),
                                                            {},
                                                            &JsonDetail::WriteMostDerived<D>});
    JsonDetail::AddReaders<D, D>(*info);
    m_types.push_back(std::move(info));
}

}  // namespace MMO::DbProxy
