/*
 * Builds and parses the byte frames that carry requests, responses and events. The writers put the
 * kind byte first, then the codes, then a little-endian id where there is one, then the body. The
 * readers check the length and then pick the same fields out by fixed offset, so a layout change
 * must touch writer, reader and header-size constant together.
 */
#include "model/net/MessageFrames.h"

#include <string>

namespace MMO::Network::MessageFrames {
namespace {

// Goes through uint32_t so that the shifts are well defined for a negative id and the byte order
// does not depend on the machine: 258 is written as 2, 1, 0, 0.
void PutInt32(std::vector<uint8_t>& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u >> 16));
    out.push_back(static_cast<uint8_t>(u >> 24));
}

// Does no bounds check: at + 3 must lie inside bytes, which the header readers ensure by calling
// Require first.
int32_t GetInt32(std::span<const uint8_t> bytes, std::size_t at) {
    const uint32_t u = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                       static_cast<uint32_t>(bytes[at + 2]) << 16 |
                       static_cast<uint32_t>(bytes[at + 3]) << 24;
    return static_cast<int32_t>(u);
}

void Require(std::span<const uint8_t> frame, std::size_t header, const char* what) {
    if (frame.size() < header)
        throw FrameError(std::string(what) + " frame shorter than its header: " +
                         std::to_string(frame.size()) + " of " + std::to_string(header) + " bytes");
}

}  // namespace

void WriteRequest(std::vector<uint8_t>& out, uint8_t operationCode, int32_t uniqId,
                  std::span<const uint8_t> body) {
    // Clearing keeps the capacity, but body must not be a view into out, because its bytes are
    // read only after this.
    out.clear();
    out.reserve(kRequestHeaderSize + body.size());
    out.push_back(kOperationKind);
    out.push_back(operationCode);
    PutInt32(out, uniqId);
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> WriteRequest(uint8_t operationCode, int32_t uniqId, std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    WriteRequest(out, operationCode, uniqId, body);
    return out;
}

std::vector<uint8_t> WriteResponse(MMO::Common::ReturnCode returnCode, uint8_t operationCode, int32_t uniqId,
                                   std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    WriteResponse(out, returnCode, operationCode, uniqId, body);
    return out;
}

void WriteResponse(std::vector<uint8_t>& out, MMO::Common::ReturnCode returnCode, uint8_t operationCode,
                   int32_t uniqId, std::span<const uint8_t> body) {
    const bool ok = returnCode == MMO::Common::ReturnCode::Ok;
    out.clear();
    out.reserve(kResponseHeaderSize + (ok ? body.size() : 0));
    out.push_back(kOperationKind);
    // The 32-bit enum is cut to its low byte here, so only values from 0 to 255 come back
    // unchanged in ReadResponseHeader.
    out.push_back(static_cast<uint8_t>(returnCode));
    out.push_back(operationCode);
    PutInt32(out, uniqId);
    if (ok) out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> WriteEvent(uint8_t eventCode, std::span<const uint8_t> body) {
    std::vector<uint8_t> out;
    out.reserve(kEventHeaderSize + body.size());
    out.push_back(kEventKind);
    out.push_back(eventCode);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

RequestHeader ReadRequestHeader(std::span<const uint8_t> frame) {
    Require(frame, kRequestHeaderSize, "Request");
    // The id fills bytes 2 to 5, the last four of the six-byte header.
    return RequestHeader{frame[1], GetInt32(frame, 2)};
}

ResponseHeader ReadResponseHeader(std::span<const uint8_t> frame) {
    Require(frame, kResponseHeaderSize, "Response");
    return ResponseHeader{static_cast<MMO::Common::ReturnCode>(frame[1]), frame[2], GetInt32(frame, 3)};
}

EventHeader ReadEventHeader(std::span<const uint8_t> frame) {
    Require(frame, kEventHeaderSize, "Event");
    return EventHeader{frame[1]};
}

}  // namespace MMO::Network::MessageFrames
