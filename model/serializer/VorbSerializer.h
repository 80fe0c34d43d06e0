/*
 * Turns typed values into bytes and back, choosing the wire form at compile time from the declared
 * type. Serialize and Deserialize set up a writer or reader and hand over to WriteValue or
 * ReadValue, which settle absence and pass most present values on to WriteBody or ReadBody. Those
 * recurse through record members, list elements and map entries until WritePlain or ReadPlain
 * handles a single value. Since the bytes name no types, a read branch must take exactly what its
 * write branch put down, and both ends must declare the same members in the same order. The type
 * cache plays no part in this path.
 */
#pragma once
// The binary serializer: records member by member in declared order, a
// presence byte before values that may be absent, counted containers, and the
// value forms of PrimitivesConvertion. No header, tags or names on the wire.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/serializer/PrimitivesConvertion.h"
#include "model/serializer/VorbTraits.h"
#include "model/serializer/VorbTypeCache.h"

namespace Oradun::Vorb {

enum class VorbEncoding { Utf8 };

class VorbSerializer {
public:
    static constexpr const char* kObjectNull = "Object cannot be null.";

    VorbSerializer() = default;

    VorbEncoding Encoding = VorbEncoding::Utf8;

    // ---- object layer ----
    // Writes obj as a value of its declared type T. An absent obj (empty
    // optional, null pointer) throws ArgumentNullError for "obj".
    template <class T>
    void Serialize(const T& obj, std::vector<uint8_t>& output) const;
    template <class T>
    std::vector<uint8_t> Serialize(const T& obj) const {
        // The writer inside the two-argument overload is destroyed before that call returns, which
        // flushes its buffer, so the vector is complete here.
        std::vector<uint8_t> out;
        Serialize(obj, out);
        return out;
    }
    // Reads one value of declared type T from bytes [index, index + count).
    // Bytes after the value are ignored.
    template <class T>
    T Deserialize(std::span<const uint8_t> buffer, size_t index, size_t count) const;
    template <class T>
    T Deserialize(std::span<const uint8_t> buffer) const {
        return Deserialize<T>(buffer, 0, buffer.size());
    }
    // Reads from the reader's current position to its end.
    template <class T>
    T Deserialize(VorbReader& stream) const;

    // Describes T ahead of its first lookup. Serialize and Deserialize work without this call,
    // because they walk the member lists and not the cache.
    template <class T>
    void Initialize() {
        _typeCache.Initialize<T>();
    }
    void Initialize(std::initializer_list<VorbType> types) { _typeCache.Initialize(types); }
    void ClearCache() { _typeCache.ClearCache(); }
    // Builds and stores the description on a miss, so this is not const, unlike Serialize and
    // Deserialize.
    std::shared_ptr<const VorbMemberInfo> GetVorbMemberInfo(const VorbType& type) {
        return _typeCache.GetTypeInfo(type, true);
    }
    template <class T>
    std::shared_ptr<const VorbMemberInfo> GetVorbMemberInfo() {
        return GetVorbMemberInfo(TypeOf<T>());
    }
    // The reference is to the serializer's own cache and must not outlive the serializer.
    VorbTypeCache& TypeCache() { return _typeCache; }

    // A text, then a value written against its own declared type.
    template <class T>
    void WritePairString(VorbWriter& w, const std::string& key, const T& value) const;
    // Writes the two values back to back with no count or presence byte for the pair itself. A
    // reader must therefore read an A and then a B.
    template <class A, class B>
    void WritePairObject(VorbWriter& w, const A& first, const B& second) const;
    // Writes a given presence byte.
    static void WriteNullableType(VorbWriter& w, bool isNull) { w.Write(isNull ? 1 : 0); }
    // A count, then that many elements appended to a new list.
    template <class List>
    List ReadIListImpl(VorbReader& r) const;

