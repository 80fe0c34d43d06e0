#include "engine/services/SettingsStore.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/services/JsonRead.h"
#include "engine/services/StoreFile.h"

namespace Oradun::Engine::Services {
namespace {

using nlohmann::json;

// File layout: {"roboclient-settings": 1, "values": {key: {"int"|"float"|"string": value}}}
// Settings are flat: a deeper file is not ours.
constexpr StoreFormat kFormat{.formatKey = "roboclient-settings",
                              .version = 1,
                              .maxBytes = SettingsStore::kMaxFileBytes,
                              .maxDepth = 8,
                              .subject = "Settings file",
                              .fallback = "defaults used",
                              .foreignTag = "foreign",
                              .foreignWhy = "is not a settings file of this version"};

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder, LogSink log)
    : m_folder(std::move(folder)), m_path(m_folder / kFileName), m_log(std::move(log)) {
    Load();
}

void SettingsStore::Load() {
    m_values.clear();
    m_dirty = false;
    std::optional<json> values = LoadStoreFile(m_path, kFormat, m_log);
    if (!values) return;
    int dropped = 0;
    for (auto it = values->begin(); it != values->end(); ++it) {
        const json& v = it.value();
        if (!v.is_object() || v.size() != 1) {
            ++dropped;
            continue;
        }
        if (auto i = ReadInt(v, "int")) {
            m_values.emplace(it.key(), *i);
        } else if (auto f = ReadFloat(v, "float")) {
            m_values.emplace(it.key(), *f);
        } else if (auto s = ReadString(v, "string")) {
            m_values.emplace(it.key(), std::move(*s));
        } else {
            ++dropped;
        }
    }
    if (dropped > 0)
        Report(m_log, LogLevel::Warning,
               "Settings file " + m_path.string() + ": " + std::to_string(dropped) +
                   " value(s) of no known type dropped, defaults used for them");
}

template <class T>
const T* SettingsStore::Find(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : std::get_if<T>(&it->second);
}

int32_t SettingsStore::GetInt(std::string_view key, int32_t def) const {
    const int32_t* v = Find<int32_t>(key);
    return v ? *v : def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
    const float* v = Find<float>(key);
    return v ? *v : def;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
    const std::string* v = Find<std::string>(key);
    return v ? *v : std::string(def);
}

std::optional<int32_t> SettingsStore::TryGetInt(std::string_view key) const {
    const int32_t* v = Find<int32_t>(key);
    return v ? std::optional<int32_t>(*v) : std::nullopt;
}

std::optional<float> SettingsStore::TryGetFloat(std::string_view key) const {
    const float* v = Find<float>(key);
    return v ? std::optional<float>(*v) : std::nullopt;
}

std::optional<std::string> SettingsStore::TryGetString(std::string_view key) const {
    const std::string* v = Find<std::string>(key);
    return v ? std::optional<std::string>(*v) : std::nullopt;
}

bool SettingsStore::HasKey(std::string_view key) const {
    return m_values.find(key) != m_values.end();
}

void SettingsStore::Put(std::string_view key, Value v) {
    auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(std::string(key), std::move(v));
    else
        it->second = std::move(v);
    m_dirty = true;
}

void SettingsStore::SetInt(std::string_view key, int32_t value) {
    Put(key, value);
}

void SettingsStore::SetFloat(std::string_view key, float value) {
    if (!std::isfinite(value)) {
        Report(m_log, LogLevel::Warning,
               "Settings: a value that is not finite refused for " + std::string(key));
        return;
    }
    Put(key, value);
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
}

void SettingsStore::DeleteAll() {
    if (m_values.empty()) return;
    m_values.clear();
    m_dirty = true;
}

bool SettingsStore::Save() {
    std::error_code ec;
    if (!m_dirty && std::filesystem::exists(m_path, ec)) return true;
    json values = json::object();
    for (const auto& [key, v] : m_values) {
        json entry = json::object();
        if (const auto* i = std::get_if<int32_t>(&v))
            entry["int"] = *i;
        else if (const auto* f = std::get_if<float>(&v))
            entry["float"] = static_cast<double>(*f);  // a double holds every float exactly
        else
            entry["string"] = std::get<std::string>(v);
        values[key] = std::move(entry);
    }
    std::string error;
    switch (WriteStoreFile(m_folder, m_path, kFormat, std::move(values), m_fault, error)) {
        case StoreWrite::Ok:
            break;
        case StoreWrite::NoFolder:
            Report(m_log, LogLevel::Error, "Settings not saved: cannot create " + m_folder.string());
            return false;
        case StoreWrite::NotWritten:
            Report(m_log, LogLevel::Error, "Settings not saved to " + m_path.string() + ": " + error);
            return false;
    }
    m_dirty = false;
    return true;
}

}  // namespace Oradun::Engine::Services
