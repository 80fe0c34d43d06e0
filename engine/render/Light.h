#pragma once
// Directional and point lights. The render scene hands the shaders the main
// directional light (the brightest active one) and up to kMaxPointLights
// point lights as globals.
#include <cstdint>

#include "engine/effects/Color.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine::Render {

#define RC_LIGHT_TYPE_LIST(X) X(Directional, 0) X(Point, 1)
RC_ENUM(LightType, int32_t, RC_LIGHT_TYPE_LIST)
#define RC_LIGHT_SHADOWS_LIST(X) X(None, 0) X(Hard, 1) X(Soft, 2)
RC_ENUM(LightShadows, int32_t, RC_LIGHT_SHADOWS_LIST)

class Light : public Component {
public:
    Light() : Component(0, kPassNone) {}

    LightType type = LightType::Directional;
    Color color;
    float intensity = 1.0f;
    float range = 10.0f;  // point lights: no light beyond [Units: wu]
    LightShadows shadows = LightShadows::None;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace Oradun::Engine::Render