    // ---- value layer ----
    static void WriteString(VorbWriter& w, const std::string* text);
    // An empty optional becomes a null pointer, which is how the pointer overload is told that the
    // text is absent. An empty but present text still passes a valid pointer.
    static void WriteString(VorbWriter& w, const NString& text) { WriteString(w, text ? &*text : nullptr); }
    static NString ReadString(VorbReader& r);
    // Reads text into out (reusing its storage); false when the text is absent.
    static bool ReadStringInto(VorbReader& r, std::string& out);
    static void WriteBytes(VorbWriter& w, std::span<const uint8_t> bytes);
    static std::vector<uint8_t> ReadBytes(VorbReader& r);
    static void WriteEnum(VorbWriter& w, int32_t value) { PrimitivesConvertion::WriteIntZigzag(w, value); }
    // The number is cast without checking that it names an enumerator, so a value unknown to this
    // side is kept as it came. Callers that switch on the result need a default case.
    template <class E>
    static E ReadEnum(VorbReader& r) {
        static_assert(std::is_same_v<std::underlying_type_t<E>, int32_t>,
                      "only enumerations over a 32-bit signed integer travel on the wire");
        return static_cast<E>(PrimitivesConvertion::ReadInt32Zigzag(r));
    }
    static void WriteDateTime(VorbWriter& w, const DateTime& v);
    static DateTime ReadDateTime(VorbReader& r);
    static void WriteDateTimeOffset(VorbWriter& w, const DateTimeOffset& v);
    static DateTimeOffset ReadDateTimeOffset(VorbReader& r);
    // The whole value is its signed tick count, so negative spans take the same path as positive
    // ones.
    static void WriteTimeSpan(VorbWriter& w, const TimeSpan& v) {
        PrimitivesConvertion::WriteIntZigzag(w, v.ticks);
    }
    static TimeSpan ReadTimeSpan(VorbReader& r) { return {PrimitivesConvertion::ReadInt64Zigzag(r)}; }
    static void WriteGuid(VorbWriter& w, const Guid& v);
    static Guid ReadGuid(VorbReader& r);
    static void WriteVersion(VorbWriter& w, const Version& v);
    static Version ReadVersion(VorbReader& r);
    // Any byte other than zero counts as true, although the writer puts down only 0 or 1.
    static bool ReadBoolean(VorbReader& r) { return r.ReadByte() != 0; }

    // Seconds between the Unix epoch and dt, sub-second ticks dropped.
    static int64_t ConvertDateTimeToEpochTime(const DateTime& dt);
    static DateTime ConvertToDateTimeFromEpoch(int64_t seconds);
    // Ticks from 0001-01-01 to 1970-01-01 at 100 nanoseconds each: 719162 days times 864000000000
    // ticks a day.
    static constexpr int64_t UnixEpochTicks = 621355968000000000LL;
    static DateTime UnixEpoch() { return {UnixEpochTicks, DateTime::Kind::Utc}; }

