#pragma once
// A hat or mask worn on a robot (a template listed in the catalogue's hats):
// its icon is the hangar's, its renderer takes the same ground tint as the
// robots (docs/battle-views.md).
#include <string>

#include "engine/core/Vector2.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace Oradun::Engine::Render {
class Renderer;
}

namespace LevelObjects {

class HatView : public Oradun::Engine::Component {
public:
    static constexpr const char* kLightmapSample = "_LightmapSample";
    static constexpr const char* kLightmapUV = "_LightmapUV";

    HatView() : Component(0, Oradun::Engine::kPassNone) {}

    bool m_isHat = false;
    bool m_isMask = false;
    // The sprite's name, shown by the hangar and box screens.
    std::string m_icon;
    // Found on first use on the object or below it.
    Oradun::Engine::Render::Renderer* m_renderer = nullptr;

    // The texture on "_LightmapSample" and (uv.x, uv.y, 0, 0) on
    // "_LightmapUV" of the renderer's own material; false without a renderer.
    bool SetLightMapColor(Oradun::Engine::Render::TextureId tex, Oradun::Engine::Vector2 uv);

    static void Register(Oradun::Engine::ComponentRegistry& types);
};

}  // namespace LevelObjects
