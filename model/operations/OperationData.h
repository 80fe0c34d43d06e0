#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <span>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "model/serializer/VorbErrors.h"
#include "model/serializer/VorbSerializer.h"

namespace MMO::Common {

// Base of every Request and Response record. Records derive from
// OperationRecord<Self> and list their members with VORB_RECORD:
//
//   struct Request : MMO::Common::OperationRecord<Request> {
//       int32_t m_id = 0;
//       VORB_RECORD(Request, m_id)
//   };
class OperationData {
public:
    virtual ~OperationData() = default;

    // This record serialized by the serializer of its run-time type.
    virtual std::vector<uint8_t> To() const = 0;
    // A new record of this record's run-time type read from data at
    // dataOffset to the end.
    virtual std::shared_ptr<OperationData> ReadSameType(std::span<const uint8_t> data,
                                                        int32_t dataOffset) const = 0;

    // Reads a record of type T from data, beginning at dataOffset and running
    // to the end of the message. Throws ArgumentOutOfRangeError for an offset
    // outside data, and the serializer's errors for a malformed body.
    template <class T>
    static std::shared_ptr<T> From(std::span<const uint8_t> data, int32_t dataOffset);
    // The same read into record, which must be exactly a T: a handler that
    // alone holds its record reuses it instead of allocating another. On an
    // error record is unchanged.
    template <class T>
    static void ReadInto(T& record, std::span<const uint8_t> data, int32_t dataOffset);

    // The process-wide serializer of T, made on first use. Entries are never
    // replaced, so each type looks its entry up once and every later encode
    // and decode goes without the lock.
    template <class T>
    static const Oradun::Vorb::VorbSerializer& GetSerializer() {
        static const Oradun::Vorb::VorbSerializer& serializer =
            GetSerializer(std::type_index(typeid(T)), &InitializeFor<T>);
        return serializer;
    }
    // The same by run-time type; init prepares a new serializer for it.
    static const Oradun::Vorb::VorbSerializer& GetSerializer(std::type_index type,
                                                             void (*init)(Oradun::Vorb::VorbSerializer&));
    // Serializers made so far (one per record type).
    static std::size_t CachedSerializerCount();

protected:
    OperationData() = default;
    OperationData(const OperationData&) = default;
    OperationData& operator=(const OperationData&) = default;

private:
    template <class T>
    static void InitializeFor(Oradun::Vorb::VorbSerializer& serializer) {
        serializer.Initialize<T>();
    }

    using SerializerMap = std::unordered_map<std::type_index, std::unique_ptr<Oradun::Vorb::VorbSerializer>>;
    // Made on first use, so records built during static initialisation find
    // them ready. Lookups take the lock's shared side, so they run beside each
    // other and never beside an insertion; an entry is never replaced.
    static std::shared_mutex& AddLocker();
    static SerializerMap& Serializers();
};

// The per-type half of OperationData, filled in for the record type Self.
template <class Self>
class OperationRecord : public OperationData {
public:
    std::vector<uint8_t> To() const override {
        return GetSerializer<Self>().Serialize(static_cast<const Self&>(*this));
    }
    std::shared_ptr<OperationData> ReadSameType(std::span<const uint8_t> data,
                                                int32_t dataOffset) const override {
        return From<Self>(data, dataOffset);
    }
};

template <class T>
std::shared_ptr<T> OperationData::From(std::span<const uint8_t> data, int32_t dataOffset) {
    static_assert(std::is_base_of_v<OperationData, T>, "operation records derive from OperationData");
    if (dataOffset < 0 || static_cast<std::size_t>(dataOffset) > data.size())
        throw Oradun::Vorb::ArgumentOutOfRangeError("The data offset lies outside the message.",
                                                    "dataOffset");
    const auto index = static_cast<std::size_t>(dataOffset);
    return std::make_shared<T>(GetSerializer<T>().template Deserialize<T>(data, index, data.size() - index));
}

template <class T>
void OperationData::ReadInto(T& record, std::span<const uint8_t> data, int32_t dataOffset) {
    static_assert(std::is_base_of_v<OperationData, T>, "operation records derive from OperationData");
    if (dataOffset < 0 || static_cast<std::size_t>(dataOffset) > data.size())
        throw Oradun::Vorb::ArgumentOutOfRangeError("The data offset lies outside the message.",
                                                    "dataOffset");
    const auto index = static_cast<std::size_t>(dataOffset);
    record = GetSerializer<T>().template Deserialize<T>(data, index, data.size() - index);
}

}  // namespace MMO::Common
