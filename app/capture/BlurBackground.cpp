/*
 * Takes one picture of the finished frame each time the component is enabled, blurs it and puts it
 * in a raw image. OnEnable hides image and content and starts Grab, which waits for the end of the
 * frame, reads the pixels back, uploads them as a texture and lets Blur fill result_, the target
 * this component owns. FreeResult drops the old target before a new one is made and again on
 * destruction.
 */
#include "app/capture/BlurBackground.h"

#include <algorithm>
#include <vector>

#include "app/capture/CaptureSetup.h"
#include "engine/core/EngineContext.h"
#include "engine/render/Material.h"
#include "engine/render/RenderScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace Oradun::Capture {

namespace ER = Engine::Render;

namespace {

// The material of one client's blurs (not process-wide: each client has its
// own device and shaders).
struct BlurMaterial {
    std::shared_ptr<ER::Material> material;
};

// The four taps are the corners of a square, s away on both axes: with s = 1 they are (-1,-1),
// (-1,1), (1,1) and (1,-1), two to a vector.
void SetTaps(ER::Material& m, float s) {
    m.SetVector("_Taps01", {-s, -s, -s, s});
    m.SetVector("_Taps23", {s, s, s, -s});
}

}  // namespace

BlurBackground::~BlurBackground() = default;

ER::Material& BlurBackground::SharedMaterial(ER::RenderScene& scene) {
    BlurMaterial& slot = scene.Context().Module<BlurMaterial>();
    if (!slot.material) {
        slot.material = std::make_shared<ER::Material>(scene.FindShader(kShaderName), "BlurConeTap");
    }
    return *slot.material;
}

Engine::RawImage* BlurBackground::Target() {
    return m_target ? m_target : Object().GetComponent<Engine::RawImage>();
}

void BlurBackground::OnEnable() {
    // Image and content are hidden before the routine starts so that neither ends up in the
    // grabbed frame.
    if (Engine::RawImage* t = Target()) t->SetEnabled(false);
    if (m_childrens) m_childrens->alpha = 0.0f;
    GetScene().Context().Routines().Start(Owner(), Grab(), "BlurBackground");
}

void BlurBackground::OnDestroy() {
    FreeResult();
}

void BlurBackground::FreeResult() {
    if (!result_) return;
    if (auto* rs = GetScene().Context().FindModule<ER::RenderScene>(); rs && rs->Device()) {
        rs->Device()->DestroyTarget(result_);
    }
    // The id is forgotten even when the device is already gone, so it is not destroyed a second
    // time.
    result_ = 0;
}

void BlurBackground::Blur(ER::RenderScene& scene, ER::TextureId source, int w, int h,
                          ER::TargetId destination) {
    ER::RenderDevice& device = *scene.Device();
    ER::Material& material = SharedMaterial(scene);
    // 1920 x 1080 gives 480 x 270; the lower bound of 1 keeps a source under 4 pixels from asking
    // for an empty target.
    const int qw = std::max(1, w / 4), qh = std::max(1, h / 4);
    ER::TargetId current = scene.GetTemporary(qw, qh);
    SetTaps(material, 1.0f);
    scene.Blit(source, current, material, 0);
    for (int i = 0; i < iterations; ++i) {
        const ER::TargetId next = scene.GetTemporary(qw, qh);
        // The square widens with each pass: at the default spread of 0.2 the offsets are 0.5, 0.7
        // and 0.9. The material is shared, so they are set before each blit.
        SetTaps(material, blurSpread * static_cast<float>(i) + 0.5f);
        scene.Blit(device.ColorTexture(current), next, material, 0);
        // Released only after the blit that reads it, so this method holds at most two temporaries
        // at once.
        scene.ReleaseTemporary(current);
        current = next;
    }
    const ER::RectInt to = device.TargetRect(destination);
    // Linear filtering stretches the small picture over the whole destination. With zero
    // iterations it is the down-sampled source alone.
    device.Blit(current, {0, 0, qw, qh}, destination, to, ER::TextureFilter::Linear);
    scene.ReleaseTemporary(current);
}

Engine::Routine BlurBackground::Grab() {
    co_await Engine::WaitForEndOfFrame{};
    Engine::EngineContext& ctx = GetScene().Context();
    ER::RenderScene& rs = ER::RenderScene::Of(ctx);
    ER::RenderDevice* device = rs.Device();
    const ER::TargetId screen = ctx.Module<CaptureSetup>().screen;
    FreeResult();
    bool shown = false;
    if (device) {
        try {
            const ER::RectInt whole = device->TargetRect(screen);
            std::vector<uint8_t> pixels;
            if (whole.width > 0 && whole.height > 0 && device->ReadPixels(screen, whole, pixels)) {
                const ER::TextureId grabbed =
                    device->CreateTexture({whole.width, whole.height, ER::TextureFormat::RGBA8}, pixels);
                result_ = device->CreateTarget(
                    {whole.width, whole.height, ER::TextureFormat::RGBA8, ER::TextureFormat::None, 1});
                Blur(rs, grabbed, whole.width, whole.height, result_);
                device->DestroyTexture(grabbed);
                shown = true;
            }
        } catch (const ER::RenderError& e) {
            ctx.Log().LogErrorFormat("BlurBackground: {}", e.what());
        }
    }
    if (!shown) {
        // The dialog still shows, without its background.
        ctx.Log().LogError("BlurBackground: the screen cannot be grabbed");
        if (m_childrens) m_childrens->alpha = 1.0f;
        co_return;
    }
    if (Engine::RawImage* t = Target()) {
        t->texture = device->ColorTexture(result_);
        t->SetEnabled(true);
    }
    if (m_childrens) m_childrens->alpha = 1.0f;
}

}  // namespace Oradun::Capture
