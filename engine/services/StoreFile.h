#pragma once
// The file both key-value stores keep: {formatKey: version, "values": {...}},
// read with a size and depth cap, written atomically (mode 0600, in a folder
// of mode 0700). A file that cannot be used is moved aside beside itself
// and reported once; the store then starts empty.
#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/services/AtomicFile.h"
#include "engine/services/ServiceLog.h"

namespace Oradun::Engine::Services {

struct StoreFormat {
    const char* formatKey;
    int version;
    std::size_t maxBytes;
    int maxDepth;
    // Report texts: "<subject> <path> <why>; kept as <name>, <fallback>".
    std::string_view subject;
    std::string_view fallback;
    // A parsed file not of this format is set aside under foreignTag.
    std::string_view foreignTag;
    std::string_view foreignWhy;
    // True: a file that does not parse counts as foreign; false: it is set
    // aside as "damaged" with the parser's reason.
    bool unparsedIsForeign = false;
    // True: a file with group/other bits or of another owner is not trusted
    // and set aside as "unsafe".
    bool ownerOnly = false;
};

// Clears stale temporaries, reads path and gives its "values" object;
// nothing when it is missing or was set aside (reported).
std::optional<nlohmann::json> LoadStoreFile(const std::filesystem::path& path, const StoreFormat& format,
                                            const LogSink& log);

enum class StoreWrite { Ok, NoFolder, NotWritten };

// Creates folder (private) and writes {formatKey: version, "values": values}
// to path, which lies in it, atomically; error holds the reason when NotWritten.
StoreWrite WriteStoreFile(const std::filesystem::path& folder, const std::filesystem::path& path,
                          const StoreFormat& format, nlohmann::json values, const WriteFaultHook& fault,
                          std::string& error);

}  // namespace Oradun::Engine::Services
