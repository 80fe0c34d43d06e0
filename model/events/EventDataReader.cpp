/*
 * Turns the bytes of a received event into a typed record and hands it to the handler registered
 * for its code. ReadData asks the event database for a handler, From decodes the body through the
 * catalogue entry, and the handler is given the result. Serializers are built on first use, one
 * per code, and shared by the whole process; writing a record goes through the same ones.
 */
#include "model/events/EventDataReader.h"

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

#include "model/events/EventCatalogue.h"
#include "model/events/IEventDataDb.h"
#include "model/net/NetCore.h"
#include "model/serializer/VorbErrors.h"

namespace MMO::Common::Events {

using Oradun::Vorb::VorbSerializer;

namespace {

// One per code. The once flag makes each serializer exactly once even when
// threads race to it; after call_once the pointer is only read.
struct SerializerSlot {
    std::once_flag once;
    std::unique_ptr<VorbSerializer> serializer;
    // Lets HasSerializer ask from any thread without touching the pointer while another thread may
    // be writing it.
    std::atomic<bool> made{false};
};

// The slots can't be copied or moved, so callers must keep the reference.
std::array<SerializerSlot, kEventCodeCount>& Slots() {
    static std::array<SerializerSlot, kEventCodeCount> s_serializers;
    return s_serializers;
}

void VerifyOnce() {
    // Runs on the first call while other threads wait. If it throws, the static stays unset and
    // the next call checks again.
    static const bool verified = [] {
        auto problems = CheckEventCatalogue();
        if (!problems.empty()) throw std::logic_error("Event catalogue: " + problems.front());
        return true;
    }();
    (void)verified;
}

// Throws for the reserved codes 18 and 19 and for anything from 49 up, so a code that gets past
// here is a valid slot index.
const EventCodeEntry& RecordEntry(uint8_t code) {
    const EventCodeEntry& entry = EventEntry(code);
    if (!entry.HasRecord())
        throw UnknownEventCodeError("No event record for code " + std::to_string(code) + ".");
    return entry;
}

}  // namespace

std::vector<std::string> CheckEventCatalogue() {
    std::vector<std::string> problems;
    for (std::size_t code = 0; code < kEventCodeCount; ++code) {
        const auto& entry = kEventTable[code];
        // A reserved code has a null create pointer, which must not be called.
        if (!entry.HasRecord()) continue;
        auto record = entry.create();
        if (static_cast<std::size_t>(record->Type()) != code)
            problems.push_back(std::string(entry.name) + " is filed under code " + std::to_string(code) +
                               " but reports " + std::to_string(unsigned(record->Type())) + ".");
    }
    return problems;
}

const VorbSerializer& EventDataReader::GetSerializer(uint8_t eventId) {
    // Must come before the slot lookup, which does no range check of its own.
    const EventCodeEntry& entry = RecordEntry(eventId);
    VerifyOnce();
    SerializerSlot& slot = Slots()[eventId];
    std::call_once(slot.once, [&] {
        auto serializer = std::make_unique<VorbSerializer>();
        entry.initialize(*serializer);
        // Stored only after initialize succeeds. If that throws, the slot stays empty and the next
        // call tries again.
        slot.serializer = std::move(serializer);
        slot.made.store(true, std::memory_order_release);
    });
    return *slot.serializer;
}

bool EventDataReader::HasSerializer(uint8_t eventId) {
    // The range test comes first, so an unknown code gives false instead of an index past the
    // array.
    return eventId < kEventCodeCount && Slots()[eventId].made.load(std::memory_order_acquire);
}

std::shared_ptr<EventDataReader> EventDataReader::From(std::span<const uint8_t> data, uint8_t eventId,
                                                       int32_t dataOffset) {
    const EventCodeEntry& entry = RecordEntry(eventId);
    // The sign is tested before the cast, which would turn -1 into a huge value. An offset equal
    // to the size passes and leaves an empty body: with 10 bytes, 10 is accepted and 11 throws.
    if (dataOffset < 0 || static_cast<std::size_t>(dataOffset) > data.size())
        throw Oradun::Vorb::ArgumentOutOfRangeError("The data offset lies outside the message.",
                                                    "dataOffset");
    const VorbSerializer& serializer = GetSerializer(eventId);
    return entry.decode(serializer, data.subspan(static_cast<std::size_t>(dataOffset)));
}

std::shared_ptr<IEventHandler> EventDataReader::ReadData(IEventDataDb& eventDb, uint8_t eventType,
                                                         std::span<const uint8_t> arData, int32_t dataOffset,
                                                         Utils::ILogger* log) {
    auto handler = eventDb.Instance(static_cast<EDataType>(eventType));
    // Without a handler the body is never decoded, so its errors don't surface.
    if (!handler) return nullptr;
    auto record = From(arData, eventType, dataOffset);
    if (!record) {
        // A handler never sees a missing record; no sender writes such a body.
        if (log)
            log->WarnFormat("Event {0} ({1}) arrived without a record; dropped.",
                            {std::string(Oradun::Enums::NameOr(static_cast<EDataType>(eventType), "?")),
                             std::to_string(eventType)});
        return nullptr;
    }
    handler->SetData(std::move(record));
    return handler;
}

std::shared_ptr<IEventHandler> EventDataReader::ReadData(IEventDataDb& eventDb, uint8_t eventType,
                                                         std::span<const uint8_t> arData,
                                                         int32_t dataOffset) {
    // Held in a local for the whole call, since the other overload takes a bare pointer.
    auto log = Network::NetCore::Log();
    return ReadData(eventDb, eventType, arData, dataOffset, log.get());
}

}  // namespace MMO::Common::Events
