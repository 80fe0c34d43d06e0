#pragma once
// The file both key-value stores keep: {formatKey: version, "values": {...}},
// read with a size and depth cap, written atomically (mode 0600, in a folder
// of mode 0700) and never over the cap it is read with. A file that cannot
// be used is moved aside beside itself (made private, mode 0600) and
// reported once; the store then starts empty.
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

// The whole file around the text of its values object:
// {"<formatKey>":<version>,"values":<valuesText>} and a line end.
std::string StoreFileText(const StoreFormat& format, std::string_view valuesText);
// The compact text of values, bytes that are not UTF-8 as U+FFFD (so that
// writing never fails on them and the file always reads back).
std::string CompactJsonText(const nlohmann::json& values);

enum class StoreWrite { Ok, TooLarge, NoFolder, NotWritten };

// Writes text (a StoreFileText) to path in folder, created private,
// atomically. Text over format.maxBytes is TooLarge and nothing is written:
// the reader would refuse it. error holds the reason unless Ok.
StoreWrite WriteStoreFile(const std::filesystem::path& folder, const std::filesystem::path& path,
                          const StoreFormat& format, std::string_view text, const WriteFaultHook& fault,
                          std::string& error);

}  // namespace Oradun::Engine::Services
