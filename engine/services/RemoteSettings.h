#pragma once
// Tuning values that the server side publishes (one flat JSON object of key
// to value), read with typed defaults: a missing key, or a value of another
// type or out of range, gives the caller's default. Filled from a file or a
// server answer; a text that is not such an object is refused and the
// values held before stay.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/services/ServiceLog.h"

namespace Oradun::Engine::Services {

class RemoteSettings {
public:
    // Remote settings are a few hundred values.
    static constexpr std::size_t kMaxBytes = 1u << 20;

    explicit RemoteSettings(LogSink log = {});

    // Replaces the values with those of text; false (reported) when refused.
    bool LoadJson(std::string_view text);
    bool LoadFile(const std::filesystem::path& path);

    int32_t GetInt(std::string_view key, int32_t def) const;
    float GetFloat(std::string_view key, float def) const;
    std::string GetString(std::string_view key, std::string_view def) const;
    bool GetBool(std::string_view key, bool def) const;
    bool HasKey(std::string_view key) const;

    // Where fresh values come from: asked by ForceUpdate, it answers later
    // (or never) through LoadJson. Tests and a settings service put theirs in.
    using Source = std::function<void(RemoteSettings&)>;
    void SetSource(Source source) { m_source = std::move(source); }
    // Asks the source for fresh values without waiting for them; false
    // without a source (the values held stay).
    bool ForceUpdate();

private:
    LogSink m_log;
    Source m_source;
    nlohmann::json m_values = nlohmann::json::object();
};

}  // namespace Oradun::Engine::Services
