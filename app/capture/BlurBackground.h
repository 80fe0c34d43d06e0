#pragma once
// A dialog's background: when enabled it grabs the screen once, blurs it on
// the GPU at a quarter of its size and shows the result in a raw image
// behind the dialog's content, which stays hidden until the picture is
// ready.
#include <memory>

#include "engine/core/Routine.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class CanvasGroup;
class RawImage;
}  // namespace Oradun::Engine

namespace Oradun::Engine::Render {
class Material;
class RenderScene;
}  // namespace Oradun::Engine::Render

namespace Oradun::Capture {

class BlurBackground : public Engine::Component {
public:
    // The blur shader in content/shaders/ (any four-tap averaging serves).
    static constexpr const char* kShaderName = "BlurConeTap";

    BlurBackground() : Component(0, Engine::kPassNone) {}
    ~BlurBackground() override;

    Engine::RawImage* m_target = nullptr;  // null: the raw image on this object
    Engine::CanvasGroup* m_childrens = nullptr;
    int iterations = 3;
    float blurSpread = 0.2f;

    // The blur material, one per client, made on first use.
    static Engine::Render::Material& SharedMaterial(Engine::Render::RenderScene& scene);

    // source (w x h) into destination: a 4x down-sample then `iterations`
    // cone passes through quarter-size temporaries, the last copied in.
    void Blur(Engine::Render::RenderScene& scene, Engine::Render::TextureId source, int w, int h,
              Engine::Render::TargetId destination);

    // The blurred picture shown now (0 before the first).
    Engine::Render::TargetId Result() const { return result_; }

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    Engine::Routine Grab();
    Engine::RawImage* Target();
    void FreeResult();

    Engine::Render::TargetId result_ = 0;
};

}  // namespace Oradun::Capture
