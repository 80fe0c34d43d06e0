#pragma once
// The HUD's widgets of the local player's weapons: one weapon button per
// inventory slot with its ammunition label, cooldown and reload fill and
// dimming while the weapon cannot fire; and the health bar with its label.
#include <cstdint>
#include <optional>
#include <string>

#include "database/StaticDataEnums.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Oradun::Engine {
class CanvasGroup;
class Image;
class SceneObject;
class Text;
}  // namespace Oradun::Engine

namespace ResourceManagment {
class IWeaponController;
}

namespace LevelObjects {
class WeaponController;
}

namespace UI {

class LocalPlayerWeaponSlot : public Oradun::Engine::Component {
public:
    using EWeaponSlotType = MMO::DbProxy::StaticData::EWeaponSlotType;

    // A cooldown this long or shorter shows no fill. [Units: s]
    static constexpr float kMinCooldownShown = 0.5f;
    static constexpr float kDimmedAlpha = 0.5f;
    static constexpr int32_t kForceRefresh = -999;
    // EWeaponType::PASSIVE: shown but never pressed.
    static constexpr int32_t kPassiveWeaponType = 4;

    LocalPlayerWeaponSlot() : Component(0, Oradun::Engine::kPassUpdate) {}

    Oradun::Engine::Text* m_bulletsCount = nullptr;
    Oradun::Engine::Image* m_icon = nullptr;
    Oradun::Engine::Image* m_icon_empty = nullptr;
    Oradun::Engine::Image* m_cooldown = nullptr;
    Oradun::Engine::CanvasGroup* m_canvasGroup = nullptr;
    EWeaponSlotType m_weaponSlotType = EWeaponSlotType::AUTO;
    int32_t m_slotIndex = 0;
    Oradun::Engine::SceneObject* m_dropWeapon = nullptr;
    bool m_isEnable = true;
    int32_t m_oldBulletsCount = kForceRefresh;
    int32_t m_oldStorageBulletsCount = kForceRefresh;

    // What one frame shows of a loaded weapon.
    struct FrameInput {
        bool canFire = true;
        float cooldown = 0.0f;  // [Units: s]
        float cooldownProgress = 1.0f;
        bool reloading = false;
        float reloadProgress = 1.0f;
        bool armor = false;  // ARMOR_HEAD, ARMOR_BODY: the fill shows the storage instead
        bool isEnable = true;
    };
    struct Frame {
        float alpha = 1.0f;
        std::optional<float> fill;  // none: left as it is
    };
    static Frame ComputeFrame(const FrameInput& in);
    // c current, s stored bullets; the weapon row's is_consumable and bullets_count.
    static std::string AmmoLabel(int32_t c, int32_t s, bool consumable, int32_t bulletsCount);

    // The slot's button: one shot.
    void OnActivate();
    void OnSuccessLoadController(ResourceManagment::IWeaponController* controller);
    LevelObjects::WeaponController* Controller() const { return m_controller; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnLocalPlayerConnected();
    void RefreshAmmo();

    LevelObjects::WeaponController* m_controller = nullptr;
    Oradun::Engine::ObjectHandle m_controllerObject;
    Oradun::Engine::Subscription m_spawnSub, m_loadSub;
    bool m_destroyed = false;
};

// The local robot's health bar and its label "hp<size=14> / max</size>".
class LocalPlayerHpBar : public Oradun::Engine::Component {
public:
    LocalPlayerHpBar() : Component(0, Oradun::Engine::kPassUpdate) {}

    Oradun::Engine::Image* m_progress = nullptr;
    // Its size markup is read: the label alone opts in to rich text.
    Oradun::Engine::Text* m_hpValue = nullptr;
    int32_t oldHpVal = -1;
    int32_t oldHpMaxVal = -1;

    static std::string Label(int32_t hp, int32_t max);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace UI
