/*
 * Fits a camera's forward rendering and shadows to a quality level, and finds the shadow collector
 * that serves as the sun. The level is first turned into a pair of switches, then the camera's
 * components are added on demand and enabled or disabled to match. The caller passes in the sun,
 * which may be null.
 */
#include "battle/camera/BattleRendering.h"

#include <algorithm>
#include <functional>

#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "render/forward/CameraForwardRenderer.h"
#include "render/shadows/CameraShadows.h"

namespace LevelObjects {

using Oradun::Engine::SceneObject;
using Oradun::Engine::Transform;
using Oradun::Game::Shadows::CameraShadows;
using Oradun::Game::Shadows::ShadowCollector;

namespace {

constexpr int32_t kLowQuality = 2;
constexpr int kMaxDepth = 32;

// Depth-first search, parent before children. An inactive object hides its whole subtree, while a
// disabled collector is skipped and its children are still searched. Objects at depth 32 are
// checked, but not their children.
ShadowCollector* FindIn(Transform& t, int depth) {
    if (!t.Object().ActiveInHierarchy()) return nullptr;
    if (auto* c = t.Object().GetComponent<ShadowCollector>(); c && c->Enabled()) return c;
    if (depth >= kMaxDepth) return nullptr;
    for (Transform* child : t.Children())
        if (ShadowCollector* c = FindIn(*child, depth + 1)) return c;
    return nullptr;
}

}  // namespace

BattleRenderPasses RenderPassesForQuality(int32_t level) {
    // Levels 0 and 1 turn both passes on, 2 and above turn both off; a negative level counts as 0.
    const bool better = std::clamp<int32_t>(level, 0, kLowQuality) < kLowQuality;
    return {better, better};
}

ShadowCollector* FindSunCollector(Oradun::Engine::Scene& scene) {
    for (Transform* root : scene.Roots())
        if (root)
            if (ShadowCollector* c = FindIn(*root, 0)) return c;
    return nullptr;
}

void ApplyBattleRendering(Oradun::Engine::Render::Camera& camera, int32_t level, ShadowCollector* sun) {
    const BattleRenderPasses passes = RenderPassesForQuality(level);
    SceneObject& o = camera.Object();
    auto* forward = o.GetComponent<Oradun::Render::CameraForwardRenderer>();
    if (passes.forward) {
        auto* data = o.GetComponent<Oradun::Render::ForwardCameraData>();
        if (!data) o.AddComponent<Oradun::Render::ForwardCameraData>().requiresOpaqueTexture = true;
        if (!forward) forward = &o.AddComponent<Oradun::Render::CameraForwardRenderer>();
        forward->SetEnabled(true);
    } else if (forward) {
        forward->SetEnabled(false);
    }
    auto* shadows = o.GetComponent<CameraShadows>();
    // Without a sun, existing shadows are disabled even at the better levels. An enabled component
    // that already has this sun is left untouched.
    if (passes.shadows && sun) {
        if (!shadows) {
            shadows = &o.AddComponent<CameraShadows>();
            shadows->defaultShadowCollector = sun;
        } else if (shadows->defaultShadowCollector != sun || !shadows->Enabled()) {
            // A new sun (another level) takes effect at the next enabling.
            shadows->SetEnabled(false);
            shadows->defaultShadowCollector = sun;
            shadows->SetEnabled(true);
        }
    } else if (shadows) {
        shadows->SetEnabled(false);
    }
}

}  // namespace LevelObjects
