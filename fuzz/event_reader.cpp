// Reads arbitrary bytes as an event: the first byte is the code (every
// value, the reserved and unknown ones included), the rest the body. A read
// either fails with a reader or serializer error or gives a record whose
// body round-trips stably.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "model/events/Data.h"
#include "model/events/EventDataReader.h"
#include "model/events/IEventDataDb.h"
#include "model/serializer/VorbErrors.h"

namespace {

using namespace MMO::Common::Events;

// Takes any record.
class AnyHandler : public IEventHandler {
public:
    std::shared_ptr<EventDataReader> m_data;
    std::shared_ptr<EventDataReader> GetData() const override { return m_data; }
    void SetData(std::shared_ptr<EventDataReader> data) override { m_data = std::move(data); }
    bool Exec() override { return m_data != nullptr; }
};

class EveryCode : public IEventDataDb {
public:
    std::shared_ptr<IEventHandler> Instance(EDataType) override { return std::make_shared<AnyHandler>(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t code = data[0];
    std::vector<uint8_t> message(data, data + size);
    EveryCode registry;
    std::shared_ptr<IEventHandler> handler;
    try {
        handler = EventDataReader::ReadData(registry, code, message, 1, nullptr);
    } catch (const Oradun::Vorb::VorbError&) {
        return 0;
    } catch (const UnknownEventCodeError&) {
        return 0;
    }
    if (!handler) return 0;  // the body said "no record"
    auto record = std::dynamic_pointer_cast<Data>(handler->GetData());
    if (!record || record->EventDataId() != code) std::abort();
    std::vector<uint8_t> once = record->To();
    if (once.empty() || once[0] != 0x00) std::abort();
    auto again = std::dynamic_pointer_cast<Data>(EventDataReader::From(once, code, 0));
    if (!again || again->To() != once) std::abort();
    return 0;
}
