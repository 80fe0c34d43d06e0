#pragma once
// The view of every avatar that is not the local player: other players,
// the server's bots and turrets. It replays the server's moves and looks
// through its movement controller, aims its weapons where the avatar looks,
// shows death, hide and respawn, keeps the floating label, plays the move
// sound and tints the robot with the ground's light map. A bot's AI
// registers itself here and may claim the looks. Nothing is sent from here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "battle/movement/VehicleMovement.h"
#include "battle/views/ItemView.h"
#include "engine/core/Event.h"
#include "engine/core/Vector3.h"
#include "model/events/EventEnums.h"
#include "model/world/PropertyValue.h"

namespace Oradun::Engine {
class Transform;
}
namespace Scripts::Sound {
class SoundLooper;
}

namespace LevelObjects {

class AiControll;
class WeaponController;

// The calls the view makes into a bot's or turret's AI; the AI component
// (AiControll) implements them.
class ForeignPlayerAi {
public:
    virtual ~ForeignPlayerAi() = default;
    // True: the AI handles the look, the view turns neither body nor weapons.
    virtual bool RequestLoock(const Oradun::Engine::Vector3& point) = 0;
    // After the whole property table was applied.
    virtual void OnItemSetProperty() = 0;
    virtual void OnItemPropertyChanged(const std::string& strName,
                                       const MMO::Common::PropertyValue& value) = 0;
};

// What the view needs of a remote robot's floating label. The label widget
// belongs to the battle screens; until it exists this is the whole surface
// the view drives, and the screens implement it.
class IObjectLable {
public:
    virtual ~IObjectLable() = default;
    virtual void SetAnchore(Oradun::Engine::Transform* anchore) = 0;
    // The name text and the far-view enemy name.
    virtual void SetNames(const std::string& name, const std::string& farName) = 0;
    virtual void SetLevel(int level) = 0;
    virtual void SetIsEnemy(bool enemy) = 0;
    virtual void InitForSquad(const std::string& name) = 0;
    virtual void SetHpProgress(float progress) = 0;
    virtual void OnDeath() = 0;
    virtual void OnIdle() = 0;
    virtual void OnShowEmoji(const std::string& emoji) = 0;
    virtual void SetActive(bool active) = 0;
};

class ForeignPlayer : public ItemView {
public:
    using EItemStates = MMO::Common::Events::EItemStates;
    using Vector3 = Oradun::Engine::Vector3;

    // Of the barrel rays. [Units: wu]
    static constexpr float kBarrelRayLength = 1000.0f;
    // Of the tint's ground ray, down from the feet. [Units: wu]
    static constexpr float kTintRayLength = 2.0f;
    // A teleport places the view this far above the item. [Units: wu]
    static constexpr float kTeleportLift = 0.25f;
    static constexpr float kMoveSoundSpeed = 1.0f;
    static constexpr float kFastMoveRequest = 0.7f;
    static constexpr float kFastMovePitch = 1.2f;

    // "ForeignPlayer".
    static void Register(Oradun::Engine::ComponentRegistry& types);

    ForeignPlayer();
    ~ForeignPlayer() override;

    Scripts::Sound::SoundLooper* m_moveSounds = nullptr;
    uint32_t m_weaponsRayMode = 1u;
    Oradun::Engine::Transform* m_lableAnchore = nullptr;
    // Makes the label; none makes no label.
    std::function<std::shared_ptr<IObjectLable>()> m_lablePref;
    uint32_t m_lightMapMask = 1u;
    bool m_bInited = false;
    std::shared_ptr<IObjectLable> m_lable;
    // Game-clock time of the last tint look-up. [Units: s]
    float m_oldLightmapsUpdateTime = 0.0f;
    std::unique_ptr<ForeignMovement> m_movement;

    // Set by a bot's or turret's AI when it starts; null otherwise.
    AiControll* GetAiControll() const { return m_aiControll; }
    // Called where AiControll is complete; it implements ForeignPlayerAi.
    template <class Ai>
    void SetAiControll(Ai* ai) {
        static_assert(std::is_base_of_v<ForeignPlayerAi, Ai>, "the AI implements ForeignPlayerAi");
        m_aiControll = ai;
        m_aiCalls = ai;
    }
    void SetAiControll(std::nullptr_t) {
        m_aiControll = nullptr;
        m_aiCalls = nullptr;
    }
    ForeignPlayerAi* AiCalls() const { return m_aiCalls; }
    // The calls alone, for an AI stand-in that is no AiControll.
    void SetAiCalls(ForeignPlayerAi* calls) { m_aiCalls = calls; }
    // The controller of the active weapon slot; null while none is loaded.
    WeaponController* ActiveWeapon() const { return m_activeWeapon; }

    // Idle when no item is bound.
    EItemStates State() const;

    // ItemView.
    void OnEndGame() override;
    IMovementController* MovementCtrl() override { return m_movement.get(); }
    void OnCastBullet(Item& bullet) override;
    void OnAttachItem() override;
    void OnDetachItem() override;
    void OnStart() override;
    void OnEnd() override;

    // Each frame, fixed step and after all per-frame work (the owner's hooks).
    void FrameUpdate();
    void FixedFrameUpdate();
    void FrameLateUpdate();
    // The ground's light map on the robot's materials, at most once an
    // interval, while the active weapon has a view and the body is visible.
    void UpdateMaterial();

    // The avatar's handlers (public for the AI and the tests).
    void OnSetProperty();
    void OnPropertyChanged(const std::string& name, const MMO::Common::PropertyValue& value);
    void OnStateChanged(EItemStates newState);
    void OnLookingTo(const Vector3& point);
    void OnTeleported();
    void OnShowEmoji(const std::string& emoji);
    void OnChangeActiveWeaponSlot(int32_t slotId);
    // The robot's move sound loops now.
    bool MoveSoundLooping() const;

private:
    void UpdateHp();
    // "move_speed" and "damage_mult"; others are not figures.
    void ApplyFigure(const std::string& name, const MMO::Common::PropertyValue& value);
    void MakeLable();
    void EnableColliders(bool enable);
    Oradun::Physics::CharacterController* Controller() const;

    AiControll* m_aiControll = nullptr;
    ForeignPlayerAi* m_aiCalls = nullptr;
    WeaponController* m_activeWeapon = nullptr;
    Oradun::Engine::Subscription m_movedSub, m_lookSub, m_stateSub, m_teleportSub, m_setSub, m_propertySub,
        m_emojiSub, m_jumpSub, m_storageSub, m_slotSub, m_equipSub;
    Oradun::Engine::Subscription m_updateHook, m_fixedHook, m_lateHook;
};

}  // namespace LevelObjects
