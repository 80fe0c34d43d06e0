/*
 * Turns a lookup answer into a location, separating two kinds of failure: a malformed answer or an
 * absent member throws, while a present but unusable value becomes null.
 */
#include "app/entry/IpLocation.h"

#include <stdexcept>

#include "engine/services/JsonRead.h"

IpLocation IpLocation::Parse(std::string_view body) {
    std::string error;
    auto json = Oradun::Engine::Services::ParseJson(body, kMaxBodyBytes, 8, &error);
    if (!json) throw std::runtime_error("Location: " + error);
    if (!json->is_object()) throw std::runtime_error("Location: the answer is no JSON object");
    auto member = [&](const char* key) -> std::optional<std::string> {
        auto it = json->find(key);
        if (it == json->end()) throw std::runtime_error(std::string("Location: no member ") + key);
        if (!it->is_string()) return std::nullopt;
        const auto& text = it->get_ref<const std::string&>();
        // The limit counts bytes, not characters: 128 pass, 129 give null.
        if (text.size() > kMaxFieldBytes) return std::nullopt;
        // Control characters would forge lines in the captured log.
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
        return text;
    };
    IpLocation location;
    // Both defaults are overwritten, so a parsed location holds "Unknown" only if the answer said
    // so.
    location.countryCode = member("countryCode");
    location.city = member("city");
    return location;
}
