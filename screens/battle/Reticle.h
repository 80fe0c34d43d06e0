#pragma once
// The aiming reticle of the battle HUD. Its own place on the screen is the
// local player's aim point: each late frame it hands that point to the
// client's active cameras, so the battle camera casts its aim ray through
// it. It also puts a marker where the turret points and shows a hit marker
// for a short while after the local player's ray hits a target.
#include <optional>

#include "engine/core/Vector2.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class SceneObject;
class Text;
}  // namespace Oradun::Engine

namespace UI::Battle {

class Reticle : public Oradun::Engine::Component {
public:
    // [Units: s] the hit marker's life after a hit.
    static constexpr float kHitShowTime = 0.2f;
    // [Units: wu] how far along the turret's forward its marker's point lies.
    static constexpr float kTowerMarkerDistance = 100.0f;

    // Runs after the UI's layout and before the camera's late step reads it.
    Reticle() : Component(-100, Oradun::Engine::kPassLateUpdate) {}

    Oradun::Engine::SceneObject* m_hitDetect = nullptr;
    Oradun::Engine::SceneObject* m_tower = nullptr;
    float m_hitTime = -1.0f;

    void OnDamageToTarget();
    // The reticle's centre on the screen [Units: px, from the bottom left];
    // none while it has no rect.
    std::optional<Oradun::Engine::Vector2> ScreenPoint() const;

protected:
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Publish();
    void Withdraw();
    bool m_published = false;
};

}  // namespace UI::Battle
