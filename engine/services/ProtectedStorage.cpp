#include "engine/services/ProtectedStorage.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/services/AppFolders.h"
#include "engine/services/JsonRead.h"

namespace Oradun::Engine::Services {
namespace {

using nlohmann::json;

constexpr const char* kFormatKey = "roboclient-credentials";
constexpr int kFormatVersion = 1;
constexpr int kMaxDepth = 4;

}  // namespace

ProtectedStorage::ProtectedStorage(std::filesystem::path folder, LogSink log)
    : m_folder(std::move(folder)), m_path(m_folder / kFileName), m_log(std::move(log)) {}

void ProtectedStorage::EnsureLoaded() {
    if (m_loaded) return;
    m_loaded = true;
    RemoveStaleTemporaries(m_path);
    ReadResult file = ReadFileCapped(m_path, kMaxFileBytes);
    if (file.status == ReadStatus::Missing) return;

    auto setAside = [&](std::string_view tag, const std::string& why) {
        std::filesystem::path aside = MoveAside(m_path, tag);
        Report(m_log, LogLevel::Warning,
               "Protected storage " + m_path.string() + " " + why + "; " +
                   (aside.empty() ? std::string("it could not be moved aside")
                                  : "kept as " + aside.filename().string()) +
                   ", not used");
    };
    if (file.status != ReadStatus::Ok) {
        setAside("damaged", "unreadable (" + file.error + ")");
        return;
    }
    if (file.owner != ::geteuid() || (file.mode & 0077) != 0) {
        setAside("unsafe", "is readable by others or not owned by this user");
        return;
    }
    std::optional<json> doc = ParseJson(file.bytes, kMaxFileBytes, kMaxDepth);
    const json* values = nullptr;
    if (doc && doc->is_object()) {
        auto format = ReadInt(*doc, kFormatKey);
        auto it = doc->find("values");
        if (format && *format == kFormatVersion && it != doc->end() && it->is_object()) values = &*it;
    }
    if (!values) {
        setAside("damaged", "is damaged or not of this version");
        return;
    }
    for (auto it = values->begin(); it != values->end(); ++it)
        if (it.value().is_string()) m_values.emplace(it.key(), it.value().get<std::string>());
}

std::optional<std::string> ProtectedStorage::Get(std::string_view key) {
    EnsureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::nullopt;
    return it->second;
}

bool ProtectedStorage::Write(const std::map<std::string, std::string, std::less<>>& values) {
    json obj = json::object();
    for (const auto& [k, v] : values) obj[k] = v;
    json doc = {{kFormatKey, kFormatVersion}, {"values", std::move(obj)}};
    std::string text = doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
    if (!EnsurePrivateFolder(m_folder)) {
        Report(m_log, LogLevel::Error, "Protected storage: cannot create " + m_folder.string());
        return false;
    }
    WriteOptions options;
    options.mode = 0600;
    options.fault = &m_fault;
    std::string error;
    if (!WriteFileAtomic(m_path, text, options, error)) {
        Report(m_log, LogLevel::Error, "Protected storage not written to " + m_path.string() + ": " + error);
        return false;
    }
    return true;
}

bool ProtectedStorage::Set(std::string_view key, std::string_view value) {
    EnsureLoaded();
    auto next = m_values;
    next[std::string(key)] = std::string(value);
    if (!Write(next)) {
        Report(m_log, LogLevel::Error, "Protected storage: " + std::string(key) + " not stored");
        return false;
    }
    m_values = std::move(next);
    return true;
}

bool ProtectedStorage::Delete(std::string_view key) {
    EnsureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return true;
    auto next = m_values;
    next.erase(std::string(key));
    if (!Write(next)) return false;
    m_values = std::move(next);
    return true;
}

}  // namespace Oradun::Engine::Services
