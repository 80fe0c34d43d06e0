/*
 * Answers questions about texture formats and rectangles, picks a colour format from the device's
 * capability list, and looks up global shader values and textures by name. FirstColorRenderable
 * relies on IsColorRenderable, which rules out depth formats through IsDepthFormat. Lookups that
 * find nothing return None, 0 or a null pointer and do not throw.
 */
#include "engine/render/RenderTypes.h"

#include <algorithm>

#include "engine/render/ShaderGlobals.h"

namespace Oradun::Engine::Render {

bool IsDepthFormat(TextureFormat format) {
    return format == TextureFormat::Depth16 || format == TextureFormat::Depth24 ||
           format == TextureFormat::Depth32F;
}

int BytesPerTexel(TextureFormat format) {
    switch (format) {
        case TextureFormat::RGBA8:
        case TextureFormat::RG16F:
        case TextureFormat::Depth24:
        case TextureFormat::Depth32F:
            return 4;
        case TextureFormat::R8:
            return 1;
        case TextureFormat::RGB565:
        case TextureFormat::Depth16:
            return 2;
        case TextureFormat::None:
            break;
    }
    return 0;
}

// A rectangle that ends exactly on the edge passes: x 192 with width 64 fits an image 256 wide.
bool RectInside(const RectInt& rect, int width, int height) {
    // In 64 bits so x + width cannot overflow.
    return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
           int64_t{rect.x} + rect.width <= width && int64_t{rect.y} + rect.height <= height;
}

bool RenderCaps::IsColorRenderable(TextureFormat format) const {
    return format != TextureFormat::None && !IsDepthFormat(format) &&
           std::find(colorRenderable.begin(), colorRenderable.end(), format) != colorRenderable.end();
}

TextureFormat RenderCaps::FirstColorRenderable(std::initializer_list<TextureFormat> candidates) const {
    // Candidates are tried in the given order, so the preferred format goes first.
    for (TextureFormat f : candidates) {
        if (IsColorRenderable(f)) {
            return f;
        }
    }
    return TextureFormat::None;
}

void ShaderGlobals::SetTexture(const std::string& name, TextureId texture) {
    // Id 0 removes the entry, so FindTexture answers 0 just as for a name never set.
    if (texture == 0) {
        textures_.erase(name);
    } else {
        textures_[name] = texture;
    }
}

const UniformValue* ShaderGlobals::FindValue(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

TextureId ShaderGlobals::FindTexture(const std::string& name) const {
    auto it = textures_.find(name);
    return it == textures_.end() ? 0 : it->second;
}

}  // namespace Oradun::Engine::Render
