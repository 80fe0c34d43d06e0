/*
 * Loads and saves the one-object JSON file of a key-value store, with its rules taken from a
 * StoreFormat. Loading runs from cheap checks to deep ones: read status, owner and mode, parsing,
 * then format key and version. The first check that fails moves the file aside, and the caller
 * gets nothing. Saving goes the other way: the caller wraps its values text with StoreFileText and
 * hands the result to WriteStoreFile.
 */
#include "engine/services/StoreFile.h"

#include <unistd.h>

#include "engine/services/AppFolders.h"
#include "engine/services/JsonRead.h"

namespace Oradun::Engine::Services {

using nlohmann::json;

std::optional<json> LoadStoreFile(const std::filesystem::path& path, const StoreFormat& format,
                                  const LogSink& log) {
    RemoveStaleTemporaries(path);
    ReadResult file = ReadFileCapped(path, format.maxBytes);
    if (file.status == ReadStatus::Missing) return std::nullopt;

    // Every refusal below ends here and returns nullopt, even when the move failed; only the
    // report then differs.
    auto setAside = [&](std::string_view tag, std::string_view why) {
        std::filesystem::path aside = MoveAside(path, tag);
        // The copy may hold what the file held (a token): nobody else may
        // read it, whatever mode the file had.
        if (!aside.empty()) MakeFilePrivate(aside);
        Report(log, LogLevel::Warning,
               std::string(format.subject) + " " + path.string() + " " + std::string(why) + "; " +
                   (aside.empty() ? std::string("it could not be moved aside")
                                  : "kept as " + aside.filename().string()) +
                   ", " + std::string(format.fallback));
        return std::nullopt;
    };
    if (file.status != ReadStatus::Ok) return setAside("damaged", "unreadable (" + file.error + ")");
    // Runs before parsing, so the content of a refused file is never interpreted. Mode 0640 & 0077
    // leaves 0040 and is refused; 0600 leaves 0 and passes.
    if (format.ownerOnly && (file.owner != ::geteuid() || (file.mode & 0077) != 0))
        return setAside("unsafe", "is readable by others or not owned by this user");
    std::string error;
    std::optional<json> doc = ParseJson(file.bytes, format.maxBytes, format.maxDepth, &error);
    // With unparsedIsForeign set, an empty doc falls through to the foreign case at the end.
    if (!doc && !format.unparsedIsForeign) return setAside("damaged", "damaged (" + error + ")");
    if (doc && doc->is_object()) {
        auto version = ReadInt(*doc, format.formatKey);
        auto it = doc->find("values");
        if (version && *version == format.version && it != doc->end() && it->is_object())
            return std::move(*it);
    }
    return setAside(format.foreignTag, format.foreignWhy);
}

std::string StoreFileText(const StoreFormat& format, std::string_view valuesText) {
    std::string text =
        "{" + CompactJsonText(format.formatKey) + ":" + std::to_string(format.version) + ",\"values\":";
    // valuesText goes in unchecked, so it must already be valid JSON. Key "v", version 1 and
    // values {} give {"v":1,"values":{}} plus the line end, 20 bytes.
    text += valuesText;
    text += "}\n";
    return text;
}

std::string CompactJsonText(const json& values) {
    // Indent -1 keeps all on one line; the default error handler would throw on bad UTF-8.
    return values.dump(-1, ' ', false, json::error_handler_t::replace);
}

StoreWrite WriteStoreFile(const std::filesystem::path& folder, const std::filesystem::path& path,
                          const StoreFormat& format, std::string_view text, const WriteFaultHook& fault,
                          std::string& error) {
    // Checked before the folder is created, so a refusal leaves the disk untouched; text of
    // exactly maxBytes passes.
    if (text.size() > format.maxBytes) {
        error = "the file would be " + std::to_string(text.size()) + " bytes, over its cap of " +
                std::to_string(format.maxBytes);
        return StoreWrite::TooLarge;
    }
    if (!EnsurePrivateFolder(folder)) {
        error = "cannot create " + folder.string();
        return StoreWrite::NoFolder;
    }
    WriteOptions options;
    options.mode = 0600;
    options.fault = &fault;
    return WriteFileAtomic(path, text, options, error) ? StoreWrite::Ok : StoreWrite::NotWritten;
}

}  // namespace Oradun::Engine::Services
