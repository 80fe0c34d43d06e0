#pragma once
// The authored settings of the game's own directional-light shadows: the
// quality levels (LOD) with their cascades, skip schedules, texture sizes,
// shaders and mask blur, and the box around every caster and receiver of the
// level. The light shadowed is the Light on the collector's own object.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/EnumList.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Vector3.h"
#include "engine/effects/Color.h"
#include "engine/render/Shader.h"
#include "engine/scene/Component.h"

namespace Oradun::Game::Shadows {

// The number of distinct shadow-map textures, then the cascades sharing the
// first one when that is not cascade 0 alone.
#define RC_SHADOW_MAPS_VARIANT_LIST(X) \
    X(One, 0)                          \
    X(Two0, 1)                         \
    X(Two01, 2)                        \
    X(Two012, 3)                       \
    X(Three, 4)                        \
    X(Three01, 5)                      \
    X(Three12, 6)                      \
    X(Four, 7)
RC_ENUM(ShadowMapsVariant, int32_t, RC_SHADOW_MAPS_VARIANT_LIST)
#define RC_PCF_MODE_LIST(X) X(Off, 0) X(PCF4, 1) X(PCF4Far, 2)
RC_ENUM(PCFMode, int32_t, RC_PCF_MODE_LIST)
#define RC_CASCADE_SKIP_MODE_LIST(X) X(Regular, 0) X(Fast, 1) X(UltraFast, 2)
RC_ENUM(CascadeSkipMode, int32_t, RC_CASCADE_SKIP_MODE_LIST)

class ShadowCollector : public Engine::Component {
public:
    // Frames skipped between two renders of cascades 1..3 (0: every frame)
    // and the phase of cascades 2 and 3 against cascade 1. Cascade 0 renders
    // every frame.
    struct CascadeSkipParams {
        int skipCount1 = 0;
        int skipCount2 = 0;
        int skipCount3 = 0;
        int skipOffset2 = 0;
        int skipOffset3 = 0;
        bool operator==(const CascadeSkipParams&) const = default;
    };

    // A box in the light's base space: x left to right, y bottom to top, z
    // near to far.
    struct ShadowVolume {
        float left = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        float top = 0.0f;
        float near = 0.0f;
        float far = 0.0f;
        bool operator==(const ShadowVolume&) const = default;
    };

    // One quality level. The fields marked derived are written by the
    // controller on its own copy.
    struct LOD {
        int cascadeCount = 1;  // derived, 1..4
        // derived: the view camera's projection over each cascade's depth range
        std::array<Engine::Matrix4x4, 4> cameraShadowsRangeProjectionMatrix{};
        std::array<float, 4> shadowCascadeCenters{};      // derived
        std::array<float, 4> shadowCascadeSqHalfSizes{};  // derived
        // Degrees of view turn between two shadow updates; the controller
        // replaces them by the cosine, or by -1 (the speed test off).
        float fastCameraRotationSpeed = 0.0f;
        float ultraFastCameraRotationSpeed = 0.0f;
        CascadeSkipParams cascadeRegularSkipParams;
        CascadeSkipParams cascadeFastSkipParams;
        CascadeSkipParams cascadeUltraFastSkipParams;
        // Far end of each cascade from the view camera; cascade 0 starts at
        // its near plane, each later one where the one before ends. [Units: wu]
        std::array<float, 4> shadowRange{};
        std::array<ShadowVolume, 4> shadowVolumeCorrection{};
        float maxShadowRange = 0.0f;       // derived [Units: wu]
        int shadowMapCascadeWidth = 512;   // [Units: texels]
        int shadowMapCascadeHeight = 512;  // [Units: texels]
        std::shared_ptr<Engine::Render::Shader> shadowMapShader;
        std::string shadowMapShaderReplacementTag;
        float shadowBias = 0.0f;
        uint32_t shadowCastersLayerMask = 0xFFFFFFFFu;
        uint32_t shadowRecieversLayerMask = 0xFFFFFFFFu;
        std::shared_ptr<Engine::Render::Shader> screenShadowShader;
        std::string screenShadowShaderReplacementTag;
        int screenShadowHorizDownScale = 0;  // right shift of the view's width
        int screenShadowVertDownScale = 0;   // right shift of its height
        // The blur material's passes (one shader each); empty: no material.
        std::vector<std::shared_ptr<Engine::Render::Shader>> screenShadowBlurShader;
        // Below -1 switches the blur off; -1 draws every pass.
        int screenShadowBlurPassIndex0 = -2;
        int screenShadowBlurHorizDownScale0 = 0;
        int screenShadowBlurVertDownScale0 = 0;
        std::array<float, 4> screenShadowBlurParams0{};
        int screenShadowBlurPassIndex1 = -2;
        int screenShadowBlurHorizDownScale1 = 0;
        int screenShadowBlurVertDownScale1 = 0;
        std::array<float, 4> screenShadowBlurParams1{};
        PCFMode pcfMode = PCFMode::Off;
        int minQualityLevel = 0;  // authored, not read by the shadows
        int qualityLevel = 0;     // authored, not read by the shadows
        Engine::Color shadowColor{0.0f, 0.0f, 0.0f, 1.0f};
        ShadowMapsVariant shadowMapsVariant = ShadowMapsVariant::One;  // derived
    };

    ShadowCollector() : Component(0, Engine::kPassNone) {}

    // Only index 0 is ever taken.
    std::vector<LOD> _lods;
    Engine::Vector3 _sceneBoundsMin;
    Engine::Vector3 _sceneBoundsMax;
};

}  // namespace Oradun::Game::Shadows
