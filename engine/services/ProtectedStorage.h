#pragma once
// Storage for secrets (the account's access token): one file readable by
// the user alone (credentials.json, mode 0600, in a folder of mode 0700).
// Every change is written at once, atomically. Values never reach the log:
// reports name the key only.
//
// On read the file must be a regular file owned by the user with no group
// or other permission bits; otherwise it is not trusted: it is moved aside
// (credentials.json.unsafe), reported, and the storage starts empty.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/AtomicFile.h"
#include "engine/services/ServiceLog.h"

namespace Oradun::Engine::Services {

class ProtectedStorage {
public:
    static constexpr const char* kFileName = "credentials.json";
    // A few tokens; anything larger is not ours.
    static constexpr std::size_t kMaxFileBytes = 64u * 1024u;

    explicit ProtectedStorage(std::filesystem::path folder, LogSink log = {});

    std::optional<std::string> Get(std::string_view key);
    // False (reported by key) when the file could not be written or would
    // grow past kMaxFileBytes, which the next read would refuse; the value
    // is then not kept either and the stored one stays, so memory never
    // claims what the disk lacks.
    bool Set(std::string_view key, std::string_view value);
    bool Delete(std::string_view key);

    const std::filesystem::path& FilePath() const { return m_path; }
    void SetWriteFaultHook(WriteFaultHook hook) { m_fault = std::move(hook); }

private:
    void EnsureLoaded();
    // Writes values, the store after a change of key; a failure is reported
    // as "<key> not <change>".
    bool Write(const std::map<std::string, std::string, std::less<>>& values, std::string_view key,
               std::string_view change);

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    LogSink m_log;
    bool m_loaded = false;
    std::map<std::string, std::string, std::less<>> m_values;
    WriteFaultHook m_fault;
};

}  // namespace Oradun::Engine::Services
