/*
 * Drives the first-person look of a weapon: animator parameters, muzzle flash, tracer and casing
 * effects, reload sound, sway, aiming and skins. Awake resolves the child names from the template
 * into live transforms, and Create hashes the animator parameter names that the event methods use
 * later. A shot breaks a running reload, shows the flash and stamps its time; Update then hides
 * the flash and fades the shoot light. Init stores the rest position of the weapon view, which
 * OnMove eases towards. WeaponSkinInfoView carries the material and renderer names that
 * SetWeaponSkinId reads off a temporary instance.
 */
#include "battle/weapons/WeaponFPSView.h"

#include <sstream>

#include "app/assets/AssetTables.h"
#include "app/assets/Factory.h"
#include "engine/animation/Animator.h"
#include "engine/assets/AssetStore.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/EngineContext.h"
#include "engine/core/Mathf.h"
#include "engine/effects/ParticleSystemComponent.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/FindBelow.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

using namespace Oradun::Engine;
using Oradun::Engine::Render::Renderer;

namespace LevelObjects {

namespace {

// Resolves a comma list of child names in list order. Names not found are dropped, so the result
// can be shorter than the list; an empty list gives an empty result. Names are not trimmed, so "a,
// b" looks for " b" with its space.
std::vector<Transform*> NamedList(Transform& root, const std::string& list) {
    std::vector<Transform*> out;
    std::stringstream in(list);
    std::string name;
    while (std::getline(in, name, ','))
        if (Transform* t = FindBelow(root, name)) out.push_back(t);
    return out;
}

void Show(Renderer* r, bool on) {
    if (r) r->SetEnabled(on);
}

}  // namespace

// Adds its own fields to the shared view fields. The keys for the weapon view, casing points and
// casing prefab fill name strings, not pointers; Awake turns those names into objects.
void WeaponFPSView::Register(ComponentRegistry& types) {
    std::vector<FieldInfo> fields = ViewFields();
    // Taken by value because elements of an initializer list are const and could not be moved
    // from.
    for (FieldInfo f : {Field("m_weaponView", &WeaponFPSView::m_weaponViewName),
                        Field("m_casingSpawnPoints", &WeaponFPSView::m_casingSpawnPointNames),
                        Field("m_casingPrefab", &WeaponFPSView::m_casingPrefabName),
                        Field("m_casingDelay", &WeaponFPSView::m_casingDelay),
                        Field("m_casingOnReload", &WeaponFPSView::m_casingOnReload),
                        Field("m_aimOffset", &WeaponFPSView::m_aimOffset),
                        Field("m_attackAnimCount", &WeaponFPSView::m_attackAnimCount),
                        Field("m_useLightingShoot", &WeaponFPSView::m_useLightingShoot),
                        Field("m_aimCameraFov", &WeaponFPSView::m_aimCameraFov)})
        fields.push_back(std::move(f));
    types.Register<WeaponFPSView>("WeaponFPSView", std::move(fields));
}

// Fills only what is still unset, so references assigned earlier win over the template's names.
void WeaponFPSView::Awake() {
    Transform& t = GetTransform();
    if (!m_weaponView) m_weaponView = FindBelow(t, m_weaponViewName);
    if (m_casingSpawnPoints.empty()) m_casingSpawnPoints = NamedList(t, m_casingSpawnPointNames);
    if (!m_casingPrefab && !m_casingPrefabName.empty())
        m_casingPrefab = GetScene().Context().Module<AssetStore>().LoadTemplate(m_casingPrefabName);
    WeaponView::Awake();
}

// These strings must match the animator's parameter names exactly. The event methods pass the
// hashes on, so Create has to run before them.
void WeaponFPSView::Create() {
    m_portShoot = Animator::StringToHash("Shoot");
    m_portReload = Animator::StringToHash("Reload");
    m_portRun = Animator::StringToHash("Run");
    m_portIsAim = Animator::StringToHash("isAiming");
    m_portJump = Animator::StringToHash("Jump");
    m_portMove = Animator::StringToHash("Move");
    m_portRandomAttack = Animator::StringToHash("RandomAttackId");
}

void WeaponFPSView::Update() {
    const GameClock& clock = GetScene().Context().Clock();
    // A stamp of zero or less means no flash is pending, so the renderers are not switched off
    // again each frame.
    if (m_showMazzleTime > 0.0f && clock.Time() - m_showMazzleTime > kMuzzleTime) {
        const EffectComponents& fx = m_effectComponents;
        if (fx.useMuzzleflash) {
            Show(fx.sideMuzzle, false);
            Show(fx.topMuzzle, false);
            Show(fx.frontMuzzle, false);
            for (Renderer* r : fx.additionalMuzzles) Show(r, false);
        }
        m_showMazzleTime = -1.0f;
    }
    // Moves the light towards black with alpha 1 by a share of what is left. At 60 frames per
    // second k is about 0.33, so a third goes each frame; from a frame of 0.05 s upwards the clamp
    // holds k at 1 and the fade ends in one step instead of overshooting below zero.
    const float k = Mathf::Clamp01(20.0f * clock.DeltaTime());
    ShootlightColor = {ShootlightColor.r * (1 - k), ShootlightColor.g * (1 - k), ShootlightColor.b * (1 - k),
                       ShootlightColor.a + (1.0f - ShootlightColor.a) * k};
}

void WeaponFPSView::Init(bool isRigth, BaseWeaponPtr weapon, LevelObjects::WeaponController* wctrl) {
    // Read before the base Init runs, so the rest position is the one the view had on entry.
    if (m_weaponView) m_initedWeaponViewPos = m_weaponView->LocalPosition();
    WeaponView::Init(isRigth, std::move(weapon), wctrl);
}

void WeaponFPSView::OnShoot(const Vector3& hitPos) {
    BreakReload();
    Random& random = GetScene().Context().Rand();
    if (Animator* a = Anim()) {
        // The upper bound is exclusive, as the sprite pick below also relies on: with 3 attack
        // animations the id is 0, 1 or 2. It is set before the trigger so the transition can
        // already see it.
        if (m_attackAnimCount > 1) a->SetInteger(m_portRandomAttack, random.Range(0, m_attackAnimCount));
        a->SetTrigger(m_portShoot);
    }
    if (m_shootSource) m_shootSource->Play();
    // Casings fly either per shot or from OnReload, depending on this one flag, never from both.
    if (!m_casingOnReload) StartRoutine(Casings(), "WeaponFPSView.Casings");
    ShowMuzzleFlash(hitPos);
    if (m_useLightingShoot) ShootlightColor = Color{};
}

void WeaponFPSView::ShowMuzzleFlash(const Vector3& hitPos) {
    EffectComponents& fx = m_effectComponents;
    Random& random = GetScene().Context().Rand();
    // Needs a non-empty list; the callers check that before they pick.
    auto pick = [&random](const std::vector<Render::TextureId>& sprites) {
        return sprites[size_t(random.Range(0, int(sprites.size())))];
    };
    auto paint = [](Renderer* r, Render::TextureId sprite) {
        if (r && r->SharedMaterial()) r->GetMaterial().SetTexture("_MainTex", sprite);
    };
    if (fx.useMuzzleflash) {
        // Each renderer gets its own random pick, so side and top may differ in one flash. The
        // additional muzzles are shown only when side sprites exist.
        if (!fx.muzzleflashSideSprites.empty()) {
            paint(fx.sideMuzzle, pick(fx.muzzleflashSideSprites));
            paint(fx.topMuzzle, pick(fx.muzzleflashSideSprites));
            for (Renderer* r : fx.additionalMuzzles) {
                paint(r, pick(fx.muzzleflashSideSprites));
                Show(r, true);
            }
        }
        if (!fx.muzzleflashFrontSprites.empty()) paint(fx.frontMuzzle, pick(fx.muzzleflashFrontSprites));
        Show(fx.sideMuzzle, true);
        Show(fx.topMuzzle, true);
        Show(fx.frontMuzzle, true);
    }
    if (fx.playSmoke && fx.smokeParticles) fx.smokeParticles->System().Play();
    if (fx.playSparks && fx.sparkParticles) fx.sparkParticles->System().Play();
    // kTracerChance works as a percentage, since the draw runs from 0 to 99.
    if (fx.playTracers && fx.bulletTracerParticles && random.Range(0, 100) < kTracerChance) {
        const Vector3 from = fx.bulletTracerParticles->GetTransform().Position();
        const float distance = (hitPos - from).Magnitude();
        EmitParams params;
        params.velocity = (hitPos - from).Normalized() * kTracerSpeed;
        // Distance over speed makes the tracer die as it reaches the hit point; the cap cuts it
        // short on long shots.
        params.startLifetime = std::min(distance / kTracerSpeed, kTracerMaxLife);
        fx.bulletTracerParticles->System().Emit(params, 1);
    }
    // Restarts the display time, so a new shot during a flash keeps it visible for a full
    // kMuzzleTime more.
    m_showMazzleTime = GetScene().Context().Clock().Time();
}

Routine WeaponFPSView::Casings() {
    co_await WaitForSeconds{m_casingDelay};
    if (!m_casingPrefab) co_return;
    // Handles rather than pointers, because a casing may be destroyed during the wait; Find is
    // checked for each before use.
    std::vector<ObjectHandle> made;
    for (Transform* point : m_casingSpawnPoints) {
        InstantiateParams params;
        params.parent = &GetTransform();
        params.position = point->Position();
        params.rotation = point->Rotation();
        if (SceneObject* casing = Instantiate(GetScene(), *m_casingPrefab, params))
            made.push_back(casing->Handle());
    }
    // Until this wait ends the casings are children of the weapon and move along with it.
    co_await WaitForSeconds{kCasingDetachTime};
    for (ObjectHandle h : made)
        if (SceneObject* casing = GetScene().Find(h)) casing->GetTransform().SetParent(nullptr, true);
}

// The reload state is a held bool, not a trigger: it stays set until this is called with false or
// BreakReload clears it.
void WeaponFPSView::OnReload(bool value) {
    if (Animator* a = Anim()) a->SetBool(m_portReload, value);
    if (m_reloadSource) m_reloadSource->Play();
    if (m_casingOnReload) StartRoutine(Casings(), "WeaponFPSView.Casings");
}

void WeaponFPSView::BreakReload() {
    if (Animator* a = Anim()) a->SetBool(m_portReload, false);
    if (m_reloadSource) m_reloadSource->Stop();
}

void WeaponFPSView::OnRun(float speed) {
    // Standing still reports zero speed and leaves the reload going.
    if (speed > 0.0f) BreakReload();
    if (Animator* a = Anim()) a->SetFloat(m_portRun, speed);
}

void WeaponFPSView::OnMove(const Vector3& vMove, float move) {
    const float dt = GetScene().Context().Clock().DeltaTime();
    Vector3 target = m_initedWeaponViewPos;
    float a = 0.0f;
    if (move > 0.0f) {
        // Pulls the view back from rest. With vMove (1, 0, 1) the offset is (0.01, 0, 0.1); the
        // absolute z makes forward and backward movement shift it the same way.
        target = target - Vector3{vMove.x * 0.1f, vMove.y, std::fabs(vMove.z)} * 0.1f;
        a = 1.0f;
    }
    // Covers a share of the remaining way each call, about 8% at 60 frames per second, so the view
    // glides; with move at zero the target is the rest position itself.
    if (m_weaponView)
        m_weaponView->SetLocalPosition(Vector3::Lerp(m_weaponView->LocalPosition(), target, 5.0f * dt));
    if (Animator* anim = Anim())
        anim->SetFloat(m_portMove, Mathf::Lerp(anim->GetFloat(m_portMove), a, 2.0f * dt));
}

void WeaponFPSView::OnAim(bool enable, Render::Camera* mainCam, float defFov) {
    // HideAim overrides the request, so everything below, including the field of view, acts as if
    // aiming had ended.
    enable = enable && !HideAim;
    if (mainCam) mainCam->fieldOfView = enable ? m_aimCameraFov : defFov;
    if (Animator* a = Anim()) a->SetBool(m_portIsAim, enable);
    // Jumps straight to the aim offset. Leaving aim does not reset the position here; OnMove eases
    // it back to rest.
    if (enable && m_weaponView) m_weaponView->SetLocalPosition(m_aimOffset);
    // The materials are written only when the mode changes, which is why m_inAimMode is updated
    // last.
    if (enable != m_inAimMode) {
        const Render::Vec4Value aim = enable ? Render::Vec4Value{1, 1, 1, 1} : Render::Vec4Value{0, 0, 0, 0};
        for (Renderer* r : m_aimingRenderers)
            if (r && r->SharedMaterial()) r->GetMaterial().SetVector("_Aim", aim);
    }
    m_inAimMode = enable;
}

// An id of zero or less, an unknown skin or one without a preview leaves the current materials in
// place. These exits come before the holder is created, so nothing is left behind.
void WeaponFPSView::SetWeaponSkinId(int customItemId) {
    if (customItemId <= 0) return;
    EngineContext& ctx = GetScene().Context();
    const auto skin = ctx.Module<Battle::Factory>().GetWeaponSkin(customItemId);
    if (!skin || !skin->viewPrefab) return;
    // The skin's preview template is read through a passive instance.
    SceneObject& holder = GetScene().CreateObject("SkinTemplate");
    // Deactivated before the instance is made, so the preview is under an inactive parent from the
    // start.
    holder.SetActive(false);
    InstantiateParams params;
    params.parent = &holder.GetTransform();
    SceneObject* made = Instantiate(GetScene(), *skin->viewPrefab, params);
    WeaponSkinInfoView* info = made ? made->GetComponent<WeaponSkinInfoView>() : nullptr;
    if (info && info->m_material) {
        // Works from the names because m_skinComponents would point at the preview's own
        // renderers, while the material has to go on this weapon's renderers of the same name.
        for (const std::string& name : [&] {
                 std::vector<std::string> names;
                 std::stringstream in(info->m_skinComponentNames);
                 for (std::string n; std::getline(in, n, ',');)
                     if (!n.empty()) names.push_back(n);
                 return names;
             }()) {
            for (Renderer* r : m_view)
                if (r && r->Object().Name() == name) {
                    // The material goes in first, so that the keyword is switched off on the
                    // skin's material and not on the one it replaces. Only the first renderer with
                    // a given name is changed.
                    r->SetSharedMaterial(info->m_material);
                    r->GetMaterial().DisableKeyword("VIEWER_MODE_ON");
                    break;
                }
        }
    }
    // Takes the preview instance with it, so info must not be used past this point.
    GetScene().Destroy(holder);
}

void WeaponFPSView::SetHandsSkinId(int skinId) {
    // The hands' texture is named by the catalogue; the engine has no
    // texture lookup by name yet, so the material keeps its texture.
    (void)skinId;
}

void WeaponSkinInfoView::Register(ComponentRegistry& types) {
    types.Register<WeaponSkinInfoView>("WeaponSkinInfoView",
                                       {Field("m_skinComponents", &WeaponSkinInfoView::m_skinComponentNames),
                                        Field("m_cameraFov", &WeaponSkinInfoView::m_cameraFov)});
}

// A list that is already filled is kept. Named children without a Renderer are skipped.
void WeaponSkinInfoView::Awake() {
    if (!m_skinComponents.empty()) return;
    for (Transform* t : NamedList(GetTransform(), m_skinComponentNames))
        if (auto* r = t->Object().GetComponent<Renderer>()) m_skinComponents.push_back(r);
}

// Relies on the renderer list from Awake; without a material the renderers keep what they have.
void WeaponSkinInfoView::Init() {
    if (!m_material) return;
    for (Renderer* r : m_skinComponents)
        if (r) r->SetSharedMaterial(m_material);
}

}  // namespace LevelObjects
