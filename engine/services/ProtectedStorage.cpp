/*
 * Keeps a map of string secrets in memory in step with one file. The first read or change loads
 * the file. A change is made on a copy of the map, the whole copy is written, and only a
 * successful write makes it the current map.
 */
#include "engine/services/ProtectedStorage.h"

#include <nlohmann/json.hpp>

#include "base/QuotePrefix.h"
#include "engine/services/StoreFile.h"

namespace Oradun::Engine::Services {
namespace {

using nlohmann::json;

constexpr StoreFormat kFormat{.formatKey = "roboclient-credentials",
                              .version = 1,
                              .maxBytes = ProtectedStorage::kMaxFileBytes,
                              .maxDepth = 4,
                              .subject = "Protected storage",
                              .fallback = "not used",
                              .foreignTag = "damaged",
                              .foreignWhy = "is damaged or not of this version",
                              .unparsedIsForeign = true,
                              .ownerOnly = true};

}  // namespace

ProtectedStorage::ProtectedStorage(std::filesystem::path folder, LogSink log)
    : m_folder(std::move(folder)), m_path(m_folder / kFileName), m_log(std::move(log)) {}

// The flag is set before the load, so a file that gave nothing is not tried again by this object:
// the map stays empty, and the next successful change writes a file holding just that change.
void ProtectedStorage::EnsureLoaded() {
    if (m_loaded) return;
    m_loaded = true;
    std::optional<json> values = LoadStoreFile(m_path, kFormat, m_log);
    if (!values) return;
    // Entries that are not strings are skipped, so the next successful write leaves them out of
    // the file.
    for (auto it = values->begin(); it != values->end(); ++it)
        if (it.value().is_string()) m_values.emplace(it.key(), it.value().get<std::string>());
}
std::optional<std::string> ProtectedStorage::Get(std::string_view key) {
    EnsureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

// Takes the map as a parameter because m_values must still hold the old state while the write can
// fail.
bool ProtectedStorage::Write(const std::map<std::string, std::string, std::less<>>& values,
                             std::string_view key, std::string_view change) {
    json obj = json::object();
    for (const auto& [k, v] : values) obj[k] = v;
    const std::string text = StoreFileText(kFormat, CompactJsonText(obj));
    std::string error;
    // Reports name the key (cut short), never a value.
    const std::string what = "Protected storage: " + Oradun::QuotePrefix(key) + " not " + std::string(change);
    switch (WriteStoreFile(m_folder, m_path, kFormat, text, m_fault, error)) {
        case StoreWrite::Ok:
            return true;
        case StoreWrite::TooLarge:
        case StoreWrite::NoFolder:
            Report(m_log, LogLevel::Error, what + ": " + error);
            return false;
        case StoreWrite::NotWritten:
            Report(m_log, LogLevel::Error, what + " to " + m_path.string() + ": " + error);
            return false;
    }
    // Not reached for the listed results; it counts a value outside them as a failure.
    return false;
}

bool ProtectedStorage::Set(std::string_view key, std::string_view value) {
    EnsureLoaded();
    auto next = m_values;
    // Adds the key or replaces its value. Even an unchanged value leads to a write.
    next[std::string(key)] = std::string(value);
    if (!Write(next, key, "stored")) return false;
    m_values = std::move(next);
    return true;
}

bool ProtectedStorage::Delete(std::string_view key) {
    EnsureLoaded();
    auto it = m_values.find(key);
    // Deleting a missing key succeeds without touching the file.
    if (it == m_values.end()) return true;
    auto next = m_values;
    // Erased by key, since the iterator found above belongs to m_values and not to the copy.
    next.erase(std::string(key));
    if (!Write(next, key, "deleted")) return false;
    m_values = std::move(next);
    return true;
}

}  // namespace Oradun::Engine::Services
