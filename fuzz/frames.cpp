// Reads arbitrary bytes as each of the three frames. A read either fails
// with FrameError (shorter than the header) or gives a header that, written
// again with the same body, gives back the same bytes.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "model/net/MessageFrames.h"

namespace {

using namespace MMO::Network;

void Same(const std::vector<uint8_t>& again, std::span<const uint8_t> frame) {
    if (again.size() != frame.size() || !std::equal(again.begin(), again.end(), frame.begin())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> frame(data, size);
    try {
        const auto h = MessageFrames::ReadRequestHeader(frame);
        if (frame[0] == MessageFrames::kOperationKind)
            Same(MessageFrames::WriteRequest(h.OperationCode, h.UniqId,
                                             frame.subspan(MessageFrames::kRequestHeaderSize)),
                 frame);
    } catch (const FrameError&) {
        if (size >= MessageFrames::kRequestHeaderSize) std::abort();
    }
    try {
        const auto h = MessageFrames::ReadResponseHeader(frame);
        // Only an Ok response carries its body.
        if (frame[0] == MessageFrames::kOperationKind &&
            (h.ReturnCode == MMO::Common::ReturnCode::Ok || size == MessageFrames::kResponseHeaderSize))
            Same(MessageFrames::WriteResponse(h.ReturnCode, h.OperationCode, h.UniqId,
                                              frame.subspan(MessageFrames::kResponseHeaderSize)),
                 frame);
    } catch (const FrameError&) {
        if (size >= MessageFrames::kResponseHeaderSize) std::abort();
    }
    try {
        const auto h = MessageFrames::ReadEventHeader(frame);
        if (frame[0] == MessageFrames::kEventKind)
            Same(MessageFrames::WriteEvent(h.EventCode, frame.subspan(MessageFrames::kEventHeaderSize)),
                 frame);
    } catch (const FrameError&) {
        if (size >= MessageFrames::kEventHeaderSize) std::abort();
    }
    return 0;
}
