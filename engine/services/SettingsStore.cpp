/*
 * Keeps typed settings in memory and writes them to one JSON file on Save(). Beside the map it
 * carries m_bytes, the size the file would have if written now. Load(), Put() and the deletes keep
 * that count current, so a value that would break the cap is refused when it is set and not at the
 * save. m_dirty marks changes the file does not have yet.
 */
#include "engine/services/SettingsStore.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/QuotePrefix.h"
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

// The shortest text that reads back to the same float (a double holds it
// exactly, and rounding that double to float gives the float again), always
// with a fraction or an exponent so that it reads back as a float, not an int.
std::string FloatText(float f) {
    // Long enough for the shortest form of a finite float, such as -1.1754944e-38. The value must
    // be finite, as "inf" would become "inf.0"; SetFloat() and ReadFloat() see to that.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    std::string text(buf, ec == std::errc() ? end : buf);
    // to_chars writes 1.0f as "1", which becomes "1.0"; "0.1" and "1e+20" stay as they are.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path folder, LogSink log)
    : m_folder(std::move(folder)), m_path(m_folder / kFileName), m_log(std::move(log)) {
    Load();
}

// Starts from an empty, unchanged store, so a file that cannot be used leaves just the defaults.
// Dropped entries do not set m_dirty: the file keeps them until a later change is saved.
void SettingsStore::Load() {
    m_values.clear();
    m_bytes = EmptyFileBytes();
    m_dirty = false;
    std::optional<json> values = LoadStoreFile(m_path, kFormat, m_log);
    if (!values) return;
    int dropped = 0;
    int overCap = 0;
    for (auto it = values->begin(); it != values->end(); ++it) {
        const json& v = it.value();
        std::optional<Value> value;
        // Exactly one member is required, so the order of the reads below cannot change the
        // result. {"float": 3} gives 3.0, while {"int": 3.5} gives nothing and is counted as
        // dropped.
        if (v.is_object() && v.size() == 1) {
            if (auto i = ReadInt(v, "int"))
                value = *i;
            else if (auto f = ReadFloat(v, "float"))
                value = *f;
            else if (auto s = ReadString(v, "string"))
                value = std::move(*s);
        }
        if (!value) {
            ++dropped;
            continue;
        }
        // A file within the cap is rewritten within it as well (our form is
        // compact); a hand-written one that our form makes longer keeps
        // what fits.
        const std::size_t add = EntryText(it.key(), *value).size() + (m_values.empty() ? 0 : 1);
        // The loop goes on after an entry that does not fit, so a shorter one behind it may still
        // be kept.
        if (m_bytes + add > kMaxFileBytes) {
            ++overCap;
            continue;
        }
        m_values.emplace(it.key(), std::move(*value));
        m_bytes += add;
    }
    if (dropped > 0)
        Report(m_log, LogLevel::Warning,
               "Settings file " + m_path.string() + ": " + std::to_string(dropped) +
                   " value(s) of no known type dropped, defaults used for them");
    if (overCap > 0)
        Report(m_log, LogLevel::Warning,
               "Settings file " + m_path.string() + ": " + std::to_string(overCap) +
                   " value(s) dropped: written again they would take the file past its cap of " +
                   std::to_string(kMaxFileBytes) + " bytes");
}

// The one place that forms an entry: the byte count and Save() both use it, so they agree. Key a
// with the int 5 gives "a":{"int":5}, 13 bytes; the comma between entries is counted by the
// callers.
std::string SettingsStore::EntryText(std::string_view key, const Value& v) {
    std::string text = CompactJsonText(json(key));
    if (const auto* i = std::get_if<int32_t>(&v))
        text += ":{\"int\":" + std::to_string(*i) + "}";
    else if (const auto* f = std::get_if<float>(&v))
        text += ":{\"float\":" + FloatText(*f) + "}";
    else
        text += ":{\"string\":" + CompactJsonText(json(std::get<std::string>(v))) + "}";
    return text;
}

// The starting value of m_bytes, with the format wrapper and both braces of the values object.
// Adding up entries on top of it relies on the wrapper having the same size whatever the values
// are.
std::size_t SettingsStore::EmptyFileBytes() {
    return StoreFileText(kFormat, "{}").size();
}

// Null for a missing key and for a value of another type alike, with no conversion between int and
// float. The pointer goes into the map and holds until that entry is changed or erased.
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

// The TryGet forms let a caller tell a missing setting from one that was stored with the default
// value.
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

// Sets a value of any type, replacing one of another type under the same key. The new size is
// worked out first, so a refusal leaves map, count and flag untouched.
bool SettingsStore::Put(std::string_view key, Value v) {
    auto it = m_values.find(key);
    std::size_t next = m_bytes + EntryText(key, v).size();
    if (it != m_values.end())
        next -= EntryText(key, it->second).size();
    else if (!m_values.empty())
        next += 1;  // the comma before it
    if (next > kMaxFileBytes) {
        Report(m_log, LogLevel::Warning,
               "Settings: " + Oradun::QuotePrefix(key) + " not stored: the settings file would be " +
                   std::to_string(next) + " bytes, over its cap of " + std::to_string(kMaxFileBytes));
        return false;
    }
    if (it == m_values.end())
        m_values.emplace(std::string(key), std::move(v));
    else
        it->second = std::move(v);
    m_bytes = next;
    m_dirty = true;
    return true;
}

bool SettingsStore::SetInt(std::string_view key, int32_t value) {
    return Put(key, value);
}

bool SettingsStore::SetFloat(std::string_view key, float value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) {
        Report(m_log, LogLevel::Warning,
               "Settings: a value that is not finite refused for " + Oradun::QuotePrefix(key));
        return false;
    }
    return Put(key, value);
}

