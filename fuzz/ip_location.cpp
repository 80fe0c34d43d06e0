// Reads arbitrary bytes as a country lookup answer: a location or a
// std::runtime_error, never a crash; whatever it keeps is bounded and free
// of control characters.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "app/entry/IpLocation.h"

namespace {

void CheckField(const std::optional<std::string>& field) {
    if (!field) return;
    if (field->size() > IpLocation::kMaxFieldBytes) std::abort();
    for (const char c : *field)
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const IpLocation location = IpLocation::Parse(body);
        CheckField(location.countryCode);
        CheckField(location.city);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
