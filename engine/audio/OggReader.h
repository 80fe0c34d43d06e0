#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/audio/AudioClip.h"

namespace Oradun::Engine {

// Decodes an Ogg Vorbis file held in memory (mono or stereo; every chained
// stream must keep the first one's channels and rate). The decoded length is
// bounded by AudioClip::kMaxSamples. Throws AudioClipError.
class OggReader {
public:
    static std::shared_ptr<AudioClip> Read(std::span<const uint8_t> bytes, std::string name);
};

}  // namespace Oradun::Engine
