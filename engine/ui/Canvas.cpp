/*
 * Places camera-mode canvases in the world, works out the scaler's factor and combines group
 * settings along the parent chain. A canvas joins the UI system's list when enabled and leaves it
 * when disabled. Field of view, plane distance, scale and alpha are clamped or replaced by
 * defaults before they enter the arithmetic.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiSystem.h"

namespace Oradun::Engine {

void Canvas::OnEnable() {
    GetScene().Context().Module<UiSystem>().AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = GetScene().Context().FindModule<UiSystem>()) ui->RemoveCanvas(*this);
}

Matrix4x4 Canvas::ScreenToWorld(Vector2 screenSize) const {
    const float fov =
        std::clamp(std::isfinite(worldCamera.verticalFov) ? worldCamera.verticalFov : 60.0f, 1.0f, 179.0f);
    const float d = planeDistance > 0.0f && std::isfinite(planeDistance) ? planeDistance : 100.0f;
    const float h = screenSize.y > 0.0f ? screenSize.y : 1.0f;
    // World units per pixel: the view is 2·d·tan(fov/2) high at distance d. With 90 degrees, d 100
    // and 1000 rows, k is 0.2.
    const float k = 2.0f * d * std::tan(fov * 0.5f * Mathf::Deg2Rad) / h;
    const Vector3 centre = worldCamera.position + worldCamera.rotation * Vector3{0.0f, 0.0f, d};
    // Applies right to left: the screen's centre moves to the origin first, so scaling and
    // rotation act about it.
    return Matrix4x4::Translate(centre) * Matrix4x4::Rotate(worldCamera.rotation) *
           Matrix4x4::Scale({k, k, k}) *
           Matrix4x4::Translate({-screenSize.x * 0.5f, -screenSize.y * 0.5f, 0.0f});
}

float CanvasScaler::ScaleFor(Vector2 screen) const {
    auto ok = [](float v) { return std::isfinite(v) && v > 0.0f; };
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return ok(scaleFactor) ? scaleFactor : 1.0f;
    if (!ok(screen.x) || !ok(screen.y) || !ok(referenceResolution.x) || !ok(referenceResolution.y))
        return 1.0f;
    const float m = std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
    const float w = std::log2(screen.x / referenceResolution.x);
    const float hh = std::log2(screen.y / referenceResolution.y);
    // Ratios 2 and 1 with m 0.5 give 2^0.5, about 1.41.
    return std::exp2(w + (hh - w) * m);
}

GroupState GroupStateOf(const SceneObject& object) {
    GroupState s;
    for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
        const CanvasGroup* g = t->Object().GetComponent<CanvasGroup>();
        // A disabled group is passed over, its ignoreParentGroups too.
        if (!g || !g->IsActiveAndEnabled()) continue;
        s.alpha *= std::clamp(std::isfinite(g->alpha) ? g->alpha : 1.0f, 0.0f, 1.0f);
        s.interactable = s.interactable && g->interactable;
        s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
        // Leaves after combining, so this group's own values still count.
        if (g->ignoreParentGroups) break;
    }
    return s;
}

}  // namespace Oradun::Engine
