#pragma once
// Whole-file reads with a size cap and whole-file writes that never leave
// half a file: the bytes go to a temporary file beside the target, which is
// synced and then renamed over it. A crash at any point leaves either the
// old or the new file; a killed writer may leave its temporary, which
// RemoveStaleTemporaries clears.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Oradun::Engine::Services {

// Steps of a write, for fault injection in tests.
enum class WriteStep { Open, Write, Sync, Rename };

// Asked before each step (and before each chunk of Write, with the bytes
// written so far); answering true makes that step fail as a full disk would.
using WriteFaultHook = std::function<bool(WriteStep step, std::size_t written)>;

struct WriteOptions {
    mode_t mode = 0600;  // of the new file, not widened by the umask
    const WriteFaultHook* fault = nullptr;
};

// Writes bytes to target atomically. On failure the target is untouched,
// the temporary is removed and error holds the reason.
bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, const WriteOptions& options,
                     std::string& error);

enum class ReadStatus { Ok, Missing, TooLarge, NotRegular, Error };

struct ReadResult {
    ReadStatus status = ReadStatus::Error;
    std::string bytes;
    mode_t mode = 0;  // permission bits of the file read
    uid_t owner = 0;
    std::string error;
};

// Reads the whole file at path (a symbolic link is refused), at most
// maxBytes; a longer file gives TooLarge without reading it.
ReadResult ReadFileCapped(const std::filesystem::path& path, std::size_t maxBytes);

// Removes temporaries that earlier writers of target left behind.
void RemoveStaleTemporaries(const std::filesystem::path& target);

// Renames path to a free sibling name path + "." + tag [+ "." + n] and
// returns it; empty when the rename failed.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view tag);

// Narrows a regular file of ours to mode 0600 (never through a symbolic
// link); false when path is no such file or the mode could not be set.
bool MakeFilePrivate(const std::filesystem::path& path);

}  // namespace Oradun::Engine::Services
