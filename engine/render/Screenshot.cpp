// Debian's libstb builds the implementations into the library: the
// *_IMPLEMENTATION macros stay undefined here.
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/render/RenderDevice.h"

namespace Oradun::Engine::Render {

bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba,
              std::string& error) {
    // The sign checks come first because a negative size would turn huge in the size_t casts. A
    // 4x2 image needs exactly 32 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        error =
            "screenshot: pixel data does not match " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    const size_t row = size_t(width) * 4;
    // Read-back rows come bottom first, PNG rows top first.
    std::vector<uint8_t> flipped(rgba.size());
    for (int y = 0; y < height; ++y) {
        // For a 4x2 image a row is 16 bytes, so output row 0 is copied from byte 16, the last row
        // read back.
        std::copy_n(rgba.data() + size_t(height - 1 - y) * row, row, flipped.data() + size_t(y) * row);
    }
    if (stbi_write_png(path.c_str(), width, height, 4, flipped.data(), static_cast<int>(row)) == 0) {
        error = "screenshot: cannot write " + path;
        return false;
    }
    return true;
}

bool SaveScreenshot(RenderDevice& device, TargetId target, const std::string& path, std::string& error) {
    // The whole target is read, and the same rectangle gives WritePng the size it checks the
    // pixels against.
    RectInt rect = device.TargetRect(target);
    std::vector<uint8_t> pixels;
    if (!device.ReadPixels(target, rect, pixels)) {
        error = "screenshot: the target cannot be read as 8-bit colour";
        return false;
    }
    return WritePng(path, rect.width, rect.height, pixels, error);
}

}  // namespace Oradun::Engine::Render