    // UTF-8 decode with U+FFFD in place of every ill-formed sequence.
    static std::string DecodeUtf8(std::span<const uint8_t> bytes);
    static void DecodeUtf8Into(std::span<const uint8_t> bytes, std::string& out);

private:
    // Holds a shared mutex, which makes the serializer neither copyable nor movable. Share one by
    // reference or pointer.
    VorbTypeCache _typeCache;
};

namespace detail {

using P = PrimitivesConvertion;

// Declared ahead because the record, list and map code below calls these two before their
// definitions, and they call it in turn. Argument-dependent lookup finds nothing for built-in
// types such as int32_t, so the declarations must stand before those templates.
template <class T>
void WriteValue(VorbWriter& w, const T& v);
template <class T>
void ReadValue(VorbReader& r, T& out);

// A value of a kind without presence byte, in its plain form.
template <class T>
void WritePlain(VorbWriter& w, const T& v) {
    // The branches match exact types, with no conversions, so a type that is merely convertible to
    // a listed one ends in the last assertion. That assertion depends on T, so it fires only when
    // such a type is really used.
    if constexpr (std::is_same_v<T, bool>)
        w.Write(v ? 1 : 0);
    else if constexpr (std::is_same_v<T, uint8_t>)
        w.Write(v);
    else if constexpr (std::is_same_v<T, int8_t>)
        w.Write(uint8_t(v));
    else if constexpr (std::is_same_v<T, char16_t>)
        w.WriteUInt16(uint16_t(v));
    else if constexpr (std::is_same_v<T, int16_t> || std::is_same_v<T, uint16_t>)
        P::WriteVarInt(w, v);
    else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
        P::WriteIntZigzag(w, v);
    else if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>)
        P::WriteUIntStepped(w, v);
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, Decimal>)
        P::WriteVarDecimal(w, v);
    else if constexpr (std::is_same_v<T, DateTime>)
        VorbSerializer::WriteDateTime(w, v);
    else if constexpr (std::is_same_v<T, DateTimeOffset>)
        VorbSerializer::WriteDateTimeOffset(w, v);
    else if constexpr (std::is_same_v<T, TimeSpan>)
        VorbSerializer::WriteTimeSpan(w, v);
    else if constexpr (std::is_same_v<T, Guid>)
        VorbSerializer::WriteGuid(w, v);
    else if constexpr (std::is_enum_v<T>) {
        // Enumerations travel as int32_t, so another underlying type is refused at compile time
        // before the cast could narrow it.
        static_assert(std::is_same_v<std::underlying_type_t<T>, int32_t>,
                      "only enumerations over a 32-bit signed integer travel on the wire");
        VorbSerializer::WriteEnum(w, static_cast<int32_t>(v));
    } else
        static_assert(sizeof(T) == 0, "type has no wire form");
}

template <class T>
void ReadPlain(VorbReader& r, T& out) {
    // Each branch mirrors the one for the same type in WritePlain. The 16-bit integers, the wider
    // signed ones and the wider unsigned ones use three different forms, so changing one side
    // alone shifts the reading of everything after it.
    if constexpr (std::is_same_v<T, bool>)
        out = r.ReadByte() != 0;
    else if constexpr (std::is_same_v<T, uint8_t>)
        out = r.ReadByte();
    else if constexpr (std::is_same_v<T, int8_t>)
        out = int8_t(r.ReadByte());
    else if constexpr (std::is_same_v<T, char16_t>)
        out = char16_t(r.ReadUInt16());
    else if constexpr (std::is_same_v<T, int16_t>)
        out = P::ReadVarInt16(r);
    else if constexpr (std::is_same_v<T, uint16_t>)
        out = P::ReadVarUInt16(r);
    else if constexpr (std::is_same_v<T, int32_t>)
        out = P::ReadInt32Zigzag(r);
    else if constexpr (std::is_same_v<T, int64_t>)
        out = P::ReadInt64Zigzag(r);
    else if constexpr (std::is_same_v<T, uint32_t>)
        out = P::ReadUInt32Stepped(r);
    else if constexpr (std::is_same_v<T, uint64_t>)
        out = P::ReadUInt64Stepped(r);
    else if constexpr (std::is_same_v<T, float>)
        out = P::ReadVarSingle(r);
    else if constexpr (std::is_same_v<T, double>)
        out = P::ReadVarDouble(r);
    else if constexpr (std::is_same_v<T, Decimal>)
        out = P::ReadVarDecimal(r);
    else if constexpr (std::is_same_v<T, DateTime>)
        out = VorbSerializer::ReadDateTime(r);
    else if constexpr (std::is_same_v<T, DateTimeOffset>)
        out = VorbSerializer::ReadDateTimeOffset(r);
    else if constexpr (std::is_same_v<T, TimeSpan>)
        out = VorbSerializer::ReadTimeSpan(r);
    else if constexpr (std::is_same_v<T, Guid>)
        out = VorbSerializer::ReadGuid(r);
    else if constexpr (std::is_enum_v<T>)
        out = VorbSerializer::ReadEnum<T>(r);
    else
        static_assert(sizeof(T) == 0, "type has no wire form");
}

