/*
 * Turns a relative path into a decoded clip: it screens the path, reads the whole file into memory
 * and hands the bytes to the reader that matches their first four. The extension plays no part in
 * choosing the reader.
 */
#include "engine/audio/AudioClipLoader.h"

#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/audio/OggReader.h"
#include "engine/audio/WavReader.h"

namespace Oradun::Engine {

std::shared_ptr<AudioClip> AudioClipLoader::Load(std::string_view relativePath) const {
    namespace fs = std::filesystem;
    const fs::path rel(relativePath);
    // On Windows "C:x.wav" has a root name yet is not absolute, and joining it to m_root could
    // discard the root.
    if (rel.empty() || rel.is_absolute() || rel.has_root_name())
        throw AudioClipError("audio: path must be relative");
    // Compares whole path components, so a name such as "a..b.wav" passes.
    for (const auto& part : rel)
        if (part == "..") throw AudioClipError("audio: path leaves the content folder");
    const fs::path full = m_root / rel;
    std::error_code ec;
    if (!fs::is_regular_file(full, ec)) throw AudioClipError("audio: no such file: " + rel.generic_string());
    const uintmax_t size = fs::file_size(full, ec);
    // The size is tested before the buffer is allocated.
    if (ec || size > kMaxFileBytes) throw AudioClipError("audio: file too large: " + rel.generic_string());
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    std::ifstream in(full, std::ios::binary);
    // A read that comes up short also fails here, so a file that shrank after the size query is
    // not decoded half empty.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        throw AudioClipError("audio: cannot read " + rel.generic_string());
    std::string name = rel.stem().string();
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        return WavReader::Read(bytes, std::move(name));
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        return OggReader::Read(bytes, std::move(name));
    throw AudioClipError("audio: unknown format: " + rel.generic_string());
}

}  // namespace Oradun::Engine
