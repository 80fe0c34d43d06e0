#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "model/net/ReturnCode.h"

namespace MMO::Network {

// A frame too short for its header (or otherwise unreadable).
class FrameError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The three message frames, byte by byte in docs/PROTOCOL.md. A frame is one
// transport message; its body runs to the end of the message.
namespace MessageFrames {

inline constexpr uint8_t kOperationKind = 0x6F;  // 'o': request or response
inline constexpr uint8_t kEventKind = 0x65;      // 'e': pushed event
inline constexpr std::size_t kRequestHeaderSize = 6;
inline constexpr std::size_t kResponseHeaderSize = 7;
inline constexpr std::size_t kEventHeaderSize = 2;

struct RequestHeader {
    uint8_t OperationCode = 0;
    int32_t UniqId = 0;
};

struct ResponseHeader {
    MMO::Common::ReturnCode ReturnCode = MMO::Common::ReturnCode::Ok;
    uint8_t OperationCode = 0;
    int32_t UniqId = 0;
};

struct EventHeader {
    uint8_t EventCode = 0;
};

// 'o', code, id (4 bytes little-endian), body.
std::vector<uint8_t> WriteRequest(uint8_t operationCode, int32_t uniqId, std::span<const uint8_t> body);
// 'o', return code, operation code, id, and the body only when the return
// code is Ok.
std::vector<uint8_t> WriteResponse(MMO::Common::ReturnCode returnCode, uint8_t operationCode, int32_t uniqId,
                                   std::span<const uint8_t> body);
// The same two frames written into out (emptied first), keeping its room.
void WriteRequest(std::vector<uint8_t>& out, uint8_t operationCode, int32_t uniqId,
                  std::span<const uint8_t> body);
void WriteResponse(std::vector<uint8_t>& out, MMO::Common::ReturnCode returnCode, uint8_t operationCode,
                   int32_t uniqId, std::span<const uint8_t> body);
// 'e', event code, body.
std::vector<uint8_t> WriteEvent(uint8_t eventCode, std::span<const uint8_t> body);

// Header readers: the frame starts at frame[0] with its kind byte (not
// checked here). Throw FrameError when the frame is shorter than the header.
RequestHeader ReadRequestHeader(std::span<const uint8_t> frame);
ResponseHeader ReadResponseHeader(std::span<const uint8_t> frame);
EventHeader ReadEventHeader(std::span<const uint8_t> frame);

}  // namespace MessageFrames
}  // namespace MMO::Network
