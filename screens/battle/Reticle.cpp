/*
 * Gives the active cameras the reticle's screen point each late frame, then updates the hit marker
 * and the turret marker. A flag remembers whether a point was given, so that disabling and then
 * destroying the reticle takes it back only once.
 */
#include "screens/battle/Reticle.h"

#include "app/game/Game.h"
#include "app/game/GameRules.h"
#include "battle/camera/Camera3d.h"
#include "battle/views/ItemView.h"
#include "battle/views/TankView.h"
#include "engine/core/EngineContext.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "screens/common/UiPlacement.h"

namespace UI::Battle {

// Prefers the rectangle the UI system holds for the object, and falls back to the object's own
// world rectangle.
std::optional<Oradun::Engine::Vector2> Reticle::ScreenPoint() const {
    auto& ctx = GetScene().Context();
    if (auto* ui = ctx.FindModule<Oradun::Engine::UiSystem>())
        if (const auto* entry = ui->EntryOf(Object())) return entry->screenRect.center();
    if (auto* rt = Object().GetComponent<Oradun::Engine::RectTransform>()) return rt->WorldRect().center();
    return std::nullopt;
}

// A second hit restarts the display time.
void Reticle::OnDamageToTarget() {
    m_hitTime = GetScene().Context().Clock().Time();
    if (m_hitDetect) m_hitDetect->SetActive(true);
}

void Reticle::Publish() {
    auto& cams = GetScene().Context().Module<LevelObjects::ActiveCameras>();
    cams.reticle = ScreenPoint();
    m_published = cams.reticle.has_value();
}

void Reticle::Withdraw() {
    if (!m_published) return;
    m_published = false;
    if (auto* cams = GetScene().Context().FindModule<LevelObjects::ActiveCameras>()) cams->reticle.reset();
}

void Reticle::LateUpdate() {
    // Comes before the early returns below, so the aim point is refreshed even without a tank or a
    // turret marker.
    Publish();
    auto& ctx = GetScene().Context();
    const float now = ctx.Clock().Time();
    // The marker of a hit at 5.0 s is hidden on the first late frame past 5.2 s.
    if (m_hitDetect && m_hitDetect->ActiveSelf() && now - m_hitTime > kHitShowTime)
        m_hitDetect->SetActive(false);

    auto& game = Core::Game::Of(ctx);
    auto* view = game.Rules ? dynamic_cast<LevelObjects::ItemView*>(game.Rules->LocalPlayer()) : nullptr;
    LevelObjects::TankView* tank = view ? view->View() : nullptr;
    if (!tank || !m_tower || !tank->m_towerIK) return;
    auto* camera = ctx.Module<LevelObjects::ActiveCameras>().ActiveCamera(ctx);
    if (!camera) return;
    const auto point = tank->m_towerIK->Position() + tank->TowerForward() * kTowerMarkerDistance;
    const auto screen = camera->WorldToScreenPoint(point);
    // A point behind the camera has no meaningful screen position, so the marker is hidden instead
    // of moved.
    const bool inFront = screen.z > 0.0f;
    m_tower->SetActive(inFront);
    if (!inFront) return;
    Utils::UiAnim::SetWorldPosition(m_tower->GetTransform(), {screen.x, screen.y, 0.0f});
}

void Reticle::OnDisable() {
    Withdraw();
}

void Reticle::OnDestroy() {
    Withdraw();
}

}  // namespace UI::Battle
