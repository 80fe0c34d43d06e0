#pragma once
// The pure half of the shadow set-up: cascade counts, the texture-sharing
// variant a skip schedule allows, the texture layout of each variant, the
// matrix from a cascade camera's clip space to its rectangle, and each
// cascade's projection and depth interval.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "render/shadows/ShadowCollector.h"

namespace Oradun::Game::Shadows {

// 1 when not r0 < r1, 2 when not r1 < r2, 3 when not r2 < r3, else 4.
int CascadeCount(const std::array<float, 4>& ranges);

// Cascades share a texture only with the one before them and only when both
// are always drawn in the same frames (the regular schedule decides).
ShadowMapsVariant ChooseVariant(int cascadeCount, const ShadowCollector::CascadeSkipParams& regular);

struct ShadowMapLayout {
    struct Size {
        int width = 0;
        int height = 0;
        bool operator==(const Size&) const = default;
    };
    int textureCount = 0;
    std::array<Size, 4> textures{};  // T0..T(textureCount-1) in texels
    std::array<int, 4> textureOf{};  // per cascade: its texture's index
    std::array<Engine::Render::ViewportRect, 4> rect{};
    // Textures with their own PCF offset vector: T0, then each one whose
    // size no earlier texture has.
    std::vector<int> offsets;
};

// The layout of cascadeCount cascades of W x H texels in a variant; false for
// a variant that count cannot produce.
bool LayoutFor(int cascadeCount, ShadowMapsVariant variant, int width, int height, ShadowMapLayout& out);

// Maps a cascade camera's clip space (-1..1) onto rect of its texture and
// depth onto 0..1.
Engine::Matrix4x4 ProjectionToShadowMatrix(const Engine::Render::ViewportRect& rect);

// (-0.5/w, -0.5/h, 0.5/w, -0.5/h): two of the four PCF taps; the other two
// are their negatives.
std::array<float, 4> PcfOffsets(int width, int height);

// The cascade projections, centres and squared half sizes of one LOD for a
// view of that vertical field of view, aspect and near plane.
void DeriveCascadeRanges(ShadowCollector::LOD& lod, float fovDegrees, float aspect, float nearPlane);

// The keyword of a texture layout ("" for One).
const char* MapsKeyword(ShadowMapsVariant variant);

}  // namespace Oradun::Game::Shadows