template <class T>
void WriteRecordMembers(VorbWriter& w, const T& obj) {
    // The comma fold runs left to right, so the order in VorbMembers is the order on the wire.
    // Reordering or inserting members there changes the format.
    std::apply([&](const auto&... m) { (WriteValue(w, m.Get(obj)), ...); }, T::VorbMembers());
}

// Reads members in order; stops before a member once the whole payload has
// ended, leaving the rest at their constructor values.
template <class T>
void ReadRecordMembers(VorbReader& r, T& obj) {
    std::apply(
        [&](const auto&... m) {
            // Shared by all the calls of the fold below: once one member finds the payload ended,
            // the later ones return at once.
            bool go = true;
            auto one = [&](const auto& member) {
                // The test looks at the whole payload, not at this record's share. With three
                // int32_t members and bytes for two, the third keeps its constructor value. If
                // more data follows the record, its bytes are taken as the third member instead. A
                // payload that breaks off inside a member is not caught by this test.
                if (!go || r.AtEnd()) {
                    go = false;
                    return;
                }
                using M = std::remove_cvref_t<decltype(member)>;
                if constexpr (M::IsProperty) {
                    // A property is read into a local first, so its setter runs once with the
                    // finished value, and does not run at all if reading throws. Fields are filled
                    // in place.
                    typename MemberValueType<M>::Type value{};
                    ReadValue(r, value);
                    member.Set(obj, std::move(value));
                } else {
                    ReadValue(r, member.Ref(obj));
                }
            };
            (one(m), ...);
            (void)one;  // records without members
        },
        T::VorbMembers());
}

// Element counts come from the peer: every element takes at least one byte,
// so a count beyond the remaining bytes cannot be filled.
inline int32_t ReadCount(VorbReader& r, size_t bytesPerEntry) {
    // Zero and negative counts pass through, and callers treat both as empty. With 10 bytes left
    // and 2 bytes per entry, a count of 5 passes and 6 throws before anything is allocated.
    int32_t n = P::ReadInt32Zigzag(r);
    if (n > 0 && size_t(n) > r.Remaining() / bytesPerEntry) throw EndOfStreamError();
    return n;
}

// A count, then that many elements appended to out.
template <class List>
void ReadElements(VorbReader& r, List& out) {
    int32_t n = ReadCount(r, 1);
    // Reserving is optional, so lists without a reserve method work too. The cap of 4096 matters
    // because an element can be far larger in memory than its one byte on the wire: a count of
    // 100000 reserves room for 4096 more, and the list grows beyond that only as elements are
    // really read.
    if constexpr (requires { out.reserve(size_t(1)); }) {
        if (n > 0) out.reserve(out.size() + std::min<size_t>(size_t(n), 4096));
    }
    for (int32_t i = 0; i < n; ++i) {
        // The element is created first and filled in place, sparing a temporary. If its reading
        // throws, the list keeps the partly filled element.
        out.emplace_back();
        ReadValue(r, out.back());
    }
}

// The bytes of a value after its presence byte.
template <class T>
void WriteBody(VorbWriter& w, const T& v) {
    // The byte vector has to be tested before IsVector, which is also true for it. Otherwise bytes
    // would go out through the general element loop and ReadBody, which tests in the same order,
    // would no longer match.
    if constexpr (VorbRecordType<T>) {
        WriteRecordMembers(w, v);
    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
        VorbSerializer::WriteBytes(w, v);
    } else if constexpr (IsVector<T>::value) {
        P::WriteIntZigzag(w, int32_t(v.size()));
        for (const auto& e : v) WriteValue(w, e);
    } else if constexpr (IsOrderedMap<T>::value) {
        P::WriteIntZigzag(w, int32_t(v.size()));
        // Entries go out in the map's iteration order as key, value, key, value, and each half is
        // a full value with its own presence byte where its type calls for one.
        for (const auto& [k, val] : v) {
            WriteValue(w, k);
            WriteValue(w, val);
        }
    } else if constexpr (std::is_same_v<T, Version>) {
        VorbSerializer::WriteVersion(w, v);
    } else {
        WritePlain(w, v);
    }
}

