/*
 * Validates an address, then times a GET to it in a coroutine that polls once per frame. StartPing
 * resets the results, refuses what IsHostPort rejects, and otherwise waits for completion or the
 * time limit. Ping is final once IsDone is true, and it includes the delay until the frame that
 * notices the answer.
 */
#include "app/helpers/WWWPing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/ScopeExit.h"
#include "engine/services/ClientServices.h"

namespace {

// label counts the characters since the last dot, which catches empty labels: "a..b" and "a." both
// fail. prev catches a hyphen that ends a label, as in "a-.b".
bool IsHostName(std::string_view h) {
    if (h.empty() || h.size() > 253) return false;
    std::size_t label = 0;
    char prev = '.';
    for (char c : h) {
        if (c == '.') {
            if (label == 0 || prev == '-') return false;
            label = 0;
        } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
            if (label == 0 && c == '-') return false;
            if (++label > 63) return false;
        } else {
            return false;
        }
        prev = c;
    }
    return label > 0 && prev != '-';
}

// Checks characters, length and colon count without parsing the groups. "[::]" is the shortest
// text that passes.
bool IsBracketedIpv6(std::string_view h) {
    if (h.size() < 4 || h.front() != '[' || h.back() != ']' || h.size() > 47) return false;
    int colons = 0;
    for (char c : h.substr(1, h.size() - 2)) {
        if (c == ':')
            ++colons;
        else if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '.')
            return false;
    }
    return colons >= 2;
}

}  // namespace

bool WWWPing::IsHostPort(std::string_view adress) {
    std::string_view host = adress;
    std::size_t colon = adress.rfind(':');
    bool bracketed = !adress.empty() && adress.front() == '[';
    std::size_t close = adress.find(']');
    // Inside brackets colons belong to the address, so only one after the closing bracket starts a
    // port. In "[::1]" the last colon is at 2, before the bracket at 4, so there is no port; in
    // "[::1]:80" it is at 5.
    if (colon != std::string_view::npos &&
        (!bracketed || (close != std::string_view::npos && colon > close))) {
        std::string_view port = adress.substr(colon + 1);
        // Five digits give at most 99999, so value cannot overflow before the range check.
        if (port.empty() || port.size() > 5) return false;
        uint32_t value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (value < 1 || value > 65535) return false;
        host = adress.substr(0, colon);
    }
    return bracketed ? IsBracketedIpv6(host) : IsHostName(host);
}

Oradun::Engine::Routine WWWPing::StartPing(std::string adress, float maxTime) {
    auto& services = Oradun::Engine::Services::ClientServices::Current();
    auto& clock = services.Context().Clock();
    IsDone = false;
    Ping = kNoAnswer;
    const double start = clock.RealTimeSinceStartupDouble();
    if (!IsHostPort(adress)) {
        Oradun::Engine::Services::Report(services.Log(), Oradun::Engine::Services::LogLevel::Warning,
                                         "WWWPing: refused an address that is not host[:port]");
        IsDone = true;
        co_return;
    }
    Oradun::Engine::Services::HttpOptions options;
    // The transfer never outlives the wait, even when frames stall.
    options.timeoutSeconds = std::isfinite(maxTime) && maxTime > 0.0f ? maxTime : 0.001;
    options.maxBodyBytes = 64 * 1024;
    const int32_t cacheBuster = services.Context().Rand().Range(0, 1000000);
    // Must be declared before the abort guard: locals are destroyed in reverse order, so the guard
    // still finds the request.
    auto request =
        services.Http().Get("http://" + adress + "/ping.txt?" + std::to_string(cacheBuster), options);
    // Also when the routine is stopped with its owner: no request stays open.
    Oradun::ScopeExit abort([&] { request->Abort(); });
    double elapsed = 0.0;
    for (;;) {
        elapsed = clock.RealTimeSinceStartupDouble() - start;
        // The negated comparison also ends the wait when maxTime is NaN, where a plain elapsed >
        // maxTime would never be true.
        if (request->IsDone() || !(elapsed <= maxTime)) break;
        co_await Oradun::Engine::NextFrame{};
    }
    // The clamp keeps the cast within int. An elapsed 0.0427 s becomes 42, as the fraction is
    // dropped.
    if (request->Succeeded()) Ping = static_cast<int>(std::clamp(elapsed * 1000.0, 0.0, 1e9));
    IsDone = true;
}
