#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace MMO::Network {

// The bytes of one message, shared read-only between the transport and the
// records that refer into it by offset. Null means "no bytes".
using ByteBuffer = std::shared_ptr<const std::vector<uint8_t>>;

inline ByteBuffer MakeByteBuffer(std::vector<uint8_t> bytes) {
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

}  // namespace MMO::Network
