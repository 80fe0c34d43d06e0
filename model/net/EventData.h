#pragma once

#include <cstdint>

#include "model/net/ByteBuffer.h"

namespace MMO::Network::Packets {

// A pushed event as received: its one-byte code and the received message's
// bytes, the body starting at DataOffset. A connection reuses one EventData
// for every event, so a listener reads it during its call only.
class EventData {
public:
    EventData() = default;
    EventData(uint8_t code, ByteBuffer data, int32_t dataOffset)
        : m_code(code), m_params(std::move(data)), m_dataOffset(dataOffset) {}

    void Init(uint8_t code, ByteBuffer data, int32_t dataOffset) {
        m_code = code;
        m_params = std::move(data);
        m_dataOffset = dataOffset;
    }

    uint8_t Code() const { return m_code; }
    const ByteBuffer& Parameters() const { return m_params; }
    int32_t DataOffset() const { return m_dataOffset; }

protected:
    uint8_t m_code = 0;
    ByteBuffer m_params;
    int32_t m_dataOffset = 0;
};

}  // namespace MMO::Network::Packets
