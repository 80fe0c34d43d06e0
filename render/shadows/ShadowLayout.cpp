/*
 * Works out how up to four shadow cascades share depth textures and how a view's depth is cut into
 * them, with plain arithmetic and no state kept between calls. The cascade count comes first,
 * because the choice of variant depends on it; count and variant together then fix the texture
 * sizes and the rectangle of each cascade. A rectangle gives the matrix that carries clip space
 * into it. The cascade projections and depth intervals go straight into the LOD and need only its
 * ranges and the view's lens.
 */
#include "render/shadows/ShadowLayout.h"

namespace Oradun::Game::Shadows {

using Engine::Matrix4x4;
using Engine::Render::ViewportRect;

// The tests are negated so that a NaN ends the chain just as a range that does not grow does.
// Ranges {10, 30, 30, 80} give 2, and the fourth is not looked at.
int CascadeCount(const std::array<float, 4>& r) {
    if (!(r[0] < r[1])) return 1;
    if (!(r[1] < r[2])) return 2;
    if (!(r[2] < r[3])) return 3;
    return 4;
}

// Cascade 1 joins cascade 0 when its skip count is 0; later neighbours join when their counts and
// offsets match. Cascade 1 has no offset of its own here, so cascade 2 must have offset 0 to match
// it. With four cascades, c1 = 0 and c2 = c3 = 1, equal offsets give Two01 (0 with 1, 2 with 3)
// and different ones give Three01.
ShadowMapsVariant ChooseVariant(int cascadeCount, const ShadowCollector::CascadeSkipParams& p) {
    const int c1 = p.skipCount1, c2 = p.skipCount2, c3 = p.skipCount3;
    const int o2 = p.skipOffset2, o3 = p.skipOffset3;
    switch (cascadeCount) {
        case 2:
            return c1 == 0 ? ShadowMapsVariant::One : ShadowMapsVariant::Two0;
        case 3:
            if (c1 == 0) return c2 == 0 ? ShadowMapsVariant::One : ShadowMapsVariant::Two01;
            return c2 == c1 && o2 == 0 ? ShadowMapsVariant::Two0 : ShadowMapsVariant::Three;
        case 4:
            if (c1 == 0) {
                if (c2 == 0 && o2 == 0) return c3 == 0 ? ShadowMapsVariant::One : ShadowMapsVariant::Two012;
                return c3 == c2 && o3 == o2 ? ShadowMapsVariant::Two01 : ShadowMapsVariant::Three01;
            }
            if (c2 == c1 && o2 == 0) {
                return c3 == c1 && o3 == 0 ? ShadowMapsVariant::Two0 : ShadowMapsVariant::Three12;
            }
            return c3 == c2 && o3 == o2 ? ShadowMapsVariant::Three : ShadowMapsVariant::Four;
        default:
            return ShadowMapsVariant::One;
    }
}

bool LayoutFor(int n, ShadowMapsVariant variant, int w, int h, ShadowMapLayout& out) {
    // Cleared before the checks, and not filled until the groups have passed them, so a false
    // return leaves an empty layout.
    out = {};
    if (n < 1 || n > 4) return false;
    // How many consecutive cascades share each texture.
    std::vector<int> groups;
    switch (variant) {
        case ShadowMapsVariant::One:
            groups = {n};
            break;
        case ShadowMapsVariant::Two0:
            groups = {1, n - 1};
            break;
        case ShadowMapsVariant::Two01:
            groups = {2, n - 2};
            break;
        case ShadowMapsVariant::Two012:
            groups = {3, n - 3};
            break;
        case ShadowMapsVariant::Three:
            groups = n == 3 ? std::vector<int>{1, 1, 1} : std::vector<int>{1, 1, 2};
            break;
        case ShadowMapsVariant::Three01:
            groups = {2, 1, n - 3};
            break;
        case ShadowMapsVariant::Three12:
            groups = {1, 2, n - 3};
            break;
        case ShadowMapsVariant::Four:
            groups = {1, 1, 1, n - 3};
            break;
    }
    int sum = 0;
    for (int g : groups) {
        // A variant too large for the count shows up as an empty or negative group: Two012 with n
        // = 3 gives {3, 0}.
        if (g < 1) return false;
        sum += g;
    }
    // Three uses fixed groups, so n = 2 gets past the test above with {1, 1, 2} and is caught here
    // by its sum of 4.
    if (sum != n) return false;
    int cascade = 0;
    for (size_t t = 0; t < groups.size(); ++t) {
        const int k = groups[t];
        const bool quad = k == 4;  // four in one texture: quarters of 2W x 2H
        out.textures[t] = quad ? ShadowMapLayout::Size{2 * w, 2 * h} : ShadowMapLayout::Size{k * w, h};
        for (int j = 0; j < k; ++j, ++cascade) {
            const auto c = static_cast<size_t>(cascade);
            out.textureOf[c] = static_cast<int>(t);
            if (quad) {
                out.rect[c] = {0.5f * static_cast<float>(j % 2), 0.5f * static_cast<float>(j / 2), 0.5f,
                               0.5f};
            } else {
                // One row, side by side: with k = 2 and w = 1024 the texture is 2048 wide, and its
                // second cascade starts at x 0.5 with width 0.5 and full height.
                const float part = 1.0f / static_cast<float>(k);
                out.rect[c] = {part * static_cast<float>(j), 0.0f, part, 1.0f};
            }
        }
    }
    out.textureCount = static_cast<int>(groups.size());
    // Four cascades in Three have sizes W, W and 2W by H, so offsets becomes {0, 2}: the second
    // texture can use the first one's vector.
    for (int t = 0; t < out.textureCount; ++t) {
        bool seen = false;
        for (int e = 0; e < t; ++e) {
            seen = seen || out.textures[static_cast<size_t>(e)] == out.textures[static_cast<size_t>(t)];
        }
        if (!seen) out.offsets.push_back(t);
    }
    return true;
}

// Scale and translation for column vectors. For a rectangle with x 0.5 and width 0.5, clip x is
// scaled by 0.25 and moved by 0.75, so -1 lands on 0.5 and 1 on 1.0.
Matrix4x4 ProjectionToShadowMatrix(const ViewportRect& r) {
    Matrix4x4 m;
    m.m[0][0] = r.width / 2.0f;
    m.m[1][1] = r.height / 2.0f;
    m.m[2][2] = 0.5f;
    m.m[0][3] = r.x + r.width / 2.0f;
    m.m[1][3] = r.y + r.height / 2.0f;
    m.m[2][3] = 0.5f;
    m.m[3][3] = 1.0f;
    return m;
}

std::array<float, 4> PcfOffsets(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return {-0.5f / w, -0.5f / h, 0.5f / w, -0.5f / h};
}

void DeriveCascadeRanges(ShadowCollector::LOD& lod, float fov, float aspect, float nearPlane) {
    using Engine::Render::PerspectiveMatrix;
    const auto& r = lod.shadowRange;
    auto& m = lod.cameraShadowsRangeProjectionMatrix;
    m[0] = PerspectiveMatrix(fov, aspect, nearPlane, r[0]);
    // With a single cascade only the first projection is written; the centres and half sizes keep
    // what they held.
    if (!(r[0] < r[1])) return;
    m[1] = PerspectiveMatrix(fov, aspect, r[0], r[1]);
    int count = 2;
    if (r[1] < r[2]) {
        m[2] = PerspectiveMatrix(fov, aspect, r[1], r[2]);
        count = 3;
        if (r[2] < r[3]) {
            m[3] = PerspectiveMatrix(fov, aspect, r[2], r[3]);
            count = 4;
        }
    }
    const Matrix4x4 whole = PerspectiveMatrix(fov, aspect, nearPlane, r[static_cast<size_t>(count - 1)]);
    // z of the whole range's projection times (0, 0, d, 1), not divided by w.
    auto z = [&](float d) { return whole.m[2][2] * d + whole.m[2][3]; };
    for (int i = 0; i < count; ++i) {
        const float a = i == 0 ? nearPlane : r[static_cast<size_t>(i - 1)];
        const float b = r[static_cast<size_t>(i)];
        // The centre is stored negated, so a depth value z lies in the cascade when (z + centre)
        // squared is at most the squared half size. Ends of 10 and 30 give centre -20 and 100; z =
        // 25 gives 25 and is inside. Squaring also makes the order of the two ends irrelevant.
        const float centre = -(z(a) + z(b)) / 2.0f;
        lod.shadowCascadeCenters[static_cast<size_t>(i)] = centre;
        lod.shadowCascadeSqHalfSizes[static_cast<size_t>(i)] = (z(a) + centre) * (z(a) + centre);
    }
}

const char* MapsKeyword(ShadowMapsVariant variant) {
    switch (variant) {
        case ShadowMapsVariant::Two0:
            return "CUSTOM_SHADOW_MAPS_2_0";
        case ShadowMapsVariant::Two01:
            return "CUSTOM_SHADOW_MAPS_2_01";
        case ShadowMapsVariant::Two012:
            return "CUSTOM_SHADOW_MAPS_2_012";
        case ShadowMapsVariant::Three:
            return "CUSTOM_SHADOW_MAPS_3";
        case ShadowMapsVariant::Three01:
            return "CUSTOM_SHADOW_MAPS_3_01";
        case ShadowMapsVariant::Three12:
            return "CUSTOM_SHADOW_MAPS_3_12";
        case ShadowMapsVariant::Four:
            return "CUSTOM_SHADOW_MAPS_4";
        default:
            return "";
    }
}

}  // namespace Oradun::Game::Shadows