template <class T>
void ReadBody(VorbReader& r, T& out) {
    if constexpr (VorbRecordType<T>) {
        ReadRecordMembers(r, out);
    } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
        out = VorbSerializer::ReadBytes(r);
    } else if constexpr (IsVector<T>::value) {
        // ReadElements only appends, so a list that already has content, such as one filled by a
        // constructor, is emptied first.
        out.clear();
        ReadElements(r, out);
    } else if constexpr (IsOrderedMap<T>::value) {
        out.Clear();
        // Two bytes per entry, at least one for the key and one for the value, give a tighter
        // bound than a list's.
        int32_t n = ReadCount(r, 2);
        if (n > 0) out.Reserve(std::min<size_t>(size_t(n), 4096));
        for (int32_t i = 0; i < n; ++i) {
            typename T::key_type k{};
            typename T::mapped_type v{};
            ReadValue(r, k);
            ReadValue(r, v);
            // Tested after the value has been read but before anything is moved, so a repeated key
            // ends the whole read and does not overwrite the earlier entry.
            if (out.ContainsKey(k)) throw ArgumentError("An item with the same key has already been added.");
            out.Add(std::move(k), std::move(v));
        }
    } else if constexpr (std::is_same_v<T, Version>) {
        out = VorbSerializer::ReadVersion(r);
    } else {
        ReadPlain(r, out);
    }
}

template <class T>
void WriteValue(VorbWriter& w, const T& v) {
    if constexpr (std::is_same_v<T, std::string>) {
        VorbSerializer::WriteString(w, &v);
    } else if constexpr (IsOptional<T>::value) {
        using U = typename T::value_type;
        // Text and the signed 16-, 32- and 64-bit integers carry absence in their own form, so
        // they must be handled before the branches that write a presence byte.
        if constexpr (std::is_same_v<U, std::string>) {
            VorbSerializer::WriteString(w, v ? &*v : nullptr);
        } else if constexpr (IsFastInt<U>) {
            P::WriteVarInt(w, v);
        } else if (!v) {
            // In a presence byte 1 means absent and 0 means present. An empty optional double is
            // the single byte 1, while a filled one is 0 followed by its nullable number form.
            w.Write(1);
        } else {
            w.Write(0);
            if constexpr (HasNullableForm<U>)
                P::WriteNullableNumber(w, *v);
            else
                WriteBody(w, *v);
        }
    } else if constexpr (IsSharedPtr<T>::value) {
        if (!v) {
            w.Write(1);
        } else {
            w.Write(0);
            // A derived value written under its base declaration carries its own members.
            if constexpr (std::is_base_of_v<DynamicRecord, typename T::element_type>)
                v->VorbWriteMembers(w);
            else
                WriteBody(w, *v);
        }
    } else if constexpr (IsFunction<T>::value) {
        w.Write(v ? 0 : 1);
    } else {
        // The byte is constantly 0 because a value held directly cannot be absent. A record held
        // directly therefore has the same bytes as the same record in a filled optional, so either
        // declaration can read the other.
        if constexpr (IsReferenceKind<T>) w.Write(0);
        WriteBody(w, v);
    }
}

