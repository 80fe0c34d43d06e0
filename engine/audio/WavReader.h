#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace Oradun::Engine {

// Decodes a RIFF/WAVE file held in memory: PCM 8 or 16 bit, or 32-bit IEEE
// float, mono or stereo (plain or extensible format header). The bytes are
// treated as hostile: every chunk is checked against what remains, nothing
// is allocated beyond what the input can fill. Throws AudioClipError.
class WavReader {
public:
    static std::shared_ptr<AudioClip> Read(std::span<const uint8_t> bytes, std::string name);
};

}  // namespace Oradun::Engine
