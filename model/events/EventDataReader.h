#pragma once
// Turns a received event body into its record and hands it to the receiving
// connection's handler. Class-level state only: the code table is fixed at
// compile time and each code's serializer is made once, at its first use.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>

#include "model/events/EDataType.h"
#include "model/net/ILogger.h"
#include "model/serializer/VorbRecord.h"
#include "model/serializer/VorbSerializer.h"

namespace MMO::Common::Events {

class IEventDataDb;
class IEventHandler;

// A code that has no record class: the reserved ones and every value from
// EDataType::COUNT up.
class UnknownEventCodeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

class EventDataReader : public Oradun::Vorb::DynamicRecord {
public:
    // The record of code eventId read from data[dataOffset..end). Null when the
    // body says the record is absent (presence byte 1). Throws
    // UnknownEventCodeError, ArgumentOutOfRangeError for an offset outside
    // data, and the serializer's errors for a malformed body.
    static std::shared_ptr<EventDataReader> From(std::span<const uint8_t> data, uint8_t eventId,
                                                 int32_t dataOffset);

    // The registry's handler for eventType holding the decoded record, or null
    // when the registry has none (then nothing is decoded) or the body holds
    // no record (then one warning goes to log, which may be null). Decoding
    // and cast errors propagate to the caller.
    static std::shared_ptr<IEventHandler> ReadData(IEventDataDb& eventDb, uint8_t eventType,
                                                   std::span<const uint8_t> arData, int32_t dataOffset,
                                                   Utils::ILogger* log);
    // The same, logging through the network layer's logger.
    static std::shared_ptr<IEventHandler> ReadData(IEventDataDb& eventDb, uint8_t eventType,
                                                   std::span<const uint8_t> arData, int32_t dataOffset);

    // Whether the serializer of eventId has been made yet.
    static bool HasSerializer(uint8_t eventId);

protected:
    EventDataReader() = default;
    EventDataReader(const EventDataReader&) = default;
    EventDataReader& operator=(const EventDataReader&) = default;

    // The serializer of eventId, prepared for the code's record class; made
    // exactly once even when threads ask at the same time. Throws
    // UnknownEventCodeError.
    static const Oradun::Vorb::VorbSerializer& GetSerializer(uint8_t eventId);
};

}  // namespace MMO::Common::Events
