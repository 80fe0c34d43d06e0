#include "model/events/Data.h"

namespace MMO::Common::Events {

std::vector<uint8_t> Data::To() const {
    // Written under the base declaration: presence byte 00, then the members
    // of this record's own class.
    std::shared_ptr<const EventDataReader> self(std::shared_ptr<const EventDataReader>(), this);
    return GetSerializer(EventDataId()).Serialize(self);
}

Network::Packets::EventData MakeEventData(const Data& record) {
    return {record.EventDataId(), Network::MakeByteBuffer(record.To()), 0};
}

}  // namespace MMO::Common::Events
