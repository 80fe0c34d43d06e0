#include "app/helpers/WWWPing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/services/ClientServices.h"
#include "engine/services/SecureRandom.h"

namespace {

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

double RealSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

uint32_t CacheBuster() {
    std::array<std::byte, 4> b{};
    Engine::Services::FillSecureRandom(b);
    uint32_t v;
    std::memcpy(&v, b.data(), sizeof v);
    return v % 1000000u;  // 0 to 999999
}

}  // namespace

bool WWWPing::IsHostPort(std::string_view adress) {
    std::string_view host = adress;
    std::size_t colon = adress.rfind(':');
    bool bracketed = !adress.empty() && adress.front() == '[';
    std::size_t close = adress.find(']');
    if (colon != std::string_view::npos &&
        (!bracketed || (close != std::string_view::npos && colon > close))) {
        std::string_view port = adress.substr(colon + 1);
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

void WWWPing::StartPing(const std::string& adress, float maxTime) {
    auto& services = Engine::Services::ClientServices::Current();
    if (!m_clock) m_clock = RealSeconds;
    IsDone = false;
    Ping = kNoAnswer;
    m_start = m_clock();
    m_maxTime = maxTime;
    if (m_request) m_request->Abort();
    m_request.reset();
    if (!IsHostPort(adress)) {
        Engine::Services::Report(services.Log(), Engine::Services::LogLevel::Warning,
                                 "WWWPing: refused an address that is not host[:port]");
        End(kNoAnswer);
        return;
    }
    Engine::Services::HttpOptions options;
    // The transfer never outlives the wait, even when nobody steps us.
    options.timeoutSeconds = std::isfinite(maxTime) && maxTime > 0.0f ? maxTime : 0.001;
    options.maxBodyBytes = 64 * 1024;
    m_request =
        services.Http().Get("http://" + adress + "/ping.txt?" + std::to_string(CacheBuster()), options);
}

void WWWPing::Update() {
    if (IsDone) return;
    double elapsed = m_clock() - m_start;
    if (m_request && m_request->IsDone()) {
        End(m_request->Succeeded() ? static_cast<int>(std::clamp(elapsed * 1000.0, 0.0, 1e9)) : kNoAnswer);
        return;
    }
    if (!(elapsed <= m_maxTime)) End(kNoAnswer);
}

void WWWPing::End(int ping) {
    if (m_request) m_request->Abort();  // nothing when it has ended already
    m_request.reset();
    Ping = ping;
    IsDone = true;
}