template <class T>
void ReadValue(VorbReader& r, T& out) {
    if constexpr (std::is_same_v<T, std::string>) {
        // The result that reports absence is dropped, since a plain string has no way to show it.
        // Declare the member as an optional text where the difference matters.
        VorbSerializer::ReadStringInto(r, out);
    } else if constexpr (IsOptional<T>::value) {
        using U = typename T::value_type;
        if constexpr (std::is_same_v<U, std::string>) {
            out = VorbSerializer::ReadString(r);
        } else if constexpr (std::is_same_v<U, int16_t>) {
            out = P::ReadVarInt16Nullable(r);
        } else if constexpr (std::is_same_v<U, int32_t>) {
            out = P::ReadVarInt32Nullable(r);
        } else if constexpr (std::is_same_v<U, int64_t>) {
            out = P::ReadVarInt64Nullable(r);
        } else if (r.ReadByte() != 0) {
            out.reset();
        } else if constexpr (HasNullableForm<U>) {
            out = P::ReadNullableNumber<U>(r);
        } else {
            out.emplace();
            ReadBody(r, *out);
        }
    } else if constexpr (HeldInPlace<T>) {
        // Must come before the shared pointer branch: IsSharedPtr is also true for these types,
        // but they are filled through Emplace and not by assigning a newly made pointer.
        if (r.ReadByte() != 0)
            out.reset();
        else
            ReadBody(r, out.Emplace());
    } else if constexpr (IsSharedPtr<T>::value) {
        if (r.ReadByte() != 0) {
            out.reset();
        } else {
            // Shared read-only values (std::shared_ptr<const T>) are built mutable, then frozen.
            auto p = std::make_shared<std::remove_const_t<typename T::element_type>>();
            ReadBody(r, *p);
            out = std::move(p);
        }
    } else if constexpr (IsFunction<T>::value) {
        // A callable has no content on the wire, so only an absent one can be read. A byte of 0,
        // written for a callable that was set, throws.
        if (r.ReadByte() == 0)
            throw MissingConstructorError("No parameterless constructor defined for this object.");
        out = nullptr;
    } else if constexpr (IsReferenceKind<T>) {
        // An absent value held directly reads as a fresh default value.
        if (r.ReadByte() != 0) {
            out = T{};
            return;
        }
        ReadBody(r, out);
    } else {
        ReadBody(r, out);
    }
}

}  // namespace detail

template <class T>
void VorbSerializer::Serialize(const T& obj, std::vector<uint8_t>& output) const {
    if constexpr (IsOptional<T>::value || IsSharedPtr<T>::value) {
        // Checked before the writer exists, so a refused call leaves output untouched. Only the
        // outermost value is refused; absent values nested inside are written as absent.
        if (!obj) throw ArgumentNullError(kObjectNull, "obj");
    }
    // Bytes are appended, so earlier content of output stays. They are sure to be there only once
    // the writer is destroyed at the end of this function.
    VorbWriter w(output);
    detail::WriteValue(w, obj);
}

template <class T>
T VorbSerializer::Deserialize(std::span<const uint8_t> buffer, size_t index, size_t count) const {
    // Comparing count with what is left after index avoids the overflow that index + count could
    // have. For a buffer of 10 and index 4, a count of 6 passes and 7 throws; index 10 with count
    // 0 is a valid empty range.
    if (index > buffer.size() || count > buffer.size() - index)
        throw ArgumentOutOfRangeError("Index and count do not denote a range of the buffer.", "count");
    VorbReader r(buffer.data() + index, count);
    return Deserialize<T>(r);
}

template <class T>
T VorbSerializer::Deserialize(VorbReader& stream) const {
    // Value-initialised first, so members the payload does not reach keep their defaults; T needs
    // a default constructor. The reader is left just behind the value, so repeated calls read
    // consecutive values.
    T value{};
    detail::ReadValue(stream, value);
    return value;
}

template <class T>
void VorbSerializer::WritePairString(VorbWriter& w, const std::string& key, const T& value) const {
    WriteString(w, &key);
    detail::WriteValue(w, value);
}

template <class A, class B>
void VorbSerializer::WritePairObject(VorbWriter& w, const A& first, const B& second) const {
    detail::WriteValue(w, first);
    detail::WriteValue(w, second);
}

template <class List>
List VorbSerializer::ReadIListImpl(VorbReader& r) const {
    List out;
    detail::ReadElements(r, out);
    return out;
}

}  // namespace Oradun::Vorb
