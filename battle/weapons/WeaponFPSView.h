#pragma once
// The first-person weapon view: its own animator parameters, shot sound,
// muzzle flashes, tracers, casings, aim mode and skins. It draws its own
// shots (SelfEffectControll), so its controller makes no fire effect. Also
// the skin preview model and the record of the flash parts.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/weapons/WeaponView.h"
#include "engine/render/RenderTypes.h"

namespace Oradun::Engine {
class AudioSource;
class ObjectTemplate;
namespace Render {
class Material;
}
}  // namespace Oradun::Engine

namespace LevelObjects {

// The flash parts of a first-person view. Sprites are the textures put on
// the muzzle renderers' "_MainTex".
struct EffectComponents {
    bool useMuzzleflash = false;
    Oradun::Engine::Render::Renderer* sideMuzzle = nullptr;
    Oradun::Engine::Render::Renderer* topMuzzle = nullptr;
    Oradun::Engine::Render::Renderer* frontMuzzle = nullptr;
    std::vector<Oradun::Engine::Render::Renderer*> additionalMuzzles;
    std::vector<Oradun::Engine::Render::TextureId> muzzleflashSideSprites;
    std::vector<Oradun::Engine::Render::TextureId> muzzleflashFrontSprites;
    bool playSmoke = false;
    Oradun::Engine::ParticleSystemComponent* smokeParticles = nullptr;
    bool playSparks = false;
    Oradun::Engine::ParticleSystemComponent* sparkParticles = nullptr;
    bool playTracers = false;
    Oradun::Engine::ParticleSystemComponent* bulletTracerParticles = nullptr;
    Oradun::Engine::SceneObject* weaponTrail = nullptr;
};

class WeaponFPSView : public WeaponView {
public:
    static constexpr float kMuzzleTime = 0.02f;       // [Units: s] a flash shows this long
    static constexpr float kTracerSpeed = 300.0f;     // [Units: m/s]
    static constexpr float kTracerMaxLife = 0.1f;     // [Units: s]
    static constexpr int kTracerChance = 30;          // of 100 shots
    static constexpr float kCasingDetachTime = 0.5f;  // [Units: s]

    WeaponFPSView() : WeaponView(Oradun::Engine::kPassUpdate) {}
    static void Register(Oradun::Engine::ComponentRegistry& types);

    std::string m_weaponViewName, m_casingSpawnPointNames, m_casingPrefabName;

    Oradun::Engine::AudioSource* m_reloadSource = nullptr;
    Oradun::Engine::AudioSource* m_shootSource = nullptr;
    EffectComponents m_effectComponents;
    std::vector<Oradun::Engine::Transform*> m_casingSpawnPoints;
    float m_casingDelay = 0.0f;  // [Units: s]
    std::shared_ptr<const Oradun::Engine::ObjectTemplate> m_casingPrefab;
    bool m_casingOnReload = false;
    Oradun::Engine::Transform* m_weaponView = nullptr;
    Oradun::Engine::Vector3 m_aimOffset;
    std::vector<Oradun::Engine::Render::Renderer*> m_aimingRenderers;
    Oradun::Engine::Render::Renderer* m_hands = nullptr;
    int m_attackAnimCount = 1;
    bool m_useLightingShoot = true;
    float m_aimCameraFov = 50.0f;
    int32_t m_portShoot = 0, m_portReload = 0, m_portRun = 0, m_portIsAim = 0, m_portJump = 0, m_portMove = 0,
            m_portRandomAttack = 0;
    float m_showMazzleTime = 0.0f;
    Oradun::Engine::Vector3 m_initedWeaponViewPos;
    bool m_inAimMode = false;
    Oradun::Engine::RoutineHandle m_aimEnable;

    Oradun::Engine::Transform* BulletSpawnPoint() const override { return &GetTransform(); }
    bool SelfEffectControll() const override { return true; }
    void OnMove(const Oradun::Engine::Vector3& vMove, float move) override;
    void BreakReload() override;
    void Init(bool isRigth, BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) override;
    using WeaponView::Init;
    void SetHandsSkinId(int skinId) override;
    void SetWeaponSkinId(int customItemId) override;
    void OnShoot(const Oradun::Engine::Vector3& hitPos) override;
    void OnJump() override {}
    void OnRun(float speed) override;
    void SetAimHide(bool hide) override { HideAim = hide; }
    void OnAim(bool enable, Oradun::Engine::Render::Camera* mainCam, float defFov) override;
    void OnReload(bool value) override;

protected:
    void Awake() override;
    void Update() override;
    // Only the parameter ids: the base creation does not run.
    void Create() override;

private:
    void ShowMuzzleFlash(const Oradun::Engine::Vector3& hitPos);
    Oradun::Engine::Routine Casings();
};

// The preview model of a weapon skin.
class WeaponSkinInfoView : public Oradun::Engine::Component {
public:
    WeaponSkinInfoView() : Component(0, Oradun::Engine::kPassNone) {}
    static void Register(Oradun::Engine::ComponentRegistry& types);

    std::string m_skinComponentNames;
    std::vector<Oradun::Engine::Render::Renderer*> m_skinComponents;
    std::shared_ptr<Oradun::Engine::Render::Material> m_material;
    float m_cameraFov = 30.0f;

    // m_material on every renderer of m_skinComponents.
    void Init();

protected:
    void Awake() override;
};

}  // namespace LevelObjects
