#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace Oradun::Engine {

// Loads clips from the content folder. A path must stay inside the folder
// (relative, no "..") and name a regular file of at most kMaxFileBytes; the
// format comes from the file's first bytes (RIFF/WAVE or Ogg). Throws
// AudioClipError.
class AudioClipLoader {
public:
    static constexpr uintmax_t kMaxFileBytes = 64u << 20;

    explicit AudioClipLoader(std::filesystem::path contentRoot) : m_root(std::move(contentRoot)) {}

    // The clip's name is the file name without its extension.
    std::shared_ptr<AudioClip> Load(std::string_view relativePath) const;

private:
    std::filesystem::path m_root;
};

}  // namespace Oradun::Engine
