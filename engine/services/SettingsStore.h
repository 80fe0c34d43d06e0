#pragma once
// The stored key-value settings of one client: typed int, float and string
// values kept in one file (settings.json in the config folder) between runs.
// A value is read only with the type it was stored with; any other read
// gives the caller's default. Changes stay in memory until Save().
//
// A damaged or foreign file (cut, over the size cap, not UTF-8, not our
// format) is moved aside to settings.json.damaged or .foreign, reported once,
// and the store starts empty; single values of the wrong type are dropped
// and reported in one line.
//
// The store never holds more than its file may: a change that would make
// the file larger than kMaxFileBytes is refused at the call (reported, the
// value held before stays), so a saved file always reads back whole.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/services/AtomicFile.h"
#include "engine/services/ServiceLog.h"

namespace Oradun::Engine::Services {

class SettingsStore {
public:
    static constexpr const char* kFileName = "settings.json";
    // A settings file is a few kilobytes; anything over this is not ours.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;

    // Reads folder/settings.json at once; a missing file is an empty store.
    explicit SettingsStore(std::filesystem::path folder, LogSink log = {});

    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;
    bool HasKey(std::string_view key) const;
    // The value when one of that type is stored under key.
    std::optional<int32_t> TryGetInt(std::string_view key) const;
    std::optional<float> TryGetFloat(std::string_view key) const;
    std::optional<std::string> TryGetString(std::string_view key) const;

    // False (reported) when the value is refused: the file would grow past
    // kMaxFileBytes. The value held before stays.
    bool SetInt(std::string_view key, int32_t value);
    // A value that is not finite is refused as well: the file could not
    // hold it.
    bool SetFloat(std::string_view key, float value);
    // Text that is not UTF-8 is kept as given and written with U+FFFD in
    // place of the bad bytes.
    bool SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file when something changed since the last load or save;
    // false (reported) when the write failed, the old file then stays whole.
    bool Save();

    const std::filesystem::path& FilePath() const { return m_path; }
    // The size of the file Save() would write now [Units: bytes].
    std::size_t FileBytes() const { return m_bytes; }
    // Test seam: faults injected into the next writes.
    void SetWriteFaultHook(WriteFaultHook hook) { m_fault = std::move(hook); }

private:
    using Value = std::variant<int32_t, float, std::string>;

    void Load();
    template <class T>
    const T* Find(std::string_view key) const;
    bool Put(std::string_view key, Value v);
    // The text of one member of "values": "key":{"int":5}.
    static std::string EntryText(std::string_view key, const Value& v);
    // The file's size without any member.
    static std::size_t EmptyFileBytes();

    std::filesystem::path m_folder;
    std::filesystem::path m_path;
    LogSink m_log;
    std::map<std::string, Value, std::less<>> m_values;
    // Size of the file as it would be written now, kept with every change.
    std::size_t m_bytes = EmptyFileBytes();
    bool m_dirty = false;
    WriteFaultHook m_fault;
};

}  // namespace Oradun::Engine::Services
