#pragma once
// Base of every event record. A record class derives from
// EventRecord<Self, code> and lists its own members with VORB_RECORD; the
// body is the record written under this base, so it starts with the presence
// byte 00 and carries the members of the record's own class.
#include <cstdint>
#include <vector>

#include "model/events/EDataType.h"
#include "model/events/EventDataReader.h"
#include "model/net/EventData.h"

namespace MMO::Common::Events {

class Data : public EventDataReader {
public:
    // The record's event code.
    virtual EDataType Type() const = 0;
    // The code byte a sender writes after 'e'.
    uint8_t EventDataId() const { return static_cast<uint8_t>(Type()); }
    // The event body. Serializer errors propagate.
    std::vector<uint8_t> To() const;

protected:
    Data() = default;
    Data(const Data&) = default;
    Data& operator=(const Data&) = default;
};

// Binds a record class to its code once; the catalogue checks the pair.
template <class Self, EDataType Code>
class EventRecord : public Data {
public:
    static constexpr EDataType kType = Code;
    EDataType Type() const final { return Code; }
};

// A received-event record of data as the servers' end sends it: the code, the
// body from To(), offset 0.
Network::Packets::EventData MakeEventData(const Data& record);

}  // namespace MMO::Common::Events
