/*
 * Tints a worn hat's renderer through ApplyLightmap and registers the fields its template can set.
 */
#include "battle/views/HatView.h"

#include "battle/views/LightmapTint.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"

namespace LevelObjects {

bool HatView::SetLightMapColor(Oradun::Engine::Render::TextureId tex, Oradun::Engine::Vector2 uv) {
    // The search repeats on later calls until a renderer turns up, then the result is kept.
    if (!m_renderer) m_renderer = Object().GetComponentInChildren<Oradun::Engine::Render::Renderer>(true);
    return m_renderer && ApplyLightmap(*m_renderer, {tex, uv});
}

void HatView::Register(Oradun::Engine::ComponentRegistry& types) {
    using Oradun::Engine::Field;
    // m_renderer is left out because it is found at run time.
    types.Register<HatView>("HatView",
                            {Field("m_isHat", &HatView::m_isHat), Field("m_isMask", &HatView::m_isMask),
                             Field("m_icon", &HatView::m_icon)});
}

}  // namespace LevelObjects
