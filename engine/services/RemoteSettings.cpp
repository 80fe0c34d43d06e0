/*
 * Holds one JSON object and swaps it whole when a new text passes the checks, so values of two
 * texts never mix. The typed getters look up and convert on each call, with the caller's default
 * standing in for whatever cannot be read.
 */
#include "engine/services/RemoteSettings.h"

#include "engine/services/AtomicFile.h"
#include "engine/services/JsonRead.h"

namespace Oradun::Engine::Services {
namespace {
// A flat object of values; one level of nesting is allowed for list values.
constexpr int kMaxDepth = 3;
}  // namespace

RemoteSettings::RemoteSettings(LogSink log) : m_log(std::move(log)) {}

// A key absent from the new text is gone afterwards, not kept from the old one. The error text is
// filled only when parsing failed, so a parsed array or number gets its own reason.
bool RemoteSettings::LoadJson(std::string_view text) {
    std::string error;
    auto doc = ParseJson(text, kMaxBytes, kMaxDepth, &error);
    if (!doc || !doc->is_object()) {
        Report(m_log, LogLevel::Warning,
               "Remote settings refused: " + (doc ? std::string("not an object") : error));
        return false;
    }
    m_values = std::move(*doc);
    return true;
}

bool RemoteSettings::LoadFile(const std::filesystem::path& path) {
    ReadResult file = ReadFileCapped(path, kMaxBytes);
    if (file.status != ReadStatus::Ok) {
        Report(m_log, LogLevel::Warning,
               "Remote settings file " + path.string() + " not read: " + file.error);
        return false;
    }
    return LoadJson(file.bytes);
}

int32_t RemoteSettings::GetInt(std::string_view key, int32_t def) const {
    return ReadInt(m_values, key).value_or(def);
}

float RemoteSettings::GetFloat(std::string_view key, float def) const {
    return ReadFloat(m_values, key).value_or(def);
}

std::string RemoteSettings::GetString(std::string_view key, std::string_view def) const {
    auto s = ReadString(m_values, key);
    return s ? *s : std::string(def);
}

bool RemoteSettings::GetBool(std::string_view key, bool def) const {
    return ReadBool(m_values, key).value_or(def);
}

// True says only that the source was called, not that new values came in.
bool RemoteSettings::ForceUpdate() {
    if (!m_source) return false;
    m_source(*this);
    return true;
}

// Also true for a null or a value of another type, for which the typed getters still give the
// default.
bool RemoteSettings::HasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

}  // namespace Oradun::Engine::Services
