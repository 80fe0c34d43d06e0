#pragma once
// The UI pass: draws a UI draw list into the framebuffer (target 0) over
// what the camera stack drew, one draw per batch, blending on, depth off.
// Every canvas's vertices are screen pixels (a camera canvas's plane
// projects back onto them), so all go through one screen-to-clip matrix in
// the list's canvas order. The glyph atlas goes up as an R8 texture: whole
// when it is new, grown or reset, else only its dirty rects.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/Event.h"
#include "engine/render/RenderScene.h"
#include "engine/ui/UiDrawList.h"
#include "engine/uitext/UiTextLayout.h"

namespace Oradun::Engine {

class UiSystem;

class UiRenderer {
public:
    // text may be null (no labels). The scene's device must outlive this.
    UiRenderer(Render::RenderScene& scene, const UiTextLayout* text);
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // A UI texture id (a sprite's) drawn with a device texture; ids not
    // mapped are device textures themselves (raw images' render textures),
    // 0 is white and the text layout's atlas id the atlas.
    void SetTexture(uint32_t uiTexture, Render::TextureId texture) { m_textures[uiTexture] = texture; }

    // Where the pass draws (0: the framebuffer); its size is the screen's.
    void SetTarget(Render::TargetId target) { m_target = target; }

    // Draws ui's last draw list after every camera of the scene's frames.
    void Attach(const UiSystem& ui);
    void Draw(const UiDrawList& list);

private:
    void UploadAtlas(Render::RenderDevice& device);
    void Release();

    Render::RenderScene& m_scene;
    const UiTextLayout* m_text;
    Subscription m_frame;
    std::shared_ptr<Render::Shader> m_shader;
    std::unordered_map<uint32_t, Render::TextureId> m_textures;
    Render::TargetId m_target = 0;
    Render::TextureId m_white = 0, m_atlas = 0;
    uint32_t m_atlasGeneration = 0;
    int m_atlasW = 0, m_atlasH = 0;
    Render::BufferId m_vertexBuffer = 0, m_indexBuffer = 0;
    std::vector<uint16_t> m_indices;
    std::vector<int> m_batchBase, m_batchFirst;
    bool m_warnedSize = false;
};

}  // namespace Oradun::Engine
