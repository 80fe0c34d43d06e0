#include "engine/services/SettingsStore.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/services/AppFolders.h"
#include "engine/services/JsonRead.h"

namespace Oradun::Engine::Services {
namespace {

using nlohmann::json;

// File layout: {"roboclient-settings": 1, "values": {key: {"int"|"float"|"string": value}}}
constexpr const char* kFormatKey = "roboclient-settings";
constexpr int kFormatVersion = 1;
// Settings are flat: a deeper file is not ours.
constexpr int kMaxDepth = 8;

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder, LogSink log)
    : m_folder(std::move(folder)), m_path(m_folder / kFileName), m_log(std::move(log)) {
    Load();
}

void SettingsStore::Load() {
    m_values.clear();
    m_dirty = false;
    RemoveStaleTemporaries(m_path);
    ReadResult file = ReadFileCapped(m_path, kMaxFileBytes);
    if (file.status == ReadStatus::Missing) return;

    auto setAside = [&](std::string_view tag, const std::string& why) {
        std::filesystem::path aside = MoveAside(m_path, tag);
        Report(m_log, LogLevel::Warning,
               "Settings file " + m_path.string() + " " + why + "; " +
                   (aside.empty() ? std::string("it could not be moved aside")
                                  : "kept as " + aside.filename().string()) +
                   ", defaults used");
    };
    if (file.status != ReadStatus::Ok) {
        setAside("damaged", "unreadable (" + file.error + ")");
        return;
    }
    std::string error;
    std::optional<json> doc = ParseJson(file.bytes, kMaxFileBytes, kMaxDepth, &error);
    if (!doc) {
        setAside("damaged", "damaged (" + error + ")");
        return;
    }
    const json* values = nullptr;
    if (doc->is_object()) {
        auto format = ReadInt(*doc, kFormatKey);
        auto it = doc->find("values");
        if (format && *format == kFormatVersion && it != doc->end() && it->is_object()) values = &*it;
    }
    if (!values) {
        setAside("foreign", "is not a settings file of this version");
        return;
    }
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
    json doc = {{kFormatKey, kFormatVersion}, {"values", std::move(values)}};
    // Bytes that are not UTF-8 in a key or text are written as U+FFFD, so a
    // save never fails on them.
    std::string text = doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
    if (!EnsurePrivateFolder(m_folder)) {
        Report(m_log, LogLevel::Error, "Settings not saved: cannot create " + m_folder.string());
        return false;
    }
    std::string error;
    WriteOptions options;
    options.mode = 0600;
    options.fault = &m_fault;
    if (!WriteFileAtomic(m_path, text, options, error)) {
        Report(m_log, LogLevel::Error, "Settings not saved to " + m_path.string() + ": " + error);
        return false;
    }
    m_dirty = false;
    return true;
}

}  // namespace Oradun::Engine::Services
