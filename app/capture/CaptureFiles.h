#pragma once
// Local-time file names and screen read-back shared by the capture
// components.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/RenderDevice.h"
#include "model/serializer/VorbValues.h"

namespace Oradun::Engine {
class Random;
}

namespace Oradun::Capture {

struct CivilTime {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};
CivilTime ToCivil(const Vorb::DateTime& time);
// "yyyy-MM-dd-HHmmss"
std::string ShareStamp(const Vorb::DateTime& local);
// "yyyy-MM-dd_HH-mm-ss"
std::string ScreenshotStamp(const Vorb::DateTime& local);
// A random (version 4) GUID's text, lower-case hex with dashes.
std::string NewGuidText(Engine::Random& random);

// The whole of target as an RGB picture (alpha set opaque) in out, bottom
// row first; false when it cannot be read.
bool ReadOpaque(Engine::Render::RenderDevice& device, Engine::Render::TargetId target, int& width,
                int& height, std::vector<uint8_t>& out);

}  // namespace Oradun::Capture