bool SettingsStore::SetString(std::string_view key, std::string_view value) {
    return Put(key, std::string(value));
}

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    // Measured before the erase, while the entry and the old count of entries are still there. One
    // of two 13-byte entries takes 14 bytes with it, its comma included; the last one takes 13.
    m_bytes -= EntryText(it->first, it->second).size() + (m_values.size() > 1 ? 1 : 0);
    m_values.erase(it);
    m_dirty = true;
}

void SettingsStore::DeleteAll() {
    // An empty store is left unmarked, so this causes no needless write.
    if (m_values.empty()) return;
    m_values.clear();
    m_bytes = EmptyFileBytes();
    m_dirty = true;
}

// Writes the whole store, not just what changed. After a failure m_dirty keeps its value, so
// unsaved changes are tried again at the next call.
bool SettingsStore::Save() {
    std::error_code ec;
    // A missing file is written even without changes. If the check itself fails, exists() gives
    // false and the write goes ahead.
    if (!m_dirty && std::filesystem::exists(m_path, ec)) return true;
    std::string values = "{";
    // m_bytes also counts the wrapper, so it is enough for the values alone.
    values.reserve(m_bytes);
    for (const auto& [key, v] : m_values) {
        // Longer than the opening brace means an entry is already there and needs a comma behind
        // it.
        if (values.size() > 1) values += ',';
        values += EntryText(key, v);
    }
    values += '}';
    const std::string text = StoreFileText(kFormat, values);
    std::string error;
    switch (WriteStoreFile(m_folder, m_path, kFormat, text, m_fault, error)) {
        case StoreWrite::Ok:
            break;
        case StoreWrite::TooLarge:
        case StoreWrite::NoFolder:
            Report(m_log, LogLevel::Error, "Settings not saved: " + error);
            return false;
        case StoreWrite::NotWritten:
            Report(m_log, LogLevel::Error, "Settings not saved to " + m_path.string() + ": " + error);
            return false;
    }
    m_dirty = false;
    return true;
}

}  // namespace Oradun::Engine::Services
